// The Nisus Writer importer. The main text is read from the data fork through
// a 4096-byte window; the footnote text is held whole and read again from its
// start for every footnote. Every record is read only where it lies whole in
// its resource: a font entry, colour entry, format run, footnote record or
// ruler that does not is taken as absent, and the ruler walk ends at the first
// ruler record that is too short or runs past its resource.
#include "translators/OL_NisusWriter_imp.h"

#include <cstring>
#include <new>

#include "foundation/OFail.h"
#include "foundation/OUnicode.h"
#include "model/OFieldDescriptions.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"

// Turns a Nisus document into the chunks, forms and rules the import engine asks for.
// BeginDocument loads the resources and has to succeed first; a begin operation then points
// window, storyFormats and storyRulers at one story and resets the counters, and ReadNextChunk
// delivers the text through ReadChunk. NextChar counts paragraphs, words and characters, and these
// counters decide when the next format run or ruler takes over. The main story has to be read
// before the footnotes, because reading it counts their references. Headers and footers are
// accepted at most once each and deliver no text.
static const char kUnit[] = "OL_NisusWriter(imp)";

namespace {

constexpr int16_t kResourceId = 1003;
constexpr int16_t kPageLayoutId = 128;
constexpr FileTypeCode kFontTableType = MakeTypeCode('F', 'T', 'A', 'B');
constexpr FileTypeCode kFontColorsType = MakeTypeCode('F', 'T', 'A', '2');
constexpr FileTypeCode kMainFormatsType = MakeTypeCode('F', 'R', 'M', 'T');
constexpr FileTypeCode kMainRulersType = MakeTypeCode('R', 'U', 'L', 'E');
constexpr FileTypeCode kFootnoteTableType = MakeTypeCode('F', 'O', 'O', 'T');
constexpr FileTypeCode kHeaderFooterTextType = MakeTypeCode('H', 'F', 'T', 'X');
constexpr FileTypeCode kHeaderFooterFormatsType = MakeTypeCode('H', 'F', 'R', 'M');
constexpr FileTypeCode kHeaderFooterRulersType = MakeTypeCode('H', 'R', 'U', 'L');
constexpr FileTypeCode kHeaderFooterInfoType = MakeTypeCode('H', 'F', ' ', ' ');
constexpr FileTypeCode kFootnoteTextType = MakeTypeCode('F', 'N', 'T', 'X');
constexpr FileTypeCode kFootnoteFormatsType = MakeTypeCode('F', 'F', 'R', 'M');
constexpr FileTypeCode kFootnoteRulersType = MakeTypeCode('F', 'R', 'U', 'L');
constexpr FileTypeCode kDocumentInfoType = MakeTypeCode('I', 'N', 'F', 'O');
constexpr FileTypeCode kPageLayoutType = MakeTypeCode('P', 'G', 'L', 'Y');
constexpr FileTypeCode kPictureType = MakeTypeCode('P', 'I', 'C', 'T');

constexpr int32_t kReadBufferBytes = 4096;
// Limits a chunk and also a converted document name, so a name always fits an empty chunk.
constexpr int16_t kChunkBytes = 255;
constexpr int16_t kTextLanguage = 0x409;
constexpr int16_t kEndOfText = 3;

// Record sizes, and the part of 'PGLY' that is read.
constexpr int64_t kFontEntryBytes = 98;
constexpr int64_t kColorEntryBytes = 12;
constexpr int64_t kFormatRunBytes = 10;
constexpr int64_t kFootnoteRecordBytes = 36;
// The last of these fields is the 16-bit tab count at 62, so the tab stops start at 62 + 2 = 64.
constexpr int64_t kRulerFieldBytes = 64;  // the fields before the tab stops
constexpr int64_t kTabStopBytes = 8;
// Reaches just past the last value read, the 16-bit one at 94: 94 + 2 = 96.
constexpr uint32_t kPageLayoutBytes = 96;
constexpr int32_t kMaxRulerTabs = 20;

// Font entry.
constexpr size_t kFontNumberAt = 2, kPointSizeAt = 4, kStyleBitsAt = 6, kStyleFlagsAt = 8, kColorIndexAt = 14,
                 kSpecialMarkAt = 72;
constexpr int16_t kPageNumberMark = 15;
// Ruler record and its tab stops.
constexpr size_t kRulerParagraphAt = 0, kRulerLengthAt = 4, kLineSpacingAt = 8, kSpaceBeforeAt = 12,
                 kAlignmentAt = 16, kFirstIndentAt = 20, kLeftIndentAt = 24, kRightIndentAt = 28,
                 kSpacingKindAt = 32, kRightToLeftAt = 34, kTabCountAt = 62;
constexpr size_t kTabPositionAt = 0, kTabKindAt = 4, kTabLeaderAt = 5;
// Footnote record.
constexpr size_t kFootnoteEndAt = 8;
// 'PGLY'.
constexpr size_t kTextTopAt = 14, kTextLeftAt = 16, kTextBottomAt = 18, kTextRightAt = 20, kColumnsAt = 36,
                 kGutterAt = 38, kPaperTopAt = 88, kPaperLeftAt = 90, kPaperBottomAt = 92, kPaperRightAt = 94;

// Values as the file layer hands them over, in the machine's order.
template <typename T>
T ValueAt(const uint8_t* record, size_t offset) {
  // Copies the bytes, since a record can start at an address not aligned for T. The offset is not
  // checked here: the caller must hold a record from RecordAt or RulerAt, or have tested the
  // block's size.
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}
int8_t I8(const uint8_t* record, size_t offset) { return ValueAt<int8_t>(record, offset); }
int16_t I16(const uint8_t* record, size_t offset) { return ValueAt<int16_t>(record, offset); }
uint16_t U16(const uint8_t* record, size_t offset) { return ValueAt<uint16_t>(record, offset); }
int32_t I32(const uint8_t* record, size_t offset) { return ValueAt<int32_t>(record, offset); }

// The number of whole records in the block, at most 32767 (their indexes are 16-bit).
int64_t RecordCount(const ResourceBlock& block, int64_t recordBytes) {
  if (!block.data) return 0;
  // Division drops a partial record at the end: 25 bytes of 10-byte runs give 2.
  int64_t count = int64_t(block.size) / recordBytes;
  return count < INT16_MAX ? count : INT16_MAX;
}

// Record index of the array in the block; null when it does not lie whole in it.
const uint8_t* RecordAt(const ResourceBlock& block, int64_t index, int64_t recordBytes) {
  // Index 1 of the 98-byte font entries needs (1 + 1) * 98 = 196 bytes, so a block of 195 gives
  // null. Indexes taken from the file, even negative ones, can be passed without a test
  // beforehand.
  if (!block.data || index < 0 || (index + 1) * recordBytes > int64_t(block.size)) return nullptr;
  return static_cast<const uint8_t*>(block.data) + index * recordBytes;
}

// The ruler record at the offset when its fields and its stated length lie in
// the block and that length covers the fields; null otherwise.
const uint8_t* RulerAt(const ResourceBlock& block, int64_t offset) {
  if (!block.data || offset < 0 || offset + kRulerFieldBytes > int64_t(block.size)) return nullptr;
  const uint8_t* record = static_cast<const uint8_t*>(block.data) + offset;
  int64_t length = I32(record, kRulerLengthAt);
  // The minimum length also keeps NextRuler moving: each step goes at least 64 bytes forward, so
  // the walk comes to an end.
  if (length < kRulerFieldBytes || offset + length > int64_t(block.size)) return nullptr;
  return record;
}

// Text size of a byte count, held to 31 bits.
int32_t TextSizeOf(uint32_t bytes) { return bytes > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(bytes); }

// Only for blocks that own their data; storyFormats and storyRulers share pointers with such
// blocks and must not be passed.
void ClearBlock(ResourceBlock* block) {
  FreeAndNull(&block->data, __LINE__, kUnit);
  block->size = 0;
}

// Fetches the resource whole; its status is not looked at, and a resource not
// found leaves the block empty.
void FetchResource(CFile* file, FileTypeCode type, int16_t id, ResourceBlock* block) {
  uint8_t name[256];
  block->data = nullptr;
  block->size = 0;
  file->GetResource(&block->data, &block->size, type, id, name);
  if (!block->data) block->size = 0;
}

// The further style flags and the txtFace bit that each group adds.
struct FlagFace {
  uint16_t flags;
  uint32_t face;
};
// Either bit of a group is enough: 0x0008 and 0x1000 both give kSuperscriptFace. The groups are
// tested independently, so 0x0024 adds both word underline and strike.
constexpr FlagFace kFlagFaces[] = {
    {0x1008, kSuperscriptFace}, {0x2010, kSubscriptFace}, {0x0004, kWordUnderlineFace}, {0x0020, kStrikeFace},
    {0x0100, kCapsFace},        {0x0080, kSmallCapsFace}, {0x0003, kUnderlineFace},
};
// Style bits that are not faces of their own.
constexpr uint32_t kDroppedStyleBits = kCondensedFace | kExpandedFace;

// Colour indexes 0 to 7.
constexpr ColorRGB kIndexColors[] = {
    {0x0000, 0x0000, 0x0000},  // black
    {0xDD6B, 0x08C2, 0x06A2},  // red
    {0x1F21, 0xB793, 0x1431},  // green
    {0x0000, 0x0000, 0xD400},  // blue
    {0x0241, 0xAB54, 0xEAFF},  // cyan
    {0xF2D7, 0x0856, 0x84EC},  // magenta
    {0xFC00, 0xF37D, 0x052F},  // yellow
    {0xFFFF, 0xFFFF, 0xFFFF},  // white
};

}  // namespace

// Answers the same for every font number. ReadChunk and InsertDocumentName take their encoding
// from the same constant, so the form's language and the text's encoding agree.
int16_t LanguageOfFont(int16_t) { return kTextLanguage; }

int16_t TabKindOf(int16_t tabKind) {
  switch (tabKind) {
    case 2:
      return 1;  // centre
    case 3:
      return 2;  // right
    case 4:
      return 4;  // decimal
    case 5:
      return 3;
    default:
      return 0;  // left
  }
}

// Takes no memory, so the destructor also works on an importer that never got a document. A
// paragraph of -1 in nextFormatAt or nextRulerParagraph means no change ahead, and windowStart -1
// means the window holds nothing yet.
CNisusWriterImporter::CNisusWriterImporter(TranslatorDescriptor* given)
    : CImporter(given),
      textPosition(0),
      windowStart(-1),
      window(nullptr),
      windowSize(0),
      windowFromFile(0),
      paragraphNumber(0),
      wordNumber(0),
      charInWord(0),
      textSize(0),
      pushedBack(0),
      fontIndex(0),
      nextFormatAt{-1, 0, 0},
      rulerOffset(-1),
      nextRulerParagraph(-1),
      formatIndex(0),
      readBuffer(nullptr),
      fontTable{},
      fontColors{},
      storyFormats{},
      storyRulers{},
      mainFormats{},
      mainRulers{},
      headerFooterText{},
      headerFooterFormats{},
      headerFooterRulers{},
      footnoteText{},
      footnoteFormats{},
      footnoteRulers{},
      headerFooterInfo{},
      pageLayout{},
      documentInfo{},
      footnoteTable{},
      pictureTable(nullptr),
      pictureCount(0),
      footnoteCount(0),
      footnoteIndex(-1),
      firstFootnote(1),
      headerStories(0),
      footerStories(0) {}

CNisusWriterImporter::~CNisusWriterImporter() {
  ReleaseResources();
  FreeAndNull(&readBuffer, __LINE__, kUnit);
}

void CNisusWriterImporter::ReleaseResources() {
  window = nullptr;
  windowStart = -1;
  textSize = 0;
  textPosition = 0;
  // These are copies of blocks in the list below and share their data, so they are emptied, not
  // freed; freeing both would release the same memory twice.
  storyFormats = {};
  storyRulers = {};
  ResourceBlock* owned[] = {&fontTable,        &fontColors,          &mainFormats,        &mainRulers,
                            &headerFooterText, &headerFooterFormats, &headerFooterRulers, &footnoteText,
                            &footnoteFormats,  &footnoteRulers,      &headerFooterInfo,   &pageLayout,
                            &documentInfo,     &footnoteTable};
  for (ResourceBlock* block : owned) ClearBlock(block);
  for (int16_t i = 0; i < pictureCount; i++) FreeAndNull(&pictureTable[i].data, __LINE__, kUnit);
  FreeAndNull(&pictureTable, __LINE__, kUnit);
  pictureCount = 0;
}

// Puts the reader before the first character of the story. Position {0, 0, 0} and ruler paragraph
// 0 count as already reached, so the first ReadChunk loads the first run and the first ruler. The
// window and the text size are left to the begin operations.
void CNisusWriterImporter::ResetReading() {
  fontIndex = 0;
  nextFormatAt = {0, 0, 0};
  rulerOffset = -1;
  nextRulerParagraph = 0;
  formatIndex = 0;
  textPosition = 0;
  paragraphNumber = 0;
  wordNumber = 0;
  charInWord = 0;
  pushedBack = 0;
}

// --- The document and its stories.

void CNisusWriterImporter::BeginDocument() {
  StartHook1();
  StartHook2();
  ReleaseResources();
  FreeAndNull(&readBuffer, __LINE__, kUnit);
  footnoteCount = 0;
  footnoteIndex = -1;
  firstFootnote = 1;
  headerStories = 0;
  footerStories = 0;

  readBuffer = static_cast<uint8_t*>(NewBlock(kReadBufferBytes, __LINE__, kUnit));
  ThrowIfNull(readBuffer, __LINE__, kUnit);

  // FetchResource reports no status, so the data pointer tells whether a resource was found. The
  // font table, main format runs, main rulers and page layout are required and raise a failure;
  // the others may be absent, and the code that uses them tests for that.
  FetchResource(file, kFontTableType, kResourceId, &fontTable);
  if (!fontTable.data) Throw(kNoMemory, __LINE__, kUnit);
  FetchResource(file, kFontColorsType, kResourceId, &fontColors);
  FetchResource(file, kMainFormatsType, kResourceId, &mainFormats);
  if (!mainFormats.data) Throw(kNoMemory, __LINE__, kUnit);
  FetchResource(file, kMainRulersType, kResourceId, &mainRulers);
  if (!mainRulers.data) Throw(kNoMemory, __LINE__, kUnit);
  FetchResource(file, kFootnoteTableType, kResourceId, &footnoteTable);
  FetchResource(file, kHeaderFooterTextType, kResourceId, &headerFooterText);
  FetchResource(file, kHeaderFooterFormatsType, kResourceId, &headerFooterFormats);
  FetchResource(file, kHeaderFooterRulersType, kResourceId, &headerFooterRulers);
  FetchResource(file, kHeaderFooterInfoType, kResourceId, &headerFooterInfo);
  FetchResource(file, kFootnoteTextType, kResourceId, &footnoteText);
  FetchResource(file, kFootnoteFormatsType, kResourceId, &footnoteFormats);
  FetchResource(file, kFootnoteRulersType, kResourceId, &footnoteRulers);
  FetchResource(file, kDocumentInfoType, kResourceId, &documentInfo);
  FetchResource(file, kPageLayoutType, kPageLayoutId, &pageLayout);
  // A layout too short for the values read counts as missing.
  if (!pageLayout.data || pageLayout.size < kPageLayoutBytes) Throw(kNoMemory, __LINE__, kUnit);

  int16_t pictures = 0;
  ThrowIfError(file->CountResources(kPictureType, &pictures), __LINE__, kUnit);
  if (pictures > 0) {
    pictureTable =
        static_cast<NisusPicture*>(NewBlock(uint64_t(pictures) * sizeof(NisusPicture), __LINE__, kUnit));
    ThrowIfNull(pictureTable, __LINE__, kUnit);
    // Zeroed before the count is set: if a picture below raises a failure, ReleaseResources walks
    // the full count and finds null in the entries not yet filled.
    std::memset(static_cast<void*>(pictureTable), 0, size_t(pictures) * sizeof(NisusPicture));
    pictureCount = pictures;
    for (int16_t i = 1; i <= pictures; i++) {
      NisusPicture& entry = pictureTable[i - 1];
      uint8_t name[256];
      uint32_t size = 0;
      ThrowIfError(file->GetIndexedResource(&entry.data, &size, kPictureType, i, name, &entry.id), __LINE__,
                   kUnit);
      entry.size = entry.data ? TextSizeOf(size) : 0;
    }
  }

  Rule& rule = paramBlock->rule;
  rule.direction = 1;
  rule.justification = 3;
  rule.indentLeft = 0;
  rule.indentFirst = 0;
  rule.indentRight = 0;
  rule.leading = 240;
  rule.spaceBefore = 0;
  rule.spaceAfter = 0;
  rule.leadingUnit = -1;
  rule.spaceBeforeUnit = -1;
  rule.spaceAfterUnit = -1;
  rule.tabs.count = 0;

  // 16-bit arithmetic, units as they stand.
  const uint8_t* layout = static_cast<const uint8_t*>(pageLayout.data);
  int16_t textTop = I16(layout, kTextTopAt), textLeft = I16(layout, kTextLeftAt);
  int16_t textBottom = I16(layout, kTextBottomAt), textRight = I16(layout, kTextRightAt);
  int16_t paperTop = I16(layout, kPaperTopAt), paperLeft = I16(layout, kPaperLeftAt);
  int16_t paperBottom = I16(layout, kPaperBottomAt), paperRight = I16(layout, kPaperRightAt);
  Page& page = paramBlock->page;
  // Paper from 0 to 612 and text from 72 to 540 give width 612, margins of 72 on both sides and
  // margination 612 - 144 = 468. The paper need not start at 0: paper left -18 and text left 54
  // also give a margin of 72.
  page.pageWidth = int16_t(paperRight - paperLeft);
  page.pageHeight = int16_t(paperBottom - paperTop);
  page.topMargin = int16_t(textTop - paperTop);
  page.bottomMargin = int16_t(paperBottom - textBottom);
  page.leftMargin = int16_t(textLeft - paperLeft);
  page.rightMargin = int16_t(paperRight - textRight);
  page.orientation = 0;
  page.margination = int16_t(page.pageWidth - int16_t(page.leftMargin + page.rightMargin));
  // The layout holds one less than the number of columns: 0 gives 1.
  page.columns = int16_t(I16(layout, kColumnsAt) + 1);
  page.gutter = I16(layout, kGutterAt);

  paramBlock->request = kRequestDone;
}

void CNisusWriterImporter::BeginMainStory() {
  ThrowIfNullInvalid(file, __LINE__, kUnit);
  ThrowIfNullInvalid(readBuffer, __LINE__, kUnit);
  uint32_t size = 0;
  ThrowIfError(file->GetSize(&size), __LINE__, kUnit);
  textSize = TextSizeOf(size);
  // A footnote story may have left the window on the footnote text, so all window members are set
  // again. With windowStart at -1 the first NextChar reads from the file.
  window = readBuffer;
  windowSize = kReadBufferBytes;
  windowStart = -1;
  windowFromFile = 1;
  storyFormats = mainFormats;
  storyRulers = mainRulers;
  footnoteIndex = footnoteTable.data ? 0 : -1;
  ResetReading();
  paramBlock->request = kRequestDone;
}

// Accepts one header for each document, since headerStories returns to 0 only in BeginDocument.
// The accepted story is empty: ReadNextChunk answers its kind with length 0 and kRequestDone.
void CNisusWriterImporter::BeginHeaderStory() {
  if (!headerFooterInfo.data || headerStories > 0) {
    paramBlock->request = int16_t(ImportRequest::kBeginHeaderStory);
    return;
  }
  headerStories++;
  paramBlock->request = kRequestDone;
}

void CNisusWriterImporter::BeginFooterStory() {
  if (!headerFooterInfo.data || footerStories > 0) {
    paramBlock->request = int16_t(ImportRequest::kBeginFooterStory);
    return;
  }
  footerStories++;
  paramBlock->request = kRequestDone;
}

void CNisusWriterImporter::BeginFootnoteStory() {
  // The count comes from the reference items met while the main text is read, so a footnote asked
  // for before that is refused even when its resources are present.
  if (footnoteCount == 0 || !footnoteText.data || !footnoteFormats.data || !footnoteRulers.data ||
      !footnoteTable.data) {
    paramBlock->request = int16_t(ImportRequest::kBeginFootnoteStory);
    return;
  }
  // The window and the story tables are set for the first footnote and kept for the later ones, so
  // no main story may begin between two footnotes.
  if (firstFootnote) {
    window = static_cast<uint8_t*>(footnoteText.data);
    windowSize = textSize = TextSizeOf(footnoteText.size);
    storyFormats = footnoteFormats;
    storyRulers = footnoteRulers;
    footnoteIndex = 0;
  } else {
    // The index stops at the count, so that it never runs past 16 bits.
    if (footnoteIndex < footnoteCount) footnoteIndex++;
    if (footnoteIndex >= footnoteCount) return;  // the request code stays: none
  }
  // The records give paragraph numbers and no text offsets, so each footnote starts again at the
  // beginning of the shared text and ReadNextChunk walks forward to it.
  ResetReading();
  windowStart = 0;
  windowFromFile = 0;
  firstFootnote = 0;
  paramBlock->request = kRequestDone;
}

void CNisusWriterImporter::ReadNextChunk() {
  switch (paramBlock->storyKind) {
    case kMainStory:
      ReadChunk();
      return;
    case kFootnoteStory:
      // A chunk never runs past a paragraph end, so it belongs whole to one footnote. Chunks that
      // lie before the wanted footnote are read only to advance the counters, format runs and
      // rulers, and are then discarded.
      for (;;) {
        if (IsInCurrentStory()) {
          // If the text stops without a paragraph end, the counter still lies inside the footnote
          // and nothing is cut from the chunk.
          ReadChunk();
          // The paragraph end that closes the footnote is not delivered.
          if (!IsInCurrentStory() && paramBlock->textLength > 0) paramBlock->textLength--;
          return;
        }
        // Nothing further can belong to a footnote without a record or whose
        // paragraphs lie behind: the story ends as it would at the text's end.
        const uint8_t* record = RecordAt(footnoteTable, footnoteIndex, kFootnoteRecordBytes);
        if (!record || paragraphNumber >= I32(record, kFootnoteEndAt)) {
          paramBlock->textLength = 0;
          paramBlock->request = kRequestDone;
          return;
        }
        ReadChunk();
        paramBlock->textLength = 0;
        // The text ran out before the footnote was reached. The paragraph counter can no longer
        // grow, so without this return the loop would not end.
        if (paramBlock->request == kRequestDone) return;
      }
    default:
      paramBlock->textLength = 0;
      paramBlock->request = kRequestDone;
  }
}

// --- One chunk.

void CNisusWriterImporter::ReadChunk() {
  // A chunk carries one form and one rule for all its characters, so both are brought up to date
  // before the first one is read.
  ParamBlock* block = paramBlock;
  block->textLength = 0;
  if (IsAtTextEnd()) {
    block->request = kRequestDone;
    return;
  }
  if (IsAtFormatChange()) NextFormatRun();
  ApplyFontEntry(nullptr, nullptr);
  // Testing for rulers at the start of a chunk is enough: they change by paragraph number, and a
  // paragraph end always closes the chunk.
  if (IsAtRulerChange()) NextRuler();
  ApplyRuler(nullptr);

  uint8_t* out = reinterpret_cast<uint8_t*>(block->text);
  int16_t count = 0;
  bool ended = false;
  while (count < kChunkBytes && !ended) {
    int16_t c = NextChar();
    // The end can be met with characters already collected. They are still delivered: the text
    // "abc" gives one chunk of length 3 that also carries kRequestDone.
    if (c == kEndOfText) {
      block->request = kRequestDone;
      break;
    }
    switch (c) {
      case 0x01:
        out[count++] = uint8_t(kPictureItem);
        PictureHook();
        ended = true;
        break;
      case 0x09:
        out[count++] = uint8_t(kTabItem);
        break;
      case 0x0B:
        out[count++] = uint8_t(kLineBreakItem);
        break;
      case 0x0C:
        out[count++] = uint8_t(kPageBreakItem);
        ended = true;
        break;
      case 0x0D:
        out[count++] = uint8_t(kParagraphEndItem);
        ended = true;
        break;
      case 0x0F:
        // The chunk ends here because the form has room for a single special kind; a second item
        // in the same chunk would overwrite it.
        out[count++] = uint8_t(kSpecialCharItem);
        SetSpecialKind(kSpecialDate);
        ended = true;
        break;
      case 0x10:
        out[count++] = uint8_t(kSpecialCharItem);
        SetSpecialKind(kSpecialTime);
        ended = true;
        break;
      case 0x11: {
        // A name that does not fit begins the next chunk; one that converts
        // to nothing inserts nothing.
        int16_t written = InsertDocumentName(out + count, int16_t(kChunkBytes - count));
        if (written < 0) {
          // With 250 bytes collected and a 20-byte name the room is 5, so the character is put
          // back and the next chunk begins with the name. There the room is 255, which any
          // converted name fits, so this cannot repeat forever.
          UngetChar();
          ended = true;
        } else {
          count = int16_t(count + written);
        }
        break;
      }
      case 0x1C:
        if (block->storyKind == kFootnoteStory) {
          out[count++] = uint8_t(kFootnoteMarkItem);
        } else {
          out[count++] = uint8_t(kFootnoteReferenceItem);
          // Sets how many footnote stories BeginFootnoteStory grants; marks inside the footnotes
          // themselves are not counted. The count stops at INT16_MAX and does not overflow.
          if (footnoteCount < INT16_MAX) footnoteCount++;
        }
        ended = true;
        break;
      case 0x1D: {
        const uint8_t* entry = RecordAt(fontTable, fontIndex, kFontEntryBytes);
        // Without that mark in the current font entry the character is dropped and the chunk goes
        // on.
        if (entry && I16(entry, kSpecialMarkAt) == kPageNumberMark) {
          out[count++] = uint8_t(kSpecialCharItem);
          SetSpecialKind(kSpecialPageNumber);
          ended = true;
        }
        break;
      }
      default:
        // Other control bytes and 0x7F are dropped from the output, but NextChar has already
        // counted them, so they still take part in format positions.
        if (c >= 0x20 && c != 0x7F) out[count++] = uint8_t(c);
        break;
    }
    if (!ended && IsAtFormatChange()) {
      // Collected characters belong to the old form, so the chunk ends and the next one takes the
      // new run. If everything so far was dropped, the run is taken in place and no empty chunk
      // goes out.
      if (count > 0) break;
      NextFormatRun();
      ApplyFontEntry(nullptr, nullptr);
    }
  }
  block->textEncoding = LanguageToEncoding(kTextLanguage);
  block->textLength = count;
}

int16_t CNisusWriterImporter::NextChar() {
  if (textPosition >= textSize) return kEndOfText;
  if (windowStart < 0 || textPosition < windowStart ||
      int64_t(textPosition) >= int64_t(windowStart) + windowSize) {
    if (!windowFromFile) return kEndOfText;
    ThrowIfNullInvalid(file, __LINE__, kUnit);
    // A text of 5000 bytes is read as 4096 bytes at 0 and then 904 at 4096, so the read never asks
    // for bytes past the text's end.
    int32_t left = textSize - textPosition;
    uint32_t count = uint32_t(left < windowSize ? left : windowSize);
    ThrowIfError(file->Read(window, count, FILE_BEGIN, textPosition), __LINE__, kUnit);
    windowStart = textPosition;
  }
  uint8_t c = window[textPosition - windowStart];
  textPosition++;
  // The counters moved when this character was first read; counting it again would put later
  // format changes one character too early.
  if (pushedBack) {
    pushedBack = 0;
    return c;
  }
  // A tab or space opens the next word and is not counted as a character of it: after "ab c" the
  // counters stand at word 1, character 1.
  if (c == 0x09 || c == 0x20) {
    wordNumber++;
    charInWord = 0;
  } else if (c == 0x0D) {
    paragraphNumber++;
    wordNumber = 0;
    charInWord = 0;
  } else {
    charInWord++;
  }
  return c;
}

// Takes back one character only. pushedBack is a flag, so two calls in a row would leave the
// counters one too high after both characters are read again.
void CNisusWriterImporter::UngetChar() {
  if (textPosition > 0) {
    textPosition--;
    pushedBack = 1;
  }
}

int16_t CNisusWriterImporter::IsAtTextEnd() { return textPosition >= textSize ? 1 : 0; }

// A record holds the number of the paragraph after its footnote, and the footnote starts where the
// previous record ends. Ends of 2 and 3 give paragraphs 0 and 1 to the first footnote and
// paragraph 2 to the second; two equal ends make the later footnote empty.
int16_t CNisusWriterImporter::IsInCurrentStory() {
  if (paramBlock->storyKind != kFootnoteStory) return headerFooterInfo.data ? 1 : 0;
  if (footnoteIndex < 0 || footnoteIndex >= RecordCount(footnoteTable, kFootnoteRecordBytes)) return 0;
  int32_t start = 0;
  if (footnoteIndex > 0)
    start = I32(RecordAt(footnoteTable, footnoteIndex - 1, kFootnoteRecordBytes), kFootnoteEndAt);
  int32_t end = I32(RecordAt(footnoteTable, footnoteIndex, kFootnoteRecordBytes), kFootnoteEndAt);
  return paragraphNumber >= start && paragraphNumber < end ? 1 : 0;
}

// Returns the bytes written, 0 when the name converts to nothing, or -1 when it is longer than the
// room; in the last two cases the destination is untouched.
int16_t CNisusWriterImporter::InsertDocumentName(uint8_t* destination, int16_t room) {
  ThrowIfNullInvalid(file, __LINE__, kUnit);
  const UniName* name = file->GetName();
  size_t units = name->count < kUniNameMax ? name->count : kUniNameMax;
  // The name is document text: it converts in the chunks' code page.
  uint8_t converted[256];
  size_t length = ConvertCharset(CharsetOfEncoding(TextEncoding(LanguageToEncoding(kTextLanguage))),
                                 "UTF-16LE", name->units, units * sizeof(UniChar), converted, kChunkBytes);
  if (length == 0) return 0;
  if (int64_t(length) > room) return -1;
  std::memcpy(destination, converted, length);
  return int16_t(length);
}

// --- Format runs and font entries.

void CNisusWriterImporter::NextFormatRun() {
  int64_t count = RecordCount(storyFormats, kFormatRunBytes);
  if (formatIndex >= count) {
    nextFormatAt.paragraph = -1;
    return;
  }
  // The position of the run being taken is not looked at here, so the first run applies from the
  // start of the story. What is kept is the position of the run after it, or -1 after the last,
  // which then holds to the end of the text.
  fontIndex = I16(RecordAt(storyFormats, formatIndex, kFormatRunBytes), 8);
  formatIndex++;
  const uint8_t* next = formatIndex < count ? RecordAt(storyFormats, formatIndex, kFormatRunBytes) : nullptr;
  if (next)
    nextFormatAt = {I32(next, 0), I16(next, 4), I16(next, 6)};
  else
    nextFormatAt.paragraph = -1;
}

// Compares paragraph, then word, then character, and a position already passed counts as reached.
// With the next run at paragraph 2, word 0, character 5 and the reader at paragraph 2, word 1,
// character 0, the answer is 1, so a run placed beyond the end of a short word is still taken.
int16_t CNisusWriterImporter::IsAtFormatChange() {
  if (nextFormatAt.paragraph < 0) return 0;
  if (paragraphNumber != nextFormatAt.paragraph) return paragraphNumber > nextFormatAt.paragraph ? 1 : 0;
  if (wordNumber != nextFormatAt.word) return wordNumber > nextFormatAt.word ? 1 : 0;
  return charInWord >= nextFormatAt.character ? 1 : 0;
}

void CNisusWriterImporter::ApplyFontEntry(const uint8_t** fontEntry, const uint8_t** colorEntry) {
  // The font and colour tables run in parallel, so one index serves both. Without a font entry the
  // form keeps the values it already held.
  const uint8_t* entry = RecordAt(fontTable, fontIndex, kFontEntryBytes);
  const uint8_t* color = entry ? RecordAt(fontColors, fontIndex, kColorEntryBytes) : nullptr;
  if (fontEntry) *fontEntry = entry;
  if (colorEntry) *colorEntry = color;
  if (!entry) return;
  Form& form = paramBlock->form;
  int16_t fontNumber = I16(entry, kFontNumberAt);
  form.txtLangVal = LanguageOfFont(fontNumber);
  form.txtHint = 2;
  form.txtFontHAnsi = fontNumber;
  // Ten units to the point: 12 becomes 120.
  form.txtSize = int16_t(int64_t(I16(entry, kPointSizeAt)) * 10);
  uint32_t face = uint32_t(int32_t(I16(entry, kStyleBitsAt))) & ~kDroppedStyleBits;
  uint16_t flags = U16(entry, kStyleFlagsAt);
  for (const FlagFace& row : kFlagFaces) {
    if (flags & row.flags) face |= row.face;
  }
  form.txtFace = face;
  form.txtRate = 1000;
  form.txtBase = 0;
  form.txtFore = ColorOfIndex(I16(entry, kColorIndexAt), color);
  form.txtBack = kWhiteColor;
  form.txtKern = 0;
  form.txtType = 0;
  form.picData = nullptr;
}

ColorRGB CNisusWriterImporter::ColorOfIndex(int16_t colorIndex, const uint8_t* colorEntry) {
  // Index -1 takes the colour stored beside the font entry, 1 gives the red of the table, and
  // values such as 8 or -2 fall through to black.
  if (colorIndex == -1) {
    if (!colorEntry) return kBlackColor;
    return {U16(colorEntry, 2), U16(colorEntry, 4), U16(colorEntry, 6)};
  }
  if (colorIndex >= 0 && colorIndex < int16_t(sizeof kIndexColors / sizeof kIndexColors[0]))
    return kIndexColors[colorIndex];
  return kBlackColor;
}

void CNisusWriterImporter::SetSpecialKind(int32_t kind) {
  paramBlock->form.txtType = kSpecialCharItem;
  paramBlock->form.txtData = kind;
}

void CNisusWriterImporter::PictureHook() {}

// --- Rulers.

void CNisusWriterImporter::NextRuler() {
  int64_t size = storyRulers.data ? int64_t(storyRulers.size) : 0;
  if (rulerOffset >= size) return;
  int64_t next = 0;
  // rulerOffset is only ever set to an offset RulerAt has accepted, so the length is read without
  // another check. From offset 0 with length 80 the next record is looked for at 80.
  if (rulerOffset >= 0)
    next = rulerOffset +
           int64_t(I32(static_cast<const uint8_t*>(storyRulers.data) + rulerOffset, kRulerLengthAt));
  const uint8_t* record = RulerAt(storyRulers, next);
  // rulerOffset stays on the last whole record, whose ruler then holds for the rest of the story.
  if (!record) {
    nextRulerParagraph = -1;
    return;
  }
  rulerOffset = int32_t(next);
  const uint8_t* following = RulerAt(storyRulers, next + I32(record, kRulerLengthAt));
  nextRulerParagraph = following ? I32(following, kRulerParagraphAt) : -1;
}

int16_t CNisusWriterImporter::IsAtRulerChange() {
  return nextRulerParagraph >= 0 && nextRulerParagraph <= paragraphNumber ? 1 : 0;
}

void CNisusWriterImporter::ApplyRuler(const uint8_t** rulerRecord) {
  const uint8_t* r = rulerOffset >= 0 ? RulerAt(storyRulers, rulerOffset) : nullptr;
  if (rulerRecord) *rulerRecord = r;
  if (!r) return;
  Rule& rule = paramBlock->rule;
  int8_t rightToLeft = I8(r, kRightToLeftAt);
  int64_t firstIndent = I32(r, kFirstIndentAt), leftIndent = I32(r, kLeftIndentAt);
  int64_t rightIndent = I32(r, kRightIndentAt);
  rule.direction = rightToLeft;
  rule.justification = I16(r, kAlignmentAt);
  rule.indentLeft = int32_t(leftIndent);
  // The record holds positions, the rule a distance from the paragraph's edge: first 90 and left
  // 72 give 18; right to left, right 400 and first 380 give 20.
  rule.indentFirst = int32_t(rightToLeft ? rightIndent - firstIndent : firstIndent - leftIndent);
  int64_t textWidth = 0;
  if (pageLayout.data && pageLayout.size >= kPageLayoutBytes) {
    const uint8_t* layout = static_cast<const uint8_t*>(pageLayout.data);
    textWidth = int64_t(I16(layout, kTextRightAt)) - I16(layout, kTextLeftAt);
  }
  // The record's right indent counts from the left edge of the text: text from 72 to 540 is 468
  // wide, so a right indent of 450 gives 18.
  rule.indentRight = int32_t(textWidth - rightIndent);
  int8_t spacingKind = I8(r, kSpacingKindAt);
  // Kinds 0 and 1 become the unit as they are and 2 becomes -1. Any other kind leaves leading,
  // spaceBefore and their units as they were.
  if (spacingKind >= 0 && spacingKind <= 2) {
    // Products in 64 bits, then cut to the fields' 16 bits.
    rule.leading = int16_t(int64_t(I32(r, kLineSpacingAt)) * 10);
    rule.spaceBefore = int16_t(int64_t(I32(r, kSpaceBeforeAt)) * 10);
    int16_t unit = spacingKind == 0 ? 0 : spacingKind == 1 ? 1 : -1;
    rule.leadingUnit = unit;
    rule.spaceBeforeUnit = unit;
  }
  rule.spaceAfter = 0;
  rule.spaceAfterUnit = -1;
  // Tab stops: at most 20, and only those inside the record.
  int64_t tabs = I16(r, kTabCountAt);
  // A record of 88 bytes has room for (88 - 64) / 8 = 3 stops, so a count of 5 is cut to 3; a
  // negative count becomes 0.
  int64_t inside = (int64_t(I32(r, kRulerLengthAt)) - kRulerFieldBytes) / kTabStopBytes;
  if (tabs > kMaxRulerTabs) tabs = kMaxRulerTabs;
  if (tabs > inside) tabs = inside;
  if (tabs < 0) tabs = 0;
  rule.tabs.count = int16_t(tabs);
  for (int64_t i = 0; i < tabs; i++) {
    const uint8_t* stop = r + kRulerFieldBytes + i * kTabStopBytes;
    Tab& tab = rule.tabs.tab[i];
    tab.tabJust = TabKindOf(I8(stop, kTabKindAt));
    tab.tabLead = I8(stop, kTabLeaderAt);
    tab.tabIndent = int16_t(int64_t(int16_t(I32(stop, kTabPositionAt))) - (rightToLeft ? rightIndent : 0));
    tab.decAlign = '.';
  }
}

CBaseTranslator* NewNisusWriterImporter(TranslatorDescriptor* descriptor) {
  // Gives null instead of an exception when memory is short, so the caller has to test the result.
  return new (std::nothrow) CNisusWriterImporter(descriptor);
}
