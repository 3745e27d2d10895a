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
    // No whole percentage of the visible 1350 twips gives 1340: the goal and
    // its crop grow so that 99 % does.
    {"a crop 10 twips wider than shown, scaled down",
     kPictureEmf,
     4,
     {0, 0, 360, 1340},
     kNatural,
     {0, 0x1000, 0, 0},
     "{\\pict\\emfblip\\picscalex99\\picscaley50\\picw2540\\pich1270\\piccropt0\\piccropb0\\piccropl90"
     "\\piccropr0\\picwgoal1444\\pichgoal720 \r\n"},
    // A cropped direction shown at 100 % goes out at twice the goal and 50 %;
    // the uncropped height, 98.6 %, takes its shown size as its goal.
    {"a crop 5 twips narrower than shown",
     kPictureJpeg,
     4,
     {0, 0, 710, 1355},
     kNatural,
     {0, 0x1000, 0, 0},
     "{\\pict\\jpegblip\\picscalex50\\picscaley100\\picw2540\\pich1270\\piccropt0\\piccropb0\\piccropl181\\pi"
     "ccropr0"
     "\\picwgoal2891\\pichgoal710 \r\n"},
    {"a crop on all sides",
     kPictureTiff,
     4,
     {0, 0, 720, 720},
     kNatural,
     {0x2000, 0x4000, 0x2000, 0x4000},
     "{\\pict\\tifblip\\picscalex50\\picscaley133\\picw2540\\pich1270\\piccropt90\\piccropb90\\piccropl720"
     "\\piccropr720\\picwgoal2880\\pichgoal721 \r\n"},
    {"equal rectangles keep no crop",
     kPicturePng,
     4,
     kNatural,
     kNatural,
     {0, 0x1000, 0, 0x1000},
     "{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 \r\n"},
    // 7 % of 1440 is 100.8 twips; without a natural height the goal is the
    // shown height.
    {"no natural height: the goal is the shown height",
     kPictureWmf,
     4,
     {0, 0, 100, 100},
     {0, 0, 0, 1440},
     kNoRect,
     "{\\pict\\wmetafile8\\picscalex7\\picscaley100\\picw2540\\pich0\\picwgoal1440\\pichgoal100 \r\n"},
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

// What a reader makes of the size words: a picture of any own size, shown
// at any frame, cropped or not, is drawn at its frame within a twip (RTF's
// reading: the goal less the crop, times the scale); picw keeps the own size
// whole, and the goal stays the own size where a whole percentage is exact.
// A cropped direction never takes 100 %, at which some readers draw the goal
// without its crop.
struct ShownSizeCase {
  const char* what;
  int16_t kind;
  LongRect natural;  // twips: pixels * 20, or by the JPEG's density
  Rect shown;
  Rect crop;
  bool naturalGoal;  // the goal is the own size
};

void PrintTo(const ShownSizeCase& c, std::ostream* os) { *os << c.what; }

constexpr int32_t kInch = 1440;

const ShownSizeCase kShownSizeCases[] = {
    {"1,000 pixels at their own size",
     kPicturePng,
     {0, 0, 10000, 20000},
     {0, 0, 10000, 20000},
     kNoRect,
     true},
    {"1,000 pixels shown 6 in wide",
     kPicturePng,
     {0, 0, 10000, 20000},
     {0, 0, 3 * kInch, 6 * kInch},
     kNoRect,
     false},
    {"1,000 pixels shown at half", kPicturePng, {0, 0, 10000, 20000}, {0, 0, 5000, 10000}, kNoRect, true},
    // Past 16 bits of twips the frame is held in proportion (the import
    // does so); the own size stays whole.
    {"1,639 pixels at their own size",
     kPicturePng,
     {0, 0, 18440, 32780},
     {0, 0, 18432, 32767},
     kNoRect,
     false},
    {"1,639 pixels shown 6 in wide",
     kPicturePng,
     {0, 0, 18440, 32780},
     {0, 0, 4860, 6 * kInch},
     kNoRect,
     false},
    {"a 1920 x 1080 screenshot shown 6 x 3.375 in",
     kPicturePng,
     {0, 0, 21600, 38400},
     {0, 0, 4860, 6 * kInch},
     kNoRect,
     false},
    {"a 1920 x 1080 screenshot at its own size",
     kPicturePng,
     {0, 0, 21600, 38400},
     {0, 0, 18431, 32767},
     kNoRect,
     false},
    {"4,000 pixels shown 6 x 4.5 in",
     kPicturePng,
     {0, 0, 60000, 80000},
     {0, 0, 6480, 6 * kInch},
     kNoRect,
     false},
    {"4,000 pixels at 10 %", kPicturePng, {0, 0, 60000, 80000}, {0, 0, 6000, 8000}, kNoRect, true},
    {"2000 x 100 pixels shown 6 in wide",
     kPicturePng,
     {0, 0, 2000, 40000},
     {0, 0, 432, 6 * kInch},
     kNoRect,
     false},
    {"64 pixels at 1 dpi shown 64 pt",
     kPictureJpeg,
     {0, 0, 64 * kInch, 64 * kInch},
     {0, 0, 1280, 1280},
     kNoRect,
     false},
    {"64 pixels at 72 dpi at their own size",
     kPictureJpeg,
     {0, 0, 1280, 1280},
     {0, 0, 1280, 1280},
     kNoRect,
     true},
    {"640 pixels at 300 dpi shown 2 in",
     kPictureJpeg,
     {0, 0, 3072, 3072},
     {0, 0, 2 * kInch, 2 * kInch},
     kNoRect,
     false},
    {"a screenshot cropped by a quarter, 30 % exact",
     kPicturePng,
     {0, 0, 21600, 38400},
     {0, 0, 6480, 8640},
     {0, 0x4000, 0, 0},
     true},
    {"a screenshot cropped an eighth each side",
     kPicturePng,
     {0, 0, 21600, 38400},
     {0, 0, 5000, 10000},
     {0x2000, 0x2000, 0x2000, 0x2000},
     false},
    {"a crop shown at its visible size",
     kPicturePng,
     {0, 0, 720, 1440},
     {0, 0, 720, 1350},
     {0, 0x1000, 0, 0},
     false},
    // Past 200 % the goal grows, exact or not: a reader that rounds the goal
    // before it scales would multiply its rounding.
    {"a crop shown a hundred times its visible width",
     kPicturePng,
     {0, 0, 720, 1440},
     {0, 0, 720, 9000},
     {0, int16_t(0xF000), 0, 0},
     false},
    {"a small picture shown 14.4 times its own size",
     kPicturePng,
     {0, 0, 200, 100},
     {0, 0, 2880, 1440},
     kNoRect,
     false},
    {"a picture shown at twice its own size", kPicturePng, {0, 0, 200, 100}, {0, 0, 400, 200}, kNoRect, true},
    {"a crop shown a twip past a hundred times",
     kPicturePng,
     {0, 0, 720, 1440},
     {0, 0, 720, 9001},
     {0, int16_t(0xF000), 0, 0},
     false},
    {"a bitmap sized in points", kPictureBmp, {0, 0, 21600, 38400}, {0, 0, 4860, 6 * kInch}, kNoRect, false},
};

class RtfShownSizeTest : public RtfWriterTest, public ::testing::WithParamInterface<ShownSizeCase> {};

TEST_P(RtfShownSizeTest, AReaderDrawsThePictureAtItsFrame) {
  const ShownSizeCase& c = GetParam();
  CPicture picture;
  Fill(&picture, c.kind, Bytes(4), c.shown, kNoRect, c.crop);
  picture.fOriginalRect = c.natural;
  writer->WritePictureObject(&picture);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<RtfPicture> pictures = reader.Pictures();
  ASSERT_EQ(pictures.size(), 1u) << Output();
  const RtfPicture& p = pictures[0];
  const int32_t width = c.shown.right - c.shown.left, height = c.shown.bottom - c.shown.top;
  EXPECT_NEAR(p.ShownWidth(), width, 1.0) << Output();
  EXPECT_NEAR(p.ShownHeight(), height, 1.0) << Output();
  // No scale magnifies a reader's rounding of the goal more than twice.
  EXPECT_LE(p.scaleX, 200) << Output();
  EXPECT_LE(p.scaleY, 200) << Output();
  const bool cropped = c.crop.left || c.crop.right || c.crop.top || c.crop.bottom;
  if (cropped) {
    if (c.crop.left || c.crop.right) {
      EXPECT_NE(p.scaleX, 100) << Output();
    }
    if (c.crop.top || c.crop.bottom) {
      EXPECT_NE(p.scaleY, 100) << Output();
    }
    // The crop keeps its share of the goal.
    const double share = double(uint16_t(c.crop.left)) / 65536.0;
    EXPECT_NEAR(double(p.cropLeft) / double(p.goalWidth), share, 0.001) << Output();
  }
  if (c.kind == kPictureBmp) {
    EXPECT_EQ(p.picw, width / 20);
  } else {
    EXPECT_EQ(p.picw, int64_t(c.natural.right) * 635 / 360);
    EXPECT_EQ(p.pich, int64_t(c.natural.bottom) * 635 / 360);
  }
  if (c.naturalGoal) {
    EXPECT_EQ(p.goalWidth, c.natural.right) << Output();
    EXPECT_EQ(p.goalHeight, c.natural.bottom) << Output();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfShownSizeTest, ::testing::ValuesIn(kShownSizeCases));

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

TEST_F(RtfWriterTest, KindsWithoutAWordAndNoPictureWriteNoGroup) {
  writer->WritePictureObject(nullptr);
  EXPECT_EQ(Output(), "");
  // A GIF, which the import makes a PNG, has no word of its own.
  for (int16_t kind : {int16_t(0), int16_t(4), int16_t(5), kPictureGif, int16_t(13), int16_t(20)}) {
    CPicture picture;
    Fill(&picture, kind, Bytes(3), kNatural, kNatural, kNoRect);
    writer->WritePictureObject(&picture);
  }
  EXPECT_EQ(Output(), "\r\n\r\n\r\n\r\n\r\n\r\n");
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
  // Inside a shape picture group, which readers need to draw a list picture.
  EXPECT_NE(rtf.find("{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip"), std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find(Hex(Bytes(3)) + "}}\r\n}{\\list\\listtemplateid"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\levelpicture0"), std::string::npos);
  EXPECT_EQ(reader.BodyText(), "item\n");
}

// The hexadecimal text of each picture group in the list picture group, and
// each list level's \levelpicture (-1 without one), in the order written.
struct ListPictureTable {
  std::vector<std::string> pictures;
  std::vector<int32_t> levels;
};

ListPictureTable ReadListPictures(const RtfReader& reader) {
  ListPictureTable table;
  const RtfGroup* group = nullptr;
  for (const RtfGroup& g : reader.Groups())
    if (g.destination == "listpicture") group = &g;
  for (const RtfGroup& g : reader.Groups())
    if (group && g.destination == "pict" && g.begin > group->begin && g.end < group->end)
      table.pictures.push_back(g.text);
  for (const RtfGroup& level : reader.Groups()) {
    if (level.destination != "listlevel") continue;
    int32_t picture = -1;
    for (const RtfWord& w : reader.Words())
      if (w.name == "levelpicture" && w.offset > level.begin && w.offset < level.end) picture = w.parameter;
    table.levels.push_back(picture);
  }
  return table;
}

// Bullets in an order of their own, some without a picture that a reader
// can show: each level names the place of its own bullet's picture among the
// pictures written, and a level whose bullet has none names no picture.
TEST(RtfListPictures, ALevelNamesThePlaceOfItsOwnBulletsPicture) {
  struct Bullet {
    const char* what;
    int32_t id;
    int16_t kind;  // 0: no picture
    int byteCount;
    int place;  // among the pictures written, -1: none
  };
  const Bullet bullets[] = {
      {"a PNG", 7, kPicturePng, 4, 0},
      {"no picture", 3, 0, 0, -1},
      {"a kind without an RTF word", 5, kPictureRiff, 6, -1},
      {"a PNG without bytes", 9, kPicturePng, 0, -1},
      {"a JPEG", 4, kPictureJpeg, 5, 1},
      {"a second bullet of id 7", 7, kPicturePng, 8, 2},
  };
  constexpr int kBullets = int(sizeof bullets / sizeof bullets[0]);
  ExportDriver driver(0);
  ParamBlock* block = driver.Block();
  block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, "RtfPicturesTest"));
  std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
  block->listDefCount = 1;
  block->listDefs[0].listId = 3;
  block->listPics = static_cast<ListPic*>(NewBlock(kBullets * sizeof(ListPic), __LINE__, "RtfPicturesTest"));
  std::memset(static_cast<void*>(block->listPics), 0, kBullets * sizeof(ListPic));
  block->listPicCount = kBullets;
  for (int i = 0; i < kBullets; i++) {
    block->listPics[i].listPicBulletId = bullets[i].id;
    if (bullets[i].kind == 0) continue;
    block->listPics[i].picture = new CPicture();  // the block releases it
    if (bullets[i].byteCount > 0)
      Fill(block->listPics[i].picture, bullets[i].kind, Bytes(bullets[i].byteCount), kNatural, kNatural,
           kNoRect);
    else
      block->listPics[i].picture->fType = bullets[i].kind;
  }
  // Levels 0 to 4 name the first five bullets; level 5 an id that no bullet has.
  for (int i = 0; i < 5; i++) {
    block->listDefs[0].levels.Edit(int16_t(i)).levelHasPicture = 1;
    block->listDefs[0].levels.Edit(int16_t(i)).levelPicture = int16_t(bullets[i].id);
  }
  block->listDefs[0].levels.Edit(5).levelHasPicture = 1;
  block->listDefs[0].levels.Edit(5).levelPicture = 11;
  driver.AddMainText({u"item\r"});
  ASSERT_EQ(driver.Run(), 0);

  const std::string rtf = driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const ListPictureTable table = ReadListPictures(reader);
  // Every picture with bytes and a word, a second one of an id too.
  ASSERT_EQ(table.pictures.size(), 3u) << rtf;
  for (int i = 0; i < kBullets; i++) {
    if (bullets[i].place < 0) continue;
    EXPECT_EQ(table.pictures[bullets[i].place], Hex(Bytes(bullets[i].byteCount))) << bullets[i].what;
  }
  ASSERT_EQ(table.levels.size(), 9u) << rtf;
  // Of two bullets of one id, a level names the first.
  for (int i = 0; i < 5; i++) EXPECT_EQ(table.levels[i], bullets[i].place) << bullets[i].what;
  EXPECT_EQ(table.levels[5], -1) << "an id that no bullet has";
  EXPECT_EQ(reader.BodyText(), "item\n");
}

}  // namespace
