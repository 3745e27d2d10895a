// The import engine of one source file, and the style and list-level elements
// of the intermediate document.
#include "engine/OEngineImp.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/OEngine.h"
#include "engine/OEngineShell.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/ORelationship.h"
#include "foundation/OShell.h"
#include "foundation/OrvexFolders.h"
#include "model/OPicture.h"
#include "model/OPictureGif.h"
#include "model/OProgress.h"
#include "model/ORunMemo.h"
#include "model/OStorage.h"
#include "model/OrvexTask.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRecordTexts.h"
#include "records/OStoryRule.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngineImp";

namespace {

constexpr int16_t kLoadingLabel = 10203;
constexpr int16_t kReadingLabel = 10204;
constexpr int16_t kNameFile = 10207;
constexpr int16_t kNameAndKindFile = 10208;
constexpr int16_t kReadingStatus = 10214;
constexpr int16_t kVerifyingStatus = 10215;
constexpr int16_t kUnknownErrorStatus = 10115;
constexpr int16_t kReadingLogLine = 10055;
constexpr int16_t kElapsedLogLine = 10056;
constexpr int16_t kOpenElsewhereQuestion = 10139;

constexpr FileTypeCode kTempType = MakeTypeCode('t', 'e', 'm', 'p');
constexpr FileTypeCode kTempCreator = MakeTypeCode('Q', 'b', 'r', 'w');
const char kIntermediateExtension[] = ".xml";
// The longest file name, in bytes of the file-name code page.
constexpr size_t kNameRoom = 255;

// Progress callback kinds.
constexpr int16_t kResetCallback = 1;
constexpr int16_t kStageCallback = 2;
constexpr int16_t kProgressCallback = 3;

// The intermediate file's name: the source's name cut at its last '.' and
// ".xml"; a stem too long for a name with the extension is shortened at a
// character boundary. name holds 256 bytes.
void IntermediateName(const char* sourceName, char* name) {
  std::strcpy(name, sourceName);
  char* dot = std::strrchr(name, '.');
  if (dot) *dot = 0;
  size_t stem = std::strlen(name);
  size_t room = kNameRoom - (sizeof kIntermediateExtension - 1);
  if (stem > room) {
    stem = room;
    // Back over the continuation bytes of a character that would be cut.
    while (stem > 0 && (uint8_t(name[stem]) & 0xC0) == 0x80) stem--;
    name[stem] = 0;
  }
  std::strcat(name, kIntermediateExtension);
}

}  // namespace

CImportEngine::CImportEngine(CProgressSink* progressWindow, CImporterTable* translator,
                             FileRecord* sourceRecord, FileRecord* intermediateRecord, CImportTask* task,
                             int32_t importerIndex, int16_t hookIndex, int16_t quiet,
                             int16_t deleteIntermediate, int16_t uniqueNames, CFile* log,
                             CTypeArray* fileList)
    : progressWindow(progressWindow),
      translator(translator),
      fileList(fileList),
      descriptor(nullptr),
      storage(nullptr),
      sheetStream(nullptr),
      sourceRecord(sourceRecord),
      intermediateRecord(intermediateRecord),
      task(task),
      log(log),
      sourceFile(nullptr),
      intermediateFile(nullptr),
      importerIndex(importerIndex),
      hookIndex(hookIndex),
      quiet(quiet),
      deleteIntermediate(deleteIntermediate),
      uniqueNames(uniqueNames) {}

CImportEngine::~CImportEngine() = default;

void CImportEngine::Run(int32_t* listIndex) {
  char name[256];
  UniNameToC(&sourceRecord->name, name);
  if (progressWindow) {
    progressWindow->SetLabel(kLoadingLabel);
    progressWindow->SetFile(kNameFile, name);
    progressWindow->ResetProgress();
    progressWindow->ClearStatus();
  } else if (task && task->params.progressCallback) {
    task->params.progressCallback(kResetCallback, 0, 0, task->params.callbackData);
  }

  if (fileList) {
    LoadResourceText(sourceRecord->status, kUnknownErrorStatus);
    sourceRecord->importResult = -1;
    sourceRecord->exportResult = -1;
    *listIndex = fileList->AddRecord(sourceRecord, 0);
  }

  Import();

  if (fileList) {
    FileRecord* entry = fileList->GetRecord(*listIndex);
    if (entry) entry->importResult = 0;
    intermediateRecord->SetListId(uint32_t(*listIndex));
  }
}

void CImportEngine::Import() {
  double start = GetTickTime();
  bool madeRegistry = false;
  bool opened = false;
  try {
    if (!translator) {
      translator = new CImporterTable(kImporterRegistry);
      madeRegistry = true;
    }
    ThrowIfError(CheckFileReadable(&sourceRecord->name, sourceRecord->folder), __LINE__, kUnit);
    ThrowIfError(translator->Open(&importerIndex, &descriptor, &sourceRecord->name, sourceRecord->folder),
                 __LINE__, kUnit);
    opened = true;

    char name[256];
    UniNameToC(&sourceRecord->name, name);
    if (descriptor->openWithType != 0) {
      // A foreign kind: offered to the application registered for it.
      int16_t code = kNoTranslator;
      UniName application;
      char applicationFolder[512];
      if (FindAssociatedApp(descriptor->openWithType, descriptor->openWithCreator,
                            descriptor->openWithExtension, &application, applicationFolder) == 0) {
        char displayName[256];
        GetAppDisplayName(&application, applicationFolder, displayName);
        if (EngineConfirm(EngineQuestion::kOpenElsewhere, kOpenElsewhereQuestion, name, displayName) == 1) {
          if (EngineShell()->OpenDocumentWith(&application, applicationFolder, &sourceRecord->name,
                                              sourceRecord->folder) == 0)
            code = kHandedToOtherApplication;
        } else {
          code = kHandedToOtherApplication;
        }
      }
      Throw(code, __LINE__, kUnit);
    }

    char logged[2 * sizeof name];
    if (log)
      log->PrintLineRes(kReadingLogLine, EscapeControls(name, logged, sizeof logged), descriptor->name);
    if (progressWindow) {
      progressWindow->SetLabel(kReadingLabel);
      progressWindow->SetFile(kNameAndKindFile, name, descriptor->name);
      progressWindow->ResetProgress();
      progressWindow->ClearStatus();
    } else if (task && task->params.progressCallback) {
      task->params.progressCallback(kStageCallback, kReadingLabel, reinterpret_cast<intptr_t>(sourceRecord),
                                    task->params.callbackData);
      task->params.progressCallback(kResetCallback, 0, 0, task->params.callbackData);
    }

    sourceFile = new CFile(&sourceRecord->name, sourceRecord->folder, kAnyFileType, kAnyFileType, 1, 0,
                           GENERIC_READ, GENERIC_READ);
    ThrowIfError(sourceFile->Open(), __LINE__, kUnit);

    // A cache cleaner may have emptied the temporary folder since the last
    // file: its chain is made again before this file's temporary files.
    MendTempFolder();
    char intermediateName[256];
    IntermediateName(name, intermediateName);
    CFile* intermediate = new CFile(intermediateName, gTempFolder, kTempType, kTempCreator, 1, 0,
                                    GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
    // Other programs convert into the same temporary folder: the file is made
    // here, exclusively, under the first free form of its name, so that it is
    // this conversion's alone. The source itself, or a file another
    // conversion holds, is never taken. A document read back at once, in this
    // program's own folder, only takes its name: its file is made,
    // exclusively, when it is first written, and most never are.
    const bool unmade = readBack == 1 && descriptor->conversionMode == 1 && OwnsTempFolder();
    int32_t created = unmade ? intermediate->NameUnique() : intermediate->CreateUnique();
    if (created != 0) {
      Dispose(&intermediate);
      Throw(created, __LINE__, kUnit);
    }
    intermediateFile = intermediate;

    // The package logs the parts of this file that it passes over.
    if (gRelationshipsTable) gRelationshipsTable->log = log;
    ScopeExit unlog([] {
      if (gRelationshipsTable) gRelationshipsTable->log = nullptr;
    });
    // The pictures of a file for a target that writes none keep their GIFs.
    const bool gifsMadePng = gGifsMadePng;
    gGifsMadePng = picturesUnwritten != 1;
    ScopeExit restoreGifs([gifsMadePng] { gGifsMadePng = gifsMadePng; });
    switch (descriptor->conversionMode) {
      case 1:
        storage = new CStorage(intermediateFile, 1);
        ThrowIfError(WriteDocument(), __LINE__, kUnit);
        // Saved now, so that a file that cannot be written fails the import;
        // a document read back at once is written only when it is needed.
        if (readBack == 1)
          storage->SaveLater(unmade);
        else
          ThrowIfError(storage->Save(), __LINE__, kUnit);
        break;
      case 2:
        Throw(kInvalid, __LINE__, kUnit);
      case 0:
        ReportProgress(100, 50);
        ReportProgress(100, 100);
        break;
      default:
        break;
    }

    double end = GetTickTime();
    if (log) log->PrintLineRes(kElapsedLogLine, (end - start) / 1000.0);

    FileRecord record;
    record.InitFromName(&intermediateFile->name, intermediateFile->folder);
    *intermediateRecord = record;

    // The import hands its document to the export here: one that cannot be
    // kept or written fails the import.
    ThrowIfError(storage ? storage->Finish() : 0, __LINE__, kUnit);
    Dispose(&storage);
    translator->Close();
    opened = false;
    if (madeRegistry) Dispose(&translator);
    Dispose(&sourceFile);
    Dispose(&intermediateFile);
  } catch (...) {
    if (storage) {
      storage->DontSave();
      Dispose(&storage);
    }
    if (opened) translator->Close();
    if (madeRegistry) Dispose(&translator);
    if (intermediateFile) intermediateFile->Delete();
    DeletePictureFiles();
    Dispose(&sourceFile);
    Dispose(&intermediateFile);
    RethrowAsFailure(__LINE__, kUnit);
  }
}

void CImportEngine::ReportProgress(int32_t done, int32_t total) {
  if (progressWindow) {
    progressWindow->SetProgress(done, total);
    if (done > total) {
      // Said once: a length estimated short passes its total at every chunk.
      progressWindow->SetStatusOnce(kVerifyingStatus, 0);
    } else {
      int64_t percent = total > 0 ? int64_t(done) * 100 / total : 100;
      progressWindow->SetStatusOnce(kReadingStatus, int32_t(percent));
    }
  } else if (task && task->params.progressCallback) {
    task->params.progressCallback(kProgressCallback, done, total, task->params.callbackData);
  }
}

// --- Style and list-level elements.

namespace {

// The sub-styles that are written: at most 9, and none past a missing one.
int16_t SubStylesWritten(const Style* style) {
  int16_t n = style->styleSubCount;
  if (n < 0) n = 0;
  if (n > kMaxSubStyles) n = kMaxSubStyles;
  for (int16_t i = 0; i < n; i++) {
    if (!style->subStyles[i]) return i;
  }
  return n;
}

}  // namespace

namespace {

// The name of a style element, "STYLE%03d" of its index.
struct StyleName {
  char text[16];
  explicit StyleName(int16_t index) { FormatText(text, sizeof text, "STYLE%03d", int(index)); }
};

// One record of a style as the child name of its element, written from
// record or, with target, read into target (which is record); through texts
// when given. False when the format failed.
template <typename Block, typename WriteChild, typename ReadChild>
bool RecordText(CTextView* element, const char* name, const Block* record, Block* target,
                CRecordTexts<Block>* texts, WriteChild write, ReadChild read) {
  auto writeChild = [&](CTextView* parent, const Block* block) {
    CTextView child(parent, name, 1);
    return write(&child, block);
  };
  auto readChild = [&](CTextView* parent, Block* block) {
    CTextView child(parent, name, 1);
    return read(&child, block);
  };
  if (texts)
    return (target ? texts->Read(element, target, readChild)
                   : texts->Write(element, name, record, writeChild)) == 0;
  return (target ? readChild(element, target) : writeChild(element, record)) == 0;
}

// The style's element on a text view, its sub-styles nested. Writing, style
// is the record; reading, target is that same record, cleared, and each
// sub-style is made as its element comes (taken from records' cleared ones
// when it is given), the count saying which the record holds. With texts, the
// records repeated in one table are written or read once (see
// CRecordTexts). False when a format failed; the view says whether the text
// did.
bool StyleText(CTextView* element, const Style* style, Style* target, CStyleArray* records,
               CStyleRecordTexts* texts) {
  int16_t subCount = target ? 0 : SubStylesWritten(style);
  const int16_t* count = target ? &style->styleSubCount : &subCount;
  element->Write(
      nullptr, 0, kStyleFields,
      {&style->styleAttr, &style->styleType, &style->styleFlag, &style->styleIndx, &style->styleSort,
       &style->styleBits, &style->styleBase, &style->styleNext, &style->styleLink, &style->styleName, count});
  if (!RecordText(
          element, "styleForm", &style->form, target ? &target->form : nullptr,
          texts ? &texts->forms : nullptr,
          [](CTextView* view, const Form* form) { return WriteForm(view, form); },
          [](CTextView* view, Form* form) { return ReadForm(view, form); }))
    return false;
  if (!RecordText(
          element, "styleRule", &style->rule, target ? &target->rule : nullptr,
          texts ? &texts->rules : nullptr,
          [texts](CTextView* view, const Rule* rule) {
            return WriteRule(view, rule, texts ? &texts->rows : nullptr);
          },
          [texts](CTextView* view, Rule* rule) {
            return ReadRule(view, rule, texts ? &texts->rows : nullptr);
          }))
    return false;
  if (!RecordText(
          element, "stylePage", &style->page, target ? &target->page : nullptr,
          texts ? &texts->pages : nullptr,
          [](CTextView* view, const Page* page) { return WritePage(view, page); },
          [](CTextView* view, Page* page) { return ReadPage(view, page); }))
    return false;
  if (target) {
    // The record has room for nine; a negative count has none.
    subCount = target->styleSubCount;
    if (subCount > kMaxSubStyles) subCount = kMaxSubStyles;
    if (subCount < 0) subCount = 0;
    target->styleSubCount = 0;
  }
  for (int16_t i = 0; i < subCount; i++) {
    // The view keeps the name until it ends.
    const StyleName name(i);
    CTextView child(element, name.text, 1);
    const Style* sub = style->subStyles[i];
    Style* subTarget = nullptr;
    if (target) {
      if (records) {
        subTarget = records->TakeCleared();
      } else {
        subTarget = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kUnit));
        if (subTarget) std::memset(static_cast<void*>(subTarget), 0, sizeof(Style));
      }
      if (!subTarget) return false;
      target->subStyles[i] = subTarget;
      target->styleSubCount = int16_t(i + 1);
      sub = subTarget;
    }
    if (!StyleText(&child, sub, subTarget, records, texts)) return false;
  }
  return true;
}

// The colours a whole WriteStyle enters, in its order.
void AddStyleColors(const Style* style, ParamBlock* doc) {
  AddFormColors(&style->form, doc);
  AddRuleColors(&style->rule, doc);
  AddPageColors(&style->page, doc);
  int16_t subCount = SubStylesWritten(style);
  for (int16_t i = 0; i < subCount; i++) AddStyleColors(style->subStyles[i], doc);
}

// The style's element is kept as its text from the start, written straight
// as that text, which saves as the elements would; false, with nothing
// changed, when it cannot be (a level text, say).
bool KeepStyleAsText(CStream* element, const Style* style, ParamBlock* doc, CStyleRecordTexts* texts) {
  std::string text;
  bool failed = false;
  try {
    // Room for most entries at once; the kept text gives back what it does not use.
    text.reserve(4096);
    CTextView view(&text, reinterpret_cast<const char*>(element->element->name), &failed);
    if (!StyleText(&view, style, nullptr, nullptr, texts)) failed = true;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (failed || !element->KeepText(std::move(text), true)) return false;
  if (doc) AddStyleColors(style, doc);
  return true;
}

}  // namespace

void WriteStyle(CStream* parent, int16_t index, const Style* style, ParamBlock* doc,
                CStyleRecordTexts* texts) {
  CStream element(parent, StyleName(index).text, 1);
  if (KeepStyleAsText(&element, style, doc, texts)) return;
  {
    CStream child(&element, "styleForm", 1);
    WriteForm(&child, &style->form, doc);
  }
  {
    CStream child(&element, "styleRule", 1);
    WriteRule(&child, &style->rule, doc);
  }
  {
    CStream child(&element, "stylePage", 1);
    WritePage(&child, &style->page, doc);
  }
  int16_t subCount = SubStylesWritten(style);
  element.Write(nullptr, 0, kStyleFields,
                {&style->styleAttr, &style->styleType, &style->styleFlag, &style->styleIndx,
                 &style->styleSort, &style->styleBits, &style->styleBase, &style->styleNext,
                 &style->styleLink, &style->styleName, &subCount});
  for (int16_t i = 0; i < subCount; i++) WriteStyle(&element, i, style->subStyles[i], doc);
}

bool ReadStyleText(const std::string& text, const char* name, Style* style, CStyleArray* records,
                   CStyleRecordTexts* texts) {
  return ReadWrittenText(text, name,
                         [&](CTextView* view) { return StyleText(view, style, style, records, texts); });
}

int32_t LevelTextUnits(const ListLevel* level) {
  if (!level->levelText) return 0;
  // The count is trusted only within the block that holds the text.
  int64_t room = BlockSize(level->levelText) / int64_t(sizeof(UniChar));
  return int32_t(int64_t(level->levelTextLength) < room ? int64_t(level->levelTextLength) : room);
}

void WriteLevel(CStream* parent, int16_t index, const ListLevel* level, ParamBlock* doc) {
  CStream element(parent, FormatText(nullptr, 0, "LEVEL%03d", int(index)), 1);
  const int32_t units = LevelTextUnits(level);
  element.Write(
      level->levelText, units, kLevelFields,
      {&level->levelStartAt, &level->levelNfc, &level->levelJc, &level->levelNfcn, &level->levelJcn,
       &level->levelOld, &level->levelPrev, &level->levelPrevSpace, &level->levelIndent, &level->levelSpace,
       &level->levelnumbers, &level->levelTplc, &level->levelTentative, &level->levelFollow,
       &level->levelLegal, &level->levelNoRestart, &level->levelHasPicture, &level->levelPicture});
  {
    CStream child(&element, "levelForm", 1);
    WriteForm(&child, &level->levelStyle.form, doc);
  }
  CStream child(&element, "levelRule", 1);
  WriteRule(&child, &level->levelStyle.rule, doc);
}
