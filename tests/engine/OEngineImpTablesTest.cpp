// The information, font, colour, author, background and theme elements of
// "Velmora", through a real save and parse.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/OEngineImp.h"
#include "foundation/OEscape.h"
#include "foundation/ORandom.h"
#include "tests/engine/DocumentTestSupport.h"
#include "tests/records/StoryRecordFixture.h"

namespace {

Font SampleFont(int i) {
  Font f;
  std::memset(&f, 0, sizeof f);
  f.fontMacFont = int16_t(i);
  f.fontMacSize = -12;
  f.fontMacFace = {-1, 0x7FFFFFFF};
  f.fontMacFlag = 3;
  f.fontMacLanguage = 1031;
  f.fontRTFNumber = 0;  // left by the importer; the writer numbers the fonts
  f.fontFamily = 2;
  f.fontCharset = 238;
  std::strcpy(f.fontPanose, "020B060402020202020");
  std::snprintf(f.fontAltName, sizeof f.fontAltName, "Alt %d (&%%)", i);
  std::snprintf(f.fontPCName, sizeof f.fontPCName, "Font \xC3\xA9 %d", i);
  std::strcpy(f.fontMacName, "");
  return f;
}

void ExpectFontsEqual(const Font& a, const Font& b) {
  EXPECT_EQ(a.fontUniqueID, b.fontUniqueID);
  EXPECT_EQ(a.fontMacFont, b.fontMacFont);
  EXPECT_EQ(a.fontMacSize, b.fontMacSize);
  EXPECT_EQ(a.fontMacFace.a, b.fontMacFace.a);
  EXPECT_EQ(a.fontMacFace.r, b.fontMacFace.r);
  EXPECT_EQ(a.fontMacFlag, b.fontMacFlag);
  EXPECT_EQ(a.fontMacLanguage, b.fontMacLanguage);
  EXPECT_EQ(a.fontRTFNumber, b.fontRTFNumber);
  EXPECT_EQ(a.fontFamily, b.fontFamily);
  EXPECT_EQ(a.fontCharset, b.fontCharset);
  EXPECT_STREQ(a.fontPanose, b.fontPanose);
  EXPECT_STREQ(a.fontAltName, b.fontAltName);
  EXPECT_STREQ(a.fontPCName, b.fontPCName);
  EXPECT_STREQ(a.fontMacName, b.fontMacName);
}

TEST(FontTable, KeepsIdsNumbersAndFieldsUpToFont1000) {
  Dispose(&gRandom);
  gRandom = new CRandom(1802, 9373);
  TaskBlock written;
  for (int i = 0; i < 1001; i++) {
    Font f = SampleFont(i);
    AddFont(&f, written.block);
  }
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteFontTable(document, written.block); });
  EXPECT_NE(doc.Text().find("<FONT1000 "), std::string::npos);

  TaskBlock read;
  doc.Read([&](CStream* document) { ReadFontTable(document, read.block); });
  ASSERT_EQ(read->fonts->GetCount(), 1001);
  for (int32_t i = 1; i <= 1001; i++) {
    ExpectFontsEqual(*read->fonts->At(i), *written->fonts->At(i));
    EXPECT_EQ(read->fonts->At(i)->fontRTFNumber, i - 1);
  }
  // A Form that names a font by its id finds the same font on the other side.
  int16_t id = written->fonts->At(500)->fontUniqueID;
  EXPECT_STREQ(FontById(id, read.block)->fontPCName, written->fonts->At(500)->fontPCName);
}

TEST(FontTable, EmptyTableAndCountsThatDoNotMatch) {
  TaskBlock empty;
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteFontTable(document, empty.block); });
  EXPECT_NE(doc.Text().find("<FONTS fontLength=\"0\"/>"), std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadFontTable(document, read.block); });
  EXPECT_EQ(read->fonts->GetCount(), 0);

  // fontLength says how many are read: missing ones fail, extra ones are not read.
  struct Case {
    int32_t count;  // -1: no count attribute
    int elements;
    int16_t code;
    int32_t fonts;
  } cases[] = {{3, 2, kNoMemory, 2}, {1, 3, 0, 1},  {-1, 2, 0, 0},
               {0, 2, 0, 0},         {-4, 1, 0, 0}, {40000, 1, kInvalid, 0}};
  for (const Case& c : cases) {
    SavedDocument made;
    made.Write([&](CStream* document) {
      CStream fonts(document, "FONTS", 1);
      if (c.count != -1) fonts.Write(nullptr, 0, "fontLength %l", {&c.count});
      for (int i = 0; i < c.elements; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "FONT%03d", i);
        CStream font(&fonts, name, 1);
        int16_t id = int16_t(i + 1);
        font.Write(nullptr, 0, "XFont_fontUniqueID %d", {&id});
      }
    });
    TaskBlock back;
    made.Read([&](CStream* document) {
      if (c.code) {
        EXPECT_EQ(RaisedCode([&] { ReadFontTable(document, back.block); }), c.code) << c.count;
      } else {
        ReadFontTable(document, back.block);
      }
    });
    EXPECT_EQ(back->fonts->GetCount(), c.fonts) << c.count;
  }
}

TEST(FontTable, StoredTextsLongerThanTheirFieldsAreCut) {
  SavedDocument doc;
  std::string longName(400, 'L');
  doc.Write([&](CStream* document) {
    CStream fonts(document, "FONTS", 1);
    int32_t one = 1;
    fonts.Write(nullptr, 0, "fontLength %l", {&one});
    CStream font(&fonts, "FONT000", 1);
    font.Write(nullptr, 0, "XFont_fontPanose %s XFont_fontPCName %s", {longName.c_str(), longName.c_str()});
  });
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadFontTable(document, read.block); });
  ASSERT_EQ(read->fonts->GetCount(), 1);
  EXPECT_EQ(std::strlen(read->fonts->At(1)->fontPanose), 19u);
  EXPECT_EQ(std::strlen(read->fonts->At(1)->fontPCName), 255u);
  EXPECT_EQ(read->fonts->At(1)->fontMacName[0], 0);
}

// One element of "Velmora" written by a writer of the table as elements (under
// a parent of no document, which keeps nothing) and in a document that is
// saved, whose tree the next reading takes again with what it kept as text;
// then read back from that tree and from a copy of the file parsed afresh.
struct KeptAndElements {
  // write fills the given "Velmora"; name is the element it writes.
  KeptAndElements(const char* name, const std::function<void(CStream*)>& write) {
    {
      CStream detached(nullptr, "Velmora", 1);
      write(&detached);
      CStream element(&detached, name, 0);
      elements = Dump(element);
      keptAsElements = HoldsKeptText(element.element);
      xmlFreeNode(detached.element);
    }
    doc.Write([&](CStream* document) {
      write(document);
      // Looked at without a view, which would take a kept text back to elements.
      keptInTree = HoldsKeptText(document->FindChild(document->element->children, name));
    });
    saved = doc.Text();
    copy = doc.home.Join("parsed.xml");
    std::filesystem::copy_file(doc.path, copy, std::filesystem::copy_options::overwrite_existing);
  }

  // The saved document holds the elements' bytes where the element begins.
  bool SavedAsElements() const {
    const size_t at = saved.find(elements.substr(0, elements.find_first_of(" >")));
    return at != std::string::npos && saved.compare(at, elements.size(), elements) == 0;
  }

  // read runs on the tree taken again, then on the file parsed afresh.
  void Read(const std::function<void(CStream*)>& fromTree, const std::function<void(CStream*)>& fromFile) {
    doc.Read(fromTree);
    CStorage in(copy, 0);
    CStream document(in.GetRootStream(), "Velmora", 0);
    keptInFile = HoldsKeptText(document.element);
    fromFile(&document);
  }

  static bool HoldsKeptText(xmlNodePtr node) {
    if (KeptTextOf(node)) return true;
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
      if (HoldsKeptText(child)) return true;
    return false;
  }

  SavedDocument doc;
  std::string elements, saved, copy;
  bool keptAsElements = true, keptInTree = false, keptInFile = true;
};

// The fonts of a table written straight as their kept texts save as their
// elements do, and the table reads back the same records from the kept texts
// as from the file parsed afresh. Texts that need escaping or hold a
// reference, names of every length up to the field's room and numbers at
// their limits.
TEST(FontTable, KeptTextsSaveAndReadBackAsTheirElementsDo) {
  struct Case {
    const char* name;
    const char* pcName;  // null: the field's whole room filled
    const char* altName;
    int16_t number;
  } cases[] = {
      {"plain", "Times New Roman", "", 0},
      {"reference", "Tom & Jerry <Bold>", "\"quoted\" 'single'", -1},
      {"percent and non-ASCII", "100% \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD", "a%20b", INT16_MIN},
      {"whitespace", "tab\tline\nreturn\r", "  two  spaces ", INT16_MAX},
      {"full room", nullptr, "x", 7},
      {"empty", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskBlock written;
    for (int i = 0; i < 3; i++) {
      Font f = SampleFont(i);
      if (c.pcName) {
        std::snprintf(f.fontPCName, sizeof f.fontPCName, "%s", c.pcName);
      } else {
        std::memset(f.fontPCName, 'W', sizeof f.fontPCName - 1);
        f.fontPCName[sizeof f.fontPCName - 1] = 0;
      }
      std::snprintf(f.fontAltName, sizeof f.fontAltName, "%s", c.altName);
      std::snprintf(f.fontMacName, sizeof f.fontMacName, "%s", c.pcName ? c.pcName : "");
      f.fontMacSize = c.number;
      f.fontCharset = int16_t(c.number + i);
      f.fontMacFace = {c.number, -c.number - 1};
      AddFont(&f, written.block);
    }
    const int32_t count = written->fonts->GetCount();

    KeptAndElements made("FONTS", [&](CStream* document) { WriteFontTable(document, written.block); });
    EXPECT_FALSE(made.keptAsElements);
    EXPECT_TRUE(made.keptInTree);
    EXPECT_TRUE(made.SavedAsElements()) << made.saved;
    TaskBlock fromText, fromElements;
    made.Read([&](CStream* document) { ReadFontTable(document, fromText.block); },
              [&](CStream* document) { ReadFontTable(document, fromElements.block); });
    EXPECT_FALSE(made.keptInFile);
    ASSERT_EQ(fromText->fonts->GetCount(), count);
    ASSERT_EQ(fromElements->fonts->GetCount(), count);
    for (int32_t i = 1; i <= count; i++) {
      EXPECT_EQ(std::memcmp(fromText->fonts->At(i), fromElements->fonts->At(i), sizeof(Font)), 0) << i;
      ExpectFontsEqual(*fromText->fonts->At(i), *written->fonts->At(i));
    }
  }
}

// "XInfo" written straight as its kept text saves as its element does, and
// reads back the same information and head from the kept text as from the
// file parsed afresh: texts that need escaping or hold a reference, texts
// filling their room, the longest mark and numbers at their limits.
TEST(Information, KeptTextSavesAndReadsBackAsItsElementDoes) {
  const std::string full(127, 'T'), longMark(254, 'm');
  struct Case {
    const char* name;
    const char* text;  // null: every text fills its room
    const char* mark;  // null: the longest mark
    int32_t number;
  } cases[] = {
      {"plain", "Report", "", 0},
      {"reference", "Tom & Jerry <1> \"q\"", "a & b", -1},
      {"percent and non-ASCII", "100% \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD", "%41", INT32_MIN},
      {"whitespace", "tab\tline\nreturn\r  ", " ", INT32_MAX},
      {"full room", nullptr, nullptr, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskBlock written;
    Head* head = &written->head;
    const char* text = c.text ? c.text : full.c_str();
    for (char* field : {head->originalFileType, head->originalFileName, head->originalTitle,
                        head->originalSubject, head->originalAuthor})
      std::snprintf(field, sizeof head->originalTitle, "%s", text);
    head->defaultLanguage = int16_t(c.number);
    head->defaultTabWidth = int16_t(c.number >> 16);
    head->originalFileSize = uint32_t(c.number);
    head->originalFileCrDt = uint32_t(c.number) * 3u;
    head->numOfPages = c.number;
    head->numOfCharsWithSpace = -c.number / 2;
    head->alignTablesRowByRow = 1;
    head->trackRevisions = int16_t(c.number & 0x7FFF);
    CToPascal(written->mark, c.mark ? c.mark : longMark.c_str());

    KeptAndElements made("XInfo", [&](CStream* document) {
      // The tree holds attributes by now, as the sheets written before give it.
      CStream sheet(document, "SHEET", 1);
      sheet.Write(nullptr, 0, "count %l", {&c.number});
      WriteInfo(document, written.block);
    });
    EXPECT_FALSE(made.keptAsElements);
    EXPECT_TRUE(made.keptInTree);
    EXPECT_TRUE(made.SavedAsElements()) << made.saved;
    Info fromText, fromElements;
    made.Read([&](CStream* document) { ReadInfo(document, &fromText); },
              [&](CStream* document) { ReadInfo(document, &fromElements); });
    EXPECT_FALSE(made.keptInFile);
    EXPECT_EQ(std::memcmp(&fromText, &fromElements, sizeof(Info)), 0);
    EXPECT_EQ(fromText.fVers, kInfoVersion);
    EXPECT_EQ(std::memcmp(&fromText.head, head, sizeof(Head)), 0);
    EXPECT_EQ(std::memcmp(fromText.fMark, written->mark, size_t(written->mark[0]) + 1), 0);
  }
}

// Appends a colour as the table holds it, without the table's own checks.
void InsertColor(ParamBlock* block, ColorRGB color) {
  auto* copy = static_cast<ColorRGB*>(NewBlock(sizeof color, __LINE__, "test"));
  *copy = color;
  block->colors->InsertAt(block->colors->GetCount() + 1, &copy, 1);
}

ColorRGB ColorAt(ParamBlock* block, int32_t i) {
  return **static_cast<ColorRGB**>(block->colors->GetItemPtr(i));
}

TEST(ColorTable, ChannelsOfSixteenBitsAndEveryEntryInItsPlace) {
  TaskBlock written;
  ColorRGB colors[] = {{65535, 0, 1}, {0x8000, 0x7FFF, 65535}, {65535, 0, 1}, {12, 34, 56}};
  for (const ColorRGB& c : colors) InsertColor(written.block, c);
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteColorTable(document, written.block); });
  std::string text = doc.Text();
  EXPECT_NE(
      text.find(
          "<COLORS colorLength=\"4\"><COLOR000 color_red=\"65535\" color_green=\"0\" color_blue=\"1\"/>"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("color_red=\"32768\" color_green=\"32767\""), std::string::npos);

  TaskBlock read;
  doc.Read([&](CStream* document) { ReadColorTable(document, read.block); });
  ASSERT_EQ(read->colors->GetCount(), 4);
  for (int32_t i = 1; i <= 4; i++) {
    ColorRGB c = ColorAt(read.block, i);
    EXPECT_TRUE(EqualColors(&c, &colors[i - 1])) << i;
  }
}

TEST(ColorTable, Color1000AndAnEmptyTable) {
  TaskBlock written;
  for (int i = 0; i < 1001; i++)
    InsertColor(written.block, {uint16_t(i), uint16_t(i * 2), uint16_t(65535 - i)});
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteColorTable(document, written.block); });
  EXPECT_NE(doc.Text().find("<COLOR1000 color_red=\"1000\""), std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadColorTable(document, read.block); });
  ASSERT_EQ(read->colors->GetCount(), 1001);
  EXPECT_EQ(ColorAt(read.block, 1001).blue, 65535 - 1000);

  TaskBlock empty;
  SavedDocument none;
  none.Write([&](CStream* document) { WriteColorTable(document, empty.block); });
  EXPECT_NE(none.Text().find("<COLORS colorLength=\"0\"/>"), std::string::npos);
  TaskBlock back;
  none.Read([&](CStream* document) { ReadColorTable(document, back.block); });
  EXPECT_EQ(back->colors->GetCount(), 0);
}

// The colours of a table written straight as their kept texts save as their
// elements do, and read back the same entries, in their places, from the kept
// texts as from the file parsed afresh: one-digit and five-digit channels,
// repeated colours and a table past COLOR999.
TEST(ColorTable, KeptTextsSaveAndReadBackAsTheirElementsDo) {
  struct Case {
    const char* name;
    std::vector<ColorRGB> colors;
    int repeat;  // the colours appended this many times
  } cases[] = {
      {"one digit", {{0, 0, 0}, {9, 1, 5}}, 1},
      {"limits", {{65535, 0, 1}, {0x8000, 0x7FFF, 65535}, {10, 99, 100}}, 1},
      {"repeated", {{12, 34, 56}, {12, 34, 56}}, 2},
      {"past COLOR999", {{1, 2, 3}, {65535, 4, 0}}, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskBlock written;
    for (int r = 0; r < c.repeat; r++)
      for (const ColorRGB& color : c.colors) InsertColor(written.block, color);
    const int32_t count = written->colors->GetCount();

    KeptAndElements made("COLORS", [&](CStream* document) { WriteColorTable(document, written.block); });
    EXPECT_FALSE(made.keptAsElements);
    EXPECT_TRUE(made.keptInTree);
    EXPECT_TRUE(made.SavedAsElements()) << made.saved;
    TaskBlock fromText, fromElements;
    made.Read([&](CStream* document) { ReadColorTable(document, fromText.block); },
              [&](CStream* document) { ReadColorTable(document, fromElements.block); });
    EXPECT_FALSE(made.keptInFile);
    ASSERT_EQ(fromText->colors->GetCount(), count);
    ASSERT_EQ(fromElements->colors->GetCount(), count);
    for (int32_t i = 1; i <= count; i++) {
      const ColorRGB text = ColorAt(fromText.block, i), element = ColorAt(fromElements.block, i);
      const ColorRGB given = ColorAt(written.block, i);
      EXPECT_EQ(std::memcmp(&text, &element, sizeof text), 0) << i;
      EXPECT_TRUE(EqualColors(&text, &given)) << i;
    }
  }
}

TEST(AuthorTable, NamesComeBackByteForByte) {
  const char* names[] = {"Ann Smith", "100% sure & (really)", "J\xC3\xB6rg", "\xFF\x80 raw", ""};
  TaskBlock written;
  for (const char* name : names) {
    char* copy = DuplicateString(name);
    written->authors->InsertAt(written->authors->GetCount() + 1, &copy, 1);
  }
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteAuthorTable(document, written.block); });
  EXPECT_NE(doc.Text().find("<AUTHORS authorLength=\"5\">"), std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadAuthorTable(document, read.block); });
  ASSERT_EQ(read->authors->GetCount(), 5);
  for (int16_t i = 1; i <= 5; i++) EXPECT_STREQ(read->authors->Get(i), names[i - 1]);
}

TEST(AuthorTable, AMissingChildFails) {
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    CStream authors(document, "AUTHORS", 1);
    int32_t two = 2;
    authors.Write(nullptr, 0, "authorLength %l", {&two});
    CStream first(&authors, "AUTHOR000", 1);
    first.Write(nullptr, 0, "author_name %r", {"only"});
  });
  TaskBlock read;
  doc.Read([&](CStream* document) {
    EXPECT_EQ(RaisedCode([&] { ReadAuthorTable(document, read.block); }), kNoMemory);
  });
  ASSERT_EQ(read->authors->GetCount(), 1);
  EXPECT_STREQ(read->authors->Get(1), "only");
}

std::string BackgroundText(int bytes) {
  std::string text;
  for (int i = 0; i < bytes; i++) text += char('A' + i % 26);
  return text;
}

TEST(Background, Base64LinesOfEightyCharactersAndBack) {
  struct Case {
    int bytes;
    std::string content;  // the element's text as saved
  } cases[] = {
      {60, "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWkFCQ0RFRkdI&#13;\n"},
      {61,
       "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWkFCQ0RFRkdI&#13;\nSQ==&#13;\n"},
      {1, "QQ==&#13;\n"},
  };
  for (const Case& c : cases) {
    TaskBlock written;
    std::string text = BackgroundText(c.bytes);
    std::memcpy(written->background, text.data(), text.size());
    written->backgroundLength = int32_t(text.size());
    SavedDocument doc;
    doc.Write([&](CStream* document) { WriteBackground(document, written.block); });
    std::string expected =
        "<BACKGROUND backgroundLength=\"" + std::to_string(c.bytes) + "\">" + c.content + "</BACKGROUND>";
    EXPECT_NE(doc.Text().find(expected), std::string::npos) << doc.Text();

    TaskBlock read;
    doc.Read([&](CStream* document) { ReadBackground(document, read.block); });
    EXPECT_EQ(read->backgroundLength, c.bytes);
    EXPECT_EQ(std::string(read->background), text);
  }
}

TEST(Background, NoneDamagedOrWithoutText) {
  TaskBlock none;
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteBackground(document, none.block); });
  EXPECT_NE(doc.Text().find("<BACKGROUND backgroundLength=\"0\"/>"), std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadBackground(document, read.block); });
  EXPECT_EQ(read->backgroundLength, 0);

  struct Case {
    int32_t length;  // stored
    int bytes;       // encoded as the element's text; -1 for none
    int32_t expected;
  } cases[] = {{5, -1, 0}, {1023, 1023, 1023}, {1024, 1024, 0}, {4000, 3000, 0}, {9, 4, 4}, {-3, 4, 0}};
  for (const Case& c : cases) {
    SavedDocument made;
    made.Write([&](CStream* document) {
      CStream background(document, "BACKGROUND", 1);
      background.Write(nullptr, 0, "backgroundLength %l", {&c.length});
      if (c.bytes >= 0) {
        std::string text = BackgroundText(c.bytes);
        char* encoded = nullptr;
        uint32_t encodedLength = 0;
        EncodeBase64(text.data(), uint32_t(text.size()), &encoded, &encodedLength);
        background.SetContent(encoded, int32_t(encodedLength));
        FreeAndNull(&encoded, __LINE__, "test");
      }
    });
    TaskBlock back;
    std::memset(back->background, 'z', kBackgroundBytes);
    made.Read([&](CStream* document) { ReadBackground(document, back.block); });
    EXPECT_EQ(back->backgroundLength, c.expected) << c.length << " " << c.bytes;
    EXPECT_EQ(std::strlen(back->background), size_t(c.expected)) << c.length << " " << c.bytes;
  }
}

TEST(Theme, IsWrittenEmptyAndMustBeThere) {
  TaskBlock written;
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteThemeElement(document, written.block); });
  EXPECT_NE(doc.Text().find("<THEME/>"), std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadThemeElement(document, read.block); });

  SavedDocument without;
  without.Write([](CStream*) {});
  without.Read([&](CStream* document) {
    EXPECT_EQ(RaisedCode([&] { ReadThemeElement(document, read.block); }), kNoMemory);
    EXPECT_EQ(RaisedCode([&] { ReadBackground(document, read.block); }), kNoMemory);
    EXPECT_EQ(RaisedCode([&] { ReadColorTable(document, read.block); }), kNoMemory);
    EXPECT_EQ(RaisedCode([&] { ReadAuthorTable(document, read.block); }), kNoMemory);
    EXPECT_EQ(RaisedCode([&] { ReadFontTable(document, read.block); }), kNoMemory);
  });
}

}  // namespace
