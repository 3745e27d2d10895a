// The package object: relationships of a part, and parts by path or by Id.
#include "foundation/ORelationship.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "foundation/OXml.h"
#include "foundation/OXmlErrors.h"

static const char kUnit[] = "ORelationship";

CRelationshipsTable* gRelationshipsTable = nullptr;

namespace {

// Appends the segments of text ('/' between them) to the path of n bytes,
// each followed by '/': "." and empty segments are passed over, ".." removes
// the last one. False when ".." climbs above the root or the path outgrows a
// member name.
bool AppendSegments(char* path, size_t* n, const char* text) {
  for (const char* p = text; *p;) {
    const char* slash = std::strchr(p, '/');
    size_t length = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
    if (length == 2 && p[0] == '.' && p[1] == '.') {
      if (*n == 0) return false;
      size_t at = *n - 1;  // the '/' that ends the last segment
      while (at > 0 && path[at - 1] != '/') at--;
      *n = at;
    } else if (length > 0 && !(length == 1 && p[0] == '.')) {
      if (*n + length > size_t(kMemberPathMax)) return false;
      std::memcpy(path + *n, p, length);
      *n += length;
      path[(*n)++] = '/';
    }
    if (!slash) break;
    p = slash + 1;
  }
  return true;
}

CRelationship* RelationshipAt(CArray* array, int32_t index) { return PointerAt<CRelationship>(array, index); }

// The bases of the office-document relationship types, transitional and strict.
constexpr const char* kOfficeTypeBases[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/",
};

bool IsOfficeType(const char* type, const char* kind) {
  if (!type || !kind) return false;
  for (const char* base : kOfficeTypeBases) {
    size_t n = std::strlen(base);
    if (std::strncmp(type, base, n) == 0 && std::strcmp(type + n, kind) == 0) return true;
  }
  return false;
}

constexpr char kPackageRelationships[] = "_rels/.rels";
constexpr char kDefaultMainPart[] = "word/document.xml";

// The log line of a part that is there but cannot be read or parsed.
constexpr int16_t kPartFailedLogLine = 10064;
constexpr int16_t kUnnamedStoryLogLine = 10069;
constexpr size_t kLoggedPathRoom = 1024;  // a part's path as its log line shows it

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The target with every "%XX" decoded into decoded (room bytes); false for
// a '%' without two hexadecimal digits and for a decoded NUL or separator,
// which no part name holds.
bool DecodeTarget(const char* target, char* decoded, size_t room) {
  size_t n = 0;
  for (const char* p = target; *p; p++) {
    char c = *p;
    if (c == '%') {
      int high = HexDigit(p[1]);
      int low = high < 0 ? -1 : HexDigit(p[2]);
      if (low < 0) return false;
      c = char(high * 16 + low);
      if (c == 0 || c == '/' || c == '\\') return false;
      p += 2;
    }
    if (n + 1 >= room) return false;
    decoded[n++] = c;
  }
  decoded[n] = 0;
  return true;
}

}  // namespace

CRelationship::CRelationship(char* id, char* target, int16_t internalFlag, char* type)
    : Id(id), Target(target), internal(internalFlag), Type(type) {}

CRelationship::~CRelationship() {
  FreeAndNull(&Id, __LINE__, kUnit);
  FreeAndNull(&Target, __LINE__, kUnit);
  FreeAndNull(&Type, __LINE__, kUnit);
}

CRelationshipsTable::CRelationshipsTable() : CArray(0, kPointerSize), package(nullptr), log(nullptr) {
  baseDirectory[0] = 0;
}

CRelationshipsTable::~CRelationshipsTable() {
  Dispose(&package);
  RemoveAll();
}

void CRelationshipsTable::RemoveAll() {
  for (int32_t i = 1; i <= fCount; i++) {
    CRelationship* relationship = RelationshipAt(this, i);
    Dispose(&relationship);
  }
  CArray::RemoveAll();
  ids.Clear();
}

int16_t CRelationshipsTable::AddRelationship(CRelationship* relationship) {
  if (!relationship || FindById(relationship->Id)) return 0;
  InsertAt(fCount + 1, &relationship, 1);
  try {
    ids.Add(relationship->Id, fCount);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    CArray::RemoveAt(fCount, 1);  // the caller keeps it
    throw;
  }
  return 1;
}

CRelationship* CRelationshipsTable::FindById(const char* id) {
  const int32_t position = ids.Find(id);
  return position > 0 ? RelationshipAt(this, position) : nullptr;
}

int16_t CRelationshipsTable::Close() {
  Dispose(&package);
  RemoveAll();
  return 0;
}

int16_t CRelationshipsTable::Open(const char* path, const char* directory, CFile* source) {
  Dispose(&package);
  if (!path) return 0;
  size_t length = directory ? std::strlen(directory) : 0;
  if (length + 1 >= sizeof baseDirectory) Throw(kInvalid, __LINE__, kUnit);
  package = gKeptPackage.Take(path, source);
  if (!package) package = new CUnzipper(path);
  baseDirectory[0] = 0;
  if (length > 0) {
    std::memcpy(baseDirectory, directory, length);
    baseDirectory[length] = '/';
    baseDirectory[length + 1] = 0;
  }
  return 0;
}

void CRelationshipsTable::LoadRelationships(const char* partName) {
  RemoveAll();
  if (!partName) return;
  char path[kMemberPathMax + 1];
  int length = std::snprintf(path, sizeof path, "%s_rels/%s.rels", baseDirectory, partName);
  if (length < 0 || length > kMemberPathMax) return;  // names no member
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  if (ParsePart(path, &document, &root) != 0) return;
  if (!IsElement(root, "rel", "Relationships")) {
    xmlFreeDoc(document);
    return;
  }
  char* id = nullptr;
  char* target = nullptr;
  char* type = nullptr;
  CRelationship* relationship = nullptr;
  try {
    for (xmlNode* child = root->children; child; child = child->next) {
      if (!IsElement(child, "rel", "Relationship")) continue;
      id = CopyStringAttr(child, "Id");
      target = CopyStringAttr(child, "Target");
      type = CopyStringAttr(child, "Type");
      const char* mode = GetStringAttr(child, "TargetMode", nullptr);
      int16_t internal = mode && CompareNames(mode, "External") == 0 ? 0 : 1;
      if (id && target) {
        relationship = new CRelationship(id, target, internal, type);
        id = target = type = nullptr;
        if (AddRelationship(relationship)) relationship = nullptr;
        Dispose(&relationship);  // the first relationship with an Id wins
      }
      FreeAndNull(&id, __LINE__, kUnit);
      FreeAndNull(&target, __LINE__, kUnit);
      FreeAndNull(&type, __LINE__, kUnit);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&id, __LINE__, kUnit);
    FreeAndNull(&target, __LINE__, kUnit);
    FreeAndNull(&type, __LINE__, kUnit);
    Dispose(&relationship);
    xmlFreeDoc(document);
    throw;
  }
  xmlFreeDoc(document);
}

int16_t CRelationshipsTable::GetTarget(const char* id, int16_t* internal, char** target) {
  CRelationship* relationship = FindById(id);
  if (!relationship) return 0;
  *internal = relationship->internal;
  *target = relationship->Target;
  return 1;
}

int16_t CRelationshipsTable::ResolveTarget(const char* target, char* path) {
  size_t n = 0;
  path[0] = 0;
  if (!target || !*target) return 0;
  bool fromRoot = target[0] == '/';
  if (!fromRoot && !AppendSegments(path, &n, baseDirectory)) return 0;
  if (!AppendSegments(path, &n, target) || n == 0) return 0;
  path[n - 1] = 0;  // the '/' after the last segment
  return 1;
}

int16_t CRelationshipsTable::ResolveMember(const char* target, char* path) {
  if (!package || !target) return 0;
  if (ResolveTarget(target, path) && package->HasMember(path)) return 1;
  char decoded[kStringAttrMax + 2];
  if (!std::strchr(target, '%') || !DecodeTarget(target, decoded, sizeof decoded)) return 0;
  return ResolveTarget(decoded, path) && package->HasMember(path) ? 1 : 0;
}

CRelationship* CRelationshipsTable::FindByType(const char* kind) {
  for (int32_t i = 1; i <= fCount; i++) {
    CRelationship* relationship = RelationshipAt(this, i);
    if (relationship->internal && IsOfficeType(relationship->Type, kind)) return relationship;
  }
  return nullptr;
}

int16_t CRelationshipsTable::FindMainPart(char* path, bool keep) {
  std::snprintf(path, kMemberPathMax + 1, "%s", kDefaultMainPart);
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  if (ParsePart(kPackageRelationships, &document, &root) != 0) return 0;
  // The first relationship whose target is a member; when none is, the first
  // that resolves names the main part, which is then missing.
  int16_t found = 0;
  bool member = false;
  if (IsElement(root, "rel", "Relationships")) {
    for (xmlNode* child = root->children; child && !member; child = child->next) {
      if (!IsElement(child, "rel", "Relationship")) continue;
      if (!IsOfficeType(GetStringAttr(child, "Type", nullptr), "officeDocument")) continue;
      const char* mode = GetStringAttr(child, "TargetMode", nullptr);
      if (mode && CompareNames(mode, "External") == 0) continue;
      const char* value = GetStringAttr(child, "Target", nullptr);
      if (!value) continue;
      // The package relationships' targets start at the package root.
      char target[kStringAttrMax + 2];
      std::snprintf(target, sizeof target, "/%s", value);
      char resolved[kMemberPathMax + 1];
      member = ResolveMember(target, resolved) == 1;
      if (member || (!found && ResolveTarget(target, resolved))) {
        std::memcpy(path, resolved, std::strlen(resolved) + 1);
        found = 1;
      }
    }
  }
  // Read only: the tree is as parsed.
  if (keep && package)
    package->KeepParsed(kPackageRelationships, document);
  else
    xmlFreeDoc(document);
  return found;
}

int16_t CRelationshipsTable::ReadTarget(const char* id, int16_t* internal, char** target, void** buffer,
                                        uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  if (!GetTarget(id, internal, target) || !*internal) return 0;
  char path[kMemberPathMax + 1];
  if (!ResolveMember(*target, path)) return 0;
  int16_t status = ReadPart(path, buffer, size);
  // Memory that ran out is no fault of the part.
  if (status == kNoMemory) Throw(kNoMemory, __LINE__, kUnit);
  return status == 0 ? 1 : 0;
}

int16_t CRelationshipsTable::TargetMember(const char* id, char* path) {
  int16_t internal = 0;
  char* target = nullptr;
  if (!GetTarget(id, &internal, &target) || !internal) return 0;
  return ResolveMember(target, path);
}

int16_t CRelationshipsTable::ReadTargetPieces(const char* id,
                                              const std::function<bool(const uint8_t*, uint32_t)>& take,
                                              uint64_t* size) {
  *size = 0;
  int16_t internal = 0;
  char* target = nullptr;
  if (!GetTarget(id, &internal, &target) || !internal) return 0;
  char path[kMemberPathMax + 1];
  if (!ResolveMember(target, path) || !package) return 0;
  int16_t status = 0;
  try {
    status = package->ReadEntryPieces(path, take, size);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    status = fail.fCode;
  }
  // Memory that ran out is no fault of the part.
  if (status == kNoMemory) Throw(kNoMemory, __LINE__, kUnit);
  return status == 0 ? 1 : 0;
}

int16_t CRelationshipsTable::ParseTarget(const char* id, int16_t* internal, char** target,
                                         xmlDocPtr* document, xmlNodePtr* root) {
  *document = nullptr;
  *root = nullptr;
  if (!GetTarget(id, internal, target) || !*internal) return 0;
  char path[kMemberPathMax + 1];
  if (!ResolveMember(*target, path)) return 0;
  return ParsePart(path, document, root) == 0 ? 1 : 0;
}

int16_t CRelationshipsTable::ReadPart(const char* path, void** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  if (!package) return kInvalid;
  try {
    return package->ReadEntry(path, buffer, size);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
}

namespace {

// As ReadForeignXml with those options, save that no attribute is taken for
// an ID on the way: nothing looks a part's elements up by ID, and the check
// costs every attribute of every part its lookups.
xmlDocPtr ParseWithoutIds(const char* bytes, int size, int options) {
  xmlInitParser();
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(bytes, size);
  if (!context) return nullptr;
  xmlCtxtUseOptions(context, options);
  RefuseEntityDeclarations(context);
  // A load-subset flag set makes the parser fetch an external subset: the
  // handler that would is taken away, so that none is ever read.
  if (context->sax) context->sax->externalSubset = nullptr;
  context->loadsubset |= XML_SKIP_IDS;
  xmlParseDocument(context);
  xmlDocPtr parsed = context->myDoc;
  context->myDoc = nullptr;
  if (parsed && !context->wellFormed) {
    xmlFreeDoc(parsed);
    parsed = nullptr;
  }
  // The tree holds its own reference to the dictionary it shares with the parser.
  xmlFreeParserCtxt(context);
  return parsed;
}

}  // namespace

int16_t CRelationshipsTable::ParsePart(const char* path, xmlDocPtr* document, xmlNodePtr* root) {
  *document = nullptr;
  *root = nullptr;
  // A tree an earlier reader parsed and kept with the package.
  if (xmlDocPtr kept = package ? package->TakeParsed(path) : nullptr) {
    *document = kept;
    *root = xmlDocGetRootElement(kept);
    return 0;
  }
  void* bytes = nullptr;
  uint32_t size = 0;
  auto logFailure = [&](int16_t code, const char* message) { LogPartFailure(path, code, message); };
  int16_t status = ReadPart(path, &bytes, &size);
  if (status != 0) {
    // An absent member is no failure of the package.
    if (status != UNZ_END_OF_LIST_OF_FILE) logFailure(status, "");
    return status;
  }
  xmlDocPtr parsed = nullptr;
  // A part that does not parse shows nothing: its reader decides.
  CQuietXml quiet;
  try {
    // A package is someone else's file: no network, no DTD loading, no entity
    // substitution, and no entity declared.
    ResetXmlFailure();
    // Short texts are kept inside their nodes.
    parsed = ParseWithoutIds(static_cast<const char*>(bytes), static_cast<int>(size),
                             XML_PARSE_NONET | XML_PARSE_COMPACT);
    FreeAndNull(&bytes, __LINE__, kUnit);
    ThrowIfXmlFailed();
    ThrowIfNull(parsed, __LINE__, kUnit);
    xmlNodePtr element = xmlDocGetRootElement(parsed);
    ThrowIfNull(element, __LINE__, kUnit);
    // The parser holds every name of the part in the document's dictionary:
    // a part that never names the wrapper has none to resolve.
    if (!parsed->dict ||
        xmlDictExists(parsed->dict, reinterpret_cast<const xmlChar*>("AlternateContent"), -1))
      ResolveAlternateContent(element);
    *document = parsed;
    *root = element;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&bytes, __LINE__, kUnit);
    if (parsed) xmlFreeDoc(parsed);
    logFailure(fail.fCode, XmlFailureMessage());
    return fail.fCode;
  }
  return 0;
}

void CRelationshipsTable::LogPartFailure(const char* path, int16_t code, const char* message) {
  if (!log) return;
  // The member's path as the log shows it.
  char logged[kLoggedPathRoom];
  log->PrintLineRes(kPartFailedLogLine, EscapeControls(path, logged, sizeof logged), int(code), message);
}

void CRelationshipsTable::LogUnnamedStory(const char* kind, const char* id, const char* path) {
  if (!log) return;
  char loggedId[kLoggedPathRoom];
  char loggedPath[kLoggedPathRoom];
  log->PrintLineRes(kUnnamedStoryLogLine, kind, EscapeControls(id ? id : "", loggedId, sizeof loggedId),
                    EscapeControls(path ? path : "", loggedPath, sizeof loggedPath));
}

int16_t CRelationshipsTable::OpenPartPieces(const char* path, CMemberPieces** reader) {
  *reader = nullptr;
  if (!package) return kInvalid;
  int16_t status = package->OpenPieces(path, reader);
  // An absent member is no failure of the package.
  if (status != 0 && status != UNZ_END_OF_LIST_OF_FILE) LogPartFailure(path, status, "");
  return status;
}

int16_t CRelationshipsTable::CheckPartRoot(const char* path, const char* prefix, const char* name) {
  if (!package) return kInvalid;
  // Bytes inflated and handed to the parser at a time: the first element
  // comes within the first few, and what follows it in a slice is all that is
  // inflated and parsed past it.
  constexpr uint32_t kSlice = 512;
  CQuietXml quiet;
  xmlParserCtxtPtr context = nullptr;
  ScopeExit release([&] {
    if (!context) return;
    if (context->myDoc) xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
  });
  int16_t verdict = -1;
  // The verdict once the root element has been made.
  auto decided = [&]() {
    xmlNodePtr root = context->myDoc ? xmlDocGetRootElement(context->myDoc) : nullptr;
    if (root) verdict = IsElement(root, prefix, name) ? 0 : kFileInaccessible;
    return root != nullptr;
  };
  ResetXmlFailure();
  context = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, path);
  if (!context) return kNoMemory;
  // A package is someone else's file: no network, no DTD loading, no entity
  // substitution, and no entity declared.
  xmlCtxtUseOptions(context, XML_PARSE_NONET);
  RefuseEntityDeclarations(context);
  int16_t status = package->ReadEntryPieces(
      path,
      [&](const uint8_t* piece, uint32_t length) {
        int failed = xmlParseChunk(context, reinterpret_cast<const char*>(piece), int(length), 0);
        if (decided()) return false;
        if (failed) {
          ThrowIfXmlFailed();
          Throw(kSilentAbort, __LINE__, kUnit);
        }
        return true;
      },
      nullptr, kSlice);
  if (status == 0 && verdict < 0) {
    xmlParseChunk(context, nullptr, 0, 1);
    if (!decided()) status = XmlFailureMessage()[0] ? kSilentAbort : kNoMemory;
  }
  // A fault past the first element is the reader's to find.
  ResetXmlFailure();
  if (status != 0 && status != UNZ_END_OF_LIST_OF_FILE && log)
    log->PrintLineRes(kPartFailedLogLine, path, int(status), "");
  return status != 0 ? status : verdict;
}
