// The two registry tables, the translator root and CTranslator: the rows, the
// open translator, the requests, and the identification of a source file.
#include "translators/OTranslator.h"

#include <climits>
#include <cstring>
#include <new>

#include "app/Orvex.h"
#include "engine/OEngine.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OWildcard.h"
#include "translators/OL_AppleWorks_imp.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OL_PDF_imp.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_imp.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OL_TEXT_imp.h"
#include "translators/OL_Unicode_exp.h"
#include "wordml/OL_WinWord2003_imp.h"
#include "wordml/OL_WinWord2007_imp.h"

static const char kUnit[] = "OTranslator";

namespace {

constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');
constexpr FileTypeCode kTextCode = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr FileKind kUnusedKind = {0, kUnknownCode, kUnknownCode, "", ""};
constexpr FileKind kAnyFile = {kAnyFileKind, kUnknownCode, kUnknownCode, "", ""};
constexpr FileSignature kNoSignature = {0, 0, {}};

// The application a row's files are offered to.
struct OpenWith {
  FileTypeCode type;
  FileTypeCode creator;
  const char* extension;
  const char* name;
};
constexpr OpenWith kNoOpenWith = {0, 0, "", ""};

template <size_t N>
constexpr void CopyText(char (&field)[N], const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < N; i++) field[i] = text[i];
  for (; i < N; i++) field[i] = 0;
}

// What every row holds: conversion mode 1, file mode 1 1, one kind row, the
// other kind rows not in use; the rest 0.
constexpr TranslatorDescriptor Row(const char* name, int usage, int preferred, int fileMode2, FileKind kind) {
  TranslatorDescriptor descriptor{};
  CopyText(descriptor.name, name);
  descriptor.usage = uint8_t(usage);
  descriptor.conversionMode = 1;
  descriptor.preferred = uint8_t(preferred);
  descriptor.fileMode1 = 1;
  descriptor.fileMode2 = uint8_t(fileMode2);
  descriptor.kindCount = 1;
  descriptor.kinds[0] = kind;
  for (int16_t i = 1; i < kMaxFileKinds; i++) descriptor.kinds[i] = kUnusedKind;
  descriptor.signatures[0] = kNoSignature;
  descriptor.signatures[1] = kNoSignature;
  return descriptor;
}

constexpr TranslatorDescriptor ImporterRow(const char* name, int usage, int preferred, int fileMode2,
                                           int checkFile, FileKind kind, FileSignature signature,
                                           OpenWith openWith) {
  TranslatorDescriptor descriptor = Row(name, usage, preferred, fileMode2, kind);
  descriptor.checkFile = uint8_t(checkFile);
  descriptor.signatureCount = signature.length != 0 ? 1 : 0;
  descriptor.signatures[0] = signature;
  descriptor.openWithType = openWith.type;
  descriptor.openWithCreator = openWith.creator;
  CopyText(descriptor.openWithExtension, openWith.extension);
  CopyText(descriptor.openWithName, openWith.name);
  return descriptor;
}

// An exporter's kind row declares its output file.
constexpr TranslatorDescriptor ExporterRow(const char* name, int usage, int fileMode2, int takesUnicode,
                                           int tableMode, int noRunStartFormats, uint16_t storyMask,
                                           FileKind output) {
  TranslatorDescriptor descriptor = Row(name, usage, 1, fileMode2, output);
  descriptor.takesUnicode = uint8_t(takesUnicode);
  descriptor.tableMode = uint8_t(tableMode);
  descriptor.noRunStartFormats = uint8_t(noRunStartFormats);
  descriptor.storyMask = storyMask;
  return descriptor;
}

// Importers, in registry order: name, usage, preferred, fileMode2, checkFile,
// first kind row, signature, open-with. The Text row stores its type, creator
// and extension for the content check; only 0x10 is tested.
TranslatorDescriptor kAppleWorksDescriptor =
    ImporterRow("AppleWorks", 1, 1, 0, 1, kAnyFile, kNoSignature, kNoOpenWith);
TranslatorDescriptor kNisusWriterDescriptor =
    ImporterRow("NisusWriter", 1, 1, 1, 0,
                {kKindTestType | kKindTestCreator, kTextCode, MakeTypeCode('N', 'I', 'S', 'I'), "", ""},
                kNoSignature, kNoOpenWith);
TranslatorDescriptor kPDFDescriptor =
    ImporterRow("PDF", 1, 1, 0, 0, kAnyFile, {4, 0, {'%', 'P', 'D', 'F'}},
                {MakeTypeCode('P', 'D', 'F', ' '), MakeTypeCode('C', 'A', 'R', 'O'), "pdf", "Adobe Reader"});
TranslatorDescriptor kRTFDescriptor = ImporterRow(
    "RTF", 1, 1, 0, 0, kAnyFile, {6, 0, {'{', '\\', 'r', 't', 'f', '1'}},
    {MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "rtf", "Microsoft Word"});
TranslatorDescriptor kTEXTDescriptor =
    ImporterRow("Text", 1, 0, 0, 1, {kAnyFileKind, kTextCode, kTextCreator, "", "txt"}, kNoSignature,
                {kTextCode, kTextCreator, "txt", "Text Editor"});
TranslatorDescriptor kWinWord2003Descriptor =
    ImporterRow("Word2003", 2, 1, 0, 1, kAnyFile, kNoSignature, kNoOpenWith);
TranslatorDescriptor kWinWord2007Descriptor =
    ImporterRow("Word2007", 2, 1, 0, 1, kAnyFile, {2, 0, {'P', 'K'}}, kNoOpenWith);

// Exporters, in registry order: name, usage, fileMode2, takesUnicode,
// tableMode, noRunStartFormats, storyMask, output kind.
TranslatorDescriptor kRTFExporterDescriptor =
    ExporterRow("RTF", 2, 0, 1, 1, 1, 0x00FF,
                {0, MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "", "rtf"});
TranslatorDescriptor kTEXTExporterDescriptor =
    ExporterRow("Text", 3, 1, 0, 3, 0, 0, {0, kTextCode, kTextCreator, "", "txt"});
TranslatorDescriptor kUnicodeExporterDescriptor =
    ExporterRow("Unicode", 1, 1, 1, 3, 0, 0, {0, kTextCode, kTextCreator, "", "txt"});

}  // namespace

// Each row on lines of its own; a row whose translator is not built yet holds
// NewAbsentTranslator.
TranslatorEntry kImporterRegistry[] = {
    {NewAppleWorksImporter, nullptr, &kAppleWorksDescriptor},
    {NewNisusWriterImporter, nullptr, &kNisusWriterDescriptor},
    {NewPDFImporter, nullptr, &kPDFDescriptor},
    {NewRTFImporter, nullptr, &kRTFDescriptor},
    {NewTEXTImporter, nullptr, &kTEXTDescriptor},
    {NewWinWord2003Importer, nullptr, &kWinWord2003Descriptor},
    {NewWinWord2007Importer, nullptr, &kWinWord2007Descriptor},
    {nullptr, nullptr, nullptr},
};

TranslatorEntry kExporterRegistry[] = {
    {NewRTFExporter, nullptr, &kRTFExporterDescriptor},
    {NewTEXTExporter, nullptr, &kTEXTExporterDescriptor},
    {NewUnicodeExporter, nullptr, &kUnicodeExporterDescriptor},
    {nullptr, nullptr, nullptr},
};

CBaseTranslator* NewAbsentTranslator(TranslatorDescriptor*) { return nullptr; }

void OpenTranslatorFile(CFile** file, const TranslatorDescriptor* descriptor, const FileRecord* record,
                        uint32_t access, int32_t line, const char* unit) {
  Dispose(file);
  const FileKind& kind = descriptor->kinds[0];
  *file = new (std::nothrow) CFile(&record->name, record->folder, kind.type, kind.creator,
                                   descriptor->fileMode1, descriptor->fileMode2, access, access);
  ThrowIfNull(*file, line, unit);
  ThrowIfError((*file)->Open(), line, unit);
}

// --- CBaseTranslator.

CBaseTranslator::CBaseTranslator(TranslatorDescriptor* given) : descriptor(given) {}

CBaseTranslator::~CBaseTranslator() = default;

int16_t CBaseTranslator::HandleCall(ParamBlock*) { return kRequestNotHandled; }

// --- CTranslator: rows.

CTranslator::CTranslator(TranslatorEntry* first) : entries(first), count(0), current(-1) {
  while (entries[count].factory) count++;
}

CTranslator::~CTranslator() = default;

void CTranslator::GetEntry(int32_t index, TranslatorEntry** entry) {
  *entry = (index < 0 || index >= count) ? nullptr : &entries[index];
}

TranslatorDescriptor* CTranslator::GetDescriptor(int32_t index) {
  TranslatorEntry* entry;
  GetEntry(index, &entry);
  return entry ? entry->descriptor : nullptr;
}

TranslatorDescriptor* CTranslator::FindByName(const char* name, int32_t* index) {
  for (int32_t i = 0; i < count; i++) {
    TranslatorDescriptor* descriptor = entries[i].descriptor;
    if (descriptor && std::strcmp(descriptor->name, name) == 0) {
      *index = i;
      return descriptor;
    }
  }
  return nullptr;
}

int32_t CTranslator::GetCount() { return count; }

// --- CTranslator: opening and requests.

int16_t CTranslator::Open(int32_t* index, TranslatorDescriptor** descriptor, const UniName* name,
                          const char* folder) {
  if (folder) *index = Identify(*index, name, folder);
  TranslatorEntry* entry;
  GetEntry(*index, &entry);
  if (!entry) return kNoTranslatorOpen;
  if (descriptor) *descriptor = entry->descriptor;
  try {
    entry->instance = entry->factory(entry->descriptor);
    ThrowIfNull(entry->instance, __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  current = *index;
  return 0;
}

int16_t CTranslator::Close() {
  TranslatorEntry* entry;
  GetEntry(current, &entry);
  if (!entry) return kNoTranslatorOpen;
  Dispose(&entry->instance);
  current = -1;
  return 0;
}

int16_t CTranslator::SendRequest(RequestCode code, ParamBlock* block) {
  TranslatorEntry* entry;
  GetEntry(current, &entry);
  if (!entry || !entry->instance) return kNoTranslatorOpen;
  block->request = code;
  return entry->instance->HandleCall(block);
}

namespace {

// Closes the translator that a request was run on, on every way out.
class CloseOnExit {
 public:
  explicit CloseOnExit(CTranslator* translator) : fTranslator(translator) {}
  ~CloseOnExit() { fTranslator->Close(); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  CTranslator* fTranslator;
};

}  // namespace

int16_t CTranslator::RunRequest(int32_t index, RequestCode code, FileRecord* data) {
  ParamBlock block;
  TranslatorDescriptor* descriptor = nullptr;
  int32_t row = index;
  if (Open(&row, &descriptor, nullptr, nullptr) != 0) return kNoTranslatorOpen;
  CloseOnExit closer(this);
  InitParamBlock(nullptr, &block);
  block.request = code;
  block.checkFile = data;
  return SendRequest(code, &block);
}

// --- Identification.

namespace {

// 1 for the lifetime of an identification, 0 again on every way out.
class QuietScope {
 public:
  QuietScope() { gQuiet = 1; }
  ~QuietScope() { gQuiet = 0; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
};

// The file being identified and what the file layer reports about it. The file
// is opened by the first signature test that needs it and closed with the object.
class Candidate {
 public:
  Candidate(const UniName* name, const char* folder, int32_t line)
      : fName(name ? name : &fNoName), fFolder(folder ? folder : "") {
    fFile = new (std::nothrow)
        CFile(fName, fFolder, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ, GENERIC_READ);
    ThrowIfNull(fFile, line, kUnit);
    ThrowIfError(fFile->GetTypeInfo(&fType, &fCreator, fNameText, fExtension), line, kUnit);
  }
  ~Candidate() { Dispose(&fFile); }
  Candidate(const Candidate&) = delete;
  Candidate& operator=(const Candidate&) = delete;

  bool KindMatches(const FileKind& kind) const;
  bool SignatureMatches(const TranslatorDescriptor* descriptor);

  const UniName* fName;
  const char* fFolder;

 private:
  bool EnsureOpen();

  UniName fNoName = {};
  CFile* fFile = nullptr;
  bool fOpen = false;
  uint32_t fSize = 0;
  FileTypeCode fType = kUnknownCode;
  FileTypeCode fCreator = kUnknownCode;
  char fNameText[256] = {};
  char fExtension[4] = {};
};

bool Candidate::KindMatches(const FileKind& kind) const {
  if (kind.tests == 0) return false;
  if (kind.tests == kAnyFileKind) return true;
  if ((kind.tests & kKindTestType) && kind.type != fType) return false;
  if ((kind.tests & kKindTestCreator) && kind.creator != fCreator) return false;
  if (kind.tests & kKindTestName) {
    char pattern[sizeof kind.namePattern + 1] = {};
    std::memcpy(pattern, kind.namePattern, sizeof kind.namePattern);
    if (WildcardMatch(pattern, fNameText) != kWildcardMatch) return false;
  }
  if ((kind.tests & kKindTestExtension) &&
      std::strncmp(kind.extension, fExtension, sizeof kind.extension) != 0)
    return false;
  return true;
}

bool Candidate::EnsureOpen() {
  if (fOpen) return true;
  if (fFile->Open() != 0) return false;
  if (fFile->GetSize(&fSize) != 0) {
    fFile->Close();
    return false;
  }
  fOpen = true;
  return true;
}

bool Candidate::SignatureMatches(const TranslatorDescriptor* descriptor) {
  int16_t rows = descriptor->signatureCount;
  if (rows > kMaxSignatures) rows = kMaxSignatures;
  bool any = false;
  for (int16_t i = 0; i < rows; i++)
    if (descriptor->signatures[i].length != 0) any = true;
  if (!any) return true;
  if (!EnsureOpen()) return false;
  for (int16_t i = 0; i < rows; i++) {
    const FileSignature& signature = descriptor->signatures[i];
    if (signature.length == 0 || signature.length > kSignatureRoom) continue;
    // The file layer reports no short read: a file too short never matches.
    if (uint64_t(signature.offset) + signature.length > fSize || signature.offset > uint32_t(INT32_MAX))
      continue;
    uint8_t bytes[kSignatureRoom];
    if (fFile->Read(bytes, signature.length, FILE_BEGIN, int32_t(signature.offset)) != 0) return false;
    if (std::memcmp(bytes, signature.bytes, signature.length) == 0) return true;
  }
  return false;
}

}  // namespace

// The kind test, the signature test and the content check of one row, in that
// order; a failure of any of them rules the row out.
static bool RowMatches(CTranslator* translator, int32_t index, const TranslatorDescriptor* descriptor,
                       Candidate* candidate) {
  int16_t kinds = descriptor->kindCount;
  if (kinds > kMaxFileKinds) kinds = kMaxFileKinds;
  bool kindMatched = false;
  for (int16_t i = 0; i < kinds && !kindMatched; i++)
    kindMatched = candidate->KindMatches(descriptor->kinds[i]);
  if (!kindMatched) return false;
  if (!candidate->SignatureMatches(descriptor)) return false;
  if (!descriptor->checkFile) return true;
  try {
    FileRecord record;
    record.InitFromName(candidate->fName, candidate->fFolder);
    return translator->RunRequest(index, kCheckFile, &record) == 0;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return false;
  }
}

int32_t CTranslator::Identify(int32_t preferred, const UniName* name, const char* folder) {
  QuietScope quiet;
  try {
    Candidate candidate(name, folder, __LINE__);
    int32_t matches = 0;
    int32_t result = -1;
    for (int32_t i = 0; i < count; i++) {
      TranslatorDescriptor* descriptor = entries[i].descriptor;
      if (!descriptor) continue;
      descriptor->recognised = 0;
      if (!RowMatches(this, i, descriptor, &candidate)) continue;
      descriptor->recognised = 1;
      result = i;
      matches++;
    }
    if (matches == 0) Throw(kNoTranslator, __LINE__, kUnit);
    if (matches == 1) return result;
    TranslatorDescriptor* chosen = GetDescriptor(preferred);
    if (chosen && chosen->recognised == 1) return preferred;
    result = -1;
    for (int32_t i = 0; i < count; i++) {
      TranslatorDescriptor* descriptor = entries[i].descriptor;
      if (descriptor && descriptor->recognised == 1 && descriptor->preferred) result = i;
    }
    return result;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    throw;
  }
}

int16_t CTranslator::CanRead(int32_t index, const UniName* name, const char* folder) {
  if (index < 0) return 1;
  Candidate candidate(name, folder, __LINE__);
  TranslatorDescriptor* descriptor = GetDescriptor(index);
  if (!descriptor || descriptor->usage == 0) return 1;
  return RowMatches(this, index, descriptor, &candidate) ? 1 : 0;
}
