// Pictures of any size from a .docx to RTF: PNGs of a thousand to four
// thousand pixels, a long thin one and JPEGs of several densities, as
// DrawingML and VML, inline and anchored, are drawn at their frames by what a
// reader makes of the words written (the goal less the crop, times the scale),
// with their own sizes whole; frames past the 16 bits of the picture's frame
// are held to them in proportion, and a shape's bounds stay whole. A cropped
// picture is drawn cropped at its frame. GIFs reach the RTF as PNGs of their
// own sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/ORelationship.h"
#include "foundation/OUnzip.h"
#include "model/OPictureGif.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

enum class Form { kInline, kAnchor, kVmlInline, kVmlAnchor };

struct PictureSizeCase {
  const char* what;
  Form form;
  bool jpeg;
  uint32_t width, height;           // pixels
  uint16_t dotsPerInch;             // of a JPEG
  int64_t shownWidth, shownHeight;  // twips, as the document sizes the picture
  int64_t ownWidth, ownHeight;      // twips the picture's own size comes to
};

void PrintTo(const PictureSizeCase& c, std::ostream* os) { *os << c.what; }

constexpr int64_t kInch = 1440;

// In points, the way VML styles are commonly written.
std::string Points(int64_t twips) {
  const int64_t hundredths = twips % 20 * 5;
  return std::to_string(twips / 20) + (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths) + "pt";
}

std::string PictureXml(const PictureSizeCase& c) {
  const std::string cx = std::to_string(c.shownWidth * 635), cy = std::to_string(c.shownHeight * 635);
  const std::string graphic =
      "<wp:extent cx=\"" + cx + "\" cy=\"" + cy +
      "\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill><a:blip "
      "r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData>"
      "</a:graphic>";
  const std::string size = "width:" + Points(c.shownWidth) + ";height:" + Points(c.shownHeight);
  switch (c.form) {
    case Form::kInline:
      return "<w:drawing><wp:inline>" + graphic + "</wp:inline></w:drawing>";
    case Form::kAnchor:
      return "<w:drawing><wp:anchor simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" "
             "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH "
             "relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV "
             "relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>" +
             graphic.substr(0, graphic.find("<wp:docPr")) + "<wp:wrapSquare wrapText=\"bothSides\"/>" +
             graphic.substr(graphic.find("<wp:docPr")) + "</wp:anchor></w:drawing>";
    case Form::kVmlInline:
      return "<w:pict><v:shape id=\"p\" type=\"#_x0000_t75\" style=\"" + size +
             "\"><v:imagedata r:id=\"rId1\" o:title=\"\"/></v:shape></w:pict>";
    case Form::kVmlAnchor:
      return "<w:pict><v:shape id=\"p\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:0;"
             "margin-top:0;" +
             size + ";z-index:1\"><v:imagedata r:id=\"rId1\" o:title=\"\"/></v:shape></w:pict>";
  }
  return "";
}

std::vector<DocxMember> Package(const PictureSizeCase& c) {
  const std::string media = c.jpeg ? "media/image1.jpeg" : "media/image1.png";
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "</Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"" +
           media + "\"/></Relationships>"},
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
       "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
       "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>"
       "<w:p><w:r><w:t>Before</w:t></w:r><w:r>" +
           PictureXml(c) + "</w:r><w:r><w:t>After</w:t></w:r></w:p></w:body></w:document>"},
      {"word/" + media, c.jpeg ? DocxFixture::JpegOfGrey(uint16_t(c.width), uint16_t(c.height), c.dotsPerInch)
                               : DocxFixture::PngOfZeros(c.width, c.height, 200)},
  };
}

// The frame the picture is held to: both sides in proportion until the
// longer fits 16 bits.
void Held(int64_t* width, int64_t* height) {
  const int64_t longest = std::max(*width, *height);
  if (longest <= INT16_MAX) return;
  *width = *width * INT16_MAX / longest;
  *height = *height * INT16_MAX / longest;
}

const PictureSizeCase kCases[] = {
    {"1,000 pixels at their own size", Form::kInline, false, 1000, 500, 0, 20000, 10000, 20000, 10000},
    {"1,000 pixels shown 6 in wide", Form::kInline, false, 1000, 500, 0, 6 * kInch, 3 * kInch, 20000, 10000},
    {"1,639 pixels at their own size", Form::kInline, false, 1639, 922, 0, 32780, 18440, 32780, 18440},
    {"1,639 pixels shown 6 in wide", Form::kInline, false, 1639, 922, 0, 6 * kInch, 4860, 32780, 18440},
    {"a 1920 x 1080 screenshot shown 6 x 3.375 in", Form::kInline, false, 1920, 1080, 0, 6 * kInch, 4860,
     38400, 21600},
    {"a 1920 x 1080 screenshot at its own size", Form::kInline, false, 1920, 1080, 0, 38400, 21600, 38400,
     21600},
    {"a 1920 x 1080 screenshot anchored, 6 in wide", Form::kAnchor, false, 1920, 1080, 0, 6 * kInch, 4860,
     38400, 21600},
    {"4,000 pixels anchored, 6 x 4.5 in", Form::kAnchor, false, 4000, 3000, 0, 6 * kInch, 6480, 80000, 60000},
    {"4,000 pixels anchored at their own size", Form::kAnchor, false, 4000, 3000, 0, 80000, 60000, 80000,
     60000},
    {"2000 x 100 pixels shown 6 in wide", Form::kInline, false, 2000, 100, 0, 6 * kInch, 432, 40000, 2000},
    {"a JPEG of 1 dpi shown 64 pt", Form::kInline, true, 64, 64, 1, 1280, 1280, 64 * kInch, 64 * kInch},
    {"a JPEG of 72 dpi at its own size", Form::kInline, true, 64, 64, 72, 1280, 1280, 1280, 1280},
    {"a JPEG of 300 dpi shown 2 in", Form::kInline, true, 640, 640, 300, 2 * kInch, 2 * kInch, 3072, 3072},
    {"VML inline, a screenshot shown 6 x 3.375 in", Form::kVmlInline, false, 1920, 1080, 0, 6 * kInch, 4860,
     38400, 21600},
    {"VML inline, 23 in wide", Form::kVmlInline, false, 1920, 1080, 0, 23 * kInch, 23 * kInch * 9 / 16, 38400,
     21600},
    {"VML anchored, a screenshot shown 6 x 3.375 in", Form::kVmlAnchor, false, 1920, 1080, 0, 6 * kInch, 4860,
     38400, 21600},
    {"VML anchored, 23 in wide", Form::kVmlAnchor, false, 1920, 1080, 0, 23 * kInch, 23 * kInch / 2, 38400,
     21600},
    {"VML anchored, 30 in wide", Form::kVmlAnchor, false, 1920, 1080, 0, 30 * kInch, 15 * kInch, 38400,
     21600},
};

class PictureSizeRtfTest : public WordMLTest, public ::testing::WithParamInterface<PictureSizeCase> {};

TEST_P(PictureSizeRtfTest, AReaderDrawsThePictureAtItsFrame) {
  const PictureSizeCase& c = GetParam();
  RtfPlay play;
  play.Import(packages.Pack("sizes.docx", Package(c)), {});
  ASSERT_EQ(play.imported.Status(), 0);
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 1u) << rtf;
  const RtfPicture& p = pictures[0];
  EXPECT_EQ(p.kind, c.jpeg ? "jpegblip" : "pngblip");
  int64_t width = c.shownWidth, height = c.shownHeight;
  Held(&width, &height);
  EXPECT_NEAR(p.ShownWidth(), double(width), 1.0) << rtf.substr(0, rtf.find("{\\pict") + 200);
  EXPECT_NEAR(p.ShownHeight(), double(height), 1.0) << rtf.substr(0, rtf.find("{\\pict") + 200);
  EXPECT_EQ(p.picw, c.ownWidth * 635 / 360);
  EXPECT_EQ(p.pich, c.ownHeight * 635 / 360);
  if (c.form == Form::kAnchor || c.form == Form::kVmlAnchor) {
    // The shape's bounds keep the document's size whole.
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    for (const RtfWord& w : reader.Words()) {
      if (w.name == "shpleft") left = w.parameter;
      if (w.name == "shpright") right = w.parameter;
      if (w.name == "shptop") top = w.parameter;
      if (w.name == "shpbottom") bottom = w.parameter;
    }
    EXPECT_EQ(right - left, c.shownWidth);
    EXPECT_EQ(bottom - top, c.shownHeight);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureSizeRtfTest, ::testing::ValuesIn(kCases));

// A DrawingML picture cropped in its a:srcRect (thousandths of a percent of
// each side): a reader draws the part left at the frame, what was cut away
// not at all. A negative crop (a margin around the picture) cuts nothing.
struct CropCase {
  const char* what;
  Form form;
  const char* sourceRect;           // the attributes of a:srcRect
  double left, top, right, bottom;  // the share of the picture cut off at each side
  int32_t fixedLeft, fixedTop;      // the shape's cropFromLeft and cropFromTop, 16.16
};

void PrintTo(const CropCase& c, std::ostream* os) { *os << c.what; }

const CropCase kCropCases[] = {
    {"25 % off the left", Form::kInline, "l=\"25000\"", 0.25, 0, 0, 0, 16384, 0},
    {"25 % off the right", Form::kInline, "r=\"25000\"", 0, 0, 0.25, 0, 0, 0},
    {"10 % off the top", Form::kInline, "t=\"10000\"", 0, 0.1, 0, 0, 0, 6554},
    {"10 % off the bottom", Form::kInline, "b=\"10000\"", 0, 0, 0, 0.1, 0, 0},
    {"all four sides", Form::kInline, "l=\"25000\" t=\"10000\" r=\"5000\" b=\"20000\"", 0.25, 0.1, 0.05, 0.2,
     16384, 6554},
    {"all four sides, anchored", Form::kAnchor, "l=\"25000\" t=\"10000\" r=\"5000\" b=\"20000\"", 0.25, 0.1,
     0.05, 0.2, 16384, 6554},
    {"a negative crop, a margin around", Form::kInline, "l=\"-10000\" t=\"-10000\" r=\"-10000\" b=\"-10000\"",
     0, 0, 0, 0, -6554, -6554},
    {"a negative crop, anchored", Form::kAnchor, "l=\"-10000\" t=\"-10000\"", 0, 0, 0, 0, -6554, -6554},
    {"a negative side beside a cut one", Form::kInline, "l=\"-5000\" r=\"30000\"", 0, 0, 0.3, 0, -3277, 0},
};

class PictureCropRtfTest : public WordMLTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(PictureCropRtfTest, AReaderDrawsWhatTheCropLeavesAtTheFrame) {
  const CropCase& c = GetParam();
  // 1,000 x 500 pixels (20,000 x 10,000 twips) shown 4 x 2 in.
  const PictureSizeCase size{c.what, c.form, false, 1000, 500, 0, 4 * kInch, 2 * kInch, 20000, 10000};
  std::vector<DocxMember> members = Package(size);
  for (DocxMember& member : members) {
    if (member.name != "word/document.xml") continue;
    const size_t at = member.bytes.find("<a:stretch>");
    ASSERT_NE(at, std::string::npos);
    member.bytes.insert(at, std::string("<a:srcRect ") + c.sourceRect + "/>");
  }
  RtfPlay play;
  play.Import(packages.Pack("cropped.docx", members), {});
  ASSERT_EQ(play.imported.Status(), 0);
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 1u) << rtf;
  const RtfPicture& p = pictures[0];
  const std::string words = rtf.substr(rtf.find("{\\pict"), 200);
  ASSERT_GT(p.goalWidth, 0) << words;
  ASSERT_GT(p.goalHeight, 0) << words;
  // The share of the picture a reader cuts off each side, and the size it
  // draws the rest at.
  EXPECT_NEAR(double(p.cropLeft) / double(p.goalWidth), c.left, 0.001) << words;
  EXPECT_NEAR(double(p.cropRight) / double(p.goalWidth), c.right, 0.001) << words;
  EXPECT_NEAR(double(p.cropTop) / double(p.goalHeight), c.top, 0.001) << words;
  EXPECT_NEAR(double(p.cropBottom) / double(p.goalHeight), c.bottom, 0.001) << words;
  EXPECT_NEAR(p.ShownWidth(), double(4 * kInch), 1.0) << words;
  EXPECT_NEAR(p.ShownHeight(), double(2 * kInch), 1.0) << words;
  EXPECT_EQ(p.picw, 20000 * 635 / 360);
  if (c.form == Form::kAnchor) {
    // A reader of the shape takes its crop from the shape's properties.
    const std::string left = "{\\sp{\\sn cropFromLeft}{\\sv " + std::to_string(c.fixedLeft) + "}}";
    const std::string top = "{\\sp{\\sn cropFromTop}{\\sv " + std::to_string(c.fixedTop) + "}}";
    EXPECT_NE(rtf.find(left), std::string::npos) << left;
    EXPECT_NE(rtf.find(top), std::string::npos) << top;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureCropRtfTest, ::testing::ValuesIn(kCropCases));

// The fixture's two GIFs go out as PNGs of their screens' sizes, drawn at
// their frames; no GIF bytes reach the RTF.
TEST_F(WordMLTest, GifsReachTheRtfAsPngsOfTheirOwnSizes) {
  RtfPlay play;
  play.Import(packages.PackFixture("gif-pictures"), {});
  ASSERT_EQ(play.imported.Status(), 0);
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 2u) << rtf;
  struct Expected {
    int64_t ownWidth, ownHeight, shownWidth, shownHeight;
  };
  const Expected expected[] = {{100, 200, kInch, 2 * kInch}, {160, 120, 2 * kInch, 3 * kInch / 2}};
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(pictures[i].kind, "pngblip") << i;
    EXPECT_EQ(pictures[i].picw, expected[i].ownWidth * 635 / 360) << i;
    EXPECT_EQ(pictures[i].pich, expected[i].ownHeight * 635 / 360) << i;
    EXPECT_NEAR(pictures[i].ShownWidth(), double(expected[i].shownWidth), 1.0) << i;
    EXPECT_NEAR(pictures[i].ShownHeight(), double(expected[i].shownHeight), 1.0) << i;
  }
  EXPECT_EQ(rtf.find("47494638"), std::string::npos);  // "GIF8" in hexadecimal
  std::string header;
  const std::string png = DocxFixture::PictureBytes(rtf, &header);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1A\n"), 0);
}

// A GIF past the size the intermediate document holds comes from its side
// file and goes out as the PNG of its first frame all the same.
TEST_F(WordMLTest, AGifReadFromASideFileIsItsPngToo) {
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("gif-pictures"));
  for (DocxMember& member : members)
    if (member.name == "word/media/still.gif") member.bytes.append(size_t(kInlinePictureBytes) + 99, '\0');
  RtfPlay play;
  play.Import(packages.Pack("large-gif.docx", members), {});
  ASSERT_EQ(play.imported.Status(), 0);
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].kind, "pngblip");
  EXPECT_EQ(pictures[0].picw, 100 * 635 / 360);
  std::string header;
  const std::string png = DocxFixture::PictureBytes(rtf, &header);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1A\n"), 0);
  EXPECT_LT(png.size(), size_t(1000));
}

// The fixture with the still GIF shown twice more, in a paragraph of its own.
std::vector<DocxMember> GifShownThrice() {
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("gif-pictures"));
  for (DocxMember& member : members) {
    if (member.name != "word/document.xml") continue;
    const size_t from = member.bytes.find("<w:r><w:drawing>");
    const size_t to = member.bytes.find("</w:drawing></w:r>", from) + 18;
    const std::string still = member.bytes.substr(from, to - from);
    const std::string again =
        still.substr(0, still.find("id=\"1\"")) + "id=\"7\"" + still.substr(still.find("id=\"1\"") + 6);
    member.bytes.insert(member.bytes.find("</w:body>"), "<w:p>" + again + again + "</w:p>");
  }
  return members;
}

// A GIF part is made PNG once for the package, which keeps the PNG: each
// picture of the part takes the same PNG, as a PNG part is taken.
TEST_F(WordMLTest, AGifPartShownThriceIsMadePngOnceForThePackage) {
  const std::string path = packages.Pack("gif-thrice.docx", GifShownThrice());
  CImporter* importer = NewDocxImporter();
  ImportDriver imported;
  ASSERT_EQ(imported.BeginDocument(importer, path), 0);
  ASSERT_EQ(imported.BeginStory(importer, kMainStory), 1);
  imported.ReadStory(importer, kMainStory);
  std::vector<CPicture*> stills;
  for (const ImportChunk& chunk : imported.stories.back().chunks)
    if (chunk.form && chunk.form->picData && chunk.form->picData->GetOriginalRect()->right == 100)
      stills.push_back(chunk.form->picData);
  ASSERT_EQ(stills.size(), 3u);
  CUnzipper* package = gRelationshipsTable->package;
  ASSERT_NE(package, nullptr);
  const std::vector<uint8_t>* made = package->FindMade("word/media/still.gif");
  ASSERT_NE(made, nullptr);
  for (CPicture* still : stills) {
    EXPECT_EQ(still->GetType(), kPicturePng);
    ASSERT_EQ(still->GetPictureDataLength(), int32_t(made->size()));
    EXPECT_EQ(std::memcmp(still->GetPictureData(), made->data(), made->size()), 0);
  }
  // The animation was made PNG on its own.
  const std::vector<uint8_t>* animated = package->FindMade("word/media/animated.gif");
  ASSERT_NE(animated, nullptr);
  EXPECT_NE(*animated, *made);
  imported.Send(importer, ImportRequest::kEndDocument, 0);
  Dispose(&importer);
}

// While the pictures read go to a target that writes none, a GIF stays a
// GIF: nothing is decoded, nothing kept with the package.
TEST_F(WordMLTest, AGifIsNotMadePngWhereNoPictureIsWritten) {
  const std::string path = packages.Pack("gif-thrice.docx", GifShownThrice());
  ASSERT_TRUE(gGifsMadePng);
  gGifsMadePng = false;
  CImporter* importer = NewDocxImporter();
  ImportDriver imported;
  EXPECT_EQ(imported.BeginDocument(importer, path), 0);
  EXPECT_EQ(imported.BeginStory(importer, kMainStory), 1);
  imported.ReadStory(importer, kMainStory);
  gGifsMadePng = true;
  int pictures = 0;
  for (const ImportChunk& chunk : imported.stories.back().chunks) {
    if (!chunk.form || !chunk.form->picData) continue;
    pictures++;
    EXPECT_EQ(chunk.form->picData->GetType(), kPictureGif);
    ASSERT_GT(chunk.form->picData->GetPictureDataLength(), 6);
    EXPECT_EQ(std::memcmp(chunk.form->picData->GetPictureData(), "GIF89a", 6), 0);
  }
  EXPECT_EQ(pictures, 4);
  ASSERT_NE(gRelationshipsTable->package, nullptr);
  EXPECT_EQ(gRelationshipsTable->package->FindMade("word/media/still.gif"), nullptr);
  imported.Send(importer, ImportRequest::kEndDocument, 0);
  Dispose(&importer);
}

}  // namespace
