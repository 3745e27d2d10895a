// The export engine's document and file levels, the run-table lookups, the
// object-kind filter and the nested export.
#include "engine/OEngineExp.h"

#include <cstring>
#include <ctime>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "engine/OEngineShell.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OAlloc.h"
#include "foundation/OArrays.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "foundation/OrvexFolders.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "model/OrvexTask.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngineExp";

namespace {

constexpr size_t kPathRoom = 512;
// Bytes of a file name in the file-name code page.
constexpr size_t kNameBytes = 255;
constexpr int32_t kMaxCounter = 32767;

// String ids.
constexpr int16_t kWritingLogLine = 10057;
constexpr int16_t kElapsedLogLine = 10058;
constexpr int16_t kOverwriteFileQuestion = 10113;
constexpr int16_t kOverwriteFolderQuestion = 10114;
constexpr int16_t kWritingLabel = 10205;
constexpr int16_t kFileLine = 10209;
constexpr int16_t kPreparingStatus = 10216;
constexpr int16_t kWritingStatus = 10217;

constexpr AlertStyle kFolderQuestionStyle = kAlertIconInfo | kAlertSecondButton;
constexpr AlertStyle kFileQuestionStyle = kAlertIconInfo | kAlertThirdButton;

// The task's callback kinds.
constexpr int16_t kCallbackStart = 1;
constexpr int16_t kCallbackText = 2;
constexpr int16_t kCallbackProgress = 3;

// Copies a path into a 512-byte buffer; a path that does not fit names
// nothing, so that no other folder is used in its place.
void CopyPath(char* dest, const char* path) {
  size_t n = path ? std::strlen(path) : 0;
  if (n >= kPathRoom) n = 0;
  std::memcpy(dest, path ? path : "", n);
  dest[n] = 0;
}

// The length of the longest prefix of text[0..n) that ends at a character
// boundary of UTF-8 text and holds at most room bytes.
size_t CutAtCharacter(const char* text, size_t n, size_t room) {
  if (n <= room) return n;
  size_t cut = room;
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) cut--;
  return cut;
}

// stem (shortened to fit), digits and extension, at most kNameBytes bytes.
void JoinName(char* out, const char* stem, const char* digits, const char* extension) {
  size_t nd = std::strlen(digits), ne = std::strlen(extension), ns = std::strlen(stem);
  size_t room = kNameBytes > nd + ne ? kNameBytes - nd - ne : 0;
  ns = CutAtCharacter(stem, ns, room);
  std::memcpy(out, stem, ns);
  std::memcpy(out + ns, digits, nd);
  std::memcpy(out + ns + nd, extension, ne + 1);
}

// Copies the whole file at path into the closed file to, which it opens,
// writes from its start and closes. 0, or the file layer's error.
int32_t CopyFileInto(const char* path, CFile* to) {
  UniName name;
  char folder[kPathRoom];
  if (int32_t status = SplitPath(path, &name, folder, 0); status != 0) return status;
  CFile from(&name, folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
  uint32_t size = 0;
  int32_t status = from.Open();
  if (status == 0) status = from.GetSize(&size);
  if (status == 0) status = to->Open();
  static constexpr uint32_t kPiece = 64 * 1024;
  uint8_t* piece = status == 0 ? static_cast<uint8_t*>(NewBlock(kPiece, __LINE__, kUnit)) : nullptr;
  ScopeExit release([&] { FreeAndNull(&piece, __LINE__, kUnit); });
  if (status == 0 && !piece) status = kNoMemory;
  for (uint32_t done = 0; status == 0 && done < size; done += kPiece) {
    uint32_t n = size - done < kPiece ? size - done : kPiece;
    status = from.Read(piece, n, 1, 0);
    if (status == 0) status = to->Write(piece, n, 1, 0);
  }
  int32_t closed = to->Close();
  return status != 0 ? status : closed;
}

// Deletes a partial output and drops its note; a partial that stays (its
// folder would not let it go) keeps its note, for a later start to delete.
void LetGoOfPartial(CFile* partial, CFile** note) {
  if (partial->Delete() != 0 && partial->Exists() == 1)
    Dispose(note);
  else
    DropTemporaryNote(note);
}

}  // namespace

// --- The engine object.

CExportEngine::CExportEngine(CProgressSink* progressWindow, CExporterTable* translator,
                             FileRecord* intermediateRecord, FileRecord* outputRecord, CImportTask* task,
                             int16_t appendNotes, int16_t passOnValue, int32_t targetIndex, int16_t quiet,
                             int16_t askBeforeFileOverwrite, int16_t unique, int16_t buildOutputName,
                             int16_t deleteIntermediate, int16_t textOnly, int16_t /*unused*/,
                             const char* destinationFolder, CFile* log, CTypeArray* fileList)
    : progressWindow(progressWindow),
      storage(nullptr),
      sheetStream(nullptr),
      translator(translator),
      fileList(fileList),
      descriptor(nullptr),
      intermediateRecord(intermediateRecord),
      outputRecord(outputRecord),
      task(task),
      log(log),
      intermediateFile(nullptr),
      outputFile(nullptr),
      appendNotes(appendNotes),
      tableMode(0),
      passOnValue(passOnValue),
      targetIndex(targetIndex),
      quiet(quiet),
      askBeforeFileOverwrite(askBeforeFileOverwrite),
      unique(unique),
      buildOutputName(buildOutputName),
      deleteIntermediate(deleteIntermediate),
      textOnly(textOnly),
      destinationFolder(destinationFolder),
      headerStep(0),
      mainStoryLength(0),
      referenceCount{},
      headerFailure(0, 0, nullptr) {}

CExportEngine::~CExportEngine() = default;

void CExportEngine::Notify(int16_t kind, intptr_t a, intptr_t b) {
  if (task && task->params.progressCallback)
    task->params.progressCallback(kind, a, b, task->params.callbackData);
}

void CExportEngine::Run() {
  try {
    if (progressWindow) {
      progressWindow->SetLabel(kWritingLabel);
      progressWindow->ShowFile("");
      progressWindow->ResetProgress();
      progressWindow->ClearStatus();
    } else {
      Notify(kCallbackStart, 0, 0);
    }
    Export();
    if (fileList) {
      FileRecord* entry = fileList->GetRecord(int32_t(intermediateRecord->ListId()));
      if (entry) entry->exportResult = 0;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    throw;
  }
}

void CExportEngine::ReportProgress(int32_t done, int32_t total) {
  if (progressWindow) {
    int64_t percent = total > 0 ? int64_t(done) * 100 / total : 0;
    if (percent > INT32_MAX) percent = INT32_MAX;
    if (percent < INT32_MIN) percent = INT32_MIN;
    progressWindow->SetProgress(done, total);
    progressWindow->SetStatusOnce(kWritingStatus, int32_t(percent));
  } else {
    Notify(kCallbackProgress, done, total);
  }
}

int16_t CExportEngine::EndDocument(ParamBlock* block) {
  ThrowIfNullInvalid(translator, __LINE__, kUnit);
  ThrowIfError(translator->SendRequest(ExportRequest::kEndDocument, block), __LINE__, kUnit);
  FreeParamBlock(block);
  return 1;
}

int32_t CExportEngine::TableHook(CStory*, ParamBlock*) { return 0; }

int32_t CExportEngine::PictureHook(CPicture*) { return 0; }

// --- Output file naming.

void CExportEngine::MakeOutputName(TranslatorDescriptor* descriptor, UniName* name, const char* folder,
                                   int16_t unique) {
  // The whole name in the file-name code page: up to three bytes a unit.
  char stem[3 * kUniNameMax + 1];
  stem[0] = 0;
  if (EngineShell()->NameByDate() == 1) {
    const struct tm* now = FetchLocalTime();
    ThrowIfNull(now, __LINE__, kUnit);
    FormatText(stem, sizeof stem, "%04d-%02d-%02d-%02d", now->tm_year + 1900, now->tm_mon + 1, now->tm_mday,
               now->tm_sec);
  } else if (name->count > 0) {
    uint16_t count = name->count > kUniNameMax ? kUniNameMax : name->count;
    size_t n = ConvertCharset(kFileNameCharset, "UTF-16LE", name->units, count * sizeof(UniChar), stem,
                              sizeof stem - 1);
    if (n == 0) Throw(ERROR_INVALID_NAME, __LINE__, kUnit);
    stem[n] = 0;
  }
  StripExtension(stem);

  char extension[8] = "";
  const char* kindExtension = descriptor->kinds[0].extension;
  size_t ne = strnlen(kindExtension, sizeof descriptor->kinds[0].extension);
  if (ne > 0) FormatText(extension, sizeof extension, ".%.*s", int(ne), kindExtension);

  char candidate[kNameBytes + 1];
  for (int32_t counter = 0;; counter++) {
    if (counter > kMaxCounter) Throw(kAlreadyExists, __LINE__, kUnit);
    char digits[8] = "";
    if (counter > 0) FormatText(digits, sizeof digits, "%d", int(counter));
    JoinName(candidate, stem, digits, extension);
    // An empty name would name the folder itself.
    if (!candidate[0]) Throw(ERROR_INVALID_NAME, __LINE__, kUnit);
    if (unique != 1) break;
    CFile probe(candidate, folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, 0);
    if (probe.Exists() != 1) break;
  }
  CToUniName(name, candidate);
}

// --- Export of one file.

int16_t CExportEngine::AskAboutOutput(int16_t id, AlertStyle style, const UniName* name) {
  return EngineAlert(nullptr, id, style, UniNameToC(name, nullptr));
}

int16_t CExportEngine::PlaceOutput(int16_t* countedName) {
  UniName workName = outputRecord->name;
  char workFolder[kPathRoom];
  CopyPath(workFolder, destinationFolder ? destinationFolder : outputRecord->folder);
  trustedFolder = task && task->writableFolder[0] && std::strcmp(task->writableFolder, workFolder) == 0;
  if (!trustedFolder && IsFolderWritable(workFolder) != 1) {
    CopyPath(workFolder, GetConvertedFilesFolder());
    if (task) task->params.movedFiles++;
  }
  int16_t counted = (unique == 1 || !destinationFolder) ? 1 : 0;
  MakeOutputName(descriptor, &workName, workFolder, counted);
  *countedName = counted;

  const FileKind& kind = descriptor->kinds[0];
  outputFile->SetSpec(&workName, workFolder);
  int16_t hasData = 0, hasResources = 0, isFolder = 0, isFolder2 = 0;
  // A name the counter has just found free has nothing in the way; should
  // something take it meanwhile, the rename that names the output finds it.
  int32_t found = int32_t(ERROR_FILE_NOT_FOUND);
  if (counted != 1) found = outputFile->GetForkInfo(&hasData, &hasResources, &isFolder, &isFolder2);
  bool nothingThere = found != 0;
  int16_t replace = 0;
  if (isFolder == 1) {
    if (quiet == 1) Throw(kAlreadyExists, __LINE__, kUnit);
    // Only the first button goes on; the second, or a closed window, abandons.
    if (AskAboutOutput(kOverwriteFolderQuestion, kFolderQuestionStyle, &workName) != kFirstButton)
      Throw(kSilentAbort, __LINE__, kUnit);
    if (ChooseSaveFile(&workName, workFolder, nullptr, kind.type, kind.creator) != 0)
      Throw(kSilentAbort, __LINE__, kUnit);
    outputFile->SetSpec(&workName, workFolder);
    *countedName = 0;
    nothingThere = false;
  } else if (found == 0) {
    // A file is in the way. An empty one, or any with no asking, is replaced;
    // but a name the counter found free is never taken from whoever made it since.
    replace = counted ? 0 : 1;
    if ((hasData == 1 || hasResources == 1) && askBeforeFileOverwrite == 1) {
      if (quiet == 1) Throw(kAlreadyExists, __LINE__, kUnit);
      int16_t answer = AskAboutOutput(kOverwriteFileQuestion, kFileQuestionStyle, &workName);
      if (answer == kThirdButton) {
        if (ChooseSaveFile(&workName, workFolder, nullptr, kind.type, kind.creator) != 0)
          Throw(kSilentAbort, __LINE__, kUnit);
        outputFile->SetSpec(&workName, workFolder);
        replace = 0;
        *countedName = 0;
        nothingThere = false;
      } else if (answer != kFirstButton) {
        Throw(kSilentAbort, __LINE__, kUnit);
      }
    }
  }
  if (nothingThere) {
    // The record of a name that nothing holds, as a look would make it.
    outputRecord->Clear();
    outputRecord->name = workName;
    CopyPath(outputRecord->folder, workFolder);
  } else {
    outputRecord->InitFromName(&workName, workFolder);
  }
  outputRecord->type = kind.type;
  outputRecord->creator = kind.creator;
  return replace;
}

CFile* CExportEngine::CreatePartialOutput() {
  char finalName[kNameBytes + 1];
  UniNameToC(&outputFile->name, finalName);
  // The stem gives way to the ".PID.part" tail, never the tail to the stem,
  // and is cut at a character's start.
  char tail[32];
  FormatText(tail, sizeof tail, ".%u.part", unsigned(GetCurrentProcessId()));
  size_t room = kNameBytes - 1 - std::strlen(tail);
  size_t stem = std::strlen(finalName);
  if (stem > room) {
    stem = room;
    while (stem > 0 && (uint8_t(finalName[stem]) & 0xC0) == 0x80) stem--;
  }
  char partial[kNameBytes + 1];
  FormatText(partial, sizeof partial, ".%.*s%s", int(stem), finalName, tail);
  UniName partialName;
  CToUniName(&partialName, partial);
  if (partialName.count == 0) Throw(ERROR_INVALID_NAME, __LINE__, kUnit);
  outputFile->SetSpec(&partialName, outputFile->folder);
  // Noted before it is made, so that no kill leaves it unnoted.
  CFile* note = NoteTemporaryFile(outputFile->FullPath());
  int32_t status = outputFile->Create(0);
  if (status == int32_t(ERROR_FILE_EXISTS)) {
    // Left by a program of the same process id that was killed.
    DropTemporaryNote(&note);
    status = outputFile->CreateUnique();
    if (status == 0) note = NoteTemporaryFile(outputFile->FullPath());
  }
  if (status != 0) {
    DropTemporaryNote(&note);
    Throw(status, __LINE__, kUnit);
  }
  outputRecord->name = outputFile->name;
  return note;
}

void CExportEngine::NameCompleteOutput(const FileRecord* placed, const UniName* sourceName, int16_t replace,
                                       int16_t counted) {
  UniName name = placed->name;
  for (;;) {
    int32_t status = outputFile->Rename(&name, replace);
    if (status == 0) break;
    if (status != int32_t(ERROR_ALREADY_EXISTS)) Throw(status, __LINE__, kUnit);
    // Another program took the name since it was found free.
    if (counted != 1) Throw(ERROR_FILE_EXISTS, __LINE__, kUnit);
    name = *sourceName;
    MakeOutputName(descriptor, &name, placed->folder, 1);
  }
  // The record as it was placed, with the name taken and what the file
  // system now knows of the file.
  *outputRecord = *placed;
  outputRecord->Refresh(&name, placed->folder);
  outputRecord->type = placed->type;
  outputRecord->creator = placed->creator;
}

void CExportEngine::Export() {
  double start = GetTickTime();
  int16_t madeRegistry = 0, exporterOpen = 0, outputCreated = 0, done = 0;
  CFile* partialNote = nullptr;
  // A complete output whose folder stopped taking files, and its note.
  CFile* stranded = nullptr;
  CFile* strandedNote = nullptr;
  // Every way out releases what Export made; one that fails also deletes the
  // output it created.
  ScopeExit release([&] {
    Dispose(&storage);
    // The exporter lets go of the output before it is deleted.
    if (exporterOpen) translator->Close();
    if (outputCreated && !done)
      LetGoOfPartial(outputFile, &partialNote);
    else
      DropTemporaryNote(&partialNote);
    if (strandedNote) LetGoOfPartial(stranded, &strandedNote);
    Dispose(&stranded);
    if (madeRegistry) Dispose(&translator);
    Dispose(&intermediateFile);
    Dispose(&outputFile);
  });
  try {
    if (!translator) {
      translator = new CExporterTable(kExporterRegistry);
      madeRegistry = 1;
    }
    ThrowIfError(translator->Open(&targetIndex, &descriptor, nullptr, nullptr), __LINE__, kUnit);
    exporterOpen = 1;

    intermediateFile = new CFile(&intermediateRecord->name, intermediateRecord->folder, kAnyFileType,
                                 kAnyFileType, 1, 1, GENERIC_READ, 0);
    const FileKind& kind = descriptor->kinds[0];
    outputFile = new CFile(&outputRecord->name, outputRecord->folder, kind.type, kind.creator,
                           descriptor->fileMode1, descriptor->fileMode2, GENERIC_READ, 0);

    // The source (which the output record names on entry) and the
    // intermediate file are never written.
    char sourcePath[kPathRoom], intermediatePath[kPathRoom];
    CopyPath(sourcePath, outputRecord->FullPath());
    CopyPath(intermediatePath, intermediateRecord->FullPath());
    // The output grants others no more than its source does (a source that
    // cannot be looked at any more leaves it to its user alone); its user
    // reads and writes it, so that it can be replaced or deleted.
    SECURITY_DESCRIPTOR sourceAccess{kOwnerOnlyPermissions};
    DWORD needed = 0;
    if (!GetFileSecurityA(sourcePath, DACL_SECURITY_INFORMATION, &sourceAccess, sizeof sourceAccess, &needed))
      sourceAccess.permissions = 0;
    sourceAccess.permissions |= kOwnerOnlyPermissions;
    outputFile->LimitAccess(&sourceAccess);

    UniName sourceName = outputRecord->name;
    const FileRecord sourceRecord = *outputRecord;
    int16_t replace = 0, counted = 0;
    auto place = [&] {
      if (buildOutputName == 1) replace = PlaceOutput(&counted);
      const char* outputPath = outputFile->FullPath();
      if (outputPath[0] &&
          (std::strcmp(outputPath, sourcePath) == 0 || std::strcmp(outputPath, intermediatePath) == 0))
        Throw(kAlreadyExists, __LINE__, kUnit);
    };
    place();

    char outputName[256];
    UniNameToC(&outputRecord->name, outputName);
    char logged[2 * sizeof outputName];
    if (log)
      log->PrintLineRes(kWritingLogLine, EscapeControls(outputName, logged, sizeof logged), descriptor->name);
    if (progressWindow) {
      progressWindow->SetFile(kFileLine, outputName, descriptor->name);
      progressWindow->ResetProgress();
      progressWindow->ClearStatus();
    } else {
      Notify(kCallbackText, kWritingLabel, reinterpret_cast<intptr_t>(outputRecord));
      Notify(kCallbackStart, 0, 0);
    }

    switch (descriptor->conversionMode) {
      case 0:
        // A plain copy, which this file layer does not make.
        ReportProgress(50, 100);
        ThrowIfError(outputFile->ReservedOpA(0, 0), __LINE__, kUnit);
        ReportProgress(100, 100);
        break;
      case 1:
      case 2: {
        storage = new CStorage(intermediateFile, 0);
        // The output is written under a name of its own and takes its name
        // once complete and closed, so that no one finds a part of it under
        // that name. It replaces only what the test above allowed: a file
        // that appeared since under a free name stays.
        FileRecord placed = *outputRecord;
        // Placed again from the start, the folder probed this time.
        auto placeAgain = [&] {
          if (task) task->writableFolder[0] = 0;
          *outputRecord = sourceRecord;
          outputFile->SetSpec(&sourceRecord.name, sourceRecord.folder);
          place();
          placed = *outputRecord;
          partialNote = CreatePartialOutput();
        };
        try {
          partialNote = CreatePartialOutput();
        } catch (const CFail& fail) {
          if (!trustedFolder) throw;
          CFail::Trace(fail);
          // The folder the batch wrote to last no longer takes the output.
          placeAgain();
        }
        outputCreated = 1;
        if (task) CopyPath(task->writableFolder, outputFile->folder);
        ThrowIfError(ReadDocument(), __LINE__, kUnit);
        // The exporter lets go of the output, with every byte written.
        exporterOpen = 0;
        translator->Close();
        try {
          NameCompleteOutput(&placed, &sourceName, replace, counted);
        } catch (const CFail& fail) {
          if (IsFolderWritable(outputFile->folder) == 1) throw;
          CFail::Trace(fail);
          // The folder stopped taking files while the output was written:
          // the whole output goes where a folder that takes none from the
          // start sends it, and its partial here goes when it can.
          stranded = new CFile(&outputFile->name, outputFile->folder, kAnyFileType, kAnyFileType, 1, 0,
                               GENERIC_READ, GENERIC_READ);
          strandedNote = partialNote;
          partialNote = nullptr;
          outputCreated = 0;
          char strandedPath[kPathRoom];
          CopyPath(strandedPath, stranded->FullPath());
          placeAgain();
          outputCreated = 1;
          CFile copy(&outputFile->name, outputFile->folder, kind.type, kind.creator, 1, 0,
                     GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
          ThrowIfError(CopyFileInto(strandedPath, &copy), __LINE__, kUnit);
          NameCompleteOutput(&placed, &sourceName, replace, counted);
        }
        break;
      }
      default:
        break;
    }

    double end = GetTickTime();
    if (log) log->PrintLineRes(kElapsedLogLine, (end - start) / 1000.0);
    Dispose(&storage);
    if (deleteIntermediate == 1) {
      intermediateFile->Delete();
      DeletePictureFiles();
    }
    done = 1;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    throw;
  }
}

// --- Document reading.

int16_t CExportEngine::ReadDocument() {
  ParamBlock block;
  int16_t blockHeld = 0;
  ScopeExit release([&] {
    if (blockHeld) FreeParamBlock(&block);
  });
  try {
    CStream* root = storage->GetRootStream();
    int16_t answer = 0;
    {
      CStream* document = new CStream(root, "Velmora", 0);
      ScopeExit closeDocument([&] { Dispose(&document); });
      answer = ReadHeader(document, &block);
    }
    if (answer != 1) {
      if (headerFailure.fCode != 0) throw CFail(headerFailure);
      Throw(kSilentAbort, __LINE__, kUnit);
    }
    blockHeld = 1;
    for (int16_t kind = 0; kind < 2; kind++) {
      sentShapes[kind].clear();
      begunStories[kind] = 0;
    }

    {
      ScopeExit closeSheet([&] { Dispose(&sheetStream); });
      sheetStream = new CStream(root, FormatText(nullptr, 0, "SHEET_%d", 0), 0);
      int16_t counts[9] = {};
      ReadStoryCounts(sheetStream, counts + kHeaderStory);
      block.sheet = 0;
      for (int16_t kind = kHeaderStory; kind <= kGraphicStory; kind++) {
        uint16_t bit = uint16_t(1u << (kind - 1));
        if (!(descriptor->storyMask & bit) || !(EngineShell()->BatchExportOptions().kindMask & bit)) continue;
        for (int32_t number = 0; number < counts[kind]; number++)
          ExportStory(nullptr, kind, number, sheetStream, &block, nullptr, 1);
      }
      ExportStory(nullptr, kMainStory, -1, sheetStream, &block, nullptr, 1);
    }

    EndDocument(&block);
    blockHeld = 0;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    throw;
  }
  return 0;
}

// --- Header reading.

void CExportEngine::HeaderStatus(int32_t line) {
  if (!progressWindow) return;
  progressWindow->SetStatus(kPreparingStatus, int(headerStep));
  headerStep++;
  if (progressWindow->PumpOnce() == 1) Throw(kSilentAbort, line, kUnit);
}

int16_t CExportEngine::ReadHeader(CStream* document, ParamBlock* block) {
  // The tables that the reading fills are made for a task only.
  if (!task) Throw(kInvalid, __LINE__, kUnit);
  headerFailure = CFail(0, 0, nullptr);
  int16_t setUp = 0;
  // A header not read through leaves the block owning nothing, however it ends.
  ScopeExit release([&] {
    if (setUp) FreeParamBlock(block);
  });
  try {
    HeaderStatus(__LINE__);
    setUp = 1;
    InitParamBlock(task, block);
    block->passOnValue = passOnValue;
    block->progress = progressWindow;
    block->file = *outputRecord;

    Info info;
    ReadInfo(document, &info);
    HeaderStatus(__LINE__);
    ReadFontTable(document, block);
    HeaderStatus(__LINE__);
    ReadStyleTable(document, block);
    HeaderStatus(__LINE__);
    ReadListTables(document, block);
    HeaderStatus(__LINE__);
    ReadColorTable(document, block);
    ReadAuthorTable(document, block);
    ReadBackground(document, block);
    ReadThemeElement(document, block);
    CopyHead(&block->head, &info.head);
    CopyPascal(block->mark, info.fMark, 0);
    HeaderStatus(__LINE__);
    ThrowIfError(translator->SendRequest(ExportRequest::kBeginDocument, block), __LINE__, kUnit);
    release.Dismiss();
    return 1;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    headerFailure = fail;
    return 0;
  }
}

// --- Run-table lookups and the object-kind filter.

int16_t IsKindEnabled(ParamBlock* block, uint16_t kindBit) {
  if (kindBit & EngineShell()->BatchExportOptions().kindMask) return 1;
  block->textLength = 0;
  if (block->text) block->text[0] = 0;
  return 0;
}

// --- Nested export.

void PascalStringToUnicode(UniChar* dest, int32_t* count, const uint8_t* text) {
  int32_t n = text[0];
  for (int32_t i = 0; i < n; i++) dest[i] = UniChar(text[1 + i]);
  if (count) *count = n;
}

ParamBlock* CopyParamBlock(ParamBlock* dst, const ParamBlock* src) {
  *dst = *src;
  return dst;
}

namespace {

// Exports count units as a nested story in the copy's current formats.
void ExportNested(ParamBlock* copy, CExportEngine* engine, CStory* target, const UniChar* units,
                  int32_t count) {
  try {
    CStory* story = new CStory();
    try {
      story->AddText(units, count, &copy->form, &copy->rule, &copy->page, -1);
    } catch (const CFail&) {
      Dispose(&story);
      throw;
    }
    engine->ExportStory(story, kSpecialStory, -1, nullptr, copy, target, 1);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
}

}  // namespace

void ExportNestedRun(ParamBlock* block, CExportEngine* engine, CStory* target, int16_t item) {
  ParamBlock copy;
  CopyParamBlock(&copy, block);
  UniChar unit = UniChar(item);
  ExportNested(&copy, engine, target, &unit, 1);
}

void ExportNestedText(ParamBlock* block, CExportEngine* engine, CStory* target, const uint8_t* text) {
  UniChar units[256];
  int32_t count = 0;
  PascalStringToUnicode(units, &count, text);
  if (count <= 0) return;
  ParamBlock copy;
  CopyParamBlock(&copy, block);
  InitForm(&copy.form);
  InitRule(&copy.rule);
  InitPage(&copy.page, 2);
  ExportNested(&copy, engine, target, units, count);
}
