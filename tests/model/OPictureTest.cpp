// The picture object: stored and restored through a saved store, its stored
// form, empty pictures, copies, picture bytes copied or inflated, DuplicateForm.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OPicture.h"
#include "tests/support/TempHome.h"

namespace {

// Gives 3, 10, 17 and so on, modulo 256, so that lost or shifted bytes show in a comparison. The
// first byte also matters: its low four bits are 3, where a zlib stream has 8, so these bytes are
// refused when a test passes them off as compressed.
std::vector<uint8_t> SomeBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; i++) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

std::string Content(CStream& view) {
  char* text = nullptr;
  int32_t length = 0;
  view.GetContent(&text, &length);
  if (!text) return "<none>";
  std::string result(text, size_t(length));
  FreeAndNull(&text, __LINE__, "test");
  return result;
}

// Asks only whether the attribute exists. Unlike xmlGetProp, xmlHasProp returns no copy that would
// have to be freed.
bool HasAttribute(CStream& view, const char* name) {
  return xmlHasProp(view.element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// A picture with bytes, shape text, a name and three rectangles.
CPicture* FullPicture(size_t pictureBytes, size_t shapeBytes) {
  auto* picture = new CPicture();
  picture->fName = DuplicateString("_x0000_s1026");
  picture->fType = 9;
  std::vector<uint8_t> bytes = SomeBytes(pictureBytes);
  // The members run top, left, bottom, right, as the stored form "t-10l20b1440r2880" of this frame
  // shows. Negative values are included so that signs are tested as well.
  Rect frame = {-10, 20, 1440, 2880}, original = {0, 0, 300, 400}, crop = {1, -2, 3, -4};
  // The last argument 0 takes the bytes as they are, without inflating. The vector dies with this
  // function, so the picture has to hold a copy.
  picture->SetPictureData(bytes.data(), int32_t(bytes.size()), &frame, &original, &crop, 0);
  // With no shape bytes the text pointer, its length and the flag keep the null and zeros of a new
  // picture.
  if (shapeBytes) {
    // One byte more than the length, for the closing zero. fRTFLength does not count that zero,
    // but ExpectSamePicture compares it.
    picture->fRTFData = static_cast<char*>(NewBlock(shapeBytes + 1, __LINE__, "test"));
    // Repeats a pattern of nine bytes with braces, a backslash and a line break, so characters
    // with a meaning in RTF have to survive storing.
    for (size_t i = 0; i < shapeBytes; i++) picture->fRTFData[i] = "{\\shp\\r\n}"[i % 9];
    picture->fRTFData[shapeBytes] = 0;
    picture->fRTFLength = int32_t(shapeBytes);
    picture->fFlag = 1;
  }
  return picture;
}

// Compares contents, not pointers. Both pictures need a name, or the first assertions fail. An
// ASSERT here leaves only this helper, and the calling test goes on.
void ExpectSamePicture(CPicture* a, CPicture* b) {
  ASSERT_NE(a->GetName(), nullptr);
  ASSERT_NE(b->GetName(), nullptr);
  EXPECT_STREQ(a->GetName(), b->GetName());
  EXPECT_EQ(a->GetFlag(), b->GetFlag());
  EXPECT_EQ(a->GetType(), b->GetType());
  EXPECT_TRUE(EqualRects(a->GetRect(), b->GetRect()));
  EXPECT_TRUE(EqualRects(a->GetOriginalRect(), b->GetOriginalRect()));
  EXPECT_TRUE(EqualRects(a->GetCropRect(), b->GetCropRect()));
  ASSERT_EQ(a->GetPictureDataLength(), b->GetPictureDataLength());
  EXPECT_EQ(std::memcmp(a->GetPictureData(), b->GetPictureData(), size_t(a->GetPictureDataLength())), 0);
  ASSERT_EQ(a->GetRTFDataLength(), b->GetRTFDataLength());
  if (a->GetRTFDataLength()) {
    // The extra byte is the zero behind the shape text, which a restored or copied picture must
    // have as well.
    EXPECT_EQ(std::memcmp(a->GetRTFData(), b->GetRTFData(), size_t(a->GetRTFDataLength()) + 1), 0);
  }
}

TEST(CPicture, ANewPictureIsEmpty) {
  CPicture picture;
  EXPECT_EQ(picture.GetName(), nullptr);
  EXPECT_EQ(picture.GetFlag(), 0);
  EXPECT_EQ(picture.GetType(), 0);
  EXPECT_EQ(picture.GetPictureDataLength(), 0);
  EXPECT_EQ(picture.GetRTFDataLength(), 0);
  EXPECT_EQ(picture.GetPictureData(), nullptr);
  EXPECT_EQ(picture.GetRTFData(), nullptr);
  Rect empty = {0, 0, 0, 0};
  EXPECT_TRUE(EqualRects(picture.GetRect(), &empty));
  // The getter hands out the address of the field itself, not of a copy, so the pointer is valid
  // only as long as the picture.
  EXPECT_EQ(picture.GetRect(), &picture.fRect);
  EXPECT_EQ(picture.ReservedA(&picture), kInvalid);
  EXPECT_EQ(picture.ReservedB(nullptr, &picture), kInvalid);
}

TEST(CPicture, StoresAndRestoresThroughARealSaveAndParse) {
  TempHome home;
  std::string path = home.Join("pictures.xml");
  // The sizes cover a picture without shape text, shape text longer than the picture bytes, and
  // picture bytes past 65535, where a 16-bit length would wrap.
  struct Case {
    const char* element;
    size_t pictureBytes;
    size_t shapeBytes;
  } cases[] = {
      {"Picture000000", 100, 0},
      {"Picture000001", 100, 5000},
      {"LISTPIC000", 70000, 37},
  };
  std::vector<CPicture*> stored;
  {
    // The inner scope ends the writing storage before the same path is opened for reading. The
    // second argument is 1 to create and 0 to open what exists; the streams use it the same way.
    CStorage storage(path.c_str(), 1);
    for (const Case& c : cases) {
      CPicture* picture = FullPicture(c.pictureBytes, c.shapeBytes);
      CStream element(storage.GetRootStream(), c.element, 1);
      EXPECT_EQ(picture->Store(&element), 0);
      // The originals are kept alive past the save, since the restored pictures are compared with
      // them below.
      stored.push_back(picture);
    }
  }
  CStorage storage(path.c_str(), 0);
  for (size_t i = 0; i < stored.size(); i++) {
    CStream element(storage.GetRootStream(), cases[i].element, 0);
    CPicture* restored = new CPicture(&element);
    ExpectSamePicture(stored[i], restored);
    if (cases[i].shapeBytes) {
      EXPECT_EQ(restored->GetRTFDataLength(), int32_t(cases[i].shapeBytes));
      EXPECT_EQ(restored->GetRTFData()[cases[i].shapeBytes], 0);
    } else {
      // A picture stored without shape text must come back with a null pointer, not with an empty
      // block.
      EXPECT_EQ(restored->GetRTFData(), nullptr);
    }
    Dispose(&restored);
    Dispose(&stored[i]);
  }
}

TEST(CPicture, TheStoredFormHasTheAttributesAndBase64Children) {
  // With a null path the storage is used in memory only, so the test needs no folder.
  CStorage storage(nullptr, 1);
  CPicture* picture = FullPicture(100, 3);
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  ASSERT_EQ(picture->Store(&element), 0);
  xmlChar* name = xmlGetProp(element.element, reinterpret_cast<const xmlChar*>("fName"));
  EXPECT_STREQ(reinterpret_cast<char*>(name), "_x0000_s1026");
  // xmlGetProp returns a fresh copy of the value, which the caller has to release with xmlFree.
  xmlFree(name);
  xmlChar* rect = xmlGetProp(element.element, reinterpret_cast<const xmlChar*>("fRect"));
  EXPECT_STREQ(reinterpret_cast<char*>(rect), "t-10l20b1440r2880");
  xmlFree(rect);

  CStream data(&element, "PIC-DATA", 0);
  std::string text = Content(data);
  // 100 bytes make 34 base64 groups of 4, which is 136 characters. They are split into lines of 80
  // and 56, each ended by a carriage return and line feed, which adds the 4.
  ASSERT_EQ(text.size(), 136u + 4u);
  EXPECT_EQ(text.substr(80, 2), "\r\n");
  EXPECT_EQ(text.substr(138), "\r\n");
  // The order of the children is part of the stored form: the shape text follows directly after
  // the picture bytes.
  EXPECT_EQ(element.element->children->next, CStream(&element, "RTF-DATA", 0).element);
  Dispose(&picture);
}

// A picture's own size past 16 bits (a screenshot's pixels in twips) is
// stored and restored whole, in the form a smaller one takes.
TEST(CPicture, AnOwnSizePast16BitsIsStoredAndRestoredWhole) {
  CStorage storage(nullptr, 1);
  CPicture* picture = FullPicture(10, 0);
  // Set directly, because SetPictureData is given 16-bit rectangles, and 38400 lies beyond their
  // limit of 32767.
  picture->fOriginalRect = LongRect{0, 0, 21600, 38400};
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  ASSERT_EQ(picture->Store(&element), 0);
  xmlChar* own = xmlGetProp(element.element, reinterpret_cast<const xmlChar*>("fOriginalRect"));
  EXPECT_STREQ(reinterpret_cast<char*>(own), "t0l0b21600r38400");
  xmlFree(own);
  CPicture restored(&element);
  EXPECT_EQ(restored.GetOriginalRect()->bottom, 21600);
  EXPECT_EQ(restored.GetOriginalRect()->right, 38400);
  // The frame stays a 16-bit rectangle.
  EXPECT_EQ(restored.GetRect()->right, 2880);
  Dispose(&picture);
}

TEST(CPicture, APictureWithoutBytesOrNameIsStoredAsItsAttributesAlone) {
  CStorage storage(nullptr, 1);
  CPicture picture;
  picture.fType = 3;
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  EXPECT_EQ(picture.Store(&element), 0);
  // Nothing is written for missing bytes, not even empty children, and a null name leaves its
  // attribute out. On restoring, absence therefore turns back into null pointers.
  EXPECT_EQ(element.element->children, nullptr);
  EXPECT_FALSE(HasAttribute(element, "fName"));
  EXPECT_TRUE(HasAttribute(element, "fType"));

  CPicture restored(&element);
  EXPECT_EQ(restored.GetName(), nullptr);
  EXPECT_EQ(restored.GetType(), 3);
  EXPECT_EQ(restored.GetPictureDataLength(), 0);
  EXPECT_EQ(restored.GetPictureData(), nullptr);
  EXPECT_EQ(restored.GetRTFData(), nullptr);
}

// A link goes through the stored form and the copy as written, markup and
// all; a picture without one stores no link.
TEST(CPicture, ALinkIsStoredRestoredAndCopiedAsItIs) {
  CStorage storage(nullptr, 1);
  CPicture picture;
  // Holds characters that are special in XML or RTF: quotes, backslashes, braces, angle brackets
  // and an ampersand, plus one letter of two UTF-8 bytes.
  const char kTarget[] = "C:\\a \"b\"\\{c}<d>&e\xC3\xA9";
  picture.fLink = DuplicateString(kTarget);
  picture.fRect = {0, 0, 1440, 2880};
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  ASSERT_EQ(picture.Store(&element), 0);
  EXPECT_TRUE(HasAttribute(element, "fLink"));

  CPicture restored(&element);
  // Copied from the restored picture, so one loop checks both the way through the stored form and
  // the copy.
  CPicture copy(restored);
  for (const CPicture* each : {&restored, &copy}) {
    ASSERT_NE(each->GetLink(), nullptr);
    EXPECT_STREQ(each->GetLink(), kTarget);
    // A link alone does not count as picture bytes.
    EXPECT_FALSE(each->HasPictureBytes());
  }
  // The texts are equal but the pointers differ: each picture has its own string.
  EXPECT_NE(copy.GetLink(), restored.GetLink());

  CPicture plain;
  CStream other(storage.GetRootStream(), "Picture000001", 1);
  ASSERT_EQ(plain.Store(&other), 0);
  EXPECT_FALSE(HasAttribute(other, "fLink"));
  EXPECT_EQ(CPicture(&other).GetLink(), nullptr);
}

// Missing attributes are no failure: the picture keeps the values of an empty one.
TEST(CPicture, AnElementWithoutAttributesRestoresEmpty) {
  CStorage storage(nullptr, 1);
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  CPicture restored(&element);
  EXPECT_EQ(restored.GetName(), nullptr);
  EXPECT_EQ(restored.GetType(), 0);
  LongRect empty = {0, 0, 0, 0};
  EXPECT_TRUE(EqualRects(restored.GetOriginalRect(), &empty));
}

TEST(CPicture, AnEmptyPictureChildLeavesNoBytesAndTheShapeTextIsStillRead) {
  CStorage storage(nullptr, 1);
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  // The temporary stream creates the child and is gone at the end of the statement; the element
  // stays in the tree, empty.
  CStream(&element, "PIC-DATA", 1);
  CStream shape(&element, "RTF-DATA", 1);
  // The 10 characters are 8 of base64 and a line end, which must be skipped. The 8 decode to 6
  // bytes, and the comparison as a C string below also needs the closing zero.
  shape.SetContent("e1xzaHB9\r\n", 10);  // "{\shp}"
  CPicture restored(&element);
  EXPECT_EQ(restored.GetPictureData(), nullptr);
  EXPECT_EQ(restored.GetPictureDataLength(), 0);
  ASSERT_EQ(restored.GetRTFDataLength(), 6);
  EXPECT_STREQ(restored.GetRTFData(), "{\\shp}");
}

// Both directions report a missing element by their return value instead of raising, and the
// picture can still be disposed of normally.
TEST(CPicture, StoringIntoNoElementAnswersTheFailure) {
  CPicture* picture = FullPicture(10, 10);
  CStream nowhere(nullptr, nullptr, 0);
  EXPECT_EQ(picture->Store(&nowhere), kNoMemory);
  EXPECT_EQ(picture->Restore(nullptr), kNoMemory);
  Dispose(&picture);
}

TEST(CPicture, ACopyIsIndependentOfItsSource) {
  CPicture* source = FullPicture(50, 20);
  CPicture* copy = new CPicture(*source);
  EXPECT_NE(copy->GetName(), source->GetName());
  EXPECT_NE(copy->GetPictureData(), source->GetPictureData());
  EXPECT_NE(copy->GetRTFData(), source->GetRTFData());
  // A second picture built from the same arguments stands in for the source in the comparison,
  // because the source is disposed of first. A block shared between source and copy would be gone
  // by then.
  CPicture* reference = FullPicture(50, 20);
  Dispose(&source);
  ExpectSamePicture(copy, reference);
  Dispose(&copy);
  Dispose(&reference);
}

TEST(CPicture, SetPictureDataCopiesOrInflates) {
  std::vector<uint8_t> plain = SomeBytes(1000);
  // compressBound gives the largest size the packed data can need. compress then replaces
  // packedLength with the size really used, and that value goes to SetPictureData.
  uLongf packedLength = compressBound(uLong(plain.size()));
  std::vector<uint8_t> packed(packedLength);
  ASSERT_EQ(compress(packed.data(), &packedLength, plain.data(), uLong(plain.size())), Z_OK);
  Rect r = {1, 2, 3, 4};

  CPicture picture;
  picture.SetPictureData(packed.data(), int32_t(packedLength), &r, &r, &r, 1);
  ASSERT_EQ(picture.GetPictureDataLength(), 1000);
  EXPECT_EQ(std::memcmp(picture.GetPictureData(), plain.data(), 1000), 0);
  EXPECT_TRUE(EqualRects(picture.GetCropRect(), &r));

  // The same picture is filled again, so the 1000 inflated bytes must be replaced and the length
  // must drop to 10. With a last argument of 0 the bytes are copied.
  picture.SetPictureData(plain.data(), 10, &r, &r, &r, 0);
  ASSERT_EQ(picture.GetPictureDataLength(), 10);
  EXPECT_EQ(std::memcmp(picture.GetPictureData(), plain.data(), 10), 0);

  // Not zlib data, or more than ten times the input: no picture bytes.
  picture.SetPictureData(plain.data(), 100, &r, &r, &r, 1);
  EXPECT_EQ(picture.GetPictureData(), nullptr);
  EXPECT_EQ(picture.GetPictureDataLength(), 0);
  // 100000 zeros pack into a tiny fraction of their size, so inflating them goes far beyond ten
  // times the input.
  std::vector<uint8_t> zeros(100000, 0);
  packedLength = compressBound(uLong(zeros.size()));
  // The buffer was sized for 1000 bytes of input and has to grow before the larger compress call.
  packed.assign(packedLength, 0);
  ASSERT_EQ(compress(packed.data(), &packedLength, zeros.data(), uLong(zeros.size())), Z_OK);
  picture.SetPictureData(packed.data(), int32_t(packedLength), &r, &r, &r, 1);
  EXPECT_EQ(picture.GetPictureData(), nullptr);
  // The inflating function itself answers -1 when the output does not fit the 10 bytes it is
  // allowed.
  EXPECT_EQ(InflateBuffer(packed.data(), zeros.data(), int32_t(packedLength), 10), -1);
}

// A picture whose bytes are in a side file of the temporary folder.
class SideFilePicture : public testing::Test {
 protected:
  // gTempFolder is a global and needs its closing slash. It is set for each test, because every
  // fixture has a temporary home of its own.
  void SetUp() override {
    std::filesystem::create_directories(home.Join("temp"));
    std::snprintf(gTempFolder, sizeof gTempFolder, "%s/", home.Join("temp").c_str());
  }
  // Runs after a failed test too. The global must be emptied, or later tests would go on using a
  // folder that belongs to this fixture.
  void TearDown() override {
    KeepPictureFiles();
    gTempFolder[0] = 0;
  }
  // A side file made as the import makes one, holding bytes.
  std::string SideFile(const std::vector<uint8_t>& bytes) {
    CFile* file = CreatePictureFile();
    EXPECT_EQ(file->Write(bytes.data(), uint32_t(bytes.size()), FILE_CURRENT, 0), 0);
    EXPECT_EQ(file->Close(), 0);
    char name[256];
    // The name is copied out before the file object is disposed of. It is the bare name without a
    // folder, which is the form a picture stores.
    UniNameToC(file->GetName(), name);
    Dispose(&file);
    return name;
  }
  // The bytes the picture hands over, and the size of its largest piece.
  static std::vector<uint8_t> Handed(const CPicture& picture, int32_t* largest) {
    std::vector<uint8_t> all;
    *largest = 0;
    // The bytes arrive in pieces and are appended in the order of the calls. The largest piece is
    // noted so that a test can check the limit on a piece's size.
    picture.ReadPictureBytes([&](const uint8_t* bytes, int32_t length) {
      all.insert(all.end(), bytes, bytes + length);
      if (length > *largest) *largest = length;
    });
    return all;
  }

  TempHome home;
};

TEST_F(SideFilePicture, IsStoredByNameAndReadBackInPieces) {
  // Two full pieces and a rest of 5 bytes, so both the repeated reading and the short last piece
  // are covered.
  const std::vector<uint8_t> bytes = SomeBytes(size_t(kInlinePictureBytes) * 2 + 5);
  CPicture picture;
  picture.SetPictureFile(SideFile(bytes).c_str(), int32_t(bytes.size()));
  CStorage storage(nullptr, 1);
  CStream element(storage.GetRootStream(), "Picture000000", 1);
  ASSERT_EQ(picture.Store(&element), 0);
  // Only the file's name goes into the element; the bytes themselves are not written as a child.
  EXPECT_EQ(element.element->children, nullptr);
  EXPECT_TRUE(HasAttribute(element, "fPictureFile"));

  CPicture restored(&element);
  CPicture copy(restored);
  for (const CPicture* each : {&restored, &copy}) {
    EXPECT_TRUE(each->HasPictureBytes());
    int32_t largest = 0;
    // Compared inside EXPECT_TRUE, so a failure does not print the contents of both vectors.
    EXPECT_TRUE(Handed(*each, &largest) == bytes);
    EXPECT_EQ(largest, kInlinePictureBytes);
  }
  // The conversion's side files go together, whoever reads them.
  DeletePictureFiles();
  EXPECT_TRUE(std::filesystem::is_empty(home.Join("temp")));
  // The picture still has its name, but the file is gone: reading raises a failure instead of
  // handing over nothing.
  EXPECT_THROW(restored.ReadPictureBytes([](const uint8_t*, int32_t) {}), CFail);
}

TEST_F(SideFilePicture, ARestoredNameOutsideTheTemporaryFolderOrALengthThatDoesNotMatchGivesNoBytes) {
  const std::vector<uint8_t> bytes = SomeBytes(64);
  const std::string side = SideFile(bytes);
  std::filesystem::create_directories(home.Join("temp/sub"));
  struct Case {
    std::string name;
    int32_t length;
    bool taken;  // restored as the picture's bytes
    bool reads;  // and read back whole
  };
  // Only a bare name with a length above 0 is taken. Folder parts are refused even where the full
  // path leads to the real file. A length of 65 for a file of 64 bytes passes the restore and is
  // noticed only when the bytes are read.
  const Case cases[] = {
      {side, 64, true, true},
      {side, 65, true, false},
      {side, 0, false, false},
      {"../" + side, 64, false, false},
      {"sub/" + side, 64, false, false},
      {home.Join("temp/") + side, 64, false, false},
      {"..", 64, false, false},
      {"", 64, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.length));
    CStorage storage(nullptr, 1);
    CStream element(storage.GetRootStream(), "Picture000000", 1);
    const int16_t type = kPicturePng;
    // The attributes are written by hand, since the test needs names and lengths that a stored
    // picture would not have. Numbers are passed by address, the name as the string itself.
    ASSERT_EQ(element.Write(nullptr, 0, "fType %d fPictureFile %r fPictureLength %l",
                            {&type, c.name.c_str(), &c.length}),
              0);
    CPicture restored(&element);
    EXPECT_EQ(restored.HasPictureBytes(), c.taken);
    int32_t largest = 0;
    if (c.reads) {
      EXPECT_TRUE(Handed(restored, &largest) == bytes);
    } else if (c.taken) {
      EXPECT_THROW(Handed(restored, &largest), CFail);
    }
  }
}

TEST(DuplicateForm, GivesTheCopyAPictureOfItsOwn) {
  Form plain;
  InitForm(&plain);
  plain.txtSize = 240;
  Form copy;
  DuplicateForm(&copy, &plain);
  // Without a picture the copy equals its source byte for byte, which holds only because there is
  // no pointer to replace.
  EXPECT_EQ(std::memcmp(&copy, &plain, sizeof copy), 0);

  Form withPicture;
  InitForm(&withPicture);
  withPicture.picData = FullPicture(30, 5);
  Form duplicate;
  DuplicateForm(&duplicate, &withPicture);
  ASSERT_NE(duplicate.picData, nullptr);
  EXPECT_NE(duplicate.picData, withPicture.picData);
  // Releasing the duplicate disposes of its picture and clears the pointer. The source's picture
  // is compared afterwards, which shows that it was not touched.
  ReleaseForm(&duplicate);
  EXPECT_EQ(duplicate.picData, nullptr);
  CPicture* reference = FullPicture(30, 5);
  ExpectSamePicture(withPicture.picData, reference);
  Dispose(&reference);
  ReleaseForm(&withPicture);
}

}  // namespace
