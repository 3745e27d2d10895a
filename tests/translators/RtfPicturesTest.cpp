// The RTF picture writers: picture groups (type words, scale, size, crop, goal
// size, the bytes in lines), shape text with the picture at its property and
// the text boxes it names, linked pictures as their fields, through the writer
// and through the export driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"
#include "translators/OL_RTF_exp_exporter.h"

namespace {

constexpr Rect kNoRect = {0, 0, 0, 0};
// 1440 x 720 twips.
constexpr Rect kNatural = {0, 0, 720, 1440};

std::vector<uint8_t> Bytes(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; i++) bytes.push_back(uint8_t(i * 7 + 1));
  return bytes;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// The group of a PNG at its natural size: its bytes in lines of 130 digits,
// each but the last ended by CR LF.
std::string NaturalPngGroup(const std::vector<uint8_t>& bytes) {
  const std::string hex = Hex(bytes);
  std::string lines;
  for (size_t at = 0; at < hex.size(); at += 130) {
    lines += hex.substr(at, 130);
    if (at + 130 <= hex.size()) lines += "\r\n";
  }
  return "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n" + lines + "}\r\n";
}

// Gives the picture its bytes, kind and rectangles.
void Fill(CPicture* picture, int16_t kind, const std::vector<uint8_t>& bytes, Rect shown, Rect natural,
          Rect crop) {
  picture->SetPictureData(bytes.data(), int32_t(bytes.size()), &shown, &natural, &crop, 0);
  picture->fType = kind;
}

// Makes the text the picture's shape text.
void Shape(CPicture* picture, const std::string& text) {
  AppendShapeText(&picture->fRTFData, text.c_str());
  picture->fRTFLength = int32_t(ShapeTextLength(picture->fRTFData));
  picture->fFlag = 1;
}

struct PictureCase {
  const char* what;
  int16_t kind;
  int byteCount;
  Rect shown;
  Rect natural;
  Rect crop;
  std::string head;  // up to the bytes
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.what; }

const PictureCase kPictureCases[] = {
    {"a PNG at its natural size", kPicturePng, 10, kNatural, kNatural, kNoRect,
     "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n"},
    {"a BMP at half its size",
     kPictureBmp,
     4,
     {0, 0, 360, 720},
     kNatural,
     kNoRect,
     "{\\pict\\bmpblip\\picscalex50\\picscaley50\\picw36\\pich18\\picwgoal1440\\pichgoal720 \r\n"},
    {"a crop within 19 twips across, scaled down",
     kPictureEmf,
     4,
     {0, 0, 360, 1340},
     kNatural,
     {0, 0x1000, 0, 0},
     "{\\pict\\emfblip\\picscalex100\\picscaley50\\picw2540\\pich1270\\piccropt0\\piccropb0\\piccropl90"
     "\\piccropr0\\picwgoal1440\\pichgoal720 \r\n"},
    {"a crop within 19 twips both ways",
     kPictureJpeg,
     4,
     {0, 0, 710, 1355},
     kNatural,
     {0, 0x1000, 0, 0},
     "{\\pict\\jpegblip\\picw2540\\pich1270\\piccropt0\\piccropb0\\piccropl90\\piccropr0\\picwgoal1440"
     "\\pichgoal720 \r\n"},
    {"a crop on all sides",
     kPictureTiff,
     4,
     {0, 0, 720, 720},
     kNatural,
     {0x2000, 0x4000, 0x2000, 0x4000},
     "{\\pict\\tifblip\\picscalex100\\picscaley133\\picw2540\\pich1270\\piccropt90\\piccropb90\\piccropl360"
     "\\piccropr360\\picwgoal1440\\pichgoal720 \r\n"},
    {"equal rectangles keep no crop",
     kPicturePng,
     4,
     kNatural,
     kNatural,
     {0, 0x1000, 0, 0x1000},
     "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n"},
    {"no natural size, no scale",
     kPictureWmf,
     4,
     {0, 0, 100, 100},
     {0, 0, 0, 1440},
     kNoRect,
     "{\\pict\\wmetafile8\\picw2540\\pich0\\picwgoal1440\\pichgoal0 \r\n"},
    {"a placeable metafile", kPictureWmfPlaceable, 4, kNatural, kNatural, kNoRect,
     "{\\pict\\wmetafile1\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n"},
    {"a device-independent bitmap sized in points",
     kPictureDib,
     4,
     {0, 0, 310, 610},
     {0, 0, 310, 610},
     kNoRect,
     "{\\pict\\dibblip\\picw30\\pich15\\picwgoal610\\pichgoal310 \r\n"},
    {"a PICT sized in points", kPictureMacPict, 4, kNatural, kNatural, kNoRect,
     "{\\pict\\macpict\\picw72\\pich36\\picwgoal1440\\pichgoal720 \r\n"},
};

class RtfPictureTest : public RtfWriterTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(RtfPictureTest, WritesThePictureGroup) {
  const PictureCase& c = GetParam();
  CPicture picture;
  const std::vector<uint8_t> bytes = Bytes(c.byteCount);
  Fill(&picture, c.kind, bytes, c.shown, c.natural, c.crop);
  writer->WritePictureObject(&picture);
  EXPECT_EQ(Output(), c.head + Hex(bytes) + "}\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfPictureTest, ::testing::ValuesIn(kPictureCases));

TEST_F(RtfWriterTest, PictureBytesGoOutInLinesOf130Digits) {
  CPicture picture;
  const std::vector<uint8_t> bytes = Bytes(130);
  Fill(&picture, kPicturePng, bytes, kNatural, kNatural, kNoRect);
  writer->WritePictureObject(&picture);
  const std::string hex = Hex(bytes);
  EXPECT_EQ(Output(), "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n" +
                          hex.substr(0, 130) + "\r\n" + hex.substr(130) + "\r\n}\r\n");
}

// Every byte value, lines that end at the end and just before or after it,
// and pictures of more lines than one write holds.
TEST_F(RtfWriterTest, EveryLineOfAPicturesBytesHolds130DigitsButTheLast) {
  for (int count : {1, 64, 65, 66, 129, 256, 4159, 4160, 4161, 65 * 200 + 7}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) bytes[size_t(i)] = uint8_t(i * 7 + i / 256);
    CPicture picture;
    Fill(&picture, kPicturePng, bytes, kNatural, kNatural, kNoRect);
    const size_t before = Output().size();
    writer->WritePictureObject(&picture);
    EXPECT_EQ(Output().substr(before), NaturalPngGroup(bytes)) << count;
  }
}

// A picture held in a side file comes in pieces of kInlinePictureBytes,
// which no line's length divides: its lines run on across them.
TEST_F(RtfWriterTest, APictureReadInPiecesRunsItsLinesOnAcrossThem) {
  for (int32_t count : {kInlinePictureBytes + 1, 2 * kInlinePictureBytes + 66}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++) bytes[size_t(i)] = uint8_t(i * 13 + i / 251);
    CFile* file = CreatePictureFile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Write(bytes.data(), uint32_t(bytes.size()), FILE_CURRENT, 0), 0);
    ASSERT_EQ(file->Close(), 0);
    char name[256];
    UniNameToC(file->GetName(), name);
    Dispose(&file);
    CPicture picture;
    Fill(&picture, kPicturePng, {}, kNatural, kNatural, kNoRect);
    picture.SetPictureFile(name, count);
    const size_t before = Output().size();
    writer->WritePictureObject(&picture);
    EXPECT_EQ(Output().substr(before), NaturalPngGroup(bytes)) << count;
  }
}

TEST_F(RtfWriterTest, AGifKeepsItsBytesUnderThePngWord) {
  CPicture picture;
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  Fill(&picture, kPictureGif, gif, kNatural, kNatural, kNoRect);
  writer->WritePictureObject(&picture);
  EXPECT_EQ(Output(),
            "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n474946383961}\r\n");
}

TEST_F(RtfWriterTest, KindsWithoutAWordAndNoPictureWriteNoGroup) {
  writer->WritePictureObject(nullptr);
  EXPECT_EQ(Output(), "");
  for (int16_t kind : {0, 4, 5, 13, 20}) {
    CPicture picture;
    Fill(&picture, kind, Bytes(3), kNatural, kNatural, kNoRect);
    writer->WritePictureObject(&picture);
  }
  EXPECT_EQ(Output(), "\r\n\r\n\r\n\r\n\r\n");
}

// --- Linked pictures.

// The target of an INCLUDEPICTURE instruction as a field reader takes it: the
// quoted argument with each backslash pair and escaped quote undone; "<bad>"
// when the instruction is not the quoted target and the \d switch alone.
std::string IncludedTarget(const std::string& instruction) {
  const std::string start = "INCLUDEPICTURE \"";
  if (instruction.compare(0, start.size(), start) != 0) return "<bad>";
  std::string target;
  size_t i = start.size();
  for (; i < instruction.size() && instruction[i] != '"'; i++) {
    if (instruction[i] == '\\' && i + 1 < instruction.size()) i++;
    target += instruction[i];
  }
  return instruction.substr(i) == "\" \\d" ? target : "<bad>";
}

struct LinkCase {
  const char* what;
  const char* target;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

const LinkCase kLinkCases[] = {
    {"a plain address", "https://example.org/a.png"},
    {"backslashes of a path", "C:\\pics\\a.png"},
    {"quotes", "a \"b\".png"},
    {"a backslash before the closing quote", "dir\\"},
    {"braces that would close the field", "x}}{\\par injected}{\\*\\fldinst{"},
    {"characters beyond ASCII", "caf\xC3\xA9 \xF0\x9F\x98\x80.png"},
};

class RtfLinkedPictureTest : public RtfWriterTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(RtfLinkedPictureTest, IsAFieldThatNamesItsTargetWithinItsGroups) {
  CPicture picture;
  picture.fLink = DuplicateString(GetParam().target);
  picture.fRect = {0, 0, 720, 1440};
  writer->WritePictureObject(&picture);
  RtfReader reader("{" + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << Output();
  EXPECT_EQ(reader.TopGroupNames(), std::vector<std::string>{"field"});
  const std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  ASSERT_EQ(instructions.size(), size_t(1)) << Output();
  EXPECT_EQ(IncludedTarget(instructions[0]), GetParam().target) << instructions[0];
  EXPECT_EQ(reader.DestinationTexts("fldrslt").size(), size_t(1));
  const std::vector<std::string> names = reader.WordNames();
  const std::vector<std::string> size = {"pict", "picwgoal1440", "pichgoal720"};
  EXPECT_NE(std::search(names.begin(), names.end(), size.begin(), size.end()), names.end()) << Output();
  EXPECT_EQ(reader.BodyText(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfLinkedPictureTest, ::testing::ValuesIn(kLinkCases));

TEST_F(RtfWriterTest, ALinkedShapeIsItsFieldAndAPictureWithBytesIsNoLink) {
  CPicture floating;
  floating.fLink = DuplicateString("plan.png");
  floating.fRect = kNatural;
  Shape(&floating, "{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv }}}}");
  writer->WritePictureObject(&floating);
  EXPECT_EQ(Output(),
            "{\\field{\\*\\fldinst INCLUDEPICTURE \"plan.png\" \\\\d}{\\fldrslt "
            "{\\pict\\picwgoal1440\\pichgoal720}}}\r\n");

  CPicture both;
  Fill(&both, kPicturePng, Bytes(2), kNatural, kNatural, kNoRect);
  both.fLink = DuplicateString("plan.png");
  const size_t before = Output().size();
  writer->WritePictureObject(&both);
  EXPECT_EQ(Output().substr(before), NaturalPngGroup(Bytes(2)));
}

// --- Shapes.

TEST_F(RtfWriterTest, TheShapesPictureGoesAfterThePreferredPropertyOnly) {
  CPicture picture;
  Fill(&picture, kPicturePng, Bytes(2), kNatural, kNatural, kNoRect);
  const std::string before = "{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv }}{\\sp{\\sn pib}{\\sv ";
  Shape(&picture, before + "}}}}");
  writer->WritePictureObject(&picture);
  EXPECT_EQ(Output(), before + "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n" +
                          Hex(Bytes(2)) + "}}}}}\r\n");
}

TEST_F(RtfWriterTest, AShapeTakesItsPictureAtAFillOrLineFill) {
  for (const char* property : {"{\\sp{\\sn fillBlip}{\\sv ", "{\\sp{\\sn lineFillBlip}{\\sv "}) {
    CPicture picture;
    Fill(&picture, kPictureJpeg, Bytes(1), kNatural, kNatural, kNoRect);
    Shape(&picture, std::string("{\\shp") + property + "}}}");
    const size_t before = Output().size();
    writer->WritePictureObject(&picture);
    const std::string written = Output().substr(before);
    EXPECT_EQ(written.find("{\\pict\\jpegblip"), 5 + std::string(property).size()) << written;
  }
}

TEST_F(RtfWriterTest, AShapeWithoutBytesOrPropertyIsCopiedWithItsLineBreaks) {
  CPicture bare;
  Shape(&bare, "{\\shp{\\sp{\\sn pib}{\\sv }}}");
  writer->WritePictureObject(&bare);
  EXPECT_EQ(Output(), "{\\shp{\\sp{\\sn pib}{\\sv }}}\r\n");

  CPicture plain;
  Fill(&plain, kPicturePng, Bytes(2), kNatural, kNatural, kNoRect);
  const std::string longWords = std::string(127, 'x') + " ab cd";
  Shape(&plain, longWords);
  const size_t before = Output().size();
  writer->WritePictureObject(&plain);
  // The first blank after 128 bytes ends a line.
  EXPECT_EQ(Output().substr(before), std::string(127, 'x') + " ab \r\ncd\r\n");
}

TEST_F(RtfWriterTest, TextBoxMarkersWithoutAnEndOrAStoryAreHandledAlone) {
  ASSERT_EQ(gRTFExporter, nullptr);
  CPicture open;
  Shape(&open, "{\\shptxt UUTT8SSbox");
  writer->WritePictureObject(&open);
  EXPECT_EQ(Output(), "{\\shptxt UUTT8SSbox\r\n");

  // No exporter holds the text box: the reference writes nothing, and a
  // marker left open after it is copied.
  CPicture unknown;
  Shape(&unknown, "a UUTT8SSboxVV9WW b UUTT8SS");
  const size_t before = Output().size();
  writer->WritePictureObject(&unknown);
  EXPECT_EQ(Output().substr(before), "a  b UUTT8SS\r\n");
}

// --- Text boxes through the exporter.

ExportRun PictureRun(CPicture* picture) {
  ExportRun run(std::u16string(1, char16_t(kPictureItem)));
  run.form.picData = picture;
  return run;
}

ExportStory TextBox(const std::string& name, std::vector<ExportRun> runs) {
  ExportStory story;
  story.kind = kGraphicStory;
  story.storyName = name;
  story.runs = std::move(runs);
  return story;
}

int Occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

TEST(RtfTextBoxes, ATextBoxIsWrittenInPlaceOfItsMarker) {
  ExportDriver driver(0);
  CPicture shape;
  Shape(&shape, "{\\shp{\\*\\shpinst{\\shptxt UUTT8SSbox1VV9WW}}}");
  driver.AddStory(TextBox("box1", {ExportRun(u"boxed\r")}));
  driver.AddStory(TextBox("other", {ExportRun(u"elsewhere\r")}));
  ExportStory main;
  main.runs = {ExportRun(u"before "), PictureRun(&shape), ExportRun(u" after\r")};
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);
  const std::string rtf = driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const size_t box = rtf.find("{\\shptxt ");
  ASSERT_NE(box, std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("UUTT8SS"), std::string::npos);
  EXPECT_EQ(rtf.find("VV9WW"), std::string::npos);
  // The blank before the marker stays; the text box's story follows it.
  EXPECT_EQ(rtf.substr(box + 9, 5), "\\pard");
  EXPECT_GT(rtf.find("boxed", box), box);
  EXPECT_EQ(rtf.find("elsewhere"), std::string::npos);
  EXPECT_EQ(reader.BodyText(), "before  after\n");
}

TEST(RtfTextBoxes, ATextBoxNamingItselfOrACycleIsWrittenOnce) {
  ExportDriver driver(0);
  CPicture toSelf, toB, toC;
  Shape(&toSelf, "{\\shp{\\*\\shpinst{\\shptxt UUTT8SSselfVV9WW}}}");
  Shape(&toB, "{\\shp{\\*\\shpinst{\\shptxt UUTT8SSbVV9WW}}}");
  Shape(&toC, "{\\shp{\\*\\shpinst{\\shptxt UUTT8SScVV9WW}}}");
  driver.AddStory(TextBox("self", {PictureRun(&toSelf), ExportRun(u"selftext\r")}));
  driver.AddStory(TextBox("b", {PictureRun(&toC), ExportRun(u"btext\r")}));
  driver.AddStory(TextBox("c", {PictureRun(&toB), ExportRun(u"ctext\r")}));
  ExportStory main;
  main.runs = {PictureRun(&toSelf), ExportRun(u"one\r"), PictureRun(&toB), ExportRun(u"two\r")};
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);
  const std::string rtf = driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(Occurrences(rtf, "selftext"), 1);
  EXPECT_EQ(Occurrences(rtf, "btext"), 1);
  EXPECT_EQ(Occurrences(rtf, "ctext"), 1);
  // c is written inside b, where b names it.
  EXPECT_LT(rtf.find("ctext"), rtf.find("btext"));
  EXPECT_EQ(reader.BodyText(), "one\ntwo\n");
}

}  // namespace

namespace {

TEST(RtfListPictures, AListsPictureBulletIsWrittenInTheListTable) {
  ExportDriver driver(0);
  ParamBlock* block = driver.Block();
  block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, "RtfPicturesTest"));
  std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
  block->listDefCount = 1;
  block->listDefs[0].listSimple = 1;
  block->listDefs[0].listId = 3;
  block->listDefs[0].levels.Edit(0).levelHasPicture = 1;
  block->listPics = static_cast<ListPic*>(NewBlock(sizeof(ListPic), __LINE__, "RtfPicturesTest"));
  std::memset(static_cast<void*>(block->listPics), 0, sizeof(ListPic));
  block->listPicCount = 1;
  block->listPics[0].picture = new CPicture();  // the block releases it
  Fill(block->listPics[0].picture, kPicturePng, Bytes(3), kNatural, kNatural, kNoRect);
  driver.AddMainText({u"item\r"});
  ASSERT_EQ(driver.Run(), 0);

  const std::string rtf = driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_NE(rtf.find("{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(Hex(Bytes(3)) + "}\r\n}{\\list\\listtemplateid"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\levelpicture0"), std::string::npos);
  EXPECT_EQ(reader.BodyText(), "item\n");
}

}  // namespace
