// DrawingML drawings converted to shapes: inline and anchored pictures, charts
// and diagrams left out, text boxes by story, numbers alone, offsets held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/ODrawingML.h"
#include "model/OPicture.h"
#include "tests/model/OPictureTestSupport.h"
#include "tests/support/RtfReader.h"

namespace {

// Converts w:drawing fragments through CPicture and checks the RTF shape text that results. The
// Drawing fixture runs ConvertDrawing on a state it owns, so tests can look at counts, rectangle
// and texts; the placement test instead uses the CPicture constructor, which also takes the page,
// and reads the result from GetRTFData. Texts are compared whole, searched for a run of words, or
// parsed again by RtfReader where numbers matter more than spelling. AlignedOffset, the arithmetic
// behind aligned placement, is also tested alone.
const char kPictureUri[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// Puts uri and body in as they are, without escaping, so both must already be valid XML.
std::string Graphic(const char* uri, const char* body) {
  return std::string("<a:graphic><a:graphicData uri=\"") + uri + "\">" + body +
         "</a:graphicData></a:graphic>";
}

// Nothing stands behind rId9 in these tests, which is why the expected shape texts have a pib
// property with an empty value.
const std::string kPicture =
    Graphic(kPictureUri, "<pic:pic><pic:blipFill><a:blip r:embed=\"rId9\"/></pic:blipFill></pic:pic>");

// The conversion state after ConvertDrawing of the fragment's drawing.
class Drawing {
 public:
  explicit Drawing(const std::string& xml) : fragment(xml) {
    // Has to come before the three texts are set: clearing the state afterwards would lose the
    // pointers to their blocks.
    state = {};
    state.shapeText = Text();
    state.propertyText = Text();
    state.textBoxText = Text();
    picture.ConvertDrawing(fragment.Drawing(), &state);
  }
  // Frees what the state points to at the end, not what Text() returned: an expected shape text of
  // several hundred characters cannot fit the 16 bytes it started with, so the conversion must
  // have put a larger block in place.
  ~Drawing() {
    FreeAndNull(&state.shapeText, __LINE__, "test");
    FreeAndNull(&state.propertyText, __LINE__, "test");
    FreeAndNull(&state.textBoxText, __LINE__, "test");
  }
  static char* Text() {
    // The block comes from NewBlock because FreeAndNull releases it later. The zero in its first
    // byte makes it an empty string, the starting point for text that is added to it.
    char* text = static_cast<char*>(NewBlock(16, __LINE__, "test"));
    text[0] = 0;
    return text;
  }

  // Declared first and so destroyed last: the parsed XML outlives the picture that was given a
  // node of it.
  XmlFragment fragment;
  CPicture picture;
  PictureConversion state;
};

TEST(DrawingShapes, AnInlinePictureIsAPlainPicture) {
  Drawing drawing(
      "<w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"914400\"/><wp:effectExtent l=\"0\"/>"
      "<wp:docPr id=\"1\" name=\"Picture 1\"/>" +
      kPicture + "</wp:inline></w:drawing>");
  EXPECT_EQ(drawing.state.pictureCount, 1);
  EXPECT_EQ(drawing.state.plainPicture, kPictureOnly);
  // The rectangle is in twips, EMU divided by 635: cy 914400 gives bottom 1440 and cx 1828800
  // gives right 2880.
  EXPECT_EQ(drawing.state.shapeRect.bottom, 1440);
  EXPECT_EQ(drawing.state.shapeRect.right, 2880);
  // An inline picture needs no shape around it, so the text stays as empty as the fixture made it.
  EXPECT_STREQ(drawing.state.shapeText, "");

  XmlFragment xml("<w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"914400\"/><wp:docPr id=\"1\"/>" +
                  kPicture + "</wp:inline></w:drawing>");
  CPicture picture(xml.Drawing());
  EXPECT_EQ(picture.GetFlag(), 0);
  EXPECT_EQ(picture.GetRTFData(), nullptr);
  // The name is the id of docPr.
  EXPECT_STREQ(picture.GetName(), "1");
}

TEST(DrawingShapes, AnInlineChartWritesNothing) {
  // The extent is 1000 by 1000 twips, so the missing output comes from the chart and not from an
  // empty size.
  Drawing drawing(
      "<w:drawing><wp:inline><wp:extent cx=\"635000\" cy=\"635000\"/><wp:docPr id=\"4\"/>" +
      Graphic("http://schemas.openxmlformats.org/drawingml/2006/chart", "<c:chart xmlns:c=\"c\"/>") +
      "</wp:inline></w:drawing>");
  EXPECT_EQ(drawing.state.pictureCount, 0);
  EXPECT_STREQ(drawing.state.shapeText, "");
}

TEST(DrawingShapes, AnAnchoredPicture) {
  // The bounds add up from position and extent: left 635000 / 635 = 1000, right 1000 + 2000 =
  // 3000, top 500, bottom 500 + 1000 = 1500. With simplePos 0 the wp:simplePos element is passed
  // over; its y would have given top 1000. Wrap distances, unlike bounds, stay in EMU. The
  // properties taken from the anchor's attributes follow a fixed order, distB before distT,
  // whatever the order in the XML.
  Drawing drawing(
      "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
      "behindDoc=\"0\" "
      "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"635000\" y=\"635000\"/>"
      "<wp:positionH relativeFrom=\"column\"><wp:posOffset>635000</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>317500</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
      "<wp:docPr id=\"2\" name=\"Picture 2\"/>" +
      kPicture + "</wp:anchor></w:drawing>");
  EXPECT_EQ(drawing.state.pictureCount, 1);
  EXPECT_STREQ(drawing.state.shapeText,
               "{\\shp{\\*\\shpinst\\shpfhdr0\\shpfblwtxt0\\shpbxcolumn\\shpbypara\\shpwr2\\shpwrk0"
               "\\shpleft1000\\shptop500\\shpright3000\\shpbottom1500"
               "{\\sp{\\sn fAllowOverlap}{\\sv 1}}{\\sp{\\sn fBehindDocument}{\\sv 0}}"
               "{\\sp{\\sn dyWrapDistBottom}{\\sv 0}}{\\sp{\\sn dxWrapDistLeft}{\\sv 114300}}"
               "{\\sp{\\sn dxWrapDistRight}{\\sv 114300}}{\\sp{\\sn dyWrapDistTop}{\\sv 0}}"
               "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 2}}{\\sp{\\sn posrelv}{\\sv 2}}"
               "{\\sp{\\sn wzName}{\\sv Picture 2}}{\\sp{\\sn pib}{\\sv }}{\\sp{\\sn shapeType}{\\sv 75}}}}");
}

// A Letter page with margins of 1800 left and right, 1440 top and bottom.
constexpr PlacementArea kLetter = {12240, 15840, 1800, 1440, 1800, 1440};

// The number of each bound word of an RTF shape text, read back as RTF.
std::vector<int32_t> Bounds(const char* shapeText) {
  // The added group makes the shape text a whole RTF document for the reader. A null text becomes
  // an empty document, which yields no bounds instead of a crash.
  RtfReader reader(std::string("{\\rtf1") + (shapeText ? shapeText : "") + "}");
  // An EXPECT, since the fatal ASSERT macros can be used only in functions that return void.
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText();
  std::vector<int32_t> bounds;
  // Looping over the names outside gives left, top, right, bottom whatever their order in the
  // text. A word that is missing or written twice changes the length of the result, so the
  // comparison fails on that as well.
  for (const char* name : {"shpleft", "shptop", "shpright", "shpbottom"})
    for (const RtfWord& word : reader.Words())
      if (word.name == name) bounds.push_back(word.parameter);
  return bounds;
}

// The alignment properties (posh, posv) of an RTF shape text, read back as
// RTF: "name value" each, in order, separated by blanks.
std::string AlignmentWords(const char* shapeText) {
  RtfReader reader(std::string("{\\rtf1") + (shapeText ? shapeText : "") + "}");
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<std::string> names = reader.DestinationTexts("sn");
  const std::vector<std::string> values = reader.DestinationTexts("sv");
  std::string words;
  // Names and values are matched by index, which holds as long as each sn has its sv behind it.
  // Stopping at the shorter list keeps an unpaired name from reading past the values.
  for (size_t i = 0; i < names.size() && i < values.size(); i++) {
    // Skips the other properties, among them posrelh and posrelv, which name the frame and not the
    // alignment.
    if (names[i] != "posh" && names[i] != "posv") continue;
    if (!words.empty()) words += " ";
    words += names[i] + " " + values[i];
  }
  return words;
}

// A shape placed by alignment gets the bounds its alignment gives on the
// page, so that a reader going by the bounds alone draws it there too; the
// alignment word goes with them only where the bounds cannot place it (a
// frame of unknown size, no page) or where it turns with the page (inside and
// outside, horizontally): readers take a vertical alignment in the margins
// otherwise, at the top of the page.
TEST(DrawingShapes, AnAlignedAnchorIsBoundWhereItsAlignmentPutsIt) {
  struct Case {
    const char* what;
    const char* positionH;
    const char* positionV;
    const PlacementArea* page;
    // In the order left, top, right, bottom, counted from the reference frame and not from the
    // page's edge. The margins leave 12240 - 3600 = 8640 across, so a centred shape starts at
    // (8640 - 2000) / 2 = 3320, without the left margin of 1800. Down the page they leave 15840 -
    // 2880 = 12960, so the foot of the margins gives 12960 - 1000 = 11960. A column counts as wide
    // as the margins.
    std::vector<int32_t> bounds;  // of a shape 2000 wide and 1000 high
    // Horizontally inside and outside keep their word, posh 4 or 5, next to bounds that place them
    // like left and right. The vertical inside row expects no posv at all.
    const char* words;            // the alignment properties written
  } cases[] = {
      {"centred in the margins, at the page's foot",
       "<wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"page\"><wp:align>bottom</wp:align></wp:positionV>",
       &kLetter,
       {3320, 14840, 5320, 15840},
       ""},
      {"right on the page, centred between the top and bottom margins",
       "<wp:positionH relativeFrom=\"page\"><wp:align>right</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionV>",
       &kLetter,
       {10240, 5980, 12240, 6980},
       ""},
      {"left in the column, at the foot of the margins",
       "<wp:positionH relativeFrom=\"column\"><wp:align>left</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"margin\"><wp:align>bottom</wp:align></wp:positionV>",
       &kLetter,
       {0, 11960, 2000, 12960},
       ""},
      {"centred in the column, at the top of the page",
       "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"page\"><wp:align>top</wp:align></wp:positionV>",
       &kLetter,
       {3320, 0, 5320, 1000},
       ""},
      {"inside the margins, both ways",
       "<wp:positionH relativeFrom=\"margin\"><wp:align>inside</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"margin\"><wp:align>inside</wp:align></wp:positionV>",
       &kLetter,
       {0, 0, 2000, 1000},
       "posh 4"},
      {"outside in the column, an offset down the paragraph",
       "<wp:positionH relativeFrom=\"column\"><wp:align>outside</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000</wp:posOffset></wp:positionV>",
       &kLetter,
       {6640, 1000, 8640, 2000},
       "posh 5"},
      {"in frames of unknown size",
       "<wp:positionH relativeFrom=\"character\"><wp:align>center</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"line\"><wp:align>bottom</wp:align></wp:positionV>",
       &kLetter,
       {0, 0, 2000, 1000},
       "posh 2 posv 3"},
      {"no page known",
       "<wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionH>",
       "<wp:positionV relativeFrom=\"page\"><wp:align>bottom</wp:align></wp:positionV>",
       nullptr,
       {0, 0, 2000, 1000},
       "posh 2 posv 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlFragment xml(std::string("<w:drawing><wp:anchor simplePos=\"0\">") + c.positionH + c.positionV +
                    "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"3\"/>" + kPicture +
                    "</wp:anchor></w:drawing>");
    // The page goes in with the constructor, because placement happens during the conversion. The
    // last row passes null: the shape then starts at 0 and both alignment words stay.
    CPicture picture(xml.Drawing(), c.page);
    EXPECT_EQ(Bounds(picture.GetRTFData()), c.bounds) << picture.GetRTFData();
    EXPECT_EQ(AlignmentWords(picture.GetRTFData()), c.words) << picture.GetRTFData();
  }
}

TEST(DrawingShapes, AlignedOffsets) {
  struct Case {
    bool horizontal;
    // Reference and alignment use the numbers of the posrel and pos properties: horizontally
    // reference 0 is the margins and 1 the page; alignment 2 is centre, 3 right or bottom, 5
    // outside. Centred on the page, 2000 wide, gives (12240 - 2000) / 2 = 5120; the shape of 10640
    // in margins of 8640 gives -1000. Reference 7 stands for a number without a known frame and
    // gives 0.
    int32_t reference, alignment, extent, offset;
  } cases[] = {
      // Left, top and inside lie at the frame's origin.
      {true, 1, 1, 2000, 0},
      {false, 0, 4, 1000, 0},
      {true, 1, 2, 2000, 5120},
      {true, 0, 3, 2000, 6640},
      {false, 1, 5, 1000, 14840},
      // A shape wider than its frame reaches out of it on both sides.
      {true, 0, 2, 10640, -1000},
      // Paragraph and line frames have no size here.
      {false, 2, 2, 1000, 0},
      {false, 3, 3, 1000, 0},
      {true, 7, 2, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.reference << " " << c.alignment);
    EXPECT_EQ(AlignedOffset(&kLetter, c.horizontal, c.reference, c.alignment, c.extent), c.offset);
  }
  // A page of all zeros counts as unknown, just like a null one. Plain arithmetic would put a
  // shape 100 wide, aligned right, at 0 - 100 = -100.
  const PlacementArea none = {};
  EXPECT_EQ(AlignedOffset(&none, true, 1, 3, 100), 0);
  EXPECT_EQ(AlignedOffset(nullptr, true, 1, 3, 100), 0);
}

TEST(DrawingShapes, SimplePositionsAndDefaults) {
  // Alignments and offsets beside a simple position, as writers leave them.
  const std::string aligned =
      "<wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH>"
      "<wp:positionV relativeFrom=\"margin\"><wp:align>bottom</wp:align></wp:positionV>";
  // Each offset is 100 twips, far from the 1000 and 2000 of the simple position, so the bounds
  // tell which of the two was used.
  const std::string offsets =
      "<wp:positionH relativeFrom=\"column\"><wp:posOffset>63500</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>63500</wp:posOffset></wp:positionV>";
  struct Case {
    const char* simplePos;
    const char* x;
    const char* y;
    std::string position;
    // Searched for as one run, so the order of the words counts too. There is no extent, hence
    // right equals left and bottom equals top. Simple positions also take units: 1in is 1440 and
    // 0.5in is 720.
    const char* words;
  } cases[] = {
      {"1", "635000", "1270000", "",
       "\\shpfblwtxt0\\shpbypage\\shpbxpage\\shpleft1000\\shptop2000\\shpright1000\\shpbottom2000"},
      {"1", "635000", "1270000", aligned, "\\shpbypage\\shpbxpage\\shpleft1000\\shptop2000\\shpright1000"},
      {"true", "635000", "1270000", offsets, "\\shpbypage\\shpbxpage\\shpleft1000\\shptop2000\\shpright1000"},
      {"1", "1in", "0.5in", "", "\\shpleft1440\\shptop720\\shpright1440\\shpbottom720"},
      {"0", "635000", "1270000", "", "\\shpfblwtxt0\\shpleft0\\shptop0\\shpright0\\shpbottom0"},
      {"0", "635000", "1270000", offsets, "\\shpleft100\\shptop100\\shpright100\\shpbottom100"},
  };
  for (const auto& c : cases) {
    Drawing drawing(std::string("<w:drawing><wp:anchor simplePos=\"") + c.simplePos +
                    "\"><wp:simplePos x=\"" + c.x + "\" y=\"" + c.y + "\"/>" + c.position +
                    "<wp:docPr id=\"9\"/>" + kPicture + "</wp:anchor></w:drawing>");
    std::string text = drawing.state.shapeText;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    // A simple position is on the page, and nothing else names a reference.
    if (c.simplePos[0] != '0') {
      // The shortened name catches posrelh and posrelv alike; either would set a second reference
      // against the page words.
      EXPECT_EQ(text.find("posrel"), std::string::npos) << text;
      EXPECT_EQ(text.find("\\shpbxcolumn"), std::string::npos) << text;
    }
    // Both properties are written as 0 even though the anchor has neither attribute.
    EXPECT_NE(text.find("{\\sp{\\sn fAllowOverlap}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv 0}}"),
              std::string::npos)
        << text;
  }
}

TEST(DrawingShapes, AnAnchorInAHeaderAndAnAnchoredDiagram) {
  Drawing header("<w:hdr><w:p><w:r><w:drawing><wp:anchor><wp:docPr id=\"1\"/>" + kPicture +
                 "</wp:anchor></w:drawing></w:r></w:p></w:hdr>");
  // rfind from position 0 tests the beginning of the text. The w:hdr around the drawing turns
  // shpfhdr to 1.
  EXPECT_EQ(std::string(header.state.shapeText).rfind("{\\shp{\\*\\shpinst\\shpfhdr1", 0), 0u);

  // An anchor alone does not make a shape: the diagram has no picture in it, and nothing is
  // written, not even for behindDoc.
  Drawing diagram(
      "<w:drawing><wp:anchor behindDoc=\"1\"><wp:docPr id=\"1\"/>" +
      Graphic("http://schemas.openxmlformats.org/drawingml/2006/diagram", "<a:relIds lo=\"rId3\"/>") +
      "</wp:anchor></w:drawing>");
  EXPECT_STREQ(diagram.state.shapeText, "");
}

TEST(DrawingShapes, AnAnchoredTextBoxRefersToItsStory) {
  const std::string shapes = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
  // The temporary string behind c_str() lives until the whole expression ends, and by then Graphic
  // has returned a string of its own. The next fragment differs from this one just by its missing
  // wps:txbx.
  const std::string box =
      Graphic(shapes.c_str(), ("<wps:wsp xmlns:wps=\"" + shapes +
                               "\"><wps:spPr/><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
                               "<wps:bodyPr/></wps:wsp>")
                                  .c_str());
  const std::string shape = Graphic(
      shapes.c_str(), ("<wps:wsp xmlns:wps=\"" + shapes + "\"><wps:spPr/><wps:bodyPr/></wps:wsp>").c_str());
  struct Case {
    const char* name;
    std::string drawing;
    const char* ending;  // of the shape text; null: no shape text
  } cases[] = {
      {"an anchored text box",
       "<w:drawing><wp:anchor><wp:docPr id=\"Text Box 7\"/>" + box + "</wp:anchor></w:drawing>",
       "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt UUTT8SSText_20Box_207VV9WW}}}"},
      {"an inline text box", "<w:drawing><wp:inline><wp:docPr id=\"7\"/>" + box + "</wp:inline></w:drawing>",
       nullptr},
      {"a shape without a text box",
       "<w:drawing><wp:anchor><wp:docPr id=\"7\"/>" + shape + "</wp:anchor></w:drawing>", nullptr},
      {"a text box without a drawing id", "<w:drawing><wp:anchor>" + box + "</wp:anchor></w:drawing>",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing drawing(c.drawing);
    const std::string text = drawing.state.shapeText;
    // Inline boxes, shapes without a text box and boxes without a docPr id give no shape text, so
    // there is no ending to compare.
    if (!c.ending) {
      EXPECT_EQ(text, "");
      continue;
    }
    // Must stop the test: with a shorter text the subtraction below would wrap around, as sizes
    // are unsigned, and substr would throw.
    ASSERT_GE(text.size(), std::strlen(c.ending)) << text;
    EXPECT_EQ(text.rfind("{\\shp{\\*\\shpinst", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending) << text;
    // The paragraphs of the box are not converted here. The shape text carries a marker with the
    // drawing id, its blanks written as _20, and textBoxText stays empty.
    EXPECT_STREQ(drawing.state.textBoxText, "");
  }
}

TEST(DrawingShapes, DistancesAreWrittenOnlyAsNumbers) {
  Drawing drawing(
      "<w:drawing><wp:anchor distT=\"1.5\" distB=\"\" distL=\"12}{\\evil\" distR=\"-40\"><wp:docPr "
      "id=\"1\"/>" +
      kPicture + "</wp:anchor></w:drawing>");
  std::string text = drawing.state.shapeText;
  EXPECT_EQ(text.find("evil"), std::string::npos) << text;
  EXPECT_EQ(text.find("dxWrapDistLeft"), std::string::npos) << text;
  EXPECT_EQ(text.find("dyWrapDistTop"), std::string::npos) << text;
  EXPECT_EQ(text.find("dyWrapDistBottom"), std::string::npos) << text;
  // Of the four distances -40 alone is a whole number, so its property follows directly on
  // fBehindDocument; a sign is allowed, a fraction or an empty value is not.
  EXPECT_NE(text.find("{\\sp{\\sn fBehindDocument}{\\sv 0}}{\\sp{\\sn dxWrapDistRight}{\\sv -40}}"),
            std::string::npos)
      << text;
}

TEST(DrawingShapes, OffsetsThatAddUpPastTheRangeAreHeld) {
  // Many offsets of the largest EMU value add up to more than 32 bits hold.
  std::string offsets;
  // One such offset is 2147483647 / 635 = 3381864 twips, so it takes more than 635 of them to pass
  // the 32-bit range; 700 come to about 2.37 billion. Left is held at the maximum, and so is
  // right, where the width is added on top.
  for (int i = 0; i < 700; i++) offsets += "<wp:posOffset>2147483647</wp:posOffset>";
  Drawing drawing("<w:drawing><wp:anchor><wp:positionH relativeFrom=\"page\">" + offsets +
                  "</wp:positionH><wp:extent cx=\"2147483647\" cy=\"0\"/><wp:docPr id=\"1\"/>" + kPicture +
                  "</wp:anchor></w:drawing>");
  std::string text = drawing.state.shapeText;
  EXPECT_NE(text.find("\\shpleft2147483647\\shptop0\\shpright2147483647\\shpbottom0"), std::string::npos)
      << text;
}

}  // namespace
