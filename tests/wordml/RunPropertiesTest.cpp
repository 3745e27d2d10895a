// The run-properties reader against small w:rPr elements, and MergeForm.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/OCommon.h"
#include "tests/wordml/RunTestSupport.h"

namespace {

// Drives the run-properties reader over small w:rPr elements and checks both the Form fields it
// fills and the exact set of change bits it leaves. In the table test, each row prepares a Form
// through before, reads its xml wrapped in a w:rPr, then has check look at the fields while bits
// is compared with the whole set. The later tests cover what a row can't show: font names turned
// into ids, the id tied to an element, reading without a reset, and which parts of one Form
// MergeForm carries into another.
struct PropertyCase {
  const char* name;
  const char* xml;
  std::function<void(Form*)> before;  // what the Form holds before the element
  std::function<bool(const Form&)> check;
  std::vector<int32_t> bits;  // exactly the change bits set
};

// Scans bits 0 to 63 upwards, so the result is in ascending order and an expected list must be
// too: {13, 30} matches, {30, 13} would not. The range takes in bit 60, which the table test uses
// as a leftover marker.
std::vector<int32_t> SetBits(const Form& form) {
  std::vector<int32_t> bits;
  for (int32_t n = 0; n < 64; n++)
    if (HasParam(&form, n)) bits.push_back(n);
  return bits;
}

// Compares full 16-bit channels. A two-digit hex channel arrives with its byte repeated, so ff8000
// is expected as 0xFFFF, 0x8080, 0.
bool Color(const ColorRGB& c, uint16_t r, uint16_t g, uint16_t b) {
  return c.red == r && c.green == g && c.blue == b;
}

TEST(RunProperties, ElementsSetTheirFieldsAndBits) {
  LanguageScope languages;
  // For rows where the fields of a new importer's Form are the right starting point.
  auto none = [](Form*) {};
  // Stands for formatting already inherited from a style: bold 0x1, superscript 0x80, the
  // underline bits 0x4, 0x200 and 0x400, an underline effect and a recognisable background. It
  // sets fields but no change bits, so a bit found afterwards comes from the element that was
  // read.
  auto styled = [](Form* form) {
    form->txtFace = 0x1 | 0x4 | 0x80 | 0x200 | 0x400;
    form->underlineEffect = 10;
    form->txtBack = {1, 2, 3};
  };
  // A value that isn't recognised mostly still marks its bit: the mauve highlight leaves the
  // background at 1, 2, 3 yet sets bit 18. A w:sz with no val marks nothing. Sizes are half-points
  // stored times five, so 24 gives 120, and width is stored times ten, so 150 gives 1500. One
  // underline element can touch two bits, since plain kinds live in txtFace (bit 13) and fancier
  // ones in underlineEffect (bit 30); none has to clear both.
  const std::vector<PropertyCase> cases = {
      {"bold", "<w:b/>", none, [](const Form& f) { return f.txtFace == 0x1; }, {13}},
      {"bold off",
       "<w:b w:val=\"false\"/>",
       styled,
       [](const Form& f) { return (f.txtFace & 0x1) == 0; },
       {13}},
      {"bold odd word",
       "<w:b w:val=\"maybe\"/>",
       styled,
       [](const Form& f) { return (f.txtFace & 0x1) == 0; },
       {13}},
      {"complex bold, later name", "<w:bCs/>", none, [](const Form& f) { return f.txtFaceCs == 0x1; }, {14}},
      {"complex italic, Word 2003 name",
       "<w:i-cs/>",
       none,
       [](const Form& f) { return f.txtFaceCs == 0x2; },
       {14}},
      {"caps", "<w:caps/>", none, [](const Form& f) { return f.txtFace == 0x10000; }, {13}},
      {"hidden", "<w:vanish/>", none, [](const Form& f) { return f.txtFace == 0x2000; }, {13}},
      {"no proof", "<w:noProof/>", none, [](const Form& f) { return f.noProof == 1; }, {33}},
      {"size", "<w:sz w:val=\"24\"/>", none, [](const Form& f) { return f.txtSize == 120; }, {11}},
      {"complex size",
       "<w:szCs w:val=\"24\"/>",
       none,
       [](const Form& f) { return f.txtSizeCs == 120; },
       {12}},
      {"width", "<w:w w:val=\"150\"/>", none, [](const Form& f) { return f.txtRate == 1500; }, {15}},
      {"spacing",
       "<w:spacing w:val=\"-20\"/>",
       none,
       [](const Form& f) { return f.txtSpacing == -20; },
       {29}},
      {"kerning and position",
       "<w:kern w:val=\"16\"/>",
       none,
       [](const Form& f) { return f.txtKern == 16; },
       {19}},
      {"position", "<w:position w:val=\"-6\"/>", none, [](const Form& f) { return f.txtBase == -6; }, {16}},
      {"a size without val",
       "<w:sz/>",
       [](Form* f) { f->txtSize = 77; },
       [](const Form& f) { return f.txtSize == 77; },
       {}},
      {"auto colour",
       "<w:color w:val=\"auto\"/>",
       none,
       [](const Form& f) { return Color(f.txtFore, 1, 1, 1); },
       {17}},
      {"red",
       "<w:color w:val=\"FF0000\"/>",
       none,
       [](const Form& f) { return Color(f.txtFore, 0xFFFF, 0, 0); },
       {17}},
      {"lower-case hex",
       "<w:color w:val=\"ff8000\"/>",
       none,
       [](const Form& f) { return Color(f.txtFore, 0xFFFF, 0x8080, 0); },
       {17}},
      {"a short colour",
       "<w:color w:val=\"FF\"/>",
       none,
       [](const Form& f) { return Color(f.txtFore, 0xFFFF, 0, 0); },
       {17}},
      {"highlight",
       "<w:highlight w:val=\"darkBlue\"/>",
       none,
       [](const Form& f) { return Color(f.txtBack, 0, 0, 0x8080); },
       {18}},
      {"yellow highlight",
       "<w:highlight w:val=\"yellow\"/>",
       none,
       [](const Form& f) { return Color(f.txtBack, 0xFC00, 0xF37D, 0x052F); },
       {18}},
      {"light gray highlight",
       "<w:highlight w:val=\"lightGray\"/>",
       none,
       [](const Form& f) { return Color(f.txtBack, 0xC000, 0xC000, 0xC000); },
       {18}},
      {"highlight none",
       "<w:highlight w:val=\"none\"/>",
       none,
       [](const Form& f) { return Color(f.txtBack, 0xFFFF, 0xFFFF, 0xFFFF); },
       {18}},
      {"unlisted highlight",
       "<w:highlight w:val=\"mauve\"/>",
       styled,
       [](const Form& f) { return Color(f.txtBack, 1, 2, 3); },
       {18}},
      {"single underline",
       "<w:u w:val=\"single\"/>",
       none,
       [](const Form& f) { return f.txtFace == 0x4; },
       {13}},
      {"words and double",
       "<w:u w:val=\"dbl\"/>",
       none,
       [](const Form& f) { return f.txtFace == 0x400; },
       {13}},
      {"thick underline",
       "<w:u w:val=\"thick\"/>",
       none,
       [](const Form& f) { return f.underlineEffect == 10 && f.txtFace == 0; },
       {30}},
      {"dot-dash heavy, camel case",
       "<w:u w:val=\"dotDashHeavy\"/>",
       none,
       [](const Form& f) { return f.underlineEffect == 6; },
       {30}},
      {"dot-dot-dash heavy, camel case",
       "<w:u w:val=\"dotDotDashHeavy\"/>",
       none,
       [](const Form& f) { return f.underlineEffect == 9; },
       {30}},
      {"double wave",
       "<w:u w:val=\"wavyDouble\"/>",
       none,
       [](const Form& f) { return f.underlineEffect == 15; },
       {30}},
      // A style's underline can be taken away.
      {"underline none clears",
       "<w:u w:val=\"none\"/>",
       styled,
       [](const Form& f) { return f.txtFace == (0x1 | 0x80) && f.underlineEffect == 0; },
       {13, 30}},
      {"an unknown underline",
       "<w:u w:val=\"zigzag\"/>",
       styled,
       [](const Form& f) { return f.txtFace == (0x1 | 0x4 | 0x80 | 0x200 | 0x400); },
       {13}},
      {"underline colour only",
       "<w:u w:color=\"0000FF\"/>",
       none,
       [](const Form& f) { return Color(f.underlineColor, 0, 0, 0xFFFF) && f.txtFace == 0; },
       {32}},
      {"superscript",
       "<w:vertAlign w:val=\"superscript\"/>",
       none,
       [](const Form& f) { return f.txtFace == 0x80; },
       {13}},
      // A style's superscript can be taken away.
      {"baseline clears",
       "<w:vertAlign w:val=\"baseline\"/>",
       styled,
       [](const Form& f) { return (f.txtFace & 0x180) == 0 && (f.txtFace & 0x1); },
       {13}},
      {"effect",
       "<w:effect w:val=\"antsRed\"/>",
       none,
       [](const Form& f) { return f.blinkingEffect == 5; },
       {31}},
      {"unknown effect",
       "<w:effect w:val=\"glow\"/>",
       none,
       [](const Form& f) { return f.blinkingEffect == 0; },
       {31}},
      {"emphasis", "<w:em w:val=\"underDot\"/>", none, [](const Form& f) { return f.txtFill == 4; }, {20}},
      {"complex script", "<w:cs/>", none, [](const Form& f) { return f.txtBidi == 1; }, {10}},
      {"right to left", "<w:rtl/>", none, [](const Form& f) { return f.txtBidi == 1; }, {10}},
      {"either one on",
       "<w:rtl/><w:cs w:val=\"0\"/>",
       none,
       [](const Form& f) { return f.txtBidi == 1; },
       {10}},
      {"both off",
       "<w:rtl w:val=\"0\"/><w:cs w:val=\"false\"/>",
       none,
       [](const Form& f) { return f.txtBidi == 0; },
       {10}},
      {"border",
       "<w:bdr w:val=\"single\" w:sz=\"4\"/>",
       none,
       [](const Form& f) {
         // The width comes in eighths of a point and is kept in twentieths: 4 eighths is half a
         // point, hence 10. The Form has its own borderType beside the one inside border, and the
         // two hold different numbers.
         return f.borderType == 16 && f.border.borderType == 1 && f.border.borderSize == 10;
       },
       {25, 26}},
      {"shading",
       "<w:shd w:val=\"pct25\" w:fill=\"FFFF00\"/>",
       none,
       [](const Form& f) { return f.shadingType == 1 && f.shading.patternType == 270; },
       {27, 28}},
      {"language numbers",
       "<w:lang w:val=\"1031\" w:eastAsia=\"1041\" w:bidi=\"1025\"/>",
       none,
       [](const Form& f) { return f.txtLangVal == 1031 && f.txtLangEa == 1041 && f.txtLangCs == 1025; },
       {2, 3, 4}},
      {"font class by val",
       "<w:rFonts w:val=\"fareast\"/>",
       none,
       [](const Form& f) { return f.txtHint == 4; },
       {5}},
      {"font class by hint",
       "<w:rFonts w:hint=\"eastAsia\"/>",
       none,
       [](const Form& f) { return f.txtHint == 4; },
       {5}},
      {"an unknown hint marks only",
       "<w:rFonts w:hint=\"other\"/>",
       none,
       [](const Form& f) { return f.txtHint == 0; },
       {5}},
      {"theme fonts",
       "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:ascii=\"Arial\" w:cstheme=\"majorBidi\"/>",
       none,
       [](const Form& f) { return f.txtFontAscii == -94 && f.txtFontCs == -97; },
       {6, 9}},
      {"ignored elements",
       "<w:snapToGrid/><w:webHidden/><w:fitText w:val=\"1\"/><wx:sym/>",
       none,
       [](const Form& f) { return f.txtFace == 0; },
       {}},
  };
  for (const PropertyCase& c : cases) {
    // Names the row in a failure message, as all rows share the same two expectations.
    SCOPED_TRACE(c.name);
    // A new importer for each row, so that no field or bit set by one row can reach the next.
    DirectImporter direct;
    Form& form = direct.CurrentForm();
    // Has to come before the read, because several rows check that old values are cleared or kept.
    c.before(&form);
    // No row lists bit 60, so if the reset left it set, the comparison of bits would fail for
    // every row.
    SetParam(&form, 60);  // cleared by the reset
    WordFragment fragment(std::string("<w:rPr>") + c.xml + "</w:rPr>");
    // The last argument, 1, asks for the reset. It clears change bits but not field values: the
    // row for a size without val still finds its 77 afterwards.
    direct.importer->ReadRunProperties(fragment.First(), &form, nullptr, 1);
    EXPECT_TRUE(c.check(form));
    EXPECT_EQ(SetBits(form), c.bits);
  }
}

// Ids are looked up again through the session's block and compared by name, so the test doesn't
// depend on which numbers the fonts receive.
TEST(RunProperties, FontNamesBecomeFontIds) {
  DirectImporter direct;
  Form& form = direct.CurrentForm();
  WordFragment fragment(
      "<w:rPr><w:rFonts w:ascii=\"Arial\" w:h-ansi=\"Arial\" w:fareast=\"MS Mincho\" w:cs=\"Tahoma\"/>"
      "<wx:font wx:val=\"Courier\"/></w:rPr>");
  direct.importer->ReadRunProperties(fragment.First(), &form, nullptr, 1);
  ParamBlock& block = direct.session.Block();
  EXPECT_STREQ(FontById(form.txtFontAscii, &block)->fontPCName, "Arial");
  // Two different names must not share an id.
  EXPECT_NE(form.txtFontAscii, form.txtFontEa);
  EXPECT_STREQ(FontById(form.txtFontEa, &block)->fontPCName, "MS Mincho");
  EXPECT_STREQ(FontById(form.txtFontCs, &block)->fontPCName, "Tahoma");
  // The w:h-ansi attribute asked for Arial, but the wx:font element that follows replaces it with
  // Courier for this one slot.
  EXPECT_STREQ(FontById(form.txtFontHAnsi, &block)->fontPCName, "Courier");
  // The hint ends as 2 although no w:hint attribute is present.
  EXPECT_EQ(form.txtHint, 2);
}

// Reading an element gives it an id that lands in uniqueBits. Reading the same node again must
// give the same id, and a sibling must give another.
TEST(RunProperties, TheElementKeepsItsIdentity) {
  DirectImporter direct;
  Form& form = direct.CurrentForm();
  WordFragment fragment("<w:rPr><w:b/></w:rPr><w:rPr/>");
  xmlNode* first = fragment.First();
  direct.importer->ReadRunProperties(first, &form, nullptr, 1);
  int32_t id = form.uniqueBits;
  EXPECT_GE(id, 0x7FFF);
  direct.importer->ReadRunProperties(first, &form, nullptr, 1);
  EXPECT_EQ(form.uniqueBits, id);
  // The read writes to the XML tree: it leaves an AutoUniqueTag attribute on the node.
  EXPECT_NE(xmlHasProp(first, BAD_CAST "AutoUniqueTag"), nullptr);
  // This second w:rPr is empty and is read with a reset, so it also drops the bold bit left by the
  // earlier reads. The reads without reset below therefore start from no bits at all.
  direct.importer->ReadRunProperties(xmlNextElementSibling(first), &form, nullptr, 1);
  EXPECT_NE(form.uniqueBits, id);
  // Without reset the bits set before stay.
  direct.importer->ReadRunProperties(first, &form, nullptr, 0);
  WordFragment size("<w:rPr><w:sz w:val=\"20\"/></w:rPr>");
  direct.importer->ReadRunProperties(size.First(), &form, nullptr, 0);
  // Bit 13 comes from the bold element and bit 11 from the size read after it; the second read
  // kept the first one's bit.
  EXPECT_EQ(SetBits(form), (std::vector<int32_t>{11, 13}));
}

// Merging follows the source's change bits: marked fields are copied along with their bits, and
// what only the destination has set stays. Bidi, fill and txtData are held back even when the
// source marks them.
TEST(RunProperties, MergeFormCopiesWhatTheSourceSetsButNeverBidiOrFill) {
  DirectImporter direct;
  Form source, destination;
  InitForm(&source);
  InitForm(&destination);
  WordFragment fragment(
      "<w:rPr><w:cs/><w:em w:val=\"dot\"/><w:b/><w:sz w:val=\"30\"/><w:u w:val=\"wave\"/>"
      "<w:shd w:val=\"solid\"/></w:rPr>");
  direct.importer->ReadRunProperties(fragment.First(), &source, nullptr, 1);
  // Set by hand, value and bit 22 together, since none of the elements above supplies it.
  source.txtData = 7;
  SetParam(&source, 22);
  // The source has no width element, so this 900 and its bit 15 must survive the merge.
  destination.txtRate = 900;
  SetParam(&destination, 15);
  // Known zeros, so that a value leaking over from w:cs or w:em would show.
  destination.txtBidi = 0;
  destination.txtFill = 0;
  direct.importer->MergeForm(&destination, &source, nullptr);
  // Bold alone: the wave underline travels in underlineEffect and adds no bit to txtFace.
  EXPECT_EQ(destination.txtFace, 0x1u);
  EXPECT_EQ(destination.txtSize, 150);
  EXPECT_EQ(destination.underlineEffect, 13);
  EXPECT_EQ(destination.shading.patternType, 1020);
  EXPECT_EQ(destination.txtRate, 900);
  EXPECT_EQ(destination.txtBidi, 0);
  EXPECT_EQ(destination.txtFill, 0);
  EXPECT_EQ(destination.txtData, 0);
  // Bit 15 is the destination's own and the rest come from the source. Bits 10, 20 and 22 are
  // absent, so a field that is held back isn't marked as changed either.
  EXPECT_EQ(SetBits(destination), (std::vector<int32_t>{11, 13, 15, 27, 28, 30}));
}

}  // namespace
