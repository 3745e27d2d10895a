// The translator root and CTranslator: the rows, the open translator, the
// requests, and the identification of a source file.
#include "translators/OTranslator.h"

#include <climits>
#include <cstring>
#include <new>

#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OWildcard.h"
#include "foundation/OXmlErrors.h"
#include "model/OParamBlock.h"
#include "platform/kernel.h"

// Drives one table of translators: a row is opened through its factory, requests go to the
// instance made, and closing deletes it. Identification runs a file past the rows by kind,
// signature and, where the descriptor asks for it, a content check that opens the row's own
// translator for a single request. One Candidate holds the file and its attributes for the tests
// of all rows. The instance is kept in the table, but the index of the open row in the
// CTranslator, so requests need a successful Open first.
static const char kUnit[] = "OTranslator";

namespace {

constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');

}  // namespace

CImporterTable* gImporters = nullptr;
CExporterTable* gExporters = nullptr;

CBaseTranslator* NewAbsentTranslator(TranslatorDescriptor*) { return nullptr; }

void OpenTranslatorFile(CFile** file, const TranslatorDescriptor* descriptor, const FileRecord* record,
                        uint32_t access, int32_t line, const char* unit) {
  Dispose(file);
  const FileKind& kind = descriptor->kinds[0];
  *file = new (std::nothrow) CFile(&record->name, record->folder, kind.type, kind.creator,
                                   descriptor->fileMode1, descriptor->fileMode2, access, access);
  ThrowIfNull(*file, line, unit);
  // The new object is already in *file, so after a failed open it is the caller's to delete, as
  // HandleBaseRequest does.
  ThrowIfError((*file)->Open(), line, unit);
}

// --- CBaseTranslator.

CBaseTranslator::CBaseTranslator(TranslatorDescriptor* given) : descriptor(given) {}

CBaseTranslator::~CBaseTranslator() = default;

int16_t CBaseTranslator::HandleCall(ParamBlock*) { return kRequestNotHandled; }

// --- CTranslator: rows.

namespace {

void ReleaseRegistries(CImporterTable** importers, CExporterTable** exporters) {
  Dispose(importers);
  Dispose(exporters);
}

}  // namespace

// Counts the rows up to the first null factory. A row in the middle that can make nothing
// therefore needs NewAbsentTranslator, as a null there would cut the table short.
CTranslator::CTranslator(TranslatorEntry* first) : entries(first), count(0), current(-1) {
  // A task that comes to own this registry can release it.
  SetRegistryRelease(ReleaseRegistries);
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
  // Without a folder *index is taken as it stands. RunCode relies on this: a content check sent
  // during an identification must not start another one.
  if (folder) *index = Identify(*index, name, folder);
  TranslatorEntry* entry;
  GetEntry(*index, &entry);
  // Also the way out for an unresolved tie, whose index -1 has no row.
  if (!entry) return kNoTranslatorOpen;
  if (descriptor) *descriptor = entry->descriptor;
  try {
    entry->instance = entry->factory(entry->descriptor);
    ThrowIfNull(entry->instance, __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  // Set only once the instance exists, so a failed factory leaves current as it was.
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

int16_t CTranslator::SendCode(int16_t code, ParamBlock* block) {
  TranslatorEntry* entry;
  GetEntry(current, &entry);
  // Both tests are needed: the table is shared, so another CTranslator may have closed the
  // instance of the row that current still names here.
  if (!entry || !entry->instance) return kNoTranslatorOpen;
  block->request = code;
  return entry->instance->HandleCall(block);
}

int16_t CTranslator::RunCode(int32_t index, int16_t code, FileRecord* data) {
  ParamBlock block;
  TranslatorDescriptor* descriptor = nullptr;
  int32_t row = index;
  if (Open(&row, &descriptor, nullptr, nullptr) != 0) return kNoTranslatorOpen;
  // Set up only after a successful Open, and closes the row even when the request raises.
  ScopeExit close([this] { Close(); });
  InitParamBlock(nullptr, &block);
  block.request = code;
  block.checkFile = data;
  return SendCode(code, &block);
}

int16_t CTranslator::RunCheckFile(int32_t index, FileRecord* data) {
  // RunCheckFile serves both tables with one code, so the two enumerations must agree on it.
  static_assert(int16_t(ImportRequest::kCheckFile) == int16_t(ExportRequest::kCheckFile));
  return RunCode(index, int16_t(ImportRequest::kCheckFile), data);
}

// --- Identification.

namespace {

// The file being identified and what the file layer reports about it. The file
// is opened by the first signature test that needs it and closed with the object.
class Candidate {
 public:
  // A null name is replaced by the address of the object's own fNoName. A copy would keep pointing
  // into the first object and would delete fFile a second time, hence the deleted copy operations.
  Candidate(const UniName* name, const char* folder, int32_t line)
      : fName(name ? name : &fNoName), fFolder(folder ? folder : "") {
    fFile = new (std::nothrow)
        CFile(fName, fFolder, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ, GENERIC_READ);
    ThrowIfNull(fFile, line, kUnit);
    // The destructor does not run for an object whose constructor raised.
    ScopeExit release([this] { Dispose(&fFile); });
    ThrowIfError(fFile->GetTypeInfo(&fType, &fCreator, fNameText, fExtension), line, kUnit);
    release.Dismiss();
  }
  ~Candidate() { Dispose(&fFile); }
  Candidate(const Candidate&) = delete;
  Candidate& operator=(const Candidate&) = delete;

  bool KindMatches(const FileKind& kind) const;
  bool SignatureMatches(const TranslatorDescriptor* descriptor);
  // A record of the file as the file layer reports it for a content check,
  // each check a copy of its own: the file's attributes are read once for
  // all the rows.
  void CheckRecord(FileRecord* record);

  // Both point at the caller's data when given, which must outlive the candidate.
  const UniName* fName;
  const char* fFolder;

 private:
  bool EnsureOpen();

  UniName fNoName = {};
  FileRecord fRecord;
  bool fRecordRead = false;
  CFile* fFile = nullptr;
  bool fOpen = false;
  // Meaningful only while fOpen is true.
  uint32_t fSize = 0;
  FileTypeCode fType = kUnknownCode;
  FileTypeCode fCreator = kUnknownCode;
  char fNameText[256] = {};
  char fExtension[4] = {};
};

bool Candidate::KindMatches(const FileKind& kind) const {
  if (kind.tests == 0) return false;
  // An equality, not a bit test: tests of 0x18 pass this line by, and the extension bit 0x08 still
  // decides.
  if (kind.tests == kAnyFileKind) return true;
  if ((kind.tests & kKindTestType) && kind.type != fType) return false;
  if ((kind.tests & kKindTestCreator) && kind.creator != fCreator) return false;
  if (kind.tests & kKindTestName) {
    // A pattern may fill its 8 bytes without a closing zero; the copy has 9, so it is always
    // terminated.
    char pattern[sizeof kind.namePattern + 1] = {};
    std::memcpy(pattern, kind.namePattern, sizeof kind.namePattern);
    if (WildcardMatch(pattern, fNameText) != kWildcardMatch) return false;
  }
  if ((kind.tests & kKindTestExtension) &&
      std::strncmp(kind.extension, fExtension, sizeof kind.extension) != 0)
    return false;
  return true;
}

void Candidate::CheckRecord(FileRecord* record) {
  // Filled at the first content check, so an identification that needs none never reads the
  // attributes.
  if (!fRecordRead) {
    fRecord.InitFromName(fName, fFolder);
    fRecordRead = true;
  }
  std::memcpy(static_cast<void*>(record), &fRecord, sizeof *record);
}

// Running out of descriptors says nothing of a file's kind: it is raised.
void ThrowIfOutOfDescriptors(int32_t status, int32_t line) {
  if (status == int32_t(ERROR_TOO_MANY_OPEN_FILES)) Throw(status, line, kUnit);
}

bool Candidate::EnsureOpen() {
  if (fOpen) return true;
  int32_t opened = fFile->Open();
  ThrowIfOutOfDescriptors(opened, __LINE__);
  if (opened != 0) return false;
  if (fFile->GetSize(&fSize) != 0) {
    // Leaves the file closed, because the next row with a signature tries to open it again.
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
  // A row with no signature in use passes without the file being opened.
  if (!any) return true;
  if (!EnsureOpen()) return false;
  for (int16_t i = 0; i < rows; i++) {
    // One matching signature is enough. In a file of 10 bytes, offset 8 with length 4 ends at 12
    // and is passed over. The sum is taken in 64 bits because offset 0xFFFFFFF8 with length 16
    // would wrap to 8 in 32, and offsets above INT32_MAX do not fit the signed argument of Read.
    const FileSignature& signature = descriptor->signatures[i];
    if (signature.length == 0 || signature.length > kSignatureRoom) continue;
    // The file layer reports no short read: a file too short never matches.
    if (uint64_t(signature.offset) + signature.length > fSize || signature.offset > uint32_t(INT32_MAX))
      continue;
    uint8_t bytes[kSignatureRoom];
    // A failed read rules out the whole row; the second signature is not tried.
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
  // The kind test uses only what the constructor fetched, so a row refused here never causes the
  // file to be opened.
  if (!kindMatched) return false;
  if (!candidate->SignatureMatches(descriptor)) return false;
  if (!descriptor->checkFile) return true;
  try {
    FileRecord record;
    candidate->CheckRecord(&record);
    // Opens and closes the row through the translator itself, which has nothing open afterwards. A
    // row whose factory gives null answers kNoTranslatorOpen, which is not 0, and so does not
    // match.
    int16_t checked = translator->RunCheckFile(index, &record);
    ThrowIfOutOfDescriptors(checked, __LINE__);
    return checked == 0;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    // The same test inside the try block raises into this handler; without the repetition here it
    // would end as a plain mismatch.
    ThrowIfOutOfDescriptors(fail.fCode, __LINE__);
    return false;
  }
}

int32_t CTranslator::Identify(int32_t preferred, const UniName* name, const char* folder) {
  // 1 for the lifetime of an identification, 0 again on every way out.
  gQuiet = 1;
  ScopeExit quiet([] { gQuiet = 0; });
  try {
    Candidate candidate(name, folder, __LINE__);
    int32_t matches = 0;
    int32_t result = -1;
    for (int32_t i = 0; i < count; i++) {
      TranslatorDescriptor* descriptor = entries[i].descriptor;
      if (!descriptor) continue;
      // Cleared before the tests because the tie rules below read it, and a mark from an earlier
      // identification would count as a match.
      descriptor->recognised = 0;
      if (!RowMatches(this, i, descriptor, &candidate)) continue;
      descriptor->recognised = 1;
      result = i;
      matches++;
    }
    if (matches == 0) Throw(kNoTranslator, __LINE__, kUnit);
    if (matches == 1) return result;
    // Settles a tie. Say rows 2 and 5 matched: preferred 5 is returned at once, while 3 or -1
    // falls through to the loop. There the last matching row with the preferred flag wins, so 5 if
    // both have it, and -1 remains if neither does.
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
  // Made before the descriptor is looked at, so a failure to describe the file is raised even for
  // a row of usage 0; only a negative index avoids it.
  Candidate candidate(name, folder, __LINE__);
  TranslatorDescriptor* descriptor = GetDescriptor(index);
  if (!descriptor || descriptor->usage == 0) return 1;
  // Unlike Identify, this leaves the recognised marks alone.
  return RowMatches(this, index, descriptor, &candidate) ? 1 : 0;
}
