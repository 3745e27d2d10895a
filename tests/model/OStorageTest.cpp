#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "foundation/OrvexXml.h"
#include "model/OCommon.h"
#include "model/OStorage.h"
#include "model/OrvexTask.h"
#include "tests/support/TempHome.h"
#include "tests/support/XmlMessageRecord.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

template <typename F>
CFail Caught(F body) {
  try {
    body();
  } catch (const CFail& fail) {
    return fail;
  }
  ADD_FAILURE() << "nothing was raised";
  return CFail(0, 0, nullptr);
}

std::string Content(CStream& view) {
  char* text = nullptr;
  int32_t length = -1;
  view.GetContent(&text, &length);
  if (!text) return "<none>";
  std::string result(text, size_t(length));
  FreeAndNull(&text, __LINE__, "test");
  return result;
}

std::u16string ReadText(CStream& view) {
  UniChar* text = nullptr;
  int32_t length = 0;
  view.Read(&text, &length, nullptr);
  if (!text) return u"<none>";
  std::u16string result(text, size_t(length));
  FreeAndNull(&text, __LINE__, "test");
  return result;
}

// Installs the program's XML error handler and records the alerts it shows.
class XmlHandlerScope {
 public:
  XmlHandlerScope() { xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler); }
  ~XmlHandlerScope() {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    gQuiet = 0;
    ResetXmlFailure();
  }
  std::vector<std::string> Alerts() const { return record.messages; }
  XmlMessageRecord record;
};

class StorageTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) { return home.Join(name); }
  TempHome home;
};

TEST_F(StorageTest, AnEmptyStorageSavesTheDeclarationAndAnEmptyRoot) {
  std::string path = PathOf("empty.xml");
  { CStorage storage(path.c_str(), 1); }
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage/>\n");
}

TEST_F(StorageTest, AStorageWithoutAFileStartsFreshAndNeverSaves) {
  CStorage storage(nullptr, 0);
  ASSERT_NE(storage.GetRootStream(), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(storage.root->name), "Root_Storage");
  EXPECT_EQ(storage.Save(), 0);
}

TEST_F(StorageTest, ChildrenOfOneNameAreAddedBesideEachOtherAndTheFirstIsFound) {
  CStorage storage(nullptr, 1);
  CStream first(storage.GetRootStream(), "Item", 1);
  CStream second(storage.GetRootStream(), "Item", 1);
  EXPECT_NE(first.element, second.element);
  int16_t a = 1, b = 2;
  first.Write(nullptr, 0, "n %d", {&a});
  second.Write(nullptr, 0, "n %d", {&b});
  CStream found(storage.GetRootStream(), "Item", 0);
  EXPECT_EQ(found.element, first.element);
  EXPECT_EQ(storage.root->children->next, second.element);
}

TEST_F(StorageTest, AMissingChildRaisesNoMemoryAndAReaderKeepsItsRecord) {
  CStorage storage(nullptr, 1);
  CStream(storage.GetRootStream(), "Present", 1);
  CFail fail = Caught([&] { CStream absent(storage.GetRootStream(), "Absent", 0); });
  EXPECT_EQ(fail.fCode, kNoMemory);
  EXPECT_STREQ(fail.fUnitName, "OStorage");

  int16_t kept = 77;
  try {
    CStream absent(storage.GetRootStream(), "Absent", 0);
    absent.Read(nullptr, nullptr, "n %d", {&kept});
  } catch (const CFail&) {
  }
  EXPECT_EQ(kept, 77);
}

TEST_F(StorageTest, FindChildPassesOverTextAndOtherNodesAndComparesExactly) {
  CStorage storage(nullptr, 1);
  CStream parent(storage.GetRootStream(), "Parent", 1);
  xmlNodeAddContent(parent.element, reinterpret_cast<const xmlChar*>("text"));
  CStream lower(&parent, "name", 1);
  CStream upper(&parent, "Name", 1);
  EXPECT_EQ(parent.FindChild(parent.element->children, "Name"), upper.element);
  EXPECT_EQ(parent.FindChild(parent.element->children, "name"), lower.element);
  EXPECT_EQ(parent.FindChild(parent.element->children, "NAME"), nullptr);
  EXPECT_EQ(parent.FindChild(nullptr, "Name"), nullptr);
}

TEST_F(StorageTest, WritingTextAppendsItsEscapedUtf8) {
  CStorage storage(nullptr, 1);
  CStream view(storage.GetRootStream(), "Text", 1);
  view.Write(u"abc", 0, nullptr);
  EXPECT_EQ(Content(view), "<none>");
  std::u16string plain = u"Plain text, 1+1=2 / a_b-c.d: e@f!#|\\";
  view.Write(plain.data(), int32_t(plain.size()), nullptr);
  EXPECT_EQ(Content(view), "Plain text, 1+1=2 / a_b-c.d: e@f!#|\\");
  view.Write(u"\"$%&'()*;<>?[]^`{}~", 19, nullptr);
  EXPECT_EQ(Content(view).substr(plain.size()), "%22%24%25%26%27%28%29%2A%3B%3C%3E%3F%5B%5D%5E%60%7B%7D%7E");
}

TEST_F(StorageTest, TwoWritesReadBackAsOneText) {
  CStorage storage(nullptr, 1);
  CStream view(storage.GetRootStream(), "Text", 1);
  view.Write(u"Hello, ", 7, nullptr);
  view.Write(u"w\u00f6rld", 5, nullptr);
  EXPECT_EQ(ReadText(view), u"Hello, w\u00f6rld");
}

TEST_F(StorageTest, ControlCharactersPercentAmpersandAndAccentsRoundTripThroughTheFile) {
  std::string path = PathOf("text.xml");
  std::u16string text = u"a\r\nb%c&d\u00e9";
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(text.data(), int32_t(text.size()), nullptr);
  }
  std::string saved = ReadFile(path);
  EXPECT_NE(saved.find("<Text>a%0D%0Ab%25c%26d%C3%A9</Text>"), std::string::npos) << saved;

  CStorage storage(path.c_str(), 0);
  CStream view(storage.GetRootStream(), "Text", 0);
  EXPECT_EQ(ReadText(view), text);
}

TEST_F(StorageTest, AU0000InTheTextIsReadBackWithWhatFollowsIt) {
  std::string path = PathOf("nul.xml");
  const std::u16string text(u"a\0b\u00e9c", 5);
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(text.data(), int32_t(text.size()), nullptr);
  }
  EXPECT_NE(ReadFile(path).find("<Text>a%00b%C3%A9c</Text>"), std::string::npos) << ReadFile(path);
  CStorage storage(path.c_str(), 0);
  CStream view(storage.GetRootStream(), "Text", 0);
  EXPECT_EQ(ReadText(view), text);
}

TEST_F(StorageTest, AStorageOnAFileObjectSavesToAndReadsFromItsPath) {
  std::string path = PathOf("through-file.xml");
  {
    CFile file(path.c_str(), kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ | GENERIC_WRITE, 0);
    CStorage storage(&file, 1);
    EXPECT_EQ(storage.file, &file);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(u"kept", 4, nullptr);
  }
  EXPECT_NE(ReadFile(path).find("<Text>kept</Text>"), std::string::npos);
  CFile file(path.c_str(), kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, 0);
  CStorage storage(&file, 0);
  CStream view(storage.GetRootStream(), "Text", 0);
  EXPECT_EQ(ReadText(view), u"kept");
}

TEST_F(StorageTest, ALongRunThatNeedsEscapingEverywhereComesBackWhole) {
  std::string path = PathOf("long.xml");
  std::u16string text;
  const char16_t kPattern[] = {u'%', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u'\r', u'<'};
  while (text.size() < 40000) text.push_back(kPattern[text.size() % 7]);
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(text.data(), int32_t(text.size()), nullptr);
  }
  CStorage storage(path.c_str(), 0);
  CStream view(storage.GetRootStream(), "Text", 0);
  std::u16string back = ReadText(view);
  EXPECT_EQ(back.size(), text.size());
  EXPECT_TRUE(back == text);
}

TEST_F(StorageTest, UnpairedSurrogatesKeepTheirPlaceInTheText) {
  CStorage storage(nullptr, 1);
  CStream view(storage.GetRootStream(), "Text", 1);
  const char16_t text[] = {u'a', 0xD800, u'b', 0xDC00, u'c', 0xDBFF};
  view.Write(text, 6, nullptr);
  EXPECT_EQ(ReadText(view), std::u16string(text, 6));
}

TEST_F(StorageTest, ReadingAnElementWithoutContentLeavesTheOutputs) {
  CStorage storage(nullptr, 1);
  CStream view(storage.GetRootStream(), "Empty", 1);
  UniChar marker = 0;
  UniChar* text = &marker;
  int32_t length = 99;
  view.Read(&text, &length, nullptr);
  EXPECT_EQ(text, &marker);
  EXPECT_EQ(length, 99);
  char* raw = reinterpret_cast<char*>(&marker);
  int32_t rawLength = 98;
  view.GetContent(&raw, &rawLength);
  EXPECT_EQ(raw, reinterpret_cast<char*>(&marker));
  EXPECT_EQ(rawLength, 98);
}

TEST_F(StorageTest, SetContentAppendsBytesUnchanged) {
  CStorage storage(nullptr, 1);
  CStream view(storage.GetRootStream(), "Data", 1);
  view.SetContent("QUJD\r\n%41", 9);
  view.SetContent("xyz", 0);
  EXPECT_EQ(Content(view), "QUJD\r\n%41");
}

TEST_F(StorageTest, ARemovedElementIsNeitherFoundNorSaved) {
  std::string path = PathOf("removed.xml");
  {
    CStorage storage(path.c_str(), 1);
    CStream keep(storage.GetRootStream(), "Keep", 1);
    CStream gone(storage.GetRootStream(), "Gone", 1);
    CStream below(&gone, "Below", 1);
    EXPECT_EQ(gone.Remove(), 0);
    CStream* root = storage.GetRootStream();
    EXPECT_EQ(root->FindChild(root->element->children, "Gone"), nullptr);
    EXPECT_EQ(root->FindChild(root->element->children, "Keep"), keep.element);
    // Views into the detached subtree stay valid until the document goes.
    EXPECT_EQ(gone.FindChild(gone.element->children, "Below"), below.element);
  }
  std::string saved = ReadFile(path);
  EXPECT_EQ(saved.find("Gone"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Keep/>"), std::string::npos) << saved;
}

TEST_F(StorageTest, DontSaveLeavesAnExistingFileAsItWas) {
  std::string path = PathOf("kept.xml");
  WriteFile(path, "earlier contents\n");
  {
    CStorage storage(path.c_str(), 1);
    CStream(storage.GetRootStream(), "New", 1);
    storage.DontSave();
  }
  EXPECT_EQ(ReadFile(path), "earlier contents\n");
}

TEST_F(StorageTest, AnExplicitSaveReportsAFileThatCannotBeWritten) {
  std::string path = PathOf("no such folder/out.xml");
  CStorage storage(path.c_str(), 1);
  EXPECT_EQ(storage.Save(), 29);
  EXPECT_EQ(storage.mode, 0);

  std::string good = PathOf("saved.xml");
  CStorage other(good.c_str(), 1);
  EXPECT_EQ(other.Save(), 0);
  EXPECT_EQ(ReadFile(good), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage/>\n");
}

TEST_F(StorageTest, AFileWithAnotherRootStillOpensButItsChildrenAreMissing) {
  std::string path = PathOf("other.xml");
  WriteFile(path, "<?xml version=\"1.0\"?>\n<Other><Child/></Other>\n");
  CStorage storage(path.c_str(), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(storage.root->name), "Other");
  CFail fail = Caught([&] { CStream view(storage.GetRootStream(), "XHead", 0); });
  EXPECT_EQ(fail.fCode, kNoMemory);
}

TEST_F(StorageTest, AFatalParseErrorEndsWithSilentAbortAfterOneAlert) {
  XmlHandlerScope handler;
  std::string path = PathOf("broken.xml");
  WriteFile(path, "<Root_Storage><open></Root_Storage>");
  CFail fail = Caught([&] { CStorage storage(path.c_str(), 0); });
  EXPECT_EQ(fail.fCode, kSilentAbort);
  EXPECT_STREQ(fail.fUnitName, "Orvex");
  ASSERT_EQ(handler.Alerts().size(), 1u);
  EXPECT_FALSE(handler.Alerts()[0].empty());
  EXPECT_NE(handler.Alerts()[0].back(), '\n');

  // While a file is identified the same error shows nothing, and still ends it.
  gQuiet = 1;
  fail = Caught([&] { CStorage storage(path.c_str(), 0); });
  EXPECT_EQ(fail.fCode, kSilentAbort);
  EXPECT_EQ(handler.Alerts().size(), 1u);
}

TEST_F(StorageTest, AMissingFileRaisesNoMemory) {
  XmlHandlerScope handler;
  std::string path = PathOf("absent.xml");
  CFail fail = Caught([&] { CStorage storage(path.c_str(), 0); });
  EXPECT_EQ(fail.fCode, kNoMemory);
  EXPECT_STREQ(fail.fUnitName, "OStorage");
}

TEST_F(StorageTest, TextBeyondTheParsersDefaultLimitStillLoads) {
  std::string path = PathOf("huge.xml");
  std::string big(11 * 1000 * 1000, 'A');
  for (size_t i = 80; i < big.size(); i += 82) big[i] = '\r', big[i + 1] = '\n';
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "PIC-DATA", 1);
    view.SetContent(big.data(), int32_t(big.size()));
  }
  CStorage storage(path.c_str(), 0);
  CStream view(storage.GetRootStream(), "PIC-DATA", 0);
  std::string back = Content(view);
  EXPECT_EQ(back.size(), big.size());
  EXPECT_TRUE(back == big);
}

}  // namespace
