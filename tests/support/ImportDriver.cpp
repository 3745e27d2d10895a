// The import driver of the tests.
#include "tests/support/ImportDriver.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "foundation/ORelationship.h"
#include "model/OStory.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

// Drives an importer through one ParamBlock and prints what came back as text for tests to
// compare. Drain begins the document, reads the main story, then the kinds listed here in this
// order, and ends the document. BeginStory asks for a story and ReadStory copies it out of the
// block run by run, since the next request reuses the same fields. A status other than 0 from
// these steps goes into fStatus and stops the reading. Dump prints the stories collected so far,
// while DumpTables reads the tables that are in the block.
const int16_t ImportDriver::kStoryKinds[6] = {kHeaderStory,   kFooterStory,  kCommentStory,
                                              kFootnoteStory, kEndnoteStory, kGraphicStory};

namespace {

const char* KindName(int16_t kind) {
  switch (kind) {
    case kMainStory:
      return "main";
    case kHeaderStory:
      return "header";
    case kFooterStory:
      return "footer";
    case kCommentStory:
      return "comment";
    case kFootnoteStory:
      return "footnote";
    case kEndnoteStory:
      return "endnote";
    case kGraphicStory:
      return "graphic";
    default:
      return "?";
  }
}

ImportRequest BeginRequest(int16_t kind) {
  return kind == kMainStory ? kBeginMainStory : ImportRequest(kind);
}
ImportRequest EndRequest(int16_t kind) {
  return kind == kMainStory ? kImportEndMainStory : ImportRequest(int16_t(kImportEndMainStory) + kind);
}

}  // namespace

ImportDriver::ImportDriver() : fTask(new CBaseTask(nullptr)), fOwnsPackage(false), fStatus(0) {
  InitParamBlock(fTask, &fBlock);
  std::memset(static_cast<void*>(&fCheckRecord), 0, sizeof fCheckRecord);
  // Uses a global table that is already there and makes one only when there is none; fOwnsPackage
  // keeps the destructor from disposing of a table made elsewhere.
  if (!gRelationshipsTable) {
    gRelationshipsTable = new CRelationshipsTable();
    fOwnsPackage = true;
  }
}

ImportDriver::~ImportDriver() {
  FreeParamBlock(&fBlock);
  Dispose(&fTask);
  if (fOwnsPackage) Dispose(&gRelationshipsTable);
}

int16_t ImportDriver::Send(CImporter* importer, ImportRequest request, int16_t storyKind) {
  // The importer overwrites this word with its reply, which BeginStory reads after the call.
  fBlock.request = int16_t(request);
  fBlock.storyKind = storyKind;
  return importer->HandleCall(&fBlock);
}

int16_t ImportDriver::CheckFile(CImporter* importer, const std::string& path) {
  fCheckRecord.InitFromPath(path.c_str());
  fBlock.checkFile = &fCheckRecord;
  int16_t status = Send(importer, kCheckFile, 0);
  fBlock.checkFile = nullptr;
  return status;
}

int16_t ImportDriver::BeginDocument(CImporter* importer, const std::string& path) {
  fBlock.file.InitFromPath(path.c_str());
  return Send(importer, kBeginDocument, 0);
}

int16_t ImportDriver::BeginStory(CImporter* importer, int16_t kind) {
  // As the engine clears it before every begin request.
  fBlock.storyRepeats = 0;
  int16_t status = Send(importer, BeginRequest(kind), kind);
  if (status != 0) {
    fStatus = status;
    return 0;
  }
  // 0 has two meanings: with fStatus still 0 the importer has no further story of this kind,
  // otherwise it failed. Drain tells them apart by fStatus.
  return fBlock.request == kRequestDone ? 1 : 0;
}

void ImportDriver::ReadStory(CImporter* importer, int16_t kind) {
  ImportStory story;
  story.kind = kind;
  // Taken before the first run is asked for, because those requests go through the same block.
  story.storyType = fBlock.storyType;
  story.storyMark = fBlock.storyMark;
  story.repeats = fBlock.storyRepeats;
  // strnlen because a name that fills the array may have no terminator.
  story.storyName.assign(fBlock.storyName, strnlen(fBlock.storyName, sizeof fBlock.storyName));
  // maxChunks bounds an importer that never reports an end.
  for (int32_t n = 0; n < maxChunks; n++) {
    // Cleared first, so that an importer that sets no length is read as being at the end, not as
    // repeating its last run.
    fBlock.textLength = 0;
    int16_t status = Send(importer, kNextRun, kind);
    if (status != 0) {
      fStatus = status;
      break;
    }
    if (fBlock.textLength <= 0) break;
    story.chunks.emplace_back();
    ImportChunk& chunk = story.chunks.back();
    int32_t length = fBlock.textLength < kRunTextUnits ? fBlock.textLength : kRunTextUnits;
    chunk.units.assign(reinterpret_cast<const char16_t*>(fBlock.text), size_t(length));
    chunk.txtData = fBlock.form.txtData;
    chunk.laidFormats = fBlock.laidFormats;
    if (keepFormats) {
      chunk.form = std::make_unique<Form>(fBlock.form);
      chunk.rule = std::make_unique<Rule>(fBlock.rule);
      chunk.page = std::make_unique<Page>(fBlock.page);
    }
  }
  // Sent even when a run failed; its status goes into the story and leaves fStatus alone. The
  // story is kept with the chunks read so far.
  story.endStatus = Send(importer, EndRequest(kind), kind);
  stories.push_back(std::move(story));
}

int16_t ImportDriver::Drain(CImporter* importer, const std::string& path) {
  fStatus = BeginDocument(importer, path);
  // The main story is asked for once, the other kinds until the importer declines or fails.
  if (fStatus == 0 && BeginStory(importer, kMainStory)) ReadStory(importer, kMainStory);
  for (int16_t kind : kStoryKinds) {
    while (fStatus == 0 && BeginStory(importer, kind)) ReadStory(importer, kind);
  }
  // Sent on every path, also after a failed begin; its own status is not part of the result.
  Send(importer, kEndDocument, 0);
  return fStatus;
}

std::string ImportDriver::Describe(const std::u16string& units) {
  std::string text;
  char buffer[16];
  // A carriage return gives [13], A stays A, and U+00E9 gives <U+00E9>; the longest form has 8
  // characters. Surrogates are shown one unit at a time.
  for (char16_t unit : units) {
    if (unit < 0x20)
      std::snprintf(buffer, sizeof buffer, "[%d]", int(unit));
    else if (unit < 0x7F)
      std::snprintf(buffer, sizeof buffer, "%c", char(unit));
    else
      std::snprintf(buffer, sizeof buffer, "<U+%04X>", unsigned(unit));
    text += buffer;
  }
  return text;
}

std::string ImportDriver::Dump(bool formats) const {
  std::ostringstream out;
  for (const ImportStory& story : stories) {
    out << KindName(story.kind);
    if (story.kind == kHeaderStory || story.kind == kFooterStory)
      out << " type=" << story.storyType << " mark=" << story.storyMark;
    if (story.kind == kGraphicStory) out << " name=" << story.storyName;
    out << "\n";
    for (const ImportChunk& chunk : story.chunks) {
      out << "  " << Describe(chunk.units);
      if (chunk.txtData) out << " txtData=" << chunk.txtData;
      out << "\n";
      // form, rule and page are set together when keepFormats was on during the read, so testing
      // one covers all three.
      if (!formats || !chunk.form) continue;
      out << "    ";
      PrintTo(*chunk.form, &out);
      out << "\n    ";
      PrintTo(*chunk.rule, &out);
      out << "\n    ";
      PrintTo(*chunk.page, &out);
      out << "\n";
    }
  }
  return out.str();
}

namespace {

// A level text as Describe shows units.
std::string LevelText(const ListLevel& level) {
  // Keeps a missing text apart from one of length 0, which prints as nothing.
  if (!level.levelText) return "(none)";
  return ImportDriver::Describe(
      std::u16string(reinterpret_cast<const char16_t*>(level.levelText), level.levelTextLength));
}

void DumpRuleAndForm(std::ostream& out, const char* indent, const Rule& rule, const Form& form) {
  out << indent;
  PrintTo(rule, &out);
  out << "\n" << indent;
  PrintTo(form, &out);
  out << "\n";
}

// The levels that hold anything.
void DumpLevels(std::ostream& out, const ListLevels& levels, bool formats) {
  static const ListLevel kEmpty = {};
  for (int16_t i = 0; i < kListLevels; i++) {
    const ListLevel& level = levels[i];
    // A byte comparison, so a level is skipped only when all its bytes are zero, padding included.
    if (std::memcmp(&level, &kEmpty, sizeof level) == 0) continue;
    out << "  level " << i << " start=" << level.levelStartAt << " nfc=" << level.levelNfc
        << " jc=" << level.levelJc << " follow=" << level.levelFollow << " text=" << LevelText(level);
    if (level.levelHasPicture) out << " picture=" << level.levelPicture;
    if (level.levelStyle.styleName[0]) out << " style=" << level.levelStyle.styleName;
    out << "\n";
    if (formats) DumpRuleAndForm(out, "    ", level.levelStyle.rule, level.levelStyle.form);
  }
}

}  // namespace

std::string ImportDriver::DumpTables(bool formats) const {
  std::ostringstream out;
  CStyleArray* styles = fBlock.styles;
  // Styles count from 1, and a null table gives no pass at all.
  for (int32_t i = 1; styles && i <= styles->GetCount(); i++) {
    const Style* style = styles->At(i);
    out << "style " << style->styleIndx << " " << style->styleName << " type=" << style->styleType
        << " default=" << style->styleFlag << " base=" << style->styleBase << " next=" << style->styleNext
        << " link=" << style->styleLink << " subs=" << style->styleSubCount;
    if (style->rule.level.ls) out << " list=" << style->rule.level.ls << "/" << style->rule.level.ilvl;
    out << "\n";
    if (formats) DumpRuleAndForm(out, "  ", style->rule, style->form);
  }
  for (int16_t i = 0; i < fBlock.listDefCount; i++) {
    const ListDef& definition = fBlock.listDefs[i];
    char id[16];
    // The cast prints a negative id as its 32 bits: -1 gives FFFFFFFF.
    std::snprintf(id, sizeof id, "%08X", uint32_t(definition.listId));
    out << "listdef " << definition.listDefId << " nsid=" << id << " simple=" << definition.listSimple
        << " multi=" << definition.listMultiLevel << " hybrid=" << definition.listHybrid;
    if (definition.listStyleName[0]) out << " defines=" << definition.listStyleName;
    if (definition.listStyleId[0]) out << " uses=" << definition.listStyleId;
    out << "\n";
    DumpLevels(out, definition.levels, formats);
  }
  for (int16_t i = 0; i < fBlock.listOvrCount; i++) {
    const ListOvr& instance = fBlock.listOvrs[i];
    out << "listovr " << instance.listIlfo << " def=" << instance.listIlst
        << " overrides=" << instance.listOverrideCount << "\n";
    DumpLevels(out, instance.levels, formats);
  }
  // Only the presence of a picture is printed, since its address could change from run to run.
  for (int16_t i = 0; i < fBlock.listPicCount; i++)
    out << "listpic " << fBlock.listPics[i].listPicBulletId
        << (fBlock.listPics[i].picture ? " picture" : " none") << "\n";
  return out.str();
}
