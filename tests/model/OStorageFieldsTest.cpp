// Field lists: the text each letter writes, how it reads back, the grammar's
// early ends, and the checks of the typed arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OCommon.h"
#include "model/OStorage.h"
#include "model/OStoreFieldLists.h"

namespace {

// Writes typed variables as XML attributes through lists of names and %letters, reads them back,
// and compares the stored text as well as the variables. The fixture gives each test its own
// storage with one element; the helpers reach that element through libxml directly, so the stored
// form is judged apart from the reader. Write and Read check the arguments against the letters and
// raise CFail with kInvalid on a mismatch, which CodeOf turns into a number. Later tests put the
// same lists through CTextView, which works on plain text, and require it to agree with the
// element.
class FieldListTest : public ::testing::Test {
 protected:
  FieldListTest() : storage(nullptr, 1), view(storage.GetRootStream(), "Element", 1) {}

  // xmlGetProp hands out a copy that the caller frees, or null when there is no such attribute.
  // The "<absent>" answer keeps a missing attribute apart from an empty one, which gives "".
  std::string Attribute(const char* name) {
    xmlChar* value = xmlGetProp(view.element, reinterpret_cast<const xmlChar*>(name));
    if (!value) return "<absent>";
    std::string text(reinterpret_cast<char*>(value));
    xmlFree(value);
    return text;
  }

  // Goes past the view, so a test can store a value the writer would not produce, or an attribute
  // the view has not seen being set.
  void SetAttribute(const char* name, const std::string& value) {
    xmlSetProp(view.element, reinterpret_cast<const xmlChar*>(name),
               reinterpret_cast<const xmlChar*>(value.c_str()));
  }

  int AttributeCount() {
    int n = 0;
    for (xmlAttrPtr a = view.element->properties; a; a = a->next) n++;
    return n;
  }

  // Must stay declared before view: members are built in this order and destroyed in reverse, and
  // view is made from the storage's root stream.
  CStorage storage;
  CStream view;
};

template <typename F>
int16_t CodeOf(F body) {
  // Only CFail is turned into a code; another exception passes through and fails the test. 0 means
  // that nothing was raised.
  try {
    body();
  } catch (const CFail& fail) {
    return fail.fCode;
  }
  return 0;
}

TEST_F(FieldListTest, NumbersAreWrittenInTheirLetterAndReadBack) {
  struct Case {
    const char* list;
    int64_t value;
    const char* text;
  } cases[] = {
      {"XForm_txtSize %d", 24, "24"},
      {"XForm_txtSize %d", -12, "-12"},
      {"XForm_txtSize %d", -32768, "-32768"},
      {"n %l", -70000, "-70000"},
      {"n %l", 2147483647, "2147483647"},
      {"n %u", 4000000000LL, "4000000000"},
      {"n %b", 5, "101"},
      {"n %b", 0, "0"},
      {"n %h", 0xBEEF, "BEEF"},
      {"n %h", 0xFFFFFFFFLL, "FFFFFFFF"},
  };
  for (const Case& c : cases) {
    // The list's last character picks the variable's type, because the argument's type has to
    // match the letter: 16 bits for d, signed 32 for l, unsigned 32 for u, b and h.
    char letter = c.list[std::strlen(c.list) - 1];
    // The rows use just these two names, so a later row writes over the attribute of an earlier
    // one and also checks that the old value is gone.
    const char* name = letter == 'd' && c.list[0] == 'X' ? "XForm_txtSize" : "n";
    switch (letter) {
      case 'd': {
        int16_t v = int16_t(c.value), back = 0;
        view.Write(nullptr, 0, c.list, {&v});
        EXPECT_EQ(Attribute(name), c.text) << c.list;
        view.Read(nullptr, nullptr, c.list, {&back});
        EXPECT_EQ(back, v) << c.list;
        break;
      }
      case 'l': {
        int32_t v = int32_t(c.value), back = 0;
        view.Write(nullptr, 0, c.list, {&v});
        EXPECT_EQ(Attribute(name), c.text) << c.list;
        view.Read(nullptr, nullptr, c.list, {&back});
        EXPECT_EQ(back, v) << c.list;
        break;
      }
      default: {
        // back starts at 1, not 0, because one row stores 0: a Read that left the variable alone
        // would otherwise pass.
        uint32_t v = uint32_t(c.value), back = 1;
        view.Write(nullptr, 0, c.list, {&v});
        EXPECT_EQ(Attribute(name), c.text) << c.list;
        view.Read(nullptr, nullptr, c.list, {&back});
        EXPECT_EQ(back, v) << c.list;
        break;
      }
    }
  }
}

TEST_F(FieldListTest, TheMaskIsWrittenAsItsBytesReadAsOneLittleEndianNumber) {
  uint8_t mask[8] = {0};
  // Parameters count from the top bit of the first byte: 0 sets 0x80 in byte 0, and 11 sets 0x80
  // >> 3 = 0x10 in byte 1.
  SetParam(mask, 0);
  SetParam(mask, 11);
  const uint8_t expected[8] = {0x80, 0x10, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(std::memcmp(mask, expected, 8), 0);
  // With byte 0 as the lowest, the mask is 0x80 + 0x10 * 256 = 128 + 4096 = 4224.
  view.Write(nullptr, 0, "XForm_changeBits %v", {&mask});
  EXPECT_EQ(Attribute("XForm_changeBits"), "4224");

  uint8_t all[8];
  std::memset(all, 0xFF, 8);
  // All 64 bits set gives the largest value, so the number has to be written as unsigned.
  view.Write(nullptr, 0, "all %v", {&all});
  EXPECT_EQ(Attribute("all"), "18446744073709551615");

  uint8_t back[8] = {0};
  view.Read(nullptr, nullptr, "XForm_changeBits %v all %v", {&back, &all});
  EXPECT_EQ(std::memcmp(back, expected, 8), 0);
  // %v takes a 64-bit integer as well as an array of eight bytes. It starts at 0 so that the set
  // bits can only come from the attribute.
  uint64_t wide = 0;
  view.Read(nullptr, nullptr, "all %v", {&wide});
  EXPECT_EQ(wide, ~uint64_t(0));
}

TEST_F(FieldListTest, CompositesAreWrittenInTheirFormatAndKeepTheirSigns) {
  Border border = {4, 1, {0, 0, 65535}, 0};
  ColorRGB color = {65535, 0, 0};
  RowHeight height;
  // Clears whatever the two assignments below do not set, padding included.
  std::memset(&height, 0, sizeof height);
  height.rule = 2;
  height.value = -300;
  Point point = {-5, 7};
  Rect rect = {-1, 2, -3, 4};
  Shading shading = {-20, {1, 2, 3}, {65535, 5, 6}};
  Revision revision;
  std::memset(&revision, 0, sizeof revision);
  revision = {5, 1, 0, 123456};
  TableWidth width;
  std::memset(&width, 0, sizeof width);
  width.type = 3;
  width.w = -108;
  // Values past 16 bits, to show that both members travel as 32-bit numbers.
  MacFace face = {-70000, 70000};
  // Letters are case-sensitive: %V is a Revision here while %v is a mask, and %R is a Rect while
  // %r is a text. Each attribute is named after its letter, and the arguments follow the order of
  // the list.
  view.Write(nullptr, 0, "B %B C %C H %H P %P R %R S %S V %V W %W t %t",
             {&border, &color, &height, &point, &rect, &shading, &revision, &width, &face});
  EXPECT_EQ(Attribute("B"), "s4t1r0g0b65535p0");
  EXPECT_EQ(Attribute("C"), "r65535g0b0");
  EXPECT_EQ(Attribute("H"), "h2v-300");
  EXPECT_EQ(Attribute("P"), "v-5h7");
  EXPECT_EQ(Attribute("R"), "t-1l2b-3r4");
  EXPECT_EQ(Attribute("S"), "t-20r1g2b3s65535h5c6");
  EXPECT_EQ(Attribute("V"), "i5t1a0d123456");
  EXPECT_EQ(Attribute("W"), "t3w-108");
  EXPECT_EQ(Attribute("t"), "a-70000r70000");

  Border border2;
  ColorRGB color2;
  RowHeight height2;
  Point point2;
  Rect rect2;
  Shading shading2;
  Revision revision2;
  TableWidth width2;
  MacFace face2;
  // Filled with a pattern so that a member the reader skips shows up in the comparisons instead of
  // happening to be right.
  std::memset(&border2, 0x55, sizeof border2);
  std::memset(&shading2, 0x55, sizeof shading2);
  std::memset(&revision2, 0x55, sizeof revision2);
  view.Read(nullptr, nullptr, "B %B C %C H %H P %P R %R S %S V %V W %W t %t",
            {&border2, &color2, &height2, &point2, &rect2, &shading2, &revision2, &width2, &face2});
  EXPECT_TRUE(EqualBorders(&border, &border2));
  EXPECT_TRUE(EqualColors(&color, &color2));
  EXPECT_EQ(height2.rule, 2);
  EXPECT_EQ(height2.value, -300);
  EXPECT_EQ(point2.v, -5);
  EXPECT_EQ(point2.h, 7);
  EXPECT_TRUE(EqualRects(&rect, &rect2));
  EXPECT_TRUE(EqualShadings(&shading, &shading2));
  EXPECT_TRUE(EqualRevisions(&revision, &revision2));
  EXPECT_EQ(width2.type, 3);
  EXPECT_EQ(width2.w, -108);
  EXPECT_EQ(face2.a, -70000);
  EXPECT_EQ(face2.r, 70000);
}

// Field lists past the few the store keeps parsed are parsed at each use into
// one place, so their names come at one address, one after the other: each is
// written as given.
TEST_F(FieldListTest, NamesOfListsParsedAtEachUseAreEachTheirOwn) {
  constexpr int kLists = 5000;
  int32_t value = 0;
  for (int i = 0; i < kLists; i++) {
    value = i;
    // The string dies with each round, so the next list may well come at the same address with
    // other text.
    std::string fields = "Name" + std::to_string(i) + " %l";
    view.Write(nullptr, 0, fields.c_str(), {&value});
  }
  // A name taken from an earlier list would replace that attribute instead of adding one, and the
  // count would fall short.
  EXPECT_EQ(AttributeCount(), kLists);
  for (int i : {0, 4095, 4096, 4097, 4999})
    EXPECT_EQ(Attribute(("Name" + std::to_string(i)).c_str()), std::to_string(i));
  // The tree's names are its dictionary's, as the parser's are.
  for (xmlAttrPtr a = view.element->properties; a; a = a->next)
    ASSERT_EQ(xmlDictOwns(view.element->doc->dict, a->name), 1) << a->name;
}

// Short values are kept once in the document's dictionary, whatever their
// length up to 40 bytes; a value read back is the one written.
TEST_F(FieldListTest, EqualShortValuesShareOneStringOfTheDictionary) {
  // Four values, each given twice, with lengths 0, 1, 7 and 8; "1234567" is also the start of
  // "12345678", so sharing must go by the whole value.
  const char* values[] = {"", "7", "1234567", "12345678", "1234567", "7", "", "12345678"};
  for (int i = 0; i < 8; i++) {
    std::string fields = "A" + std::to_string(i) + " %s";
    view.Write(nullptr, 0, fields.c_str(), {values[i]});
  }
  std::vector<const xmlChar*> contents;
  for (xmlAttrPtr a = view.element->properties; a; a = a->next) {
    // An empty value needs a text node too, or there would be no content to compare.
    ASSERT_NE(a->children, nullptr);
    // Keeps the pointer itself, not a copy, because the check below is about identity.
    contents.push_back(a->children->content);
    EXPECT_EQ(xmlDictOwns(view.element->doc->dict, a->children->content), 1) << a->name;
  }
  ASSERT_EQ(contents.size(), 8u);
  for (int i = 0; i < 8; i++) {
    EXPECT_STREQ(reinterpret_cast<const char*>(contents[size_t(i)]), values[i]) << i;
    // Equal texts must be one string and different texts must not: entry 4 shares with entry 2,
    // while entry 3, one character longer, stands alone.
    for (int j = 0; j < i; j++)
      EXPECT_EQ(contents[size_t(i)] == contents[size_t(j)], std::strcmp(values[i], values[j]) == 0)
          << i << " " << j;
  }
}

TEST_F(FieldListTest, CompositeMembersAtTheirLimitsAreWrittenWhole) {
  // The limits give the members their longest forms, sign included: INT32_MIN alone takes eleven
  // characters. A text buffer sized too small would cut them.
  Border border = {INT16_MIN, INT16_MAX, {65535, 65535, 65535}, -1};
  TableWidth width;
  std::memset(&width, 0, sizeof width);
  width.type = INT16_MIN;
  width.w = INT32_MIN;
  MacFace face = {INT32_MIN, INT32_MAX};
  Revision revision;
  std::memset(&revision, 0, sizeof revision);
  revision = {INT32_MAX, -1, INT16_MIN, INT32_MIN};
  view.Write(nullptr, 0, "B %B W %W t %t V %V", {&border, &width, &face, &revision});
  EXPECT_EQ(Attribute("B"), "s-32768t32767r65535g65535b65535p-1");
  EXPECT_EQ(Attribute("W"), "t-32768w-2147483648");
  EXPECT_EQ(Attribute("t"), "a-2147483648r2147483647");
  EXPECT_EQ(Attribute("V"), "i2147483647t-1a-32768d-2147483648");
}

TEST_F(FieldListTest, CompositePiecesAreReadInOrderAndMissingOnesAreZero) {
  struct Case {
    const char* value;
    ColorRGB expected;
  } cases[] = {
      {"r5", {5, 0, 0}},
      {"", {0, 0, 0}},
      {"r1g2b3", {1, 2, 3}},
      {"rg7b8", {7, 8, 0}},  // letters next to each other are one separator
      {"g9", {9, 0, 0}},     // only the order of the pieces counts
      {"r-1g70000b0", {65535, 4464, 0}},
      {"r1g2b", {1, 2, 0}},     // a separator at the end ends nothing more
      {"r1g2b3r4", {1, 2, 3}},  // pieces past the members are left
      {"rgb", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetAttribute("C", c.value);
    // Starts from values no row expects, so a missing piece has to be set to zero and not merely
    // left. Out-of-range pieces wrap to 16 bits: -1 becomes 65535, and 70000 becomes 70000 - 65536
    // = 4464.
    ColorRGB color = {11, 22, 33};
    view.Read(nullptr, nullptr, "C %C", {&color});
    EXPECT_EQ(color.red, c.expected.red) << c.value;
    EXPECT_EQ(color.green, c.expected.green) << c.value;
    EXPECT_EQ(color.blue, c.expected.blue) << c.value;
  }
}

TEST_F(FieldListTest, AnEmptyNumberReadsZeroAndAnAbsentOneLeavesItsVariable) {
  SetAttribute("empty", "");
  SetAttribute("second", "42");
  int16_t empty = 9, absent = 9, second = 0;
  // The absent name still uses up its argument, so 42 lands in second and not in absent.
  view.Read(nullptr, nullptr, "empty %d absent %d second %d", {&empty, &absent, &second});
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(absent, 9);
  EXPECT_EQ(second, 42);
}

// A reader's list may name the attributes in any order, name some twice or
// name some that are absent; each field gets its own attribute's value.
TEST_F(FieldListTest, AttributesAreFoundWhateverTheOrderOfTheList) {
  int16_t a = 1, b = 2, c = 3;
  view.Write(nullptr, 0, "Fa %d Fb %d Fc %d", {&a, &b, &c});
  // Set directly, it comes after the three written ones and lets a row mix an absent name with an
  // empty value.
  SetAttribute("Fempty", "");
  struct Case {
    const char* list;
    int16_t expected[3];  // the values read into x, y, z; 9 untouched
  } cases[] = {
      {"Fa %d Fb %d Fc %d", {1, 2, 3}},    {"Fc %d Fb %d Fa %d", {3, 2, 1}},
      {"Fb %d Fa %d Fc %d", {2, 1, 3}},    {"Fc %d Fc %d Fa %d", {3, 3, 1}},
      {"Fb %d Fnone %d Fa %d", {2, 9, 1}}, {"Fnone %d Fempty %d Fc %d", {9, 0, 3}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.list);
    // 9 marks a variable that was not touched: "Fb %d Fnone %d Fa %d" must give 2, 9, 1. The
    // failed search for Fnone may not keep Fa, which stands before Fb in the element, from being
    // found.
    int16_t x = 9, y = 9, z = 9;
    view.Read(nullptr, nullptr, test.list, {&x, &y, &z});
    EXPECT_EQ(x, test.expected[0]);
    EXPECT_EQ(y, test.expected[1]);
    EXPECT_EQ(z, test.expected[2]);
  }
}

TEST_F(FieldListTest, AListEndsAtANameWithoutConversionOrAConversionOfAnotherLength) {
  struct Case {
    const char* list;
    const char* written;  // the attributes that exist afterwards
  } cases[] = {
      {"A %d B", "A"}, {"A %d B %ld C %d", "A"},        {"A %d B %", "A"}, {"A d", ""},
      {"", ""},        {"   A   %d    B   %d  ", "AB"},
  };
  for (const Case& c : cases) {
    CStream fresh(storage.GetRootStream(), "Fresh", 1);
    // Three arguments are passed whatever the list holds. Those left over when a list ends early
    // raise nothing, and Write still returns 0.
    int16_t a = 1, b = 2, cc = 3;
    EXPECT_EQ(fresh.Write(nullptr, 0, c.list, {&a, &b, &cc}), 0) << c.list;
    std::string names;
    // Joins the names in attribute order: "A %d B %ld C %d" gives "A", because the two-letter
    // conversion ends the list and C is not reached.
    for (xmlAttrPtr attribute = fresh.element->properties; attribute; attribute = attribute->next) {
      names += reinterpret_cast<const char*>(attribute->name);
    }
    EXPECT_EQ(names, c.written) << c.list;
  }
}

TEST_F(FieldListTest, AnUnknownLetterTakesNoArgument) {
  int16_t value = 5;
  // The unknown letter skips its field but does not end the list. Had it taken the argument, B
  // would be left without one and the call would raise.
  view.Write(nullptr, 0, "A %x B %d", {&value});
  EXPECT_EQ(Attribute("A"), "<absent>");
  EXPECT_EQ(Attribute("B"), "5");
  int16_t back = 0;
  view.Read(nullptr, nullptr, "A %x B %d", {&back});
  EXPECT_EQ(back, 5);
}

TEST_F(FieldListTest, AnArgumentThatDoesNotMatchItsLetterRaisesInvalidAndChangesNothing) {
  int16_t small = 1;
  int32_t large = 2;
  uint32_t unsignedValue = 3;
  char text[8] = "x";
  // A const variable may be written from but not read into; a string literal is refused in the
  // same way.
  const int16_t constant = 4;
  struct Case {
    const char* what;
    int16_t code;
  } results[] = {
      {"d with int32", CodeOf([&] {
         // The first field matches and only the second does not. As no attribute may exist
         // afterwards, all arguments have to be checked before the first one is written.
         view.Write(nullptr, 0, "A %d B %l", {&small, &small});
       })},
      {"l with int16", CodeOf([&] { view.Write(nullptr, 0, "A %l", {&small}); })},
      {"u with int32", CodeOf([&] { view.Write(nullptr, 0, "A %u", {&large}); })},
      {"s with uint32", CodeOf([&] { view.Write(nullptr, 0, "A %s", {&unsignedValue}); })},
      {"r with array", CodeOf([&] { view.Read(nullptr, nullptr, "A %r", {&text}); })},
      {"C with int16", CodeOf([&] { view.Write(nullptr, 0, "A %C", {&small}); })},
      {"too few", CodeOf([&] { view.Write(nullptr, 0, "A %d B %d", {&small}); })},
      {"read into const", CodeOf([&] { view.Read(nullptr, nullptr, "A %d", {&constant}); })},
      {"read into text", CodeOf([&] { view.Read(nullptr, nullptr, "A %s", {"text"}); })},
  };
  for (const Case& c : results) EXPECT_EQ(c.code, kInvalid) << c.what;
  // Holds for the whole table at once, since its calls have already run while the array was being
  // filled.
  EXPECT_EQ(AttributeCount(), 0);
  EXPECT_EQ(small, 1);
}

TEST_F(FieldListTest, TextsAreEscapedAndReadBack) {
  PascalString pascal;
  CToPascal(pascal, "50% <off>");
  char array[32] = "a&b \"c\"";
  const char* heap = "caf\xC3\xA9";
  // %s takes an array by address or a pointer by value. %r takes the pointer itself here, but its
  // address when reading, so that Read can store a block there.
  view.Write(nullptr, 0, "P %p S %s R %r L %s", {&pascal, &array, heap, "literal"});
  // Reserved characters become % and two hex digits, and % itself becomes %25 so that unescaping
  // is unambiguous. Outside ASCII the escape goes byte by byte: the two bytes of the accented
  // letter give %C3%A9.
  EXPECT_EQ(Attribute("P"), "50%25 %3Coff%3E");
  EXPECT_EQ(Attribute("S"), "a%26b %22c%22");
  EXPECT_EQ(Attribute("R"), "caf%C3%A9");
  EXPECT_EQ(Attribute("L"), "literal");

  PascalString pascalBack;
  char arrayBack[32];
  // Starting from null, Read supplies the block, and the test has to free it.
  char* heapBack = nullptr;
  view.Read(nullptr, nullptr, "P %p S %s R %r", {&pascalBack, &arrayBack, &heapBack});
  EXPECT_EQ(pascalBack[0], 9);
  EXPECT_EQ(std::memcmp(pascalBack + 1, "50% <off>", 9), 0);
  EXPECT_STREQ(arrayBack, "a&b \"c\"");
  ASSERT_NE(heapBack, nullptr);
  EXPECT_STREQ(heapBack, "caf\xC3\xA9");
  FreeAndNull(&heapBack, __LINE__, "test");
}

TEST_F(FieldListTest, ALongTextIsStillEscapedAndComesBackUnchanged) {
  // 600 characters that all need escaping: 1800 characters escaped.
  char text[601];
  // Cycles through five characters, each stored as three: 600 * 3 = 1800.
  for (int i = 0; i < 600; i++) text[i] = "%<&\x01\xC3"[i % 5];
  text[600] = 0;
  view.Write(nullptr, 0, "XField_fldData %s", {&text});
  std::string stored = Attribute("XField_fldData");
  EXPECT_EQ(stored.size(), 1800u);
  EXPECT_EQ(stored.substr(0, 15), "%25%3C%26%01%C3");
  // Holds exactly the 600 characters and the NUL, though the stored text is three times as long:
  // the room is measured against the unescaped text.
  char back[601];
  view.Read(nullptr, nullptr, "XField_fldData %s", {&back});
  EXPECT_STREQ(back, text);
}

TEST_F(FieldListTest, ATextReadBackNeverPassesItsDestination) {
  std::string longText(100, 'x');
  view.Write(nullptr, 0, "S %s", {longText.c_str()});
  char small[10];
  std::memset(small, '#', sizeof small);
  // The guard lies right behind the array, so a single byte written too far would change it.
  struct {
    char array[10];
    char guard[4];
  } bounded;
  std::memset(&bounded, '#', sizeof bounded);
  view.Read(nullptr, nullptr, "S %s S %s", {&small, &bounded.array});
  EXPECT_STREQ(small, "xxxxxxxxx");
  EXPECT_EQ(std::memcmp(bounded.guard, "####", 4), 0);

  // A block that is already there is kept and bounds the text: 6 bytes hold five characters and
  // the NUL, and the pointer does not move.
  char* block = static_cast<char*>(NewBlock(6, __LINE__, "test"));
  char* given = block;
  view.Read(nullptr, nullptr, "S %r", {&block});
  EXPECT_EQ(block, given);
  EXPECT_STREQ(block, "xxxxx");
  FreeAndNull(&block, __LINE__, "test");

  PascalString pascal;
  std::string huge(400, 'y');
  view.Write(nullptr, 0, "H %s", {huge.c_str()});
  view.Read(nullptr, nullptr, "H %p", {&pascal});
  // The length of a Pascal string is its first byte, so 400 characters are cut to 255.
  EXPECT_EQ(pascal[0], 255);
}

TEST_F(FieldListTest, ANullTextIsWrittenEmpty) {
  const char* none = nullptr;
  view.Write(nullptr, 0, "N %s", {none});
  EXPECT_EQ(Attribute("N"), "");
}

// The element's attributes in their order, each as name=value.
std::string Attributes(xmlNodePtr element) {
  std::string all;
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    // The result can be null for an attribute without text, which is shown as an empty value;
    // otherwise it is a copy to be freed.
    xmlChar* value = xmlNodeListGetString(element->doc, a->children, 1);
    all += std::string(reinterpret_cast<const char*>(a->name)) + "=" +
           (value ? reinterpret_cast<const char*>(value) : "") + " ";
    xmlFree(value);
  }
  return all;
}

TEST_F(FieldListTest, AnAttributeWrittenAgainIsReplacedWhereItStandsAmongManyOthers) {
  // Enough names that the view's table of names grows several times.
  std::string expected;
  for (int16_t i = 0; i < 100; i++) {
    std::string list = "F" + std::to_string(i) + " %d";
    view.Write(nullptr, 0, list.c_str(), {&i});
    // The expected text already holds the later values in their old places, 7 near the front and
    // 99 at the end, so an attribute removed and added again would show.
    expected += "F" + std::to_string(i) + "=" + (i == 7 ? "-7" : i == 99 ? "-99" : std::to_string(i)) + " ";
  }
  int16_t seven = -7, last = -99;
  view.Write(nullptr, 0, "F7 %d F99 %d", {&seven, &last});
  EXPECT_EQ(Attributes(view.element), expected);
}

TEST_F(FieldListTest, AttributesSetThroughAnotherViewOrDirectlyAreReplacedNotRepeated) {
  int16_t one = 1, two = 2, three = 3;
  view.Write(nullptr, 0, "A %d", {&one});
  {
    // With 0 as its last argument the stream opens the element that exists, where 1 makes a new
    // one. Both views now write to the same element.
    CStream other(storage.GetRootStream(), "Element", 0);
    ASSERT_EQ(other.element, view.element);
    other.Write(nullptr, 0, "B %d A %d", {&two, &two});
  }
  SetAttribute("C", "direct");
  // This view has so far written only A. It must notice B from the other view and C set directly,
  // replace both, and add just D.
  view.Write(nullptr, 0, "B %d C %d D %d", {&three, &three, &three});
  EXPECT_EQ(Attributes(view.element), "A=2 B=3 C=3 D=3 ");

  // The same view, moved to another element, starts from that element's attributes.
  CStream second(storage.GetRootStream(), "Second", 1);
  // From here on SetAttribute works on the second element too, since it goes through view.element.
  // What the view knew of the first element's names no longer applies.
  view.element = second.element;
  SetAttribute("Z", "z");
  view.Write(nullptr, 0, "Z %d Y %d", {&one, &two});
  EXPECT_EQ(Attributes(second.element), "Z=1 Y=2 ");
}

// A list is taken as its text reads at each use, whatever address it comes
// at and whatever was parsed there before; its arguments are checked at each
// use too.
TEST_F(FieldListTest, AListIsTakenAsItReadsAtEachUseWithTheArgumentsItIsGiven) {
  // One buffer for all the lists, so the address stays the same while the text changes; a parsed
  // list found by address alone would be the wrong one.
  char list[32];
  int16_t small = -5;
  uint16_t wide = 65535;
  int32_t large = -70000;
  std::strcpy(list, "A %d B %l");
  view.Write(nullptr, 0, list, {&small, &large});
  // The same text with arguments of other kinds its letters accept.
  view.Write(nullptr, 0, list, {&wide, &large});
  std::strcpy(list, "C %d A %s");
  // A now takes another kind of value but keeps its place in front of B.
  view.Write(nullptr, 0, list, {&small, "text"});
  EXPECT_EQ(Attributes(view.element), "A=text B=-70000 C=-5 ");
  // Now a list whose letter the argument does not match.
  std::strcpy(list, "D %l");
  EXPECT_EQ(CodeOf([&] { view.Write(nullptr, 0, list, {&small}); }), kInvalid);
  std::strcpy(list, "D %d");
  // The same name passes once its letter fits, so the refused call before has left nothing behind
  // that stands in the way.
  EXPECT_EQ(CodeOf([&] { view.Write(nullptr, 0, list, {&small}); }), 0);
  EXPECT_EQ(Attribute("D"), "-5");
  // A list one letter short of its arguments, then the same list whole.
  std::strcpy(list, "E %d F");
  // The list ends at F, which has no conversion, so the second argument goes unused.
  view.Write(nullptr, 0, list, {&small, &small});
  EXPECT_EQ(Attribute("F"), "<absent>");
  std::strcpy(list, "E %d F %u");
  EXPECT_EQ(CodeOf([&] { view.Write(nullptr, 0, list, {&small, &small}); }), kInvalid);
  EXPECT_EQ(Attribute("F"), "<absent>");
}

// A text view writes each field as ' name="value"' and reads it back only
// where the text bears that very name next.
TEST_F(FieldListTest, ATextViewReadsBackOnlyTheNamesItsListGivesInOrder) {
  int16_t size = 24, mode = -3;
  ColorRGB color = {1, 200, 65535};
  char face[16] = "Serif";
  std::string text;
  bool failed = false;
  {
    // The element is closed when the view is destroyed, hence the inner block: text is complete
    // only after it.
    CTextView root(&text, "Style", &failed);
    root.Write(nullptr, 0, "Size %d SizeMode %d Fore %C Face %s", {&size, &mode, &color, &face});
  }
  ASSERT_FALSE(failed);
  EXPECT_EQ(text, "<Style Size=\"24\" SizeMode=\"-3\" Fore=\"r1g200b65535\" Face=\"Serif\"/>");

  struct Case {
    const char* list;
    bool fails;
  } cases[] = {
      {"Size %d SizeMode %d Fore %C Face %s", false},
      {"Size %d Size %d Fore %C Face %s", true},              // a name the start of the next
      {"Size %d SizeModeX %d Fore %C Face %s", true},         // a name longer than the text's
      {"Siz %d SizeMode %d Fore %C Face %s", true},           // a name shorter than the text's
      {"SizeMode %d Size %d Fore %C Face %s", true},          // another order
      {"Size %d SizeMode %d Fore %C Face %s Back %d", true},  // past the end of the element
  };
  for (const Case& c : cases) {
    int16_t readSize = 0, readMode = 0, extra = 0;
    ColorRGB readColor = {0, 0, 0};
    char readFace[16] = "";
    bool readFailed = false;
    {
      // Given a text instead of a pointer to one, the view reads: the same Write call then fills
      // the variables.
      CTextView root(text, "Style", &readFailed);
      // extra serves only the row with a sixth field; the other lists leave it unused.
      root.Write(nullptr, 0, c.list, {&readSize, &readMode, &readColor, &readFace, &extra});
    }
    EXPECT_EQ(readFailed, c.fails) << c.list;
    // After a failure the variables are not looked at, as some may have been filled before the
    // name that did not match.
    if (c.fails) continue;
    EXPECT_EQ(readSize, 24);
    EXPECT_EQ(readMode, -3);
    EXPECT_EQ(readColor.green, 200);
    EXPECT_EQ(readColor.blue, 65535);
    EXPECT_STREQ(readFace, "Serif");
  }

  // A prefixed name is not for a text view; a wrong list raises as a stream's does.
  std::string other;
  bool otherFailed = false;
  {
    CTextView root(&other, "Style", &otherFailed);
    // The argument is right and the name is not, so this sets the flag instead of raising; a wrong
    // letter, below, raises.
    root.Write(nullptr, 0, "w:Size %d", {&size});
  }
  EXPECT_TRUE(otherFailed);
  otherFailed = false;
  other.clear();
  CTextView root(&other, "Style", &otherFailed);
  EXPECT_EQ(CodeOf([&] { root.Write(nullptr, 0, "Size %l", {&size}); }), kInvalid);
}

// A text view writes the value text an element's attribute gets, and reads
// any value text, of the form it writes or not, into what the element's
// reader makes of it.
class ViewAgreesTest : public FieldListTest {
 protected:
  // The attribute "N" as the element's writer and as a text view give it.
  template <typename T>
  void ExpectSameText(const char* list, const T& value) {
    view.Write(nullptr, 0, list, {&value});
    std::string text;
    bool failed = false;
    {
      CTextView root(&text, "E", &failed);
      root.Write(nullptr, 0, list, {&value});
    }
    EXPECT_FALSE(failed) << list;
    EXPECT_EQ(text, "<E N=\"" + Attribute("N") + "\"/>") << list;
  }

  // The variable as the element's reader and as a text view fill it from
  // each value text, both starting from the same bytes.
  template <typename T>
  void ExpectSameReads(const char* list, std::initializer_list<const char*> values) {
    for (const char* value : values) {
      T fromElement, fromView;
      // The same pattern in both, so padding and members left alone compare equal and memcmp sees
      // only what the two readers did.
      std::memset(static_cast<void*>(&fromElement), 0x5A, sizeof(T));
      std::memset(static_cast<void*>(&fromView), 0x5A, sizeof(T));
      SetAttribute("N", value);
      view.Read(nullptr, nullptr, list, {&fromElement});
      bool failed = false;
      // The value goes in as it is, without escaping, so the texts passed here must hold no quote
      // or markup.
      const std::string text = std::string("<E N=\"") + value + "\"/>";
      {
        CTextView root(text, "E", &failed);
        root.Write(nullptr, 0, list, {&fromView});
      }
      EXPECT_FALSE(failed) << list << " " << value;
      EXPECT_EQ(std::memcmp(&fromElement, &fromView, sizeof(T)), 0) << list << " \"" << value << "\"";
    }
  }
};

TEST_F(ViewAgreesTest, NumbersAndCompositesAreWrittenAsAnElementsAttributes) {
  // Includes the steps from one digit to two and from two to three, and both ends of the range.
  for (int16_t v : {0, 9, 10, 99, 100, 12345, -1, -10, INT16_MIN, INT16_MAX}) ExpectSameText("N %d", v);
  for (uint16_t v : {0, 65535}) ExpectSameText("N %d", v);
  for (int32_t v : {0, 1000000, INT32_MIN, INT32_MAX}) ExpectSameText("N %l", v);
  for (uint32_t v : {0u, 7u, UINT32_MAX}) {
    ExpectSameText("N %u", v);
    ExpectSameText("N %b", v);
    ExpectSameText("N %h", v);
  }
  for (uint64_t v : {uint64_t(0), uint64_t(140737756790784), UINT64_MAX}) ExpectSameText("N %v", v);
  ExpectSameText("N %B", Border{INT16_MIN, INT16_MAX, {65535, 0, 10}, -1});
  ExpectSameText("N %S", Shading{-7, {1, 22, 333}, {4444, 55555, 0}});
  Revision revision;
  std::memset(&revision, 0, sizeof revision);
  revision = {INT32_MAX, -1, INT16_MIN, INT32_MIN};
  ExpectSameText("N %V", revision);
  TableWidth width;
  std::memset(&width, 0, sizeof width);
  width.type = 3;
  width.w = -108;
  ExpectSameText("N %W", width);
}

TEST_F(ViewAgreesTest, ValuesOfAnyFormReadAsAnElementReadsThem) {
  // Signs, leading zeros, trailing characters and numbers too large for their type. No result is
  // spelled out: the two readers only have to agree, so a change to one must be made in the other.
  const auto numbers = {"7",
                        "0",
                        "7x",
                        "24",
                        "-12",
                        "",
                        "-",
                        "0012",
                        "12x",
                        "+5",
                        "-0",
                        "70000",
                        "1 2",
                        "9-9",
                        "99999999999999999999999",
                        "-99999999999999999999"};
  // The same texts go into 16, 32 and 64 bits, because 70000, for one, fits only the wider types.
  ExpectSameReads<int16_t>("N %d", numbers);
  ExpectSameReads<uint16_t>("N %d", numbers);
  ExpectSameReads<int32_t>("N %l", numbers);
  ExpectSameReads<uint32_t>("N %u", numbers);
  ExpectSameReads<uint64_t>("N %v", numbers);
  // These rows include digits outside the base, such as 2 for %b and G for %h.
  ExpectSameReads<uint32_t>("N %b", {"101", "12", "-1", ""});
  ExpectSameReads<uint32_t>("N %h", {"FF", "ff", "1G", "-A"});
  ExpectSameReads<ColorRGB>("N %C", {"r1g2b3", "r5", "", "rg7b8", "g9", "r-1g70000b0", "r1g2b", "r1g2b3r4",
                                     "rgb", "r1gb3", "r1g2b3x", "b1g2r3", "r-g2b3", "r1g2b3 "});
  ExpectSameReads<Border>("N %B",
                          {"s1t2r3g4b5p6", "st5r6g7b8p9", "s-1t-2r3g4b5p6", "s1t2r3g4b5", "s0t0r0g0b0p0"});
  ExpectSameReads<TableWidth>("N %W", {"t3w108", "w5t3", "t3w", "t-3w-2147483648"});
  ExpectSameReads<Revision>("N %V", {"i1t2a3d4", "i-1t2a-3d-2147483648", "i1t2a3"});
}

// A one-field list's kept step writes and reads on a text view as the list
// does, and is checked against its argument at each use.
TEST_F(ViewAgreesTest, AKeptStepWritesAndReadsAsItsListDoes) {
  int16_t size = -24;
  ColorRGB color = {1, 200, 65535};
  uint64_t mask = 140737756790784;
  const char* lists[] = {"N %d", "N %C", "N %v"};
  // Holds addresses, so the three variables have to outlive the array.
  const FieldArg args[] = {&size, &color, &mask};
  for (size_t i = 0; i < 3; i++) {
    const store::FieldStep* step = store::KeptStep(lists[i]);
    ASSERT_NE(step, nullptr) << lists[i];
    // The same pointer on a second call shows that the step was kept and not made again.
    EXPECT_EQ(store::KeptStep(lists[i]), step) << "parsed once";
    std::string byList, byStep;
    bool listFailed = false, stepFailed = false;
    {
      CTextView root(&byList, "E", &listFailed);
      root.Write(nullptr, 0, lists[i], {args[i]});
    }
    {
      CTextView root(&byStep, "E", &stepFailed);
      root.WriteStep(*step, args[i]);
    }
    EXPECT_FALSE(listFailed || stepFailed) << lists[i];
    EXPECT_EQ(byStep, byList) << lists[i];
  }
  int16_t readSize = 0;
  bool failed = false;
  {
    // Declared before the view, so it outlives the view that reads from it.
    const std::string text = "<E N=\"-24\"/>";
    CTextView root(text, "E", &failed);
    root.WriteStep(*store::KeptStep("N %d"), &readSize);
  }
  EXPECT_FALSE(failed);
  EXPECT_EQ(readSize, -24);

  // Only a list of one field has a kept step; a caller must expect null for others.
  EXPECT_EQ(store::KeptStep("N %d M %d"), nullptr);
  std::string text;
  CTextView root(&text, "E", &failed);
  // The step says %d and the argument has 64 bits: a kept step does not skip the check.
  EXPECT_EQ(CodeOf([&] { root.WriteStep(*store::KeptStep("N %d"), &mask); }), kInvalid);
  { CTextView child(&root, "F", 1); }
  // Attributes have to come before children. Breaking that order sets the flag without raising,
  // and failed was still false up to here.
  root.WriteStep(*store::KeptStep("N %d"), &size);
  EXPECT_TRUE(failed) << "an attribute after a child";
}

}  // namespace
