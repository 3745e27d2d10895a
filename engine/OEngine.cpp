// The conversion task's buffers, the ParamBlock's set-up and release, and the
// document-table functions.
#include "engine/OEngine.h"

#include <cstring>
#include <ctime>
#include <new>

#include "engine/OEngineExp.h"
#include "engine/OEngineImp.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OTheme.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngine";

// --- The task.

CBaseTask::CBaseTask(const TaskParams* given) : progress(nullptr), borrowedRegistries(0) {
  if (given)
    CopyTaskParams(&params, given);
  else
    std::memset(&params, 0, sizeof params);
  if (params.importers || params.exporters) borrowedRegistries = 1;
  std::memset(textBuffer, 0, sizeof textBuffer);
  std::memset(dataBuffer, 0, sizeof dataBuffer);
}

CBaseTask::~CBaseTask() {
  Dispose(&progress);
  Dispose(&params.owned);
  if (borrowedRegistries == 0) {
    Dispose(&params.importers);
    Dispose(&params.exporters);
  }
}

void CBaseTask::ClearBuffers() {
  std::memset(textBuffer, 0, sizeof textBuffer);
  std::memset(dataBuffer, 0, sizeof dataBuffer);
}

// --- The block.

ParamBlock::ParamBlock() { std::memset(static_cast<void*>(&file), 0, sizeof file); }

void InitParamBlock(CBaseTask* task, ParamBlock* block) {
  std::memset(static_cast<void*>(block), 0, sizeof *block);
  block->textEncoding = kUTF16Encoding;
  InitForm(&block->form);
  InitRule(&block->rule);
  InitPage(&block->page, task ? task->params.paper : 2);
  if (!task) return;

  task->ClearBuffers();
  block->text = task->textBuffer;
  block->background = task->dataBuffer;

  block->theme = new CTheme();
  ThrowIfNull(block->theme, __LINE__, kUnit);
  block->authors = new CAuthorArray();
  ThrowIfNull(block->authors, __LINE__, kUnit);
  block->colors = new CColorArray();
  ThrowIfNull(block->colors, __LINE__, kUnit);
  block->fonts = new CFontArray();
  ThrowIfNull(block->fonts, __LINE__, kUnit);
  block->styles = new CStyleArray();
  ThrowIfNull(block->styles, __LINE__, kUnit);
}

namespace {

// The number of records of the array that the count names and the block holds.
template <typename Record>
int32_t RecordsHeld(const Record* records, int16_t count) {
  if (!records || count <= 0) return 0;
  int64_t room = BlockSize(records) / int64_t(sizeof(Record));
  return int32_t(count < room ? count : room);
}

}  // namespace

void FreeParamBlock(ParamBlock* block) {
  // Counts are trusted only within the entries the arrays hold.
  int32_t n = RecordsHeld(block->listPics, block->listPicCount);
  for (int32_t i = 0; i < n; i++) Dispose(&block->listPics[i].picture);
  n = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < n; i++) block->listDefs[i].levels.Free();
  n = RecordsHeld(block->listOvrs, block->listOvrCount);
  for (int32_t i = 0; i < n; i++) block->listOvrs[i].levels.Free();
  FreeAndNull(&block->listDefs, __LINE__, kUnit);
  block->listDefCount = 0;
  FreeAndNull(&block->listOvrs, __LINE__, kUnit);
  block->listOvrCount = 0;
  FreeAndNull(&block->listPics, __LINE__, kUnit);
  block->listPicCount = 0;

  Dispose(&block->theme);
  Dispose(&block->authors);
  Dispose(&block->colors);
  Dispose(&block->fonts);
  Dispose(&block->styles);
}

// --- Run text.

UniChar gRunTextBuffer[kRunTextUnits];

namespace {

// Converts one character at a time, each that does not convert as '?'.
int32_t ConvertByCharacter(CUnicode* converter, const UniChar* text, int32_t units, uint8_t* out,
                           int32_t room) {
  int32_t written = 0;
  for (int32_t i = 0; i < units && written < room;) {
    int32_t n = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      n = 2;
    int32_t bytes = converter->Convert(text + i, n * 2, out + written, room - written);
    if (bytes > 0) {
      written += bytes;
    } else {
      out[written++] = '?';
    }
    i += n;
  }
  return written;
}

}  // namespace

void EncodeRunText(ParamBlock* block) {
  CUnicode* converter = nullptr;
  UniChar* copy = nullptr;
  try {
    int32_t units = block->textLength;
    if (units < 0) units = 0;
    if (units > kRunTextUnits) units = kRunTextUnits;
    const UniChar* text = block->text;
    if (units > 0) {
      ThrowIfNullInvalid(text, __LINE__, kUnit);
      if (text == gRunTextBuffer) {
        // The nested-story flattening reads its runs from this buffer: convert a copy.
        copy = static_cast<UniChar*>(NewBlock(uint64_t(units) * sizeof(UniChar), __LINE__, kUnit));
        ThrowIfNull(copy, __LINE__, kUnit);
        std::memcpy(copy, text, size_t(units) * sizeof(UniChar));
        text = copy;
      }
    }
    TextEncoding encoding = TextEncoding(LanguageToEncoding(GetHintLanguage(&block->form)));
    converter = new CUnicode(encoding, 1);
    ThrowIfNull(converter, __LINE__, kUnit);
    auto* out = reinterpret_cast<uint8_t*>(gRunTextBuffer);
    int32_t room = int32_t(sizeof gRunTextBuffer);
    int32_t bytes = units > 0 ? converter->Convert(text, units * 2, out, room) : 0;
    if (bytes == 0 && units > 0) bytes = ConvertByCharacter(converter, text, units, out, room);
    block->textLength = bytes;
    block->text = gRunTextBuffer;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  FreeAndNull(&copy, __LINE__, kUnit);
  Dispose(&converter);
}

// --- Document tables.

void AddAuthor(const char* name, ParamBlock* block) { block->authors->Add(name); }

int32_t FindAuthor(const char* name, ParamBlock* block) { return block->authors->Find(name); }

void AddColor(const ColorRGB* color, ParamBlock* block) { block->colors->Add(color); }

void AddBorderColor(const Border* border, ParamBlock* block) { AddColor(&border->borderTint, block); }

void AddShadingColors(const Shading* shading, ParamBlock* block) {
  AddColor(&shading->patternTint, block);
  AddColor(&shading->patternFill, block);
}

int32_t FindColor(const ColorRGB* color, ParamBlock* block) { return block->colors->Find(color); }

int16_t AddFont(const Font* font, ParamBlock* block) { return block->fonts->Add(font); }

namespace {

constexpr struct {
  const char* name;
  int16_t id;
} kThemeFontNames[] = {
    {"majorAscii", kMajorAsciiFont},       {"majorBidi", kMajorBidiFont},
    {"majorEastAsia", kMajorEastAsiaFont}, {"majorHAnsi", kMajorHAnsiFont},
    {"minorAscii", kMinorAsciiFont},       {"minorBidi", kMinorBidiFont},
    {"minorEastAsia", kMinorEastAsiaFont}, {"minorHAnsi", kMinorHAnsiFont},
};

int16_t ThemeFontId(const char* name) {
  for (const auto& row : kThemeFontNames) {
    if (CompareNames(name, row.name) == 0) return row.id;
  }
  return 0;
}

// A copy of the name cut to the room of fontPCName.
void CutName(char (&dest)[sizeof(Font::fontPCName)], const char* name) {
  size_t length = std::strlen(name);
  if (length > sizeof dest - 1) length = sizeof dest - 1;
  std::memcpy(dest, name, length);
  dest[length] = 0;
}

// A font found by name is numbered after every font of the table, so that no
// two fonts share an RTF number.
int16_t AddNamedFont(const char* name, ParamBlock* block) {
  Font font;
  std::memset(&font, 0, sizeof font);
  CutName(font.fontPCName, name);
  CFontArray* fonts = block->fonts;
  for (int32_t i = 1; i <= fonts->GetCount(); i++) {
    const int16_t number = fonts->At(i)->fontRTFNumber;
    if (number >= font.fontRTFNumber && number < INT16_MAX) font.fontRTFNumber = int16_t(number + 1);
  }
  return AddFont(&font, block);
}

}  // namespace

int16_t FontIdByName(const char* name, ParamBlock* block) {
  char cut[sizeof(Font::fontPCName)];
  CutName(cut, name);
  uint16_t found = block->fonts->FindByName(cut);
  if (found != 0) return static_cast<int16_t>(found);
  int16_t themeId = ThemeFontId(cut);
  if (themeId == 0) return AddNamedFont(cut, block);

  // The typeface is resolved once: one that names a theme font again is taken
  // as a plain name.
  const char* typeface = block->theme->GetThemeFont(themeId);
  if (!typeface) return themeId;
  CutName(cut, typeface);
  found = block->fonts->FindByName(cut);
  if (found != 0) return static_cast<int16_t>(found);
  return AddNamedFont(cut, block);
}

Font* FontById(int16_t id, ParamBlock* block) { return block->fonts->FindById(id); }

void AddStyle(Style* style, ParamBlock* block) { block->styles->Append(style); }

void RenumberFonts(ParamBlock* block) { block->fonts->Renumber(); }

// --- List lookups.

namespace {

// The result of ListDefForOverride; it owns nothing.
ListDef gOverrideDef;

}  // namespace

ListDef* CopyListDef(ListDef* dst, const ListDef* src) {
  std::memcpy(static_cast<void*>(dst), src, sizeof *dst);
  return dst;
}

ListDef* ListDefForOverride(int32_t id, ParamBlock* block) {
  int32_t overrides = RecordsHeld(block->listOvrs, block->listOvrCount);
  int32_t definitions = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& ovr = block->listOvrs[i];
    if (ovr.listIlfo != id) continue;
    for (int32_t j = 0; j < definitions; j++) {
      if (block->listDefs[j].listDefId == ovr.listIlst)
        return CopyListDef(&gOverrideDef, &block->listDefs[j]);
    }
  }
  return nullptr;
}

ListDef* ResolveListStyleLink(ListDef* definition, ParamBlock* block) {
  if (definition->listStyleId[0] == 0) return definition;
  int32_t definitions = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t j = 0; j < definitions; j++) {
    ListDef* candidate = &block->listDefs[j];
    if (CompareText(candidate->listStyleName, definition->listStyleId, 0) == 0) return candidate;
  }
  return definition;
}

// --- The batch.

namespace {

constexpr int16_t kStartLogLine = 10051;
constexpr int16_t kFailedLogLine = 10061;
constexpr int16_t kNoConvertorLogLine = 10062;
constexpr int16_t kNoFilesMessage = 10103;
constexpr int16_t kReasonMessage = 10105;
constexpr int16_t kUnknownFormatMessage = 10107;
constexpr int16_t kInaccessibleMessage = 10109;
constexpr int16_t kFailedMessage = 10111;
constexpr int16_t kUnrecognisedStatus = 10116;
constexpr int16_t kOpenManyQuestion = 10138;
constexpr int16_t kPreparingHeading = 10201;
constexpr int16_t kRemainingHeading = 10202;
// Above this many files the batch asks before it opens them all.
constexpr int32_t kOpenManyFiles = 12;

// Reasons by extension; the empty row ends the table.
constexpr struct {
  const char* extension;
  int16_t reasonId;
  int16_t kindId;  // 0: the reason names no kind
} kFileTypeReasons[] = {
    {"doc", 10122, 0},
    {"docx", 10123, 0},
    {"dmg", 10121, 10124},
    {"exe", 10121, 10125},
    {"pdf", 10121, 10126},
    {"ppt", 10121, 10127},
    {"pptx", 10121, 10128},
    {"sit", 10121, 10129},
    {"xls", 10121, 10130},
    {"xlsx", 10121, 10131},
    {"wpd", 10121, 10132},
    {"zip", 10121, 10133},
    {"", 0, 0},
};

char gReasonBuffer[256];

// A folder's identity: the volume and the index of the file system.
struct FolderId {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

bool GetFolderId(const char* path, FolderId* id) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  BOOL got = GetFileInformationByHandle(h, &information);
  CloseHandle(h);
  if (!got) return false;
  *id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
  return true;
}

// Puts the list's records in the reverse order, so that the first is taken
// from the end without the others being moved.
void ReverseRecords(CTypeArray* list) {
  for (int32_t i = 1, j = list->GetCount(); i < j; i++, j--) {
    void* a;
    void* b;
    list->GetAt(i, &a, 1);
    list->GetAt(j, &b, 1);
    list->SetAt(i, &b, 1);
    list->SetAt(j, &a, 1);
  }
}

}  // namespace

// The folders on the way down to the item being collected.
struct CImportTask::FolderChain {
  FolderId id;
  const FolderChain* above;
};

void RethrowAsFailure(int32_t line, const char* unit) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, line, unit);
  }
}

CImportTask::CImportTask(const TaskParams* given) : CBaseTask(given) {}

CImportTask::~CImportTask() = default;

int16_t RunImportTask(TaskParams* params, int16_t showProgress) {
  int16_t status = 0;
  CImportTask* task = nullptr;
  try {
    task = new CImportTask(params);
    ThrowIfNull(task, __LINE__, kUnit);
    task->Run(showProgress);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    status = fail.fCode;
  } catch (const std::bad_alloc&) {
    status = kNoMemory;
  }
  if (task && params) CopyTaskParams(params, &task->params);
  Dispose(&task);
  return status;
}

void CImportTask::Run(int16_t showProgress) {
  CTypeArray* collected = nullptr;
  CTypeArray* written = nullptr;
  try {
    if (params.logFile) {
      time_t now = time(nullptr);
      params.logFile->PrintLineRes(kStartLogLine, ctime(&now));
    }
    if (showProgress == 1) {
      progress = MakeProgressWindow();
      ThrowIfNull(progress, __LINE__, kUnit);
      gBatchProgress = progress;
      progress->SetHeading(kPreparingHeading);
    }
    collected = new CTypeArray();
    ThrowIfNull(collected, __LINE__, kUnit);
    written = new CTypeArray();
    ThrowIfNull(written, __LINE__, kUnit);

    ThrowIfNullInvalid(params.inputs, __LINE__, kUnit);
    int32_t n = params.inputs->GetCount();
    for (int32_t i = 1; i <= n; i++) {
      FileRecord copy = *params.inputs->GetRecord(i);
      Collect(progress, collected, &copy, int16_t(params.importerIndex), params.fileList);
    }
    // The sources enter the main window's Recent Files list before any is
    // converted; a batch without a main window enters nothing.
    AddToRecentFiles(collected);
    ConvertAll(progress, collected, written);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  } catch (const std::bad_alloc&) {
  }

  try {
    if (params.outputs && written) {
      for (int32_t i = 1; i <= written->GetCount(); i++) params.outputs->AddRecord(written->GetRecord(i), 0);
    }
  } catch (...) {
    Dispose(&collected);
    Dispose(&written);
    gBatchProgress = nullptr;
    Dispose(&progress);
    RethrowAsFailure(__LINE__, kUnit);
  }
  Dispose(&collected);
  Dispose(&written);
  gBatchProgress = nullptr;
  Dispose(&progress);
}

void CImportTask::Collect(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                          int16_t importerIndex, CTypeArray* fileList) {
  CollectWithin(progress, collected, item, importerIndex, fileList, nullptr);
}

void CImportTask::CollectWithin(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                                int16_t importerIndex, CTypeArray* fileList, const FolderChain* above) {
  if (progress && progress->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
  if (item->hidden == 1) return;

  uint32_t kind = item->Kind();
  if (kind == kFileKind) {
    int16_t accepted = 1;
    if (importerIndex >= 0) {
      CTranslator* registry = params.importers ? params.importers : gImporters;
      CTranslator* made = nullptr;
      if (!registry) {
        made = new CTranslator(kImporterRegistry);
        ThrowIfNull(made, __LINE__, kUnit);
        registry = made;
      }
      try {
        accepted = registry->CanRead(importerIndex, &item->name, item->folder);
      } catch (...) {
        Dispose(&made);
        throw;
      }
      Dispose(&made);
    }
    if (accepted) {
      collected->AddRecord(item, 0);
      if (progress) progress->IncrementCount();
    } else if (fileList) {
      LoadResourceText(item->status, kUnrecognisedStatus);
      item->importResult = kFileInaccessible;
      item->exportResult = 0;
      fileList->AddRecord(item, 1);
    }
    return;
  }
  if (kind < kFolderKind) return;

  // A link may lead back to a folder on the way down: it is not entered again.
  FolderChain here;
  here.above = above;
  char path[512];
  std::strcpy(path, item->FullPath());
  if (path[0] && GetFolderId(path, &here.id)) {
    for (const FolderChain* f = above; f; f = f->above) {
      if (f->id.volume == here.id.volume && f->id.indexHigh == here.id.indexHigh &&
          f->id.indexLow == here.id.indexLow)
        return;
    }
  } else {
    here.id = {0, 0, 0};
  }

  CFile folder(&item->name, item->folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
  // The walk runs to its end, so the enumeration is closed again; a failure
  // leaves the folder object, which closes it.
  while (CFile* entry = folder.NextEntry()) {
    FileRecord record;
    try {
      record.InitFromName(&entry->name, entry->folder);
    } catch (...) {
      Dispose(&entry);
      throw;
    }
    Dispose(&entry);
    CollectWithin(progress, collected, &record, importerIndex, fileList, &here);
  }
}

void CImportTask::ConvertAll(CProgressSink* progress, CTypeArray* collected, CTypeArray* written) {
  FileRecord source, intermediate, output;
  source.Clear();
  intermediate.Clear();
  output.Clear();

  if (params.preCheck) ThrowIfError(params.preCheck(collected), __LINE__, kUnit);
  int32_t n = collected->GetCount();
  if (n == 0) {
    if (params.quiet != 1) AlertById(nullptr, kNoFilesMessage, kAlertIconInfo);
    Throw(kSilentAbort, __LINE__, kUnit);
  }
  if (gPreferences.openMode != 0 && n > kOpenManyFiles && params.quiet != 1) {
    if (Confirm(&gPreferences.dontAskOpenMany, kOpenManyQuestion, int(n)) != 1)
      Throw(kSilentAbort, __LINE__, kUnit);
  }
  if (progress) progress->Alert();
  if (n > 1) params.quiet = 1;

  ReverseRecords(collected);
  while (collected->GetCount() > 0) {
    CImportEngine* importEngine = nullptr;
    CExportEngine* exportEngine = nullptr;
    bool dropIntermediate = false;
    FileRecord* taken = nullptr;
    int32_t listIndex = 0;
    CFail failure(0, 0, nullptr);
    bool failed = false;
    try {
      int32_t remaining = collected->GetCount();
      if (progress) {
        progress->ClearStop();
        progress->SetHeading(kRemainingHeading);
        progress->SetCount(remaining);
      }
      taken = collected->GetRecord(remaining);
      collected->RemoveAt(remaining, 1);
      source = *taken;
      intermediate = *taken;
      output = *taken;

      importEngine =
          new CImportEngine(progress, params.importers, &source, &intermediate, this,
                            int32_t(int16_t(params.importerIndex)), params.hookIndex, params.quiet,
                            params.deleteIntermediate, params.uniqueNames, params.logFile, params.fileList);
      ThrowIfNull(importEngine, __LINE__, kUnit);
      importEngine->Run(&listIndex);

      bool shown = false;
      if (gPreferences.showIntermediateXml == 1) {
        UniName application;
        char applicationFolder[512];
        if (FindAssociatedApp(0, 0, "xml", &application, applicationFolder) == 0)
          shown =
              OpenDocumentWith(&application, applicationFolder, &intermediate.name, intermediate.folder) == 0;
      }
      params.importerIndex = importEngine->importerIndex;

      if (params.targetIndex != -1) {
        // From here the intermediate document is the export's: it goes when
        // the file ends, unless an application was started on it.
        dropIntermediate = !shown;
        exportEngine =
            new CExportEngine(progress, params.exporters, &intermediate, &output, this, params.appendNotes, 0,
                              params.targetIndex, params.quiet, params.askBeforeReplace, params.uniqueNames,
                              params.buildOutputName, params.deleteIntermediate, params.skipAppendedStories,
                              0, params.destinationFolder, params.logFile, params.fileList);
        ThrowIfNull(exportEngine, __LINE__, kUnit);
        exportEngine->Run();
        if (gPreferences.openMode == 1) {
          OpenDocument(&output.name, output.folder);
        } else if (gPreferences.openMode == 2) {
          OpenDocumentWith(&gPreferences.openApplication.name, gPreferences.openApplication.folder,
                           &output.name, output.folder);
        }
        if (written) written->AddRecord(&output, 1);
      }
      if (progress) progress->DecrementCount();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      failure = fail;
      failed = true;
    } catch (const std::bad_alloc&) {
      failure = CFail(kNoMemory, __LINE__, kUnit);
      failed = true;
    }
    FileRecord copy;
    if (taken)
      copy = *taken;
    else
      copy.Clear();
    Dispose(&importEngine);
    Dispose(&exportEngine);
    if (dropIntermediate) {
      CFile intermediateFile(&intermediate.name, intermediate.folder, kAnyFileType, kAnyFileType, 1, 0,
                             GENERIC_READ, 0);
      intermediateFile.Delete();
    }
    FreeAndNull(&taken, __LINE__, kUnit);
    if (failed) ReportFailure(copy, failure, params.quiet, listIndex);
  }
}

void CImportTask::ReportFailure(FileRecord record, const CFail& failure, int16_t quiet, int32_t listIndex) {
  char name[256];
  UniNameToC(&record.name, name);
  const char* unit = failure.fUnitName ? failure.fUnitName : "";
  if (params.logFile) {
    if (failure.fCode == kNoTranslator)
      params.logFile->PrintLineRes(kNoConvertorLogLine, name);
    else
      params.logFile->PrintLineRes(kFailedLogLine, name, int(failure.fCode), int(failure.fLine), unit);
  }
  if (params.fileList) {
    FileRecord* entry = params.fileList->GetRecord(listIndex);
    if (entry) entry->importResult = failure.fCode;
  }
  if (quiet == 1) {
    if (failure.fCode == kSilentAbort) Throw(kSilentAbort, __LINE__, kUnit);
    return;
  }
  switch (failure.fCode) {
    case kHandedToOtherApplication:
      return;
    case kNoTranslator: {
      const char* reason = DescribeType(&record);
      if (reason)
        AlertById(&failure, kReasonMessage, kAlertIconError, name, reason);
      else
        AlertById(&failure, kUnknownFormatMessage, kAlertIconError, name);
      break;
    }
    case kFileInaccessible:
      AlertById(&failure, kInaccessibleMessage, kAlertIconError, name);
      break;
    case kSilentAbort:
      break;
    default:
      AlertById(&failure, kFailedMessage, kAlertIconError, name);
      break;
  }
  Throw(kSilentAbort, __LINE__, kUnit);
}

char* CImportTask::DescribeType(const FileRecord* record) {
  char name[256];
  UniNameToC(&record->name, name);
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  const char* extension = dot + 1;
  for (const auto& row : kFileTypeReasons) {
    if (!row.extension[0]) break;
    if (CompareText(extension, row.extension, 0) != 0) continue;
    if (row.kindId != 0) {
      char kind[256];
      LoadResourceText(kind, row.kindId);
      FormatResource(gReasonBuffer, sizeof gReasonBuffer, row.reasonId, kind);
    } else {
      FormatResource(gReasonBuffer, sizeof gReasonBuffer, row.reasonId);
    }
    return gReasonBuffer;
  }
  return nullptr;
}
