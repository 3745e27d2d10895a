// The store of the intermediate XML: children, escaped text and content, saves,
// parse errors, the tree kept across a save, large documents, and kept entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OCommon.h"
#include "model/ORunMemo.h"
#include "model/OStorage.h"
#include "model/OrvexTask.h"
#include "records/OStoryRecordHelpers.h"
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

// Sets the file's modification time a minute back, as if it had been
// changed since it was saved.
void AgeFile(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
  struct timespec times[2] = {info.st_atim, info.st_mtim};
  times[1].tv_sec -= 60;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file just saved is read back through the tree its storage kept; once
// the file has changed since, it is parsed. Round trips take both roads.
enum class Road { kKeptTree, kParsedFile };
constexpr Road kRoads[] = {Road::kKeptTree, Road::kParsedFile};

void TakeRoad(Road road, const std::string& path) {
  SCOPED_TRACE(road == Road::kKeptTree ? "kept tree" : "parsed file");
  if (road == Road::kParsedFile) AgeFile(path);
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

// While it lives, every allocation of libxml2 fails.
class FailingAllocations {
 public:
  FailingAllocations() {
    xmlMemGet(&fFree, &fMalloc, &fRealloc, &fStrdup);
    xmlMemSetup(
        fFree, [](size_t) -> void* { return nullptr; }, [](void*, size_t) -> void* { return nullptr; },
        [](const char*) -> char* { return nullptr; });
  }
  ~FailingAllocations() { xmlMemSetup(fFree, fMalloc, fRealloc, fStrdup); }

 private:
  xmlFreeFunc fFree;
  xmlMallocFunc fMalloc;
  xmlReallocFunc fRealloc;
  xmlStrdupFunc fStrdup;
};

// Memory that runs out is said: content is never dropped while it is
// written.
TEST_F(StorageTest, ContentThatCannotBeHadRaisesNoMemory) {
  CStorage storage(nullptr, 1);
  CStream filled(storage.GetRootStream(), "Filled", 1);
  ASSERT_EQ(filled.SetContent("abc", 3), 0);
  CStream empty(storage.GetRootStream(), "Empty", 1);
  struct Case {
    const char* name;
    std::function<void()> step;
  };
  const Case cases[] = {
      {"a new text", [&] { empty.SetContent("xyz", 3); }},
      {"more text", [&] { filled.SetContent("def", 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingAllocations failing;
    EXPECT_EQ(Caught(c.step).fCode, kNoMemory);
  }
  EXPECT_EQ(Content(filled), "abc");
  EXPECT_EQ(Content(empty), "<none>");
}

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

namespace {

// The escaped UTF-8 of well-formed text as the intermediate XML keeps it:
// letters, digits and " !#+,-./:=@\\_|" stay, every other byte is %XX.
std::string EscapedUtf8(const std::u16string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); i++) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      bytes += char(c);
    } else if (c < 0x800) {
      bytes += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      bytes += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
      bytes += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                char(0x80 | (c & 0x3F))};
    }
  }
  std::string escaped;
  for (unsigned char b : bytes) {
    if (std::isalnum(b) && b < 0x80) {
      escaped += char(b);
    } else if (std::strchr(" !#+,-./:=@\\_|", b) && b != 0) {
      escaped += char(b);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      escaped += hex;
    }
  }
  return escaped;
}

}  // namespace

// Plain ASCII is escaped unit by unit, the rest through UTF-8: both give one
// text, however they alternate and wherever a long text turns from one to the other.
TEST_F(StorageTest, TextEscapesAlikeWhereverItTurnsFromAsciiToOtherUnits) {
  std::u16string everyAscii;
  for (char16_t c = 0; c < 0x80; c++) everyAscii += c;
  const std::u16string wide = u"\u00e9\u20ac\U0001F600";
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"every unit below 0x80", everyAscii},
      {"one paragraph mark", u"\r"},
      {"past one piece of plain ASCII", std::u16string(4097, u'a') + u"<&"},
      {"escapes across a piece",
       [] {
         std::u16string t;
         while (t.size() < 9000) t += u"a<\r b";
         return t;
       }()},
      {"other units first", wide + everyAscii},
      {"other units at the end of a piece", std::u16string(4095, u'x') + wide + u"tail"},
      {"other units just past a piece", std::u16string(4096, u'%') + wide + u"%"},
      {"alternating", u"a" + wide + u"b" + wide + u"\r" + wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStorage storage(nullptr, 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(c.text.data(), int32_t(c.text.size()), nullptr);
    std::string content = Content(view);
    std::string expected = EscapedUtf8(c.text);
    EXPECT_EQ(content.size(), expected.size());
    EXPECT_TRUE(content == expected) << content.substr(0, 200);
    EXPECT_TRUE(ReadText(view) == c.text);
  }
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
  for (Road road : kRoads) {
    {
      CStorage storage(path.c_str(), 1);
      CStream view(storage.GetRootStream(), "Text", 1);
      view.Write(text.data(), int32_t(text.size()), nullptr);
    }
    std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("<Text>a%0D%0Ab%25c%26d%C3%A9</Text>"), std::string::npos) << saved;

    TakeRoad(road, path);
    CStorage storage(path.c_str(), 0);
    CStream view(storage.GetRootStream(), "Text", 0);
    EXPECT_EQ(ReadText(view), text);
  }
}

TEST_F(StorageTest, AU0000InTheTextIsReadBackWithWhatFollowsIt) {
  std::string path = PathOf("nul.xml");
  const std::u16string text(u"a\0b\u00e9c", 5);
  for (Road road : kRoads) {
    {
      CStorage storage(path.c_str(), 1);
      CStream view(storage.GetRootStream(), "Text", 1);
      view.Write(text.data(), int32_t(text.size()), nullptr);
    }
    EXPECT_NE(ReadFile(path).find("<Text>a%00b%C3%A9c</Text>"), std::string::npos) << ReadFile(path);
    TakeRoad(road, path);
    CStorage storage(path.c_str(), 0);
    CStream view(storage.GetRootStream(), "Text", 0);
    EXPECT_EQ(ReadText(view), text);
  }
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
  TakeRoad(Road::kParsedFile, path);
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
  for (Road road : kRoads) {
    {
      CStorage storage(path.c_str(), 1);
      CStream view(storage.GetRootStream(), "Text", 1);
      view.Write(text.data(), int32_t(text.size()), nullptr);
    }
    TakeRoad(road, path);
    CStorage storage(path.c_str(), 0);
    CStream view(storage.GetRootStream(), "Text", 0);
    std::u16string back = ReadText(view);
    EXPECT_EQ(back.size(), text.size());
    EXPECT_TRUE(back == text);
  }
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

TEST_F(StorageTest, ASaveOverAnExistingFileLeavesOnlyTheNewDocument) {
  const std::string saved =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage><New/></Root_Storage>\n";
  // A reserved empty name, a longer file, a file exactly as long, a shorter one.
  for (const std::string& earlier : {std::string(), std::string(saved.size() * 3, 'x'),
                                     std::string(saved.size(), 'y'), std::string("<?xml")}) {
    std::string path = PathOf("over.xml");
    WriteFile(path, earlier);
    {
      CStorage storage(path.c_str(), 1);
      CStream(storage.GetRootStream(), "New", 1);
      EXPECT_EQ(storage.Save(), 0);
    }
    EXPECT_EQ(ReadFile(path), saved) << "earlier " << earlier.size() << " bytes";
  }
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

// A file gone from under the program (another emptied its folder) is a
// missing file, whether its folder stays or went with it.
TEST_F(StorageTest, AMissingFileRaisesFileNotFound) {
  XmlHandlerScope handler;
  for (const char* name : {"absent.xml", "gone/absent.xml"}) {
    std::string path = PathOf(name);
    CFail fail = Caught([&] { CStorage storage(path.c_str(), 0); });
    EXPECT_EQ(fail.fCode, int32_t(ERROR_FILE_NOT_FOUND)) << name;
    EXPECT_STREQ(fail.fUnitName, "OStorage") << name;
  }
  EXPECT_TRUE(handler.Alerts().empty());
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
  TakeRoad(Road::kParsedFile, path);
  CStorage storage(path.c_str(), 0);
  CStream view(storage.GetRootStream(), "PIC-DATA", 0);
  std::string back = Content(view);
  EXPECT_EQ(back.size(), big.size());
  EXPECT_TRUE(back == big);
}

TEST_F(StorageTest, TheNextStorageOfASavedFileTakesItsTreeWhileTheFileIsAsSaved) {
  std::string path = PathOf("kept-tree.xml");
  auto save = [&](const char16_t* text) {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(text, int32_t(std::char_traits<char16_t>::length(text)), nullptr);
    return storage.document;
  };
  {
    xmlDocPtr saved = save(u"first");
    CStorage reader(path.c_str(), 0);
    EXPECT_EQ(reader.document, saved);
    CStream view(reader.GetRootStream(), "Text", 0);
    EXPECT_EQ(ReadText(view), u"first");
    // Only one storage takes it: another one open at the same time parses.
    CStorage second(path.c_str(), 0);
    EXPECT_NE(second.document, saved);
    CStream again(second.GetRootStream(), "Text", 0);
    EXPECT_EQ(ReadText(again), u"first");
  }

  // A file written again since it was saved is read as it now is.
  save(u"first");
  WriteFile(path, "<?xml version=\"1.0\"?>\n<Root_Storage><Text>rewritten</Text></Root_Storage>\n");
  {
    CStorage reader(path.c_str(), 0);
    CStream view(reader.GetRootStream(), "Text", 0);
    EXPECT_EQ(ReadText(view), u"rewritten");
  }

  // The tree is kept for the next storage only: one of another file first
  // lets it go. The file is changed here in place, to the same size and
  // time, so that only a tree still kept could answer "first".
  save(u"first");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::string bytes = ReadFile(path);
  size_t at = bytes.find("first");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 5, "other");
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out << bytes;
  }
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  std::string elsewhere = PathOf("elsewhere.xml");
  WriteFile(elsewhere, "<?xml version=\"1.0\"?>\n<Root_Storage/>\n");
  { CStorage unrelated(elsewhere.c_str(), 0); }
  CStorage reader(path.c_str(), 0);
  CStream view(reader.GetRootStream(), "Text", 0);
  EXPECT_EQ(ReadText(view), u"other");
}

TEST_F(StorageTest, AStorageThatDidNotSaveKeepsNoTree) {
  std::string path = PathOf("unsaved.xml");
  WriteFile(path, "<?xml version=\"1.0\"?>\n<Root_Storage><Text>on disk</Text></Root_Storage>\n");
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(u"in memory", 9, nullptr);
    storage.DontSave();
  }
  CStorage reader(path.c_str(), 0);
  CStream view(reader.GetRootStream(), "Text", 0);
  EXPECT_EQ(ReadText(view), u"on disk");
}

// Every entry of a large document has a numbered name and a position of its
// own; none of them may make the dictionary that names share grow without
// bound, or each lookup in it walks a longer chain.
TEST_F(StorageTest, NumberedNamesAndDistinctValuesDoNotFillTheDocumentsDictionary) {
  CStorage storage(nullptr, 1);
  CStream table(storage.GetRootStream(), "FORM", 1);
  for (int32_t i = 0; i < 30000; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "Form%05d", int(i));
    CStream entry(&table, name, 1);
    int32_t position = i * 7;
    int16_t zero = 0;
    entry.Write(nullptr, 0, "XForm_position %l XForm_txtSize %d", {&position, &zero});
  }
  EXPECT_LT(xmlDictSize(storage.document->dict), 8192 + 100);
  // The names and values are all there, shared or not.
  CChildIndex index(&table);
  CStream last(index, "Form29999");
  int32_t position = -1;
  int16_t size = -1;
  last.Read(nullptr, nullptr, "XForm_position %l XForm_txtSize %d", {&position, &size});
  EXPECT_EQ(position, 29999 * 7);
  EXPECT_EQ(size, 0);
}

// A text written in many pieces reads back and is saved as one, however many
// nodes hold it.
TEST_F(StorageTest, ATextWrittenInThousandsOfPiecesReadsAndSavesAsOne) {
  std::string path = PathOf("pieces.xml");
  std::u16string whole;
  std::string escaped;
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    for (int i = 0; i < 3000; i++) {
      std::u16string piece = i % 3 == 0 ? u"a%" : i % 3 == 1 ? u"\u00e9" : u"xyz";
      view.Write(piece.data(), int32_t(piece.size()), nullptr);
      whole += piece;
      escaped += i % 3 == 0 ? "a%25" : i % 3 == 1 ? "%C3%A9" : "xyz";
    }
    EXPECT_EQ(ReadText(view), whole);
    char bytes[] = "<tail>";
    view.SetContent(bytes, 6);
  }
  escaped += "&lt;tail&gt;";
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage><Text>" + escaped +
                                "</Text></Root_Storage>\n");
}

// Freeing a tree tells the deregistration hook of every attribute and text,
// as the library does, whether the store frees them or leaves them to the
// library (a namespaced attribute beside them).
xmlDeregisterNodeFunc gPreviousDeregister = nullptr;
int gAttributesFreed = 0;
int gTextsFreed = 0;
void CountFreed(xmlNodePtr node) {
  if (node->type == XML_ATTRIBUTE_NODE) gAttributesFreed++;
  if (node->type == XML_TEXT_NODE) gTextsFreed++;
  if (gPreviousDeregister) gPreviousDeregister(node);
}

// A text grows in room of its own, in steps; pieces that end just before,
// at and past a step, past a node's length, and a text the parser made first
// all read and save as the text written.
TEST_F(StorageTest, TextsGrownPieceByPieceHoldWhatWasWritten) {
  struct Case {
    const char* name;
    bool parsedFirst;  // the element holds a text of the library's before the pieces
    std::vector<int> pieces;
  };
  const Case cases[] = {
      {"to a step and past it", false, {255, 1, 1}},
      {"one step whole", false, {256, 256, 1}},
      {"small pieces across steps", false, {1, 254, 1, 1, 3, 3, 250, 5}},
      {"up to a node's length", false, {1023, 1, 1}},
      {"past a node's length", false, {1000, 30, 300, 700, 2}},
      {"one long piece", false, {5000, 1}},
      {"after the parser's text", true, {1, 255, 256, 3}},
  };
  std::string path = PathOf("grown.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.parsedFirst ? "parsed" : "";
    if (c.parsedFirst) {
      {
        CStorage storage(path.c_str(), 1);
        CStream view(storage.GetRootStream(), "Text", 1);
        view.Write(u"parsed", 6, nullptr);
      }
      TakeRoad(Road::kParsedFile, path);
    }
    auto grow = [&](CStorage& storage) {
      CStream view(storage.GetRootStream(), "Text", c.parsedFirst ? 0 : 1);
      char16_t letter = u'a';
      for (int piece : c.pieces) {
        std::u16string text(size_t(piece), letter);
        view.Write(text.data(), int32_t(text.size()), nullptr);
        expected += std::string(size_t(piece), char(letter));
        letter = letter == u'z' ? u'a' : char16_t(letter + 1);
      }
      EXPECT_TRUE(Content(view) == expected) << Content(view).size() << " " << expected.size();
    };
    if (c.parsedFirst) {
      CStorage storage(path.c_str(), 0);
      grow(storage);
    } else {
      CStorage storage(nullptr, 1);
      grow(storage);
    }
  }
}

TEST_F(StorageTest, FreeingATreeTellsTheHookOfEveryAttributeAndText) {
  struct Case {
    bool foreign;
    int attributes;
    int texts;
  } cases[] = {{false, 6, 7}, {true, 7, 8}};
  for (const Case& c : cases) {
    gAttributesFreed = gTextsFreed = 0;
    gPreviousDeregister = xmlDeregisterNodeDefault(CountFreed);
    {
      CStorage storage(nullptr, 1);
      CStream first(storage.GetRootStream(), "First", 1);
      int32_t number = -7;
      first.Write(nullptr, 0, "A %l B %s C %s",
                  {&number, "a long value that the dictionary does not hold, well past forty bytes", ""});
      CStream second(storage.GetRootStream(), "Second", 1);
      second.Write(nullptr, 0, "D %l E %l F %s", {&number, &number, "x"});
      xmlNodeAddContent(second.element, reinterpret_cast<const xmlChar*>("text"));
      if (c.foreign) {
        xmlNsPtr ns = xmlNewNs(second.element, reinterpret_cast<const xmlChar*>("urn:x"),
                               reinterpret_cast<const xmlChar*>("x"));
        xmlNewNsProp(second.element, ns, reinterpret_cast<const xmlChar*>("g"),
                     reinterpret_cast<const xmlChar*>("1"));
      }
    }
    xmlDeregisterNodeDefault(gPreviousDeregister);
    EXPECT_EQ(gAttributesFreed, c.attributes) << c.foreign;
    EXPECT_EQ(gTextsFreed, c.texts) << c.foreign;
  }
}

// The store writes its documents itself: byte for byte what the library saves
// of the same tree, for every character an attribute or a text may hold, and
// for nodes it never makes itself (a namespace, a comment), which the library
// writes.
TEST_F(StorageTest, TheSavedFileIsWhatTheLibrarySavesOfTheSameTree) {
  const char* kValues[] = {"",
                           "plain",
                           "<a & b> \"q\" 'a'",
                           "line\nfeed\rreturn\ttab",
                           "caf\xC3\xA9 \xE2\x82\xAC",
                           "&amp; already",
                           "]]>",
                           "\x7F\x01"};
  struct Case {
    const char* name;
    bool foreign;  // with nodes the store does not make
  } cases[] = {{"own.xml", false}, {"foreign.xml", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = PathOf(c.name);
    std::string library = PathOf("library.xml");
    {
      CStorage storage(path.c_str(), 1);
      CStream view(storage.GetRootStream(), "Entry", 1);
      for (int i = 0; i < 8; i++) {
        std::string fields = "V" + std::to_string(i) + " %s";
        view.Write(nullptr, 0, fields.c_str(), {kValues[i]});
        xmlNodePtr child = xmlNewChild(view.element, nullptr, reinterpret_cast<const xmlChar*>("T"), nullptr);
        xmlNodeAddContent(child, reinterpret_cast<const xmlChar*>(kValues[i]));
        xmlNewProp(child, reinterpret_cast<const xmlChar*>("raw"),
                   reinterpret_cast<const xmlChar*>(kValues[i]));
      }
      xmlNewChild(view.element, nullptr, reinterpret_cast<const xmlChar*>("Empty"), nullptr);
      xmlNodeAddContent(view.element, reinterpret_cast<const xmlChar*>("tail <&>\r\n\"\t"));
      if (c.foreign) {
        xmlNsPtr ns = xmlNewNs(view.element, reinterpret_cast<const xmlChar*>("urn:x"),
                               reinterpret_cast<const xmlChar*>("x"));
        xmlNewNsProp(view.element, ns, reinterpret_cast<const xmlChar*>("a"),
                     reinterpret_cast<const xmlChar*>("1"));
        xmlAddChild(view.element, xmlNewComment(reinterpret_cast<const xmlChar*>(" note ")));
      }
      ASSERT_GE(xmlSaveFileEnc(library.c_str(), storage.document, "UTF-8"), 0);
    }
    std::string saved = ReadFile(path);
    EXPECT_EQ(saved, ReadFile(library));
    EXPECT_NE(saved.find("<T raw=\"&lt;a &amp; b&gt; &quot;q&quot; 'a'\">&lt;a &amp; b&gt; \"q\" 'a'</T>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<T raw=\"line&#10;feed&#13;return&#9;tab\">line\nfeed&#13;return\ttab</T>"),
              std::string::npos)
        << saved;
  }
}

// Once a tree is large, the entries its writers are done with are kept as
// their text. The tests take that road at once.
class KeptEntriesTest : public StorageTest {
 protected:
  KeptEntriesTest() { SetEntriesKeptAfter(0); }
  ~KeptEntriesTest() override { SetEntriesKeptAfter(kEntriesKeptAfter); }

  // A story of a few entries with attributes, children and text that needs
  // escaping; each entry handed over when keep is set. later: saved with
  // SaveLater, for a file not made yet when unmade; the storage's document.
  xmlDocPtr WriteStory(const std::string& path, bool keep, bool later = false, bool unmade = false) {
    CStorage storage(path.c_str(), 1);
    if (later) storage.SaveLater(unmade);
    CStream story(storage.GetRootStream(), "mainStory", 1);
    int32_t marker = 7;
    story.Write(nullptr, 0, "StoryType %l", {&marker});
    CStream text(&story, "TEXT", 1);
    text.Write(u"a<b&c\u00e9", 6, nullptr);
    CStream rules(&story, "RULE", 1);
    for (int32_t i = 0; i < 3; i++) {
      char name[16];
      std::snprintf(name, sizeof name, "Rule%03d", int(i));
      CStream entry(&rules, name, 1);
      int32_t position = i * 10;
      const char* label = "x\"y<z>";
      entry.Write(nullptr, 0, "XRule_position %l XRule_label %s", {&position, label});
      {
        CStream rows(&entry, "ROWSARRAY", 1);
        rows.Write(u"\r\n", 2, "XRows_rows %l", {&i});
        CStream empty(&rows, "TBLGRID", 1);
      }
      if (keep) entry.Keep();
    }
    CStream after(&story, "PAGE", 1);
    return storage.document;
  }

  int32_t Position(CStream* entry) {
    int32_t position = -1;
    entry->Read(nullptr, nullptr, "XRule_position %l", {&position});
    return position;
  }
};

TEST_F(KeptEntriesTest, KeptEntriesAreSavedAsTheTreeWouldBe) {
  std::string plain = PathOf("plain.xml"), kept = PathOf("kept.xml");
  SetEntriesKeptAfter(kEntriesKeptAfter);
  WriteStory(plain, false);
  SetEntriesKeptAfter(0);
  WriteStory(kept, true);
  EXPECT_EQ(ReadFile(kept), ReadFile(plain));
  EXPECT_NE(ReadFile(plain).find("<Rule001 XRule_position=\"10\""), std::string::npos) << ReadFile(plain);
}

// Whatever an entry holds, it reads back after keeping as it was written:
// values and texts with every character saving escapes, references beyond
// ASCII, empty values, numbered and nested children; and an entry with a
// node the store never makes itself (a namespaced attribute), which the
// library reads back.
TEST_F(KeptEntriesTest, EveryEntryReadsBackAsItWasWritten) {
  // Each entry: its attributes and the text of its one child, as written.
  struct Entry {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    bool foreign;
  };
  const std::vector<Entry> entries = {
      {{{"A", "<a & b> \"q\" 'a'"}, {"B", "line\nfeed\rreturn\ttab"}, {"C", ""}}, "x<y>&z\r\n\"q\"", false},
      {{{"D", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}, {"E", "&amp; &#10;"}}, "\t \xC3\xA9", false},
      {{{"F", "1"}}, "", false},
      {{{"G", "2"}}, "plain", true},
  };
  std::string path = PathOf("entries.xml");
  {
    CStorage storage(path.c_str(), 1);
    CStream story(storage.GetRootStream(), "Story", 1);
    for (size_t i = 0; i < entries.size(); i++) {
      CStream entry(&story, ("Entry" + std::to_string(i)).c_str(), 1);
      int32_t number = int32_t(i);
      entry.Write(nullptr, 0, "N %l", {&number});
      for (const auto& [name, value] : entries[i].attributes)
        xmlSetProp(entry.element, reinterpret_cast<const xmlChar*>(name.c_str()),
                   reinterpret_cast<const xmlChar*>(value.c_str()));
      xmlNodePtr child =
          xmlNewChild(entry.element, nullptr, reinterpret_cast<const xmlChar*>("row007"), nullptr);
      if (!entries[i].text.empty())
        xmlNodeAddContent(child, reinterpret_cast<const xmlChar*>(entries[i].text.c_str()));
      xmlNewChild(child, nullptr, reinterpret_cast<const xmlChar*>("Inner"), nullptr);
      if (entries[i].foreign) {
        xmlNsPtr ns = xmlNewNs(entry.element, reinterpret_cast<const xmlChar*>("urn:x"),
                               reinterpret_cast<const xmlChar*>("x"));
        xmlNewNsProp(entry.element, ns, reinterpret_cast<const xmlChar*>("g"),
                     reinterpret_cast<const xmlChar*>("3"));
      }
      entry.Keep();
      ASSERT_EQ(entry.element->properties, nullptr) << i << " kept as its text";
    }
  }
  CStorage storage(path.c_str(), 0);
  CStream story(storage.GetRootStream(), "Story", 0);
  for (size_t i = 0; i < entries.size(); i++) {
    SCOPED_TRACE(i);
    CStream entry(&story, ("Entry" + std::to_string(i)).c_str(), 0);
    int32_t number = -1;
    entry.Read(nullptr, nullptr, "N %l", {&number});
    EXPECT_EQ(number, int32_t(i));
    for (const auto& [name, value] : entries[i].attributes) {
      xmlChar* read = xmlGetProp(entry.element, reinterpret_cast<const xmlChar*>(name.c_str()));
      ASSERT_NE(read, nullptr) << name;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(read)), value) << name;
      xmlFree(read);
    }
    xmlNodePtr child = entry.element->children;
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(child->name), "row007");
    EXPECT_EQ(child->next, nullptr);
    xmlChar* text = xmlNodeGetContent(child);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), entries[i].text);
    xmlFree(text);
    ASSERT_NE(child->last, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(child->last->name), "Inner");
    if (entries[i].foreign) {
      xmlChar* g = xmlGetNsProp(entry.element, reinterpret_cast<const xmlChar*>("g"),
                                reinterpret_cast<const xmlChar*>("urn:x"));
      ASSERT_NE(g, nullptr);
      EXPECT_STREQ(reinterpret_cast<char*>(g), "3");
      xmlFree(g);
    }
  }
}

TEST_F(KeptEntriesTest, AReaderGetsAKeptEntryBackWhileItHoldsIt) {
  std::string path = PathOf("read.xml");
  xmlNodePtr entryNode = nullptr;
  WriteStory(path, true);
  CStorage storage(path.c_str(), 0);
  CStream story(storage.GetRootStream(), "mainStory", 0);
  CStream rules(&story, "RULE", 0);
  entryNode = rules.FindChild(rules.element->children, "Rule002");
  ASSERT_NE(entryNode, nullptr);
  EXPECT_EQ(entryNode->properties, nullptr) << "kept as its text";
  {
    CChildIndex index(&rules);
    CStream first(index, "Rule002");
    EXPECT_EQ(first.element, entryNode);
    EXPECT_EQ(Position(&first), 20);
    {
      CStream second(index, "Rule002");
      FoundChild rows(&second, "ROWSARRAY");
      ASSERT_TRUE(rows);
      int32_t count = -1;
      rows.view.Read(nullptr, nullptr, "XRows_rows %l", {&count});
      EXPECT_EQ(count, 2);
      EXPECT_EQ(Content(rows.view), "%0D%0A");
    }
    // The first reader still holds it.
    EXPECT_EQ(Position(&first), 20);
  }
  EXPECT_EQ(entryNode->properties, nullptr) << "given back to its text";
  // And had again.
  CStream again(&rules, "Rule002", 0);
  EXPECT_EQ(Position(&again), 20);
}

TEST_F(KeptEntriesTest, AKeptEntryWrittenToAgainStaysInTheTreeAndIsSavedAsChanged) {
  std::string path = PathOf("rewritten.xml");
  {
    CStorage storage(path.c_str(), 1);
    CStream rules(storage.GetRootStream(), "RULE", 1);
    {
      CStream entry(&rules, "Rule000", 1);
      int32_t position = 1;
      entry.Write(nullptr, 0, "XRule_position %l", {&position});
      entry.Keep();
      EXPECT_EQ(entry.element->properties, nullptr);
    }
    CStream entry(&rules, "Rule000", 0);
    int32_t position = 2;
    entry.Write(nullptr, 0, "XRule_position %l XRule_more %l", {&position, &position});
  }
  EXPECT_NE(ReadFile(path).find("<RULE><Rule000 XRule_position=\"2\" XRule_more=\"2\"/></RULE>"),
            std::string::npos)
      << ReadFile(path);
}

// A tree saved later and taken by the next storage of its file is read from
// memory and never written: the file stays as it was made.
TEST_F(KeptEntriesTest, ATreeSavedLaterThatTheNextStorageTakesIsNeverWritten) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept entries" : "plain entries");
    std::string path = PathOf("later.xml");
    WriteFile(path, "");
    xmlDocPtr saved = WriteStory(path, keep, true);
    EXPECT_EQ(ReadFile(path), "");
    {
      CStorage reader(path.c_str(), 0);
      EXPECT_EQ(reader.document, saved);
      CStream story(reader.GetRootStream(), "mainStory", 0);
      CStream rules(&story, "RULE", 0);
      CStream entry(&rules, "Rule002", 0);
      EXPECT_EQ(Position(&entry), 20);
    }
    // Nothing is left to write once the tree went to its reader.
    { CStorage next(PathOf("next.xml").c_str(), 1); }
    EXPECT_TRUE(SaveKeptTree());
    EXPECT_EQ(ReadFile(path), "");
  }
}

// A tree saved later that no storage takes is written when it is let go, or
// when a reader by path needs it, byte for byte as an immediate save writes
// it, while its file is as it was left; a file changed, gone or about to go
// is never written.
TEST_F(KeptEntriesTest, ATreeSavedLaterIsWrittenWhenLetGoAsASaveWritesIt) {
  struct Case {
    const char* how;
    std::function<void(const std::string& path)> letGo;
    const char* left;   // what the file holds after, null: what a save writes
    bool stays = true;  // the file is there after
  } cases[] = {
      {"another document", [&](const std::string&) { CStorage next(PathOf("next.xml").c_str(), 1); },
       nullptr},
      {"a reader of another file",
       [&](const std::string&) {
         WriteFile(PathOf("other.xml"), "<?xml version=\"1.0\"?>\n<Root_Storage/>\n");
         CStorage other(PathOf("other.xml").c_str(), 0);
       },
       nullptr},
      {"a reader by path", [](const std::string&) { EXPECT_TRUE(SaveKeptTree()); }, nullptr},
      {"its file changed",
       [&](const std::string& path) {
         WriteFile(path, "changed");
         CStorage next(PathOf("next.xml").c_str(), 1);
       },
       "changed"},
      {"its file gone",
       [&](const std::string& path) {
         std::remove(path.c_str());
         CStorage next(PathOf("next.xml").c_str(), 1);
       },
       "", false},
      {"its file going",
       [&](const std::string& path) {
         DropKeptTree(path.c_str());
         CStorage next(PathOf("next.xml").c_str(), 1);
       },
       ""},
  };
  for (bool keep : {false, true}) {
    std::string immediate = PathOf("immediate.xml");
    WriteStory(immediate, keep);
    std::string saved = ReadFile(immediate);
    ASSERT_NE(saved.find("<Rule001 XRule_position=\"10\""), std::string::npos) << saved;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (keep ? ", kept entries" : ", plain entries"));
      std::string path = PathOf("later.xml");
      WriteFile(path, "");
      WriteStory(path, keep, true);
      EXPECT_EQ(ReadFile(path), "");
      c.letGo(path);
      EXPECT_EQ(ReadFile(path), c.left ? c.left : saved);
      { CStorage next(PathOf("next.xml").c_str(), 1); }
      EXPECT_EQ(ReadFile(path), c.left ? c.left : saved);
      struct stat info {};
      EXPECT_EQ(stat(path.c_str(), &info) == 0, c.stays);
    }
  }

  // Written for a reader by path, the tree is still the next storage's.
  std::string path = PathOf("later.xml");
  WriteFile(path, "");
  xmlDocPtr tree = WriteStory(path, false, true);
  EXPECT_TRUE(SaveKeptTree());
  CStorage reader(path.c_str(), 0);
  EXPECT_EQ(reader.document, tree);
}

// A tree saved later for a name whose file is not made yet makes no file
// while it waits, and none when a reader takes it or its name is about to go.
// Written, it goes into a file made for it, byte for byte as a save writes
// it; whatever took the name meanwhile (a file, a link) is never written.
TEST_F(KeptEntriesTest, ATreeKeptForANameNotMadeIsWrittenOnlyIntoAFileItMakes) {
  std::string immediate = PathOf("immediate.xml");
  WriteStory(immediate, false);
  const std::string saved = ReadFile(immediate);
  const std::string elsewhere = PathOf("elsewhere.xml");
  struct Case {
    const char* how;
    std::function<void(const std::string& path)> letGo;
    const char* left;  // what the file holds after, null: what a save writes, "" for no file
  } cases[] = {
      {"a reader takes it",
       [](const std::string& path) {
         CStorage reader(path.c_str(), 0);
         EXPECT_NE(reader.document, nullptr);
       },
       ""},
      {"its name going", [](const std::string& path) { DropKeptTree(path.c_str()); }, ""},
      {"another document", [&](const std::string&) { CStorage next(PathOf("next.xml").c_str(), 1); },
       nullptr},
      {"a reader by path", [](const std::string&) { EXPECT_TRUE(SaveKeptTree()); }, nullptr},
      {"a file takes the name",
       [&](const std::string& path) {
         WriteFile(path, "theirs");
         CStorage next(PathOf("next.xml").c_str(), 1);
       },
       "theirs"},
      {"a link takes the name",
       [&](const std::string& path) {
         ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
         EXPECT_TRUE(SaveKeptTree());
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string path = PathOf("unmade.xml");
    std::remove(path.c_str());
    std::remove(elsewhere.c_str());
    WriteStory(path, false, true, true);
    struct stat info {};
    EXPECT_NE(lstat(path.c_str(), &info), 0);
    c.letGo(path);
    { CStorage next(PathOf("next.xml").c_str(), 1); }
    const bool link = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (c.left && !c.left[0]) {
      EXPECT_TRUE(link || lstat(path.c_str(), &info) != 0);
    } else {
      EXPECT_EQ(ReadFile(path), c.left ? c.left : saved);
    }
    EXPECT_NE(stat(elsewhere.c_str(), &info), 0);
  }
}

// A file that is not there when its storage is deleted cannot be told later:
// it is written at once, as a save would, and a storage told not to save
// writes nothing.
TEST_F(StorageTest, ASavedLaterStorageWritesAtOnceWhatCannotWaitAndNothingWhenToldNotToSave) {
  std::string path = PathOf("gone.xml");
  {
    CStorage storage(path.c_str(), 1);
    CStream view(storage.GetRootStream(), "Text", 1);
    view.Write(u"now", 3, nullptr);
    storage.SaveLater();
  }
  EXPECT_EQ(ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage><Text>now</Text></Root_Storage>\n");

  std::string unsaved = PathOf("unsaved-later.xml");
  WriteFile(unsaved, "as made");
  {
    CStorage storage(unsaved.c_str(), 1);
    storage.SaveLater();
    storage.DontSave();
  }
  { CStorage next(PathOf("next.xml").c_str(), 1); }
  EXPECT_EQ(ReadFile(unsaved), "as made");
}

// Elements that differ only in their names and in one number, as the stories
// of sections that name one header part do, are kept as one text, the first
// of them once another repeats it. Each is saved as the tree would save it
// and reads back as itself, whether the next storage takes the tree or
// parses the file. An element whose text nothing repeats, or whose number is
// not plain digits, stays as it is.
TEST_F(KeptEntriesTest, ElementsThatDifferOnlyInNameAndMarkAreKeptAsOneText) {
  struct Story {
    int32_t mark;
    std::u16string text;
    int owner;  // the first story of its text; -1: it stays as it is
  };
  const std::vector<Story> stories = {
      {5, u"Letterhead <&>", 0},   {6, u"Letterhead <&>", 0},
      {7, u"Another", 2},          {1234567, u"Letterhead <&>", 0},
      {-3, u"Letterhead <&>", -1}, {8, u"Another", 2},
      {9, u"Alone", -1},
  };
  auto name = [](size_t i) { return "headerStory000" + std::to_string(i); };
  // Writes the stories, each with a run kept as its text below it, and has
  // each kept sharing (share) or not at all.
  auto write = [&](const std::string& path, bool share) {
    SetEntriesKeptAfter(share ? 0 : kEntriesKeptAfter);
    CStorage storage(path.c_str(), 1);
    CStream sheet(storage.GetRootStream(), "SHEET_0", 1);
    CKeptShapes known;
    std::vector<xmlNodePtr> elements;
    for (size_t i = 0; i < stories.size(); i++) {
      SCOPED_TRACE(i);
      {
        CStream story(&sheet, name(i).c_str(), 1);
        int32_t type = 1;
        const char* storyName = "a \"name\"";
        story.Write(nullptr, 0, "StoryType %l StoryMark %l StoryName %s",
                    {&type, &stories[i].mark, storyName});
        CStream text(&story, "TEXT", 1);
        text.Write(stories[i].text.data(), int32_t(stories[i].text.size()), nullptr);
        CStream rules(&story, "RULE", 1);
        CStream run(&rules, "RULE000000", 1);
        int32_t position = 0;
        run.Write(nullptr, 0, "XRule_position %l", {&position});
        run.Keep();
        elements.push_back(story.element);
      }
      CStream view(nullptr, nullptr, 0);
      view.Attach(elements.back());
      EXPECT_EQ(view.KeepSharing(&known, " StoryMark=\""),
                share && stories[i].owner >= 0 && stories[i].owner != int(i));
    }
    for (size_t i = 0; i < stories.size(); i++) {
      SCOPED_TRACE(i);
      int32_t position = 0;
      const KeptShape* shape = KeptShapeOf(elements[i], &position);
      if (!share || stories[i].owner < 0) {
        EXPECT_EQ(shape, nullptr);
        EXPECT_NE(elements[i]->properties, nullptr) << "left as it was";
        continue;
      }
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(position, stories[i].mark);
      EXPECT_EQ(elements[i]->properties, nullptr);
      EXPECT_EQ(elements[i]->children, nullptr);
      EXPECT_EQ(shape, KeptShapeOf(elements[size_t(stories[i].owner)], nullptr));
    }
    if (share) {
      EXPECT_NE(KeptShapeOf(elements[0], nullptr), KeptShapeOf(elements[2], nullptr));
    }
  };
  const std::string plain = PathOf("plain.xml"), shared = PathOf("shared.xml");
  write(plain, false);
  write(shared, true);
  EXPECT_EQ(ReadFile(shared), ReadFile(plain));
  EXPECT_NE(ReadFile(plain).find("<headerStory0003 StoryType=\"1\" StoryMark=\"1234567\""), std::string::npos)
      << ReadFile(plain);

  for (Road road : kRoads) {
    write(shared, true);
    TakeRoad(road, shared);
    CStorage storage(shared.c_str(), 0);
    CStream sheet(storage.GetRootStream(), "SHEET_0", 0);
    for (size_t i = 0; i < stories.size(); i++) {
      SCOPED_TRACE(i);
      CStream story(&sheet, name(i).c_str(), 0);
      int32_t type = 0, mark = 0;
      char storyName[128] = {};
      story.Read(nullptr, nullptr, "StoryType %l StoryMark %l StoryName %s", {&type, &mark, &storyName});
      EXPECT_EQ(type, 1);
      EXPECT_EQ(mark, stories[i].mark);
      EXPECT_STREQ(storyName, "a \"name\"");
      CStream text(&story, "TEXT", 0);
      EXPECT_EQ(ReadText(text), stories[i].text);
      CStream rules(&story, "RULE", 0);
      CStream run(&rules, "RULE000000", 0);
      int32_t position = -1;
      run.Read(nullptr, nullptr, "XRule_position %l", {&position});
      EXPECT_EQ(position, 0);
    }
  }
}

}  // namespace
