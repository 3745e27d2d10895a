// The Nisus Writer document builder of the tests.
#include "tests/support/NisusFixture.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "model/OStory.h"
#include "tests/support/TranslatorTables.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

namespace nisus {

namespace {

// A record of size bytes, zero where no field is put.
class Record {
 public:
  explicit Record(size_t size) : fBytes(size, '\0') {}
  template <typename T>
  Record& Put(size_t offset, T value) {
    // A field that would run past the end is left out whole, so a short record can be built with
    // the same calls: in a page record of 90 bytes the field at 88 still fits (88 + 2 = 90) and
    // the one at 90 is dropped.
    if (offset + sizeof value <= fBytes.size()) std::memcpy(&fBytes[offset], &value, sizeof value);
    return *this;
  }
  const std::string& Bytes() const { return fBytes; }

 private:
  std::string fBytes;
};

}  // namespace

std::string FontEntry(const Font& font) {
  // The type named in each Put sets how many bytes are written, so it has to match the width of
  // the field in the record, whatever the type of the argument.
  return Record(98)
      .Put<int16_t>(2, font.number)
      .Put<int16_t>(4, font.size)
      .Put<int16_t>(6, font.style)
      .Put<uint16_t>(8, font.flags)
      .Put<int16_t>(14, font.color)
      .Put<int16_t>(72, font.mark)
      .Bytes();
}

std::string ColorEntry(uint16_t red, uint16_t green, uint16_t blue) {
  return Record(12).Put<uint16_t>(2, red).Put<uint16_t>(4, green).Put<uint16_t>(6, blue).Bytes();
}

std::string FormatRun(int32_t paragraph, int16_t word, int16_t character, int16_t fontIndex) {
  return Record(10)
      .Put<int32_t>(0, paragraph)
      .Put<int16_t>(4, word)
      .Put<int16_t>(6, character)
      .Put<int16_t>(8, fontIndex)
      .Bytes();
}

std::string RulerRecord(const Ruler& ruler) {
  // The record takes its real size from the tab stops, while the length written at 4 may be
  // overridden. Two tab stops give 80 bytes; with length set to 200 the record still has 80 bytes
  // but states 200. The tab count at 62 can be made to disagree in the same way.
  int32_t natural = int32_t(64 + 8 * ruler.tabs.size());
  Record record{size_t(natural)};
  record.Put<int32_t>(0, ruler.paragraph)
      .Put<int32_t>(4, ruler.length.value_or(natural))
      .Put<int32_t>(8, ruler.lineSpacing)
      .Put<int32_t>(12, ruler.spaceBefore)
      .Put<int16_t>(16, ruler.alignment)
      .Put<int32_t>(20, ruler.firstIndent)
      .Put<int32_t>(24, ruler.leftIndent)
      .Put<int32_t>(28, ruler.rightIndent)
      .Put<int8_t>(32, ruler.spacingKind)
      .Put<int8_t>(34, ruler.rightToLeft)
      .Put<int16_t>(62, int16_t(ruler.tabCount.value_or(int32_t(ruler.tabs.size()))));
  for (size_t i = 0; i < ruler.tabs.size(); i++) {
    // The second tab stop (i = 1) starts at 72: position in 72 to 75, kind at 76, leader at 77,
    // and 78 and 79 stay zero.
    size_t at = 64 + 8 * i;
    record.Put<int32_t>(at, ruler.tabs[i].position)
        .Put<int8_t>(at + 4, ruler.tabs[i].kind)
        .Put<int8_t>(at + 5, ruler.tabs[i].leader);
  }
  return record.Bytes();
}

std::string FootnoteRecord(int32_t endParagraph) { return Record(36).Put<int32_t>(8, endParagraph).Bytes(); }

std::string PageRecord(const PageLayout& page) {
  return Record(page.size)
      .Put<int16_t>(14, page.textTop)
      .Put<int16_t>(16, page.textLeft)
      .Put<int16_t>(18, page.textBottom)
      .Put<int16_t>(20, page.textRight)
      .Put<int16_t>(36, page.columns)
      .Put<int16_t>(38, page.gutter)
      .Put<int16_t>(88, page.paperTop)
      .Put<int16_t>(90, page.paperLeft)
      .Put<int16_t>(92, page.paperBottom)
      .Put<int16_t>(94, page.paperRight)
      .Bytes();
}

}  // namespace nisus

// The resources are in place before the fixture registers itself, since lookups may come from then
// on. The data fork isn't written here; a test calls WriteText for that.
NisusFixture::NisusFixture(const std::string& folder, const std::string& name) : fPath(folder + "/" + name) {
  Set(nisus::kFTAB, nisus::kId, nisus::FontEntry({}));
  Set(nisus::kFRMT, nisus::kId, nisus::FormatRun(0, 0, 0, 0));
  Set(nisus::kRULE, nisus::kId, nisus::RulerRecord({}));
  Set(nisus::kPGLY, nisus::kPageId, nisus::PageRecord({}));
  SetResourceSource(this);
}

// Puts null in place, not the source that was set before, so fixtures can't be nested.
NisusFixture::~NisusFixture() { SetResourceSource(nullptr); }

void NisusFixture::Set(FileTypeCode type, int16_t id, const std::string& bytes) {
  // Only the first match is replaced; when Add has made several of one type and id, the later ones
  // stay as they are. Remove erases all of them.
  for (Resource& resource : resources) {
    if (resource.type == type && resource.id == id) {
      resource.bytes = bytes;
      return;
    }
  }
  Add(type, id, bytes);
}

void NisusFixture::Remove(FileTypeCode type, int16_t id) {
  std::erase_if(resources, [&](const Resource& r) { return r.type == type && r.id == id; });
}

void NisusFixture::Add(FileTypeCode type, int16_t id, const std::string& bytes) {
  resources.push_back({type, id, bytes});
}

std::string NisusFixture::WriteText(const std::string& bytes) {
  FILE* file = std::fopen(fPath.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + fPath);
  // With no bytes the file is still created, as an empty data fork.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return fPath;
}

const ResourceEntry* NisusFixture::ResourcesOf(const char* path, int32_t* count) {
  // The path must equal fPath character for character. For another path the result is null and
  // count is left untouched.
  if (fPath != path) return nullptr;
  // Rebuilt on each matching call, so changes to resources between calls are seen. The entries
  // point into the strings of resources: changing that list or calling again makes the earlier
  // result invalid.
  fEntries.clear();
  for (const Resource& resource : resources)
    fEntries.push_back({resource.type, resource.id, resource.bytes.data(), uint32_t(resource.bytes.size())});
  *count = int32_t(fEntries.size());
  return fEntries.data();
}

int16_t NisusDrain::Run(ImportDriver& driver, CImporter* importer, const std::string& path) {
  stories.clear();
  ParamBlock& block = driver.Block();
  // A failure here makes every later begin return false without sending anything, so Run goes
  // straight on to kEndDocument.
  status = beginStatus = driver.BeginDocument(importer, path);
  auto read = [&](int16_t kind) {
    NisusStory story;
    story.kind = kind;
    for (int32_t n = 0; n < maxChunks; n++) {
      // Cleared before each request, so that a reply that leaves the length alone isn't taken for
      // the previous chunk again.
      block.textLength = 0;
      status = driver.Send(importer, kNextRun, kind);
      if (status != 0) break;
      // Both conditions are needed: a done reply that still carries text is kept as a chunk and
      // the loop asks again, and an empty reply with another request value only uses up one of the
      // maxChunks turns.
      bool ends = block.request == kRequestDone && block.textLength <= 0;
      if (block.textLength > 0) {
        NisusChunk chunk;
        chunk.bytes.assign(reinterpret_cast<const char*>(block.text), size_t(block.textLength));
        chunk.reply = block.request;
        if (keepFormats) {
          // Copies, because the driver's one block serves every request and the next reply may
          // overwrite it.
          chunk.form = std::make_unique<Form>(block.form);
          chunk.rule = std::make_unique<Rule>(block.rule);
          chunk.page = std::make_unique<Page>(block.page);
        }
        story.chunks.push_back(std::move(chunk));
      }
      if (ends) {
        story.ended = true;
        break;
      }
    }
    // The end requests are numbered by story kind from kImportEndMainStory: kind 2 gives
    // kImportEndMainStory + 2.
    ImportRequest end =
        kind == kMainStory ? kImportEndMainStory : ImportRequest(int16_t(kImportEndMainStory) + kind);
    // Sent after a failed kNextRun too; its status counts only when the reading itself went well,
    // so the first failure is the one reported.
    int16_t endStatus = driver.Send(importer, end, kind);
    if (status == 0) status = endStatus;
    stories.push_back(std::move(story));
  };
  auto begin = [&](int16_t kind) {
    if (status != 0) return false;
    // For the other stories the kind's own number serves as the begin request.
    status = driver.Send(importer, kind == kMainStory ? kBeginMainStory : ImportRequest(kind), kind);
    // False means either a failure or no story left; status tells them apart. With status 0 the
    // loop below moves on to the next kind.
    return status == 0 && block.request == kRequestDone;
  };
  if (begin(kMainStory)) read(kMainStory);
  for (int16_t kind : ImportDriver::kStoryKinds) {
    while (begin(kind)) read(kind);
  }
  // The reply's status is dropped, so the result stays that of the document and its stories.
  driver.Send(importer, kEndDocument, 0);
  return status;
}

std::vector<const NisusStory*> NisusDrain::Of(int16_t kind) const {
  // The pointers lead into stories and are good only until that vector changes, as the next Run
  // does.
  std::vector<const NisusStory*> found;
  for (const NisusStory& story : stories) {
    if (story.kind == kind) found.push_back(&story);
  }
  return found;
}

std::string NisusDrain::Text(const NisusStory& story) {
  std::string text;
  for (const NisusChunk& chunk : story.chunks) {
    if (!text.empty()) text += "|";
    std::u16string units;
    // Going through uint8_t keeps a byte above 0x7F from being sign-extended: 0xE9 becomes U+00E9
    // and not U+FFE9.
    for (char byte : chunk.bytes) units.push_back(char16_t(uint8_t(byte)));
    text += ImportDriver::Describe(units);
  }
  return text;
}

NisusRow::NisusRow() : fTranslator(kTestImporters) {
  int32_t index = 1;
  TranslatorDescriptor* descriptor = nullptr;
  // importer stays null when the row fails to open, and also when its instance is of another
  // class.
  if (fTranslator.Open(&index, &descriptor, nullptr, nullptr) == 0)
    importer = dynamic_cast<CNisusWriterImporter*>(kTestImporters[1].instance);
}

NisusRow::~NisusRow() { fTranslator.Close(); }

NisusDrain ConvertNisus(const std::string& path, int32_t maxChunks, bool keepFormats) {
  NisusDrain drain;
  drain.maxChunks = maxChunks;
  drain.keepFormats = keepFormats;
  NisusRow row;
  if (!row.importer) {
    drain.status = drain.beginStatus = kNoTranslatorOpen;
    return drain;
  }
  // Declared after row, so it is destroyed first, while the row is still open. The drain holds its
  // own copies and outlives both.
  ImportDriver driver;
  drain.Run(driver, row.importer, path);
  return drain;
}
