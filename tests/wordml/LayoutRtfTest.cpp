// Where a reader of the RTF lays what the importer hands on: the cell edges
// of tables whose grid cannot give them, the cell margins of the default
// table style, the sections of content in content controls and custom XML,
// the position and size of drawings, and links and linked pictures whose
// targets are long.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

class LayoutRtfTest : public WordMLTest {
 protected:
  std::string Rtf(const std::string& path, const std::vector<int16_t>& kinds = {}) {
    RtfPlay play;
    play.Import(path, kinds);
    EXPECT_EQ(play.imported.Status(), 0);
    EXPECT_EQ(play.driver.Run(), 0);
    return play.driver.Output();
  }

  // The parameters of the words of that name in each row definition, in order.
  static std::vector<std::vector<int32_t>> EachRow(const RtfReader& reader, const std::string& name) {
    std::vector<std::vector<int32_t>> rows;
    for (const RtfWord& word : reader.Words()) {
      if (word.name == "trowd") rows.emplace_back();
      if (word.name == name && !rows.empty()) rows.back().push_back(word.parameter);
    }
    return rows;
  }

  // The parameter of the first word of that name after offset; -1 when none.
  static int32_t After(const RtfReader& reader, size_t offset, const std::string& name) {
    for (const RtfWord& word : reader.Words())
      if (word.offset > offset && word.name == name) return word.parameter;
    return -1;
  }
};

TEST_F(LayoutRtfTest, CellEdgesComeFromTheCellsWhereTheGridCannotGiveThem) {
  const std::string rtf = Rtf(packages.PackFixture("table-cell-edges"));
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  // The text is 12240 - 2 x 1440 = 9360 twips wide.
  EXPECT_EQ(EachRow(reader, "cellx"), (std::vector<std::vector<int32_t>>{
                                          {3000, 9360},        // no grid: 3000 and what is left of 100 %
                                          {4680, 9360},        // no grid: 50 % and 50 % of the table
                                          {4428, 8856},        // a grid column without width: the cells' 4428
                                          {1170, 4680},        // 50 % of the text over a grid of 4000
                                          {1500, 4000},        // the grid, as the table's 4000 twips
                                          {3120, 3120, 9360},  // 1000, 0, 2000 scaled to 100 %
                                      }))
      << rtf;
}

TEST_F(LayoutRtfTest, ATableWithoutAStyleOfTheSheetTakesTheDefaultTableStyle) {
  const std::string rtf = Rtf(packages.PackFixture("table-default-style"));
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  // No style, an unknown one, no table properties: the default's 108 twips;
  // a style of its own (288 each side) under the table's own left margin.
  EXPECT_EQ(EachRow(reader, "trpaddl"), (std::vector<std::vector<int32_t>>{{108}, {108}, {108}, {50}}))
      << rtf;
  EXPECT_EQ(EachRow(reader, "trpaddr"), (std::vector<std::vector<int32_t>>{{108}, {108}, {108}, {288}}))
      << rtf;
  EXPECT_EQ(EachRow(reader, "trgaph"), (std::vector<std::vector<int32_t>>{{108}, {108}, {108}, {169}}))
      << rtf;
  // The cells keep the grid's 3000 twips from the row's left edge (-gap).
  EXPECT_EQ(EachRow(reader, "trleft"), (std::vector<std::vector<int32_t>>{{-108}, {-108}, {-108}, {-169}}))
      << rtf;
  EXPECT_EQ(EachRow(reader, "cellx"),
            (std::vector<std::vector<int32_t>>{{2892, 5892}, {2892, 5892}, {2892, 5892}, {2831, 5831}}))
      << rtf;
  // Each row names the style it took: the default is the sheet's second.
  EXPECT_EQ(EachRow(reader, "ts"), (std::vector<std::vector<int32_t>>{{1}, {1}, {1}, {2}})) << rtf;
}

TEST_F(LayoutRtfTest, ContentInAContentControlOrCustomXmlHasTheSectionOfItsPlace) {
  const std::string rtf = Rtf(packages.PackFixture("section-content-control"));
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  // Two sections: the landscape one ends after "Break".
  ASSERT_EQ(reader.Count("sect"), 1) << rtf;
  size_t sectAt = 0;
  for (const RtfWord& word : reader.Words())
    if (word.name == "sect") sectAt = word.offset;
  for (const char* text : {"Contents", "Entry", "Cover", "Break"}) EXPECT_LT(rtf.find(text), sectAt) << text;
  EXPECT_GT(rtf.find("Body"), sectAt);
  EXPECT_EQ(After(reader, sectAt, "pgwsxn"), 12240) << rtf;
  EXPECT_NE(reader.BodyText().find("Contents\nEntry"), std::string::npos) << reader.BodyText();
}

TEST_F(LayoutRtfTest, PlacementsSizesAndTargetsComeThroughAsGiven) {
  std::vector<DocxMember> members =
      DocxFixture::ReadFolder(DocxFixture::FixtureFolder("placements-and-targets"));
  members.push_back({"word/media/image1.png", DocxFixture::PngOfZeros(96, 48, 600)});
  const std::string rtf = Rtf(packages.Pack("placements-and-targets.docx", members), {kFooterStory});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;

  // The simple position places the anchored picture, on the page.
  ASSERT_EQ(reader.Count("shpleft"), 1) << rtf;
  const size_t shape = rtf.find("\\shpleft");
  EXPECT_EQ(After(reader, shape - 1, "shpleft"), 1000) << rtf;
  EXPECT_EQ(After(reader, shape, "shptop"), 2000) << rtf;
  EXPECT_EQ(After(reader, shape, "shpright"), 2440) << rtf;
  EXPECT_EQ(After(reader, shape, "shpbottom"), 2720) << rtf;
  EXPECT_EQ(reader.Count("shpbxpage"), 1) << rtf;
  EXPECT_EQ(reader.Count("shpbymargin"), 0) << rtf;

  // The wide picture keeps its proportion, whatever size it is held to: a
  // reader draws its 23 by 2 inches 11.5 times as wide as high.
  // (The pictures are the anchored one, the wide one and the linked one's.)
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 3u) << rtf;
  const RtfPicture& wide = pictures[1];
  EXPECT_GT(wide.ShownWidth(), 0) << rtf;
  ASSERT_GT(wide.ShownHeight(), 0) << rtf;
  EXPECT_NEAR(wide.ShownWidth() / wide.ShownHeight(), 11.5, 0.01) << rtf;

  // The link's and the linked picture's targets, far longer than an
  // attribute, are their fields'.
  std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  ASSERT_EQ(instructions.size(), 2u) << rtf;
  EXPECT_EQ(instructions[0].rfind("HYPERLINK \"https://example.org/segment0000/segment0001/", 0), 0u)
      << instructions[0];
  EXPECT_NE(instructions[0].find("segment0259\""), std::string::npos) << instructions[0];
  EXPECT_EQ(instructions[1].find("INCLUDEPICTURE \"https://example.org/pictures/part0000/part0001/"), 0u)
      << instructions[1];
  EXPECT_NE(instructions[1].find("part0299.png\""), std::string::npos) << instructions[1];

  // "50%" is a share of the text's 9360 twips, whatever the type says.
  EXPECT_EQ(EachRow(reader, "cellx"), (std::vector<std::vector<int32_t>>{{2340, 4680}})) << rtf;
  EXPECT_EQ(EachRow(reader, "trwWidth"), (std::vector<std::vector<int32_t>>{{2500}})) << rtf;

  // An even-page footer in a document without even and odd pages shows on none.
  for (const char* footer : {"footer", "footerl", "footerr"})
    EXPECT_TRUE(reader.DestinationTexts(footer).empty()) << footer << rtf;
  EXPECT_EQ(rtf.find("Even footer"), std::string::npos) << rtf;
}

// What a reader learns of each shape group: its text box's text, its bounds
// and reference words, and its alignment and rule properties.
struct ShapeSeen {
  std::string text;
  std::vector<int32_t> bounds;  // shpleft, shptop, shpright, shpbottom
  std::string references;       // the \shpbx and \shpby words, in order
  std::string properties;       // "name value" of posh, posv and fHorizRule, in order
};

std::vector<ShapeSeen> Shapes(const RtfReader& reader) {
  std::vector<ShapeSeen> shapes;
  const std::vector<RtfGroup>& groups = reader.Groups();
  for (const RtfGroup& shape : groups) {
    if (shape.destination != "shp") continue;
    ShapeSeen seen;
    for (const char* name : {"shpleft", "shptop", "shpright", "shpbottom"})
      for (const RtfWord& word : reader.Words())
        if (word.offset > shape.begin && word.offset < shape.end && word.name == name)
          seen.bounds.push_back(word.parameter);
    for (const RtfWord& word : reader.Words())
      if (word.offset > shape.begin && word.offset < shape.end &&
          (word.name.rfind("shpbx", 0) == 0 || word.name.rfind("shpby", 0) == 0))
        seen.references += (seen.references.empty() ? "" : " ") + word.name;
    std::string name;
    for (const RtfGroup& inner : groups) {
      if (inner.begin <= shape.begin || inner.end >= shape.end) continue;
      if (inner.destination == "shptxt" && seen.text.empty()) {
        seen.text = inner.text;
        seen.text.erase(seen.text.find_last_not_of(" \n") + 1);
      } else if (inner.destination == "sn") {
        name = inner.text;
      } else if (inner.destination == "sv" && (name == "posh" || name == "posv" || name == "fHorizRule")) {
        seen.properties += (seen.properties.empty() ? "" : " ") + name + " " + inner.text;
      }
    }
    shapes.push_back(seen);
  }
  return shapes;
}

// Boxes aligned in the page, the margins and the column, as DrawingML and
// as VML, lie where their alignment puts them on a Letter page with margins
// of an inch: the bounds place them, and an alignment word goes with them
// only where the bounds cannot (a line) or where it turns with the page
// (inside, outside).
TEST_F(LayoutRtfTest, AlignedBoxesAreBoundWhereTheirAlignmentPutsThem) {
  const std::string rtf = Rtf(packages.PackFixture("aligned-boxes"), {kGraphicStory});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  struct Box {
    const char* text;
    const char* references;
    std::vector<int32_t> bounds;  // of a box 1440 wide and 720 high
    const char* properties;
  } const boxes[] = {
      {"PT", "shpbxmargin shpbypage", {0, 0, 1440, 720}, ""},
      {"PM", "shpbxmargin shpbypage", {3960, 7560, 5400, 8280}, ""},
      {"PF", "shpbxmargin shpbypage", {7920, 15120, 9360, 15840}, ""},
      {"MT", "shpbxpage shpbymargin", {0, 0, 1440, 720}, ""},
      {"MM", "shpbxpage shpbymargin", {5400, 6120, 6840, 6840}, ""},
      {"MF", "shpbxpage shpbymargin", {10800, 12240, 12240, 12960}, ""},
      {"CL", "shpbxcolumn shpbymargin", {0, 0, 1440, 720}, ""},
      {"CC", "shpbxcolumn shpbymargin", {3960, 6120, 5400, 6840}, ""},
      {"CR", "shpbxcolumn shpbymargin", {7920, 12240, 9360, 12960}, ""},
      {"VPT", "shpbypage shpbxmargin", {0, 0, 1440, 720}, ""},
      {"VPM", "shpbypage shpbxmargin", {3960, 7560, 5400, 8280}, ""},
      {"VPF", "shpbypage shpbxmargin", {7920, 15120, 9360, 15840}, ""},
      {"VMT", "shpbymargin shpbxpage", {0, 0, 1440, 720}, ""},
      {"VMM", "shpbymargin shpbxpage", {5400, 6120, 6840, 6840}, ""},
      {"VMF", "shpbymargin shpbxcolumn", {7920, 12240, 9360, 12960}, ""},
      {"IN", "shpbxmargin shpbymargin", {0, 0, 1440, 720}, "posh 4"},
      {"OUT", "shpbxpage shpbypage", {10800, 15120, 12240, 15840}, "posh 5"},
      {"LN", "shpbxcolumn shpbypara", {3960, 0, 5400, 720}, "posv 3"},
  };
  const std::vector<ShapeSeen> shapes = Shapes(reader);
  ASSERT_EQ(shapes.size(), std::size(boxes)) << rtf;
  for (size_t i = 0; i < shapes.size(); i++) {
    SCOPED_TRACE(boxes[i].text);
    EXPECT_EQ(shapes[i].text, boxes[i].text);
    EXPECT_EQ(shapes[i].references, boxes[i].references);
    EXPECT_EQ(shapes[i].bounds, boxes[i].bounds);
    EXPECT_EQ(shapes[i].properties, boxes[i].properties);
  }
}

// A horizontal rule in its paragraph is a shape with the rule's properties
// in its place, not a picture without picture data, after which readers
// read no picture; every picture after the rules comes through, in order.
TEST_F(LayoutRtfTest, RulesAreShapesAndThePicturesAfterThemComeThrough) {
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("rules-and-pictures"));
  for (int i = 1; i <= 6; i++)
    members.push_back(
        {"word/media/image" + std::to_string(i) + ".png", DocxFixture::PngOfZeros(96, 48, 400)});
  const std::string rtf = Rtf(packages.Pack("rules-and-pictures.docx", members));
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;

  // Each picture group holds a picture: its type and its data.
  std::vector<size_t> pictures;
  for (const RtfGroup& group : reader.Groups()) {
    if (group.destination != "pict") continue;
    pictures.push_back(group.begin);
    EXPECT_NE(rtf.substr(group.begin, group.end - group.begin).find("\\pngblip"), std::string::npos)
        << rtf.substr(group.begin, group.end - group.begin);
    EXPECT_NE(rtf.substr(group.begin, group.end - group.begin).find("89504e47"), std::string::npos)
        << rtf.substr(group.begin, group.end - group.begin);
  }
  ASSERT_EQ(pictures.size(), 6u) << rtf;
  EXPECT_EQ(reader.Count("wmetafile8"), 0) << rtf;

  // The three rules, each its own size, between the pictures they stand between.
  const std::vector<ShapeSeen> shapes = Shapes(reader);
  ASSERT_EQ(shapes.size(), 3u) << rtf;
  const std::vector<std::vector<int32_t>> sizes = {{0, 0, 0, 30}, {0, 0, 0, 30}, {0, 0, 4680, 60}};
  std::vector<size_t> rules;
  for (const RtfGroup& group : reader.Groups())
    if (group.destination == "shp") rules.push_back(group.begin);
  for (size_t i = 0; i < shapes.size(); i++) {
    EXPECT_EQ(shapes[i].properties, "fHorizRule 1") << i;
    EXPECT_EQ(shapes[i].references, "shpbxcolumn shpbypara") << i;
    EXPECT_EQ(shapes[i].bounds, sizes[i]) << i;
  }
  // Picture1, rule, Picture2, Picture3, rule, Picture4, rule, Picture5, Picture6.
  EXPECT_LT(pictures[0], rules[0]);
  EXPECT_LT(rules[0], pictures[1]);
  EXPECT_LT(pictures[2], rules[1]);
  EXPECT_LT(rules[1], pictures[3]);
  EXPECT_LT(pictures[3], rules[2]);
  EXPECT_LT(rules[2], pictures[4]);
  EXPECT_NE(reader.BodyText().find(
                "Picture1\nRule1\n\nPicture2\nPicture3\nRule2\n\nPicture4\nRule3\nPicture5\nPicture6"),
            std::string::npos)
      << reader.BodyText();
}

}  // namespace
