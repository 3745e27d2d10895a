// Pictures imported from their elements: shape ids, bin data, cut JPEGs,
// charts, pictures of a package through their relationships, and the corpus.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unzip.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "tests/model/OPictureTestSupport.h"
#include "tests/support/DocxFixture.h"

namespace {

// Null shape text becomes an empty string, so callers can search or compare the result directly.
// The length comes from GetRTFDataLength, not from a terminator.
std::string ShapeText(CPicture& picture) {
  return picture.GetRTFData() ? std::string(picture.GetRTFData(), size_t(picture.GetRTFDataLength())) : "";
}

std::string Name(CPicture& picture) { return picture.GetName() ? picture.GetName() : "<none>"; }

// The order is top, left, bottom, right, so with an origin of 0, 0 the last two numbers are height
// and then width. In twips, a frame of 30pt by 15pt is (0, 0, 300, 600).
bool SameRect(const Rect& rect, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return rect.top == top && rect.left == left && rect.bottom == bottom && rect.right == right;
}

// The same order for the 32-bit rectangle that GetOriginalRect returns.
bool SameRect(const LongRect& rect, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return rect.top == top && rect.left == left && rect.bottom == bottom && rect.right == right;
}

// The package reader of the program, over one package, for one test.
class PackageTable {
 public:
  // Puts a new table in the global without releasing an earlier one, so two PackageTables must not
  // be alive at the same time.
  explicit PackageTable(const std::string& path) {
    gRelationshipsTable = new CRelationshipsTable();
    // Open returns 0 on success. A failure is only recorded here, so each user has to look at
    // opened before reading parts.
    opened = gRelationshipsTable->Open(path.c_str(), "word") == 0;
  }
  // Takes the global's address. Whatever a test needs from the package has to be read before this
  // object goes out of scope.
  ~PackageTable() { Dispose(&gRelationshipsTable); }
  bool opened;
};

// --- Shape ids and inline drawings.

TEST(PictureShapeId, VmlGroupsShapesBinDataAndDrawings) {
  struct Case {
    const char* name;
    const char* xml;
    // Null means that FindShapeId has to leave the name null.
    const char* id;
  } cases[] = {
      {"a group's id wins over its shapes'",
       "<w:pict><v:group id=\"_x0000_s1025\"><v:rect id=\"_x0000_s1026\"/></v:group></w:pict>",
       "_x0000_s1025"},
      {"a group without an id gives no name", "<w:pict><v:group><v:rect id=\"inner\"/></v:group></w:pict>",
       nullptr},
      {"the first shape with an id",
       "<w:pict><v:shapetype id=\"_x0000_t75\"/><v:oval/><v:line id=\"line1\"/><v:rect "
       "id=\"rect1\"/></w:pict>",
       "line1"},
      {"binData when no shape has an id",
       "<w:object><w:binData w:name=\"x.png\" id=\"bin1\">AAAA</w:binData><v:shape/></w:object>", "bin1"},
      {"a drawing's docPr",
       "<w:drawing><wp:anchor><wp:extent/><wp:docPr id=\"7\" name=\"P\"/></wp:anchor></w:drawing>", "7"},
      {"a drawing without inline or anchor", "<w:drawing><wp:docPr id=\"8\"/></w:drawing>", nullptr},
      {"another element", "<w:r><v:rect id=\"r\"/></w:r>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlFragment xml(c.xml);
    xmlNode* node = xml.Drawing();
    // Serves the last case: with no drawing in the fragment, the w:r itself is passed, to show
    // that a shape inside some other element gives no name.
    if (!node) node = xml.Find("w", "r");
    // Has to start as null, since FindShapeId does not replace a name that is already set, as the
    // end of this test shows.
    char* name = nullptr;
    FindShapeId(node, &name);
    if (c.id) {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.id);
    } else {
      EXPECT_EQ(name, nullptr);
    }
    FreeAndNull(&name, __LINE__, "test");
  }
  XmlFragment xml("<w:pict><v:rect id=\"new\"/></w:pict>");
  // Duplicated on the heap rather than pointed at a literal, because FreeAndNull releases it
  // below. The shape's id "new" must not take its place.
  char* name = DuplicateString("kept");
  FindShapeId(xml.Drawing(), &name);
  EXPECT_STREQ(name, "kept");
  FreeAndNull(&name, __LINE__, "test");
}

TEST(PictureShapeId, InlineDrawingsAndShapes) {
  // A wp:inline counts as inline and a wp:anchor does not. A VML shape needs a style with a size
  // and without position:absolute; a shape with no style, a group with a size, and an object
  // holding only a shapetype all give 0.
  struct Case {
    const char* xml;
    int16_t isInline;
  } cases[] = {
      {"<w:drawing><wp:inline/></w:drawing>", 1},
      {"<w:drawing><wp:anchor/></w:drawing>", 0},
      {"<w:pict><v:shape style=\"width:10pt;height:10pt\"/></w:pict>", 1},
      {"<w:pict><v:shape style=\"position:absolute;left:0;width:10pt;height:10pt\"/></w:pict>", 0},
      {"<w:pict><v:shape/></w:pict>", 0},
      {"<w:pict><v:group style=\"width:10pt;height:10pt\"><v:rect "
       "style=\"width:1pt;height:1pt\"/></v:group></w:pict>",
       0},
      {"<w:object><v:shapetype/></w:object>", 0},
  };
  for (const Case& c : cases) {
    XmlFragment xml(c.xml);
    // A default-constructed picture is enough here: IsInline judges the node it is given, and
    // nothing is imported first.
    CPicture picture;
    EXPECT_EQ(picture.IsInline(xml.Drawing()), c.isInline) << c.xml;
  }
}

// --- Pictures from their elements.

TEST(PictureImport, BinDataInTheElementGivesTheBytesKindAndSize) {
  // The base64 text is broken by a newline on purpose, and decoding has to skip it: the 60
  // characters around it make the 45 bytes expected below.
  XmlFragment xml(
      "<w:pict><w:binData w:name=\"wordml://1.png\">iVBORw0KGgoAAAANSUhEUgAAACgAAAAU\n"
      "CAIAAAAAAAAAAAAAAElFTkSuQmCC</w:binData>"
      "<v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\" style=\"width:30pt;height:15pt\">"
      "<v:imagedata src=\"wordml://1.png\"/></v:shape></w:pict>");
  CPicture picture(xml.Drawing());
  EXPECT_EQ(Name(picture), "_x0000_i1025");
  EXPECT_EQ(picture.GetType(), kPicturePng);
  EXPECT_EQ(picture.GetFlag(), 0);
  EXPECT_EQ(picture.GetRTFData(), nullptr);
  ASSERT_EQ(picture.GetPictureDataLength(), 45);
  // A PNG's second byte is the letter P, so this shows that the decoded bytes are kept and not the
  // base64 text.
  EXPECT_EQ(picture.GetPictureData()[1], 'P');
  // The frame comes from the style, at 20 twips a point: 15pt is 300 high and 30pt is 600 wide.
  // The original rectangle below differs because it comes from the PNG's own size.
  EXPECT_TRUE(SameRect(*picture.GetRect(), 0, 0, 300, 600));
  EXPECT_TRUE(SameRect(*picture.GetOriginalRect(), 0, 0, 400, 800));
}

TEST(PictureImport, BinDataWithoutANameKeepsKindZero) {
  // The same PNG bytes as above, but with neither a w:name nor a v:imagedata. The kind stays 0, so
  // it is not taken from the bytes' signature alone, and the bytes are kept all the same.
  XmlFragment xml(
      "<w:pict><w:binData>iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAAAAAAAAAAAAAElFTkSuQmCC</w:binData>"
      "<v:shape id=\"s\" type=\"#_x0000_t75\" style=\"width:30pt;height:15pt\"/></w:pict>");
  CPicture picture(xml.Drawing());
  EXPECT_EQ(picture.GetType(), 0);
  EXPECT_EQ(picture.GetPictureDataLength(), 45);
}

TEST(PictureImport, ACutJpegKeepsTheNameAndShapeTextButNoBytes) {
  // A JPEG states its width and height in its frame header, so data that stops before it has no
  // size to read.
  Bytes jpeg = MakeJpeg(300, 150, true, 1, 72, 72, JpegEnd::kBeforeFrame);
  char* base64 = nullptr;
  uint32_t length = 0;
  EncodeBase64(jpeg.data(), uint32_t(jpeg.size()), &base64, &length);
  // Copied by length before the encoder's buffer is released on the next line.
  std::string text(base64, length);
  FreeAndNull(&base64, __LINE__, "test");
  // The shape is position:absolute, so it is a floating one: its flag is 1 and its shape text is
  // written even though the picture's bytes are dropped.
  XmlFragment xml(
      "<w:pict><v:shape id=\"_x0000_s1030\" style=\"position:absolute;left:0;top:0;width:20pt;height:20pt\">"
      "<w:binData w:name=\"a.jpg\">" +
      text + "</w:binData></v:shape></w:pict>");
  CPicture picture(xml.Drawing());
  EXPECT_EQ(Name(picture), "_x0000_s1030");
  EXPECT_EQ(picture.GetFlag(), 1);
  EXPECT_NE(ShapeText(picture).find("{\\shp{\\*\\shpinst"), std::string::npos);
  EXPECT_EQ(picture.GetPictureData(), nullptr);
  EXPECT_EQ(picture.GetPictureDataLength(), 0);
  // The kind is 0 as well, although the w:name ends in .jpg: without bytes no kind is reported.
  EXPECT_EQ(picture.GetType(), 0);
}

TEST(PictureImport, ChartsAndDiagramsGiveOnlyTheName) {
  // One inline chart and one anchored diagram. The anchored one would float if it were a picture,
  // yet the flag stays 0 and there is no shape text for it either.
  const char* cases[] = {
      "<w:drawing><wp:inline><wp:extent cx=\"635000\" cy=\"635000\"/><wp:docPr id=\"3\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing>",
      "<w:drawing><wp:anchor><wp:extent cx=\"635000\" cy=\"635000\"/><wp:docPr id=\"3\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"><a:relIds "
      "lo=\"rId9\"/>"
      "</a:graphicData></a:graphic></wp:anchor></w:drawing>",
  };
  for (const char* c : cases) {
    XmlFragment xml(c);
    CPicture picture(xml.Drawing());
    EXPECT_EQ(Name(picture), "3");
    EXPECT_EQ(picture.GetFlag(), 0);
    EXPECT_EQ(picture.GetRTFData(), nullptr);
    EXPECT_EQ(picture.GetPictureData(), nullptr);
  }
}

TEST(PictureImport, AnObjectWithoutAnOwnSizeTakesItsOriginalSize) {
  Bytes emf = MakeEmf(60);
  char* base64 = nullptr;
  uint32_t length = 0;
  EncodeBase64(emf.data(), uint32_t(emf.size()), &base64, &length);
  std::string text(base64, length);
  FreeAndNull(&base64, __LINE__, "test");
  // The shape has no style, so the frame can only come from w:dxaOrig and w:dyaOrig, which are in
  // twips: 2880 wide and 1440 high, or 2 inches by 1. Both rectangles below therefore hold the
  // same numbers.
  XmlFragment xml("<w:object w:dxaOrig=\"2880\" w:dyaOrig=\"1440\"><w:binData w:name=\"oleimage.emf\">" +
                  text + "</w:binData><v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\"/></w:object>");
  CPicture picture(xml.Drawing());
  EXPECT_EQ(picture.GetType(), kPictureEmf);
  EXPECT_TRUE(SameRect(*picture.GetRect(), 0, 0, 1440, 2880));
  EXPECT_TRUE(SameRect(*picture.GetOriginalRect(), 0, 0, 1440, 2880));
}

// --- Pictures in package parts.

void CollectDrawings(xmlNode* node, std::vector<xmlNode*>* drawings) {
  // Walks the siblings and goes down into their children, so the drawings come out in document
  // order. The nodes still belong to the document and must not be used once it is freed.
  for (; node; node = node->next) {
    if (IsElement(node, "w", "pict") || IsElement(node, "w", "object") || IsElement(node, "w", "drawing")) {
      drawings->push_back(node);
      // Does not go down into a drawing, so a picture in a shape's text box is not collected as a
      // drawing of its own.
      continue;
    }
    CollectDrawings(node->children, drawings);
  }
}

// The pictures of every drawing of the package's document part, each read
// with the document's relationships; none when the package cannot be read.
std::vector<std::unique_ptr<CPicture>> PackagePictures(const std::string& path) {
  std::vector<std::unique_ptr<CPicture>> pictures;
  // Has to live while the pictures are built, since they reach their parts through the global
  // table. It is gone when this function returns, so callers read the pictures with neither table
  // nor document left.
  PackageTable table(path);
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The plain
  // check after it does the leaving.
  EXPECT_TRUE(table.opened);
  if (!table.opened) return pictures;
  // Comes before any picture is built, so that their relationship ids can be looked up. This name
  // is relative to the word folder, while ParsePart below takes the full path.
  gRelationshipsTable->LoadRelationships("document.xml");
  xmlDoc* document = nullptr;
  xmlNode* root = nullptr;
  EXPECT_EQ(gRelationshipsTable->ParsePart("word/document.xml", &document, &root), 0);
  if (!document) return pictures;
  std::vector<xmlNode*> drawings;
  CollectDrawings(root, &drawings);
  for (xmlNode* drawing : drawings) pictures.emplace_back(new CPicture(drawing));
  // Only after the last CPicture is built, as the collected nodes point into this document.
  xmlFreeDoc(document);
  return pictures;
}

// What a picture of the package must report, listed in document order. A length of 0 means no
// bytes, and a flag of 1 means that it carries shape text.
struct PackagePicture {
  const char* name;
  int16_t kind;
  int32_t length;
  int16_t flag;
};

TEST(PictureImport, PicturesOfAPackageThroughTheirRelationships) {
  DocxFixture docx;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("pictures"));
  auto add = [&](const char* name, const Bytes& bytes) {
    // Built from a range and not from a C string, so zero bytes inside the pictures survive.
    members.push_back({name, std::string(bytes.begin(), bytes.end())});
  };
  // The sizes are chosen to give round twips. The PNG's 100 by 50 pixels at 20 twips each are 2000
  // by 1000, and the metafile's 2880 by 1440 units at 576 an inch are 5 by 2.5 inches, or 7200 by
  // 3600.
  Bytes png = MakePng(100, 50), jpeg = MakeJpeg(300, 150, true, 1, 300, 300),
        wmf = MakePlaceableWmf(0, 0, 2880, 1440, 576), emf = MakeEmf(60);
  add("word/media/image1.png", png);
  add("word/media/image2.jpeg", jpeg);
  add("word/media/image3.wmf", wmf);
  add("word/media/image4.emf", emf);
  std::vector<std::unique_ptr<CPicture>> pictures = PackagePictures(docx.Pack("pictures.docx", members));
  const PackagePicture expected[] = {
      {"1", kPicturePng, int32_t(png.size()), 0},
      {"2", kPictureJpeg, int32_t(jpeg.size()), 1},
      {"_x0000_i1025", kPictureWmfPlaceable, int32_t(wmf.size()), 0},
      {"_x0000_i1026", kPicturePng, 45, 0},
      {"5", 0, 0, 0},
      {"6", 0, 0, 0},
      {"_x0000_i1027", kPictureEmf, int32_t(emf.size()), 0},
      {"8", kPicturePng, int32_t(png.size()), 0},
  };
  // Stops the test on a mismatch, because the loop below indexes expected by the number of
  // pictures found.
  ASSERT_EQ(pictures.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < pictures.size(); i++) {
    SCOPED_TRACE(expected[i].name);
    CPicture& picture = *pictures[i];
    EXPECT_EQ(Name(picture), expected[i].name);
    EXPECT_EQ(picture.GetType(), expected[i].kind);
    EXPECT_EQ(picture.GetPictureDataLength(), expected[i].length);
    EXPECT_EQ(picture.GetFlag(), expected[i].flag);
  }
  // The inline picture: its frame from the extent, its own size from the PNG.
  EXPECT_TRUE(SameRect(*pictures[0]->GetRect(), 0, 0, 1440, 2880));
  EXPECT_TRUE(SameRect(*pictures[0]->GetOriginalRect(), 0, 0, 1000, 2000));
  EXPECT_EQ(ShapeText(*pictures[0]), "");
  // The floating one: shape text with its picture marker, the frame and the JPEG's own size.
  EXPECT_NE(ShapeText(*pictures[1]).find("{\\sp{\\sn pib}{\\sv }}"), std::string::npos);
  EXPECT_TRUE(SameRect(*pictures[1]->GetRect(), 0, 0, 1000, 2000));
  // 300 by 150 pixels at 300 to the inch are 1 by 0.5 inch, so 1440 by 720 twips. The frame above
  // comes from the drawing and need not match.
  EXPECT_TRUE(SameRect(*pictures[1]->GetOriginalRect(), 0, 0, 720, 1440));
  // The placeable metafile at 576 units per inch.
  EXPECT_TRUE(SameRect(*pictures[2]->GetOriginalRect(), 0, 0, 3600, 7200));
  // A missing part and an external picture: no bytes, empty frames; only the
  // external one is a link.
  EXPECT_TRUE(SameRect(*pictures[4]->GetRect(), 0, 0, 0, 0));
  EXPECT_TRUE(SameRect(*pictures[5]->GetRect(), 0, 0, 0, 0));
  EXPECT_EQ(pictures[4]->GetLink(), nullptr);
  ASSERT_NE(pictures[5]->GetLink(), nullptr);
  EXPECT_STREQ(pictures[5]->GetLink(), "https://example.org/picture.png");
  for (size_t i : {0, 1, 2, 3, 6, 7}) EXPECT_EQ(pictures[i]->GetLink(), nullptr) << i;
  // The object's own size comes from dxaOrig and dyaOrig.
  EXPECT_TRUE(SameRect(*pictures[6]->GetOriginalRect(), 0, 0, 1440, 2880));
  // Without an extent the frame is the picture's own size.
  EXPECT_TRUE(SameRect(*pictures[7]->GetRect(), 0, 0, 1000, 2000));
  EXPECT_TRUE(SameRect(*pictures[7]->GetOriginalRect(), 0, 0, 1000, 2000));
}

// Pictures that the document links to keep their targets as written and the
// frames they are shown in, and no bytes; a picture with bytes is no link.
TEST(PictureImport, LinkedPicturesKeepTheirTargetsAndFrames) {
  DocxFixture docx;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("linked-pictures"));
  const Bytes png = MakePng(100, 50);
  members.push_back({"word/media/image1.png", std::string(png.begin(), png.end())});
  std::vector<std::unique_ptr<CPicture>> pictures = PackagePictures(docx.Pack("linked.docx", members));
  struct Expected {
    const char* name;
    const char* link;  // null for none
    // Height comes first, to match the order of SameRect's last two arguments.
    int16_t height, width;
    int32_t length;
  };
  // The targets hold quotes, braces, backslashes and a non-ASCII letter, and GetLink must give
  // them back unchanged. Its text is therefore raw and not yet escaped for RTF.
  const Expected expected[] = {
      {"1", "C:\\pics\\{odd}\"name\".png", 1440, 2880, 0},
      {"2", "https://example.org/caf\xC3\xA9.png", 720, 1440, 0},
      {"_x0000_i1025", "file:///srv/pictures/plan.png", 1440, 2880, 0},
      {"4", "x}}{\\par injected}{\\*\\fldinst{", 500, 1000, 0},
      {"5", nullptr, 720, 1440, int32_t(png.size())},
  };
  ASSERT_EQ(pictures.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < pictures.size(); i++) {
    SCOPED_TRACE(expected[i].name);
    CPicture& picture = *pictures[i];
    EXPECT_EQ(Name(picture), expected[i].name);
    EXPECT_EQ(std::string(picture.GetLink() ? picture.GetLink() : "<none>"),
              expected[i].link ? expected[i].link : "<none>");
    EXPECT_EQ(picture.GetPictureDataLength(), expected[i].length);
    EXPECT_TRUE(SameRect(*picture.GetRect(), 0, 0, expected[i].height, expected[i].width))
        << picture.GetRect()->bottom << " x " << picture.GetRect()->right;
  }
}

// A shape's own picture is looked for outside its text box: the picture of
// the text inside stays the text's.
TEST(PictureImport, AShapeWithATextBoxKeepsItsOwnPicture) {
  DocxFixture docx;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("text-box-picture"));
  // Different pixel sizes show which picture was taken: the outer one has an own size of 2000 by
  // 1000 twips, while the inner one would give 600 by 400.
  Bytes outer = MakePng(100, 50), inner = MakePng(30, 20);
  members.push_back({"word/media/outer.png", std::string(outer.begin(), outer.end())});
  members.push_back({"word/media/inner.png", std::string(inner.begin(), inner.end())});
  std::vector<std::unique_ptr<CPicture>> pictures =
      PackagePictures(docx.Pack("text-box-picture.docx", members));
  // One for each outer shape, since CollectDrawings does not enter them.
  ASSERT_EQ(pictures.size(), 2u);
  CPicture& withOwn = *pictures[0];
  CPicture& withoutOwn = *pictures[1];
  EXPECT_EQ(Name(withOwn), "_x0000_s2001");
  EXPECT_EQ(withOwn.GetPictureDataLength(), int32_t(outer.size()));
  EXPECT_EQ(withOwn.GetType(), kPicturePng);
  EXPECT_TRUE(SameRect(*withOwn.GetOriginalRect(), 0, 0, 1000, 2000));
  EXPECT_EQ(Name(withoutOwn), "_x0000_s2003");
  EXPECT_EQ(withoutOwn.GetPictureDataLength(), 0);
}

// --- The documents of the corpus.

std::vector<std::string> WordParts(const std::string& path) {
  // Gives the names without "word/", the form LoadRelationships takes. An archive that cannot be
  // opened gives an empty list.
  std::vector<std::string> parts;
  unzFile zip = unzOpen(path.c_str());
  if (!zip) return parts;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
    std::string member(name);
    // "word/" is 5 characters, so a slash found from there on means a subfolder, and more than 9
    // leaves at least one character besides "word/" and ".xml". So word/document.xml gives
    // document.xml, while anything in word/media/ is left out.
    if (member.rfind("word/", 0) == 0 && member.find('/', 5) == std::string::npos && member.size() > 9 &&
        member.compare(member.size() - 4, 4, ".xml") == 0)
      parts.push_back(member.substr(5));
  }
  unzClose(zip);
  return parts;
}

// The first element named so below the siblings from node on, in document
// order, outside text-box content (which belongs to the text, not the shape).
xmlNode* FindOutsideTextBoxes(xmlNode* node, const char* prefix, const char* name) {
  for (; node; node = node->next) {
    if (IsElement(node, prefix, name)) return node;
    // Skips only the text box's content; the search goes on with the siblings after it.
    if (IsElement(node, "w", "txbxContent")) continue;
    if (xmlNode* found = FindOutsideTextBoxes(node->children, prefix, name)) return found;
  }
  return nullptr;
}

// The relationship id of the drawing's own picture: the blip of a DrawingML
// picture, or the image data of a VML shape outside its text box; null when
// it names none.
const char* OwnPictureId(xmlNode* drawing, std::string* id) {
  // On success the id is stored in *id and the result points into that string, so it holds only
  // until the caller changes or destroys it. On null, *id is left as it was.
  xmlNode* element = nullptr;
  const char* attribute = "id";
  if (IsElement(drawing, "w", "drawing")) {
    xmlNode* data = FindOutsideTextBoxes(drawing->children, "a", "graphicData");
    xmlNode* pic = data ? FirstElementChild(data) : nullptr;
    // A chart or diagram has another element first in its graphicData and so names no picture.
    if (!IsElement(pic, "pic", "pic")) return nullptr;
    element = FindOutsideTextBoxes(pic->children, "a", "blip");
    // Only an embedded blip counts. One that has just a link carries no embed attribute and gives
    // null.
    attribute = "embed";
  } else {
    element = FindOutsideTextBoxes(drawing->children, "v", "imagedata");
  }
  int16_t found = 0;
  char* value = element ? GetStringAttr(element, attribute, &found) : nullptr;
  if (!value) return nullptr;
  *id = value;
  return id->c_str();
}

// 1 when the drawing's own picture is a part of the package that can be read.
bool NamesPackagedPicture(xmlNode* drawing) {
  std::string id;
  if (!OwnPictureId(drawing, &id)) return false;
  int16_t internal = 0;
  char* target = nullptr;
  void* bytes = nullptr;
  uint32_t count = 0;
  char relationship[kStringAttrMax + 1];
  // Copied into a bounded array: an id longer than kStringAttrMax is cut there and still
  // terminated.
  std::snprintf(relationship, sizeof relationship, "%s", id.c_str());
  // Any result other than 1 counts as no packaged picture, so the corpus test demands no bytes for
  // it.
  if (gRelationshipsTable->ReadTarget(relationship, &internal, &target, &bytes, &count) != 1) return false;
  FreeAndNull(&bytes, __LINE__, "test");
  // An empty part does not count either. The count is still valid after the bytes are released.
  return count > 0;
}

// A converted drawing keeps what its import promises: the name is its shape id
// (none when no shape has one), the flag says whether it carries shape text,
// and a picture of its own that the package holds has its bytes.
TEST(PictureImport, EveryPictureOfTheCorpusImports) {
  std::string corpus = std::string(QB_SOURCE_DIR) + "/../shared/corpus";
  std::vector<std::string> documents;
  // A folder that cannot be opened leaves the list empty, which skips the test below instead of
  // failing it.
  if (DIR* folder = opendir(corpus.c_str())) {
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0) documents.push_back(name);
    }
    closedir(folder);
  }
  if (documents.empty()) GTEST_SKIP() << "no corpus at " << corpus;
  int pictures = 0;
  for (const std::string& document : documents) {
    std::string path = corpus + "/" + document;
    // Scoped to one turn of the loop, so the table is disposed of before the next document puts
    // its own in the global.
    PackageTable table(path);
    if (!table.opened) continue;
    for (const std::string& part : WordParts(path)) {
      SCOPED_TRACE(document + " " + part);
      // Relationship ids are local to a part: the same id can name different targets in a header
      // and in the document. So they are loaded anew for each part, before its drawings are
      // imported.
      gRelationshipsTable->LoadRelationships(part.c_str());
      xmlDoc* xml = nullptr;
      xmlNode* root = nullptr;
      if (gRelationshipsTable->ParsePart(("word/" + part).c_str(), &xml, &root) != 0) continue;
      std::vector<xmlNode*> drawings;
      CollectDrawings(root, &drawings);
      for (xmlNode* drawing : drawings) {
        pictures++;
        CPicture picture(drawing);
        char* id = nullptr;
        FindShapeId(drawing, &id);
        // The import has to agree with FindShapeId called directly on the same node, including
        // when neither finds an id.
        EXPECT_EQ(Name(picture), id ? id : "<none>");
        FreeAndNull(&id, __LINE__, "test");
        EXPECT_EQ(picture.GetFlag(), picture.GetRTFDataLength() > 0 ? 1 : 0);
        // Checked in one direction only: a drawing that names no readable part may still have
        // bytes, for example from binData, and is not held to anything here.
        if (NamesPackagedPicture(drawing)) {
          EXPECT_GT(picture.GetPictureDataLength(), 0);
        }
      }
      xmlFreeDoc(xml);
    }
  }
  // Without this the test would pass when no document opened or no drawing was found.
  EXPECT_GT(pictures, 0);
}

}  // namespace
