// The registry store of the platform layer: one file, read and written whole.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/registry_desktop.h"
#include "platform/shell.h"

namespace {

// ParseStore compares the first line with this text exactly, so a change here makes stores already
// on disk read as empty.
const char kStoreHeader[] = "quillbarrow registry 1";

// Folds A to Z alone, whatever the locale; bytes of 0x80 and up pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Orders by folded bytes, and a name that is a prefix of another comes first. So a key precedes
// its subkeys but need not touch them: "a b" sorts between "a" and "a\b", because a space is below
// a backslash.
struct IgnoreAsciiCase {
  bool operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
      char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
      // Compared unsigned, so that bytes of 0x80 and up sort after ASCII whether or not char is
      // signed.
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
  }
};

// Built on the map's own ordering, so two paths are equal here exactly when a Store would treat
// them as one key.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  IgnoreAsciiCase less;
  return !less(a, b) && !less(b, a);
}

struct Value {
  std::string name;  // as first written
  DWORD type = REG_NONE;
  std::string data;
};

// Keys by their full path from HKEY_CLASSES_ROOT; each holds its values and
// keeps the case its path was made with.
struct Key {
  std::string path;
  std::map<std::string, Value, IgnoreAsciiCase> values;
};
typedef std::map<std::string, Key, IgnoreAsciiCase> Store;

// An open key: its path. A handle is looked up among the open keys before it
// is used, so a closed or foreign one fails without being read.
struct OpenKey {
  std::string path;
};
// Holds each handle from NewKey until RegCloseKey. HKEY_CLASSES_ROOT is not among them; PathOf and
// RegCloseKey test for it first.
std::set<const void*> gOpenKeys;

bool gBridge = true;
std::string gRefusedKey;
// Kept apart from gRefusedKey because an empty path is a valid choice: "" refuses opening the
// root, while null refuses nothing.
bool gRefusing = false;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index outside the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes the lowercase digits Hex writes and no others. On failure *out may hold the bytes decoded
// so far, so callers must drop it.
bool Unhex(const std::string& text, std::string* out) {
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; k++) {
      char c = text[i + k];
      // For "2e" the digits are 2 and 14, and 2 * 16 + 14 = 46, the byte of a full stop.
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    *out += char(v);
  }
  return true;
}

// Lines: the header, then "K <hex path>" for each key followed by its values,
// "V <type> <hex name> <hex data>".
bool ParseStore(const std::string& text, Store* store) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kStoreHeader) return false;
  // The key that "V" lines belong to. Later inserts into a std::map leave the pointer valid; a "V"
  // line before the first "K" fails the parse.
  Key* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "K") {
      std::string hex, path;
      fields >> hex;
      // The empty path stands for the root, which has no entry of its own in the store.
      if (!Unhex(hex, &path) || path.empty()) return false;
      current = &(*store)[path];
      current->path = path;
    } else if (tag == "V" && current) {
      unsigned long type;
      std::string hexName, hexData, name, data;
      if (!(fields >> type)) return false;
      fields >> hexName >> hexData;
      // A dash marks an empty field, since reading with >> skips blanks and would take the next
      // field in its place. A default value of type 1 holding "hi" and its zero is the line "V 1 -
      // 686900".
      if (hexName == "-") hexName.clear();
      if (hexData == "-") hexData.clear();
      // unsigned long can be wider than a DWORD, so a larger type fails the parse instead of being
      // cut down.
      if (type > 0xFFFFFFFFul || !Unhex(hexName, &name) || !Unhex(hexData, &data)) return false;
      current->values[name] = Value{name, DWORD(type), data};
    } else {
      return false;
    }
  }
  return true;
}

std::string StoreText(const Store& store) {
  std::string out = std::string(kStoreHeader) + "\n";
  for (const auto& [path, key] : store) {
    // Writes key.path, and Hex keeps blanks and line breaks in names from breaking the line
    // format.
    out += "K " + Hex(key.path) + "\n";
    for (const auto& [name, value] : key.values) {
      std::string hexName = Hex(value.name), hexData = Hex(value.data);
      out += "V " + std::to_string(value.type) + " " + (hexName.empty() ? "-" : hexName) + " " +
             (hexData.empty() ? "-" : hexData) + "\n";
    }
  }
  return out;
}

Store ReadStore() {
  Store store;
  std::ifstream file(RegistryStorePath(), std::ios::binary);
  if (!file) return store;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // Clearing drops the keys parsed before the bad line, so callers get a whole store or an empty
  // one.
  if (!ParseStore(bytes.str(), &store)) store.clear();
  return store;
}

// Returns ERROR_SUCCESS or an error code that callers pass on. The path is empty when there is no
// configuration folder, and that counts as access denied.
DWORD WriteStore(const Store& store) {
  std::string path = RegistryStorePath();
  if (path.empty() || !MakeFolderOf(path, 0700)) return ERROR_ACCESS_DENIED;
  return ReplaceFileWhole(path, StoreText(store), 0600);
}

// The key's path, or false for a handle that is not an open key.
bool PathOf(HKEY key, std::string* path) {
  // The root is the empty path. The value calls refuse that path, so the root holds no values.
  if (key == HKEY_CLASSES_ROOT) {
    path->clear();
    return true;
  }
  if (!gOpenKeys.count(key)) return false;
  *path = reinterpret_cast<OpenKey*>(key)->path;
  return true;
}

// The parent's path joined with the subkey's names; false for an empty name
// inside the subkey path.
bool JoinPath(const std::string& parent, const char* subkey, std::string* out) {
  *out = parent;
  // With a null or empty subkey the result is the parent itself.
  if (!subkey) return true;
  std::string rest = subkey;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    // Refuses a leading or doubled backslash. A single trailing one passes: after "b" in "a\b\"
    // start equals the size and the loop ends.
    if (end == start) return false;
    // Under the root there is no parent name, so the path must not begin with a separator.
    if (!out->empty()) *out += '\\';
    *out += rest.substr(start, end - start);
    start = end + 1;
  }
  return true;
}

// Matches the one path only; keys below it are not refused.
bool Refused(const std::string& path) { return gRefusing && SameIgnoringCase(path, gRefusedKey); }

// Each call makes a separate handle, even for a path already open, and the caller owes each one a
// RegCloseKey.
HKEY NewKey(const std::string& path) {
  HKEY key = reinterpret_cast<HKEY>(new OpenKey{path});
  gOpenKeys.insert(key);
  return key;
}

// A key exists when the store holds it, or, with the bridge, when it is one
// that the desktop holds a value of.
bool KeyExists(const Store& store, const std::string& path) {
  if (store.count(path)) return true;
  return gBridge && BridgedValueOf(path, std::string()) != BridgedValue::kNone;
}

}  // namespace

// Empty when XdgFolder gives no folder; WriteStore relies on that to fail.
std::string RegistryStorePath() {
  std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? config : config + kPathSeparator + "quillbarrow" + kPathSeparator + "registry";
}

std::vector<std::string> RegistryDump() {
  std::vector<std::string> lines;
  for (const auto& [path, key] : ReadStore()) {
    lines.push_back(key.path);
    for (const auto& [name, value] : key.values) {
      std::string data;
      // A REG_SZ value keeps its closing zero, so "hi" is shown as "hi\0".
      for (char c : value.data) data += c ? std::string(1, c) : std::string("\\0");
      lines.push_back(key.path + "|" + value.name + "=" + std::to_string(value.type) + ":" + data);
    }
  }
  return lines;
}

void SetRegistryBridge(bool on) { gBridge = on; }

void SetRegistryRefusedKey(const char* path) {
  gRefusing = path != nullptr;
  gRefusedKey = path ? path : "";
}

// The handle is made last, after the store is written, so on failure *key and *disposition are
// left untouched.
LSTATUS RegCreateKeyExA(HKEY parent, LPCSTR subkey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                        PHKEY key, LPDWORD disposition) {
  std::string base, path;
  if (!key) return ERROR_INVALID_PARAMETER;
  if (!PathOf(parent, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subkey, &path)) return ERROR_INVALID_PARAMETER;
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (Refused(path)) return ERROR_ACCESS_DENIED;
  Store store = ReadStore();
  // Decided before the inserts below, which would make the key look as if it had been there
  // already. A key known only through the bridge counts as existing, yet still gets its store
  // entry.
  DWORD result = KeyExists(store, path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  if (!store.count(path)) {
    // Every key on the way is made with it, as the registry does.
    size_t end = 0;
    // For "a\b\c" the prefixes are "a", "a\b" and, once find returns npos, the whole path.
    // Prefixes already present are left alone and keep their case and values.
    do {
      end = path.find('\\', end + 1);
      std::string prefix = path.substr(0, end);
      if (!store.count(prefix)) store[prefix].path = prefix;
    } while (end != std::string::npos);
    if (DWORD error = WriteStore(store)) return LSTATUS(error);
  }
  if (disposition) *disposition = result;
  *key = NewKey(path);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY parent, LPCSTR subkey, DWORD, REGSAM, PHKEY key) {
  std::string base, path;
  if (!key) return ERROR_INVALID_PARAMETER;
  if (!PathOf(parent, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subkey, &path)) return ERROR_INVALID_PARAMETER;
  if (Refused(path)) return ERROR_ACCESS_DENIED;
  // The root opens without a look at the store, so it works even when no store file exists.
  if (!path.empty() && !KeyExists(ReadStore(), path)) return ERROR_FILE_NOT_FOUND;
  *key = NewKey(path);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::string path;
  if (!PathOf(key, &path) || path.empty()) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::string valueName = name ? name : "";
  Value value;
  // The bridge is asked first, so a bridged value hides one of the same name in the store.
  BridgedValue bridged = gBridge ? BridgedValueOf(path, valueName) : BridgedValue::kNone;
  if (bridged != BridgedValue::kNone) {
    std::string text;
    if (DWORD error = ReadBridged(bridged, &text)) return LSTATUS(error);
    // REG_SZ data counts its closing zero, which the text from ReadBridged is given here: four
    // characters give a size of 5.
    value = Value{valueName, REG_SZ, text + '\0'};
  } else {
    Store store = ReadStore();
    auto k = store.find(path);
    if (k == store.end()) return ERROR_FILE_NOT_FOUND;
    auto v = k->second.values.find(valueName);
    if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
    value = v->second;
  }
  if (type) *type = value.type;
  DWORD needed = DWORD(value.data.size());
  if (data) {
    // On entry *size is the room in the buffer, on return the bytes needed. The type has been set
    // by now even when the buffer is too small.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, value.data.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::string path;
  if (!PathOf(key, &path) || path.empty()) return ERROR_INVALID_HANDLE;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  std::string valueName = name ? name : "";
  std::string bytes(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const BYTE*>("")), size);
  BridgedValue bridged = gBridge ? BridgedValueOf(path, valueName) : BridgedValue::kNone;
  if (bridged != BridgedValue::kNone) {
    if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
    // Cuts the data at its first zero byte, the reverse of the zero that RegQueryValueExA adds.
    return LSTATUS(WriteBridged(bridged, std::string(bytes.c_str())));
  }
  Store store = ReadStore();
  auto k = store.find(path);
  if (k == store.end()) return ERROR_FILE_NOT_FOUND;  // the key was deleted while open
  auto v = k->second.values.find(valueName);
  // A new value takes the caller's spelling; an existing one keeps its own, so setting "NAME" over
  // "Name" changes type and data only.
  if (v == k->second.values.end())
    k->second.values[valueName] = Value{valueName, type, bytes};
  else
    v->second = Value{v->second.name, type, bytes};
  return LSTATUS(WriteStore(store));
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  std::string path;
  if (!PathOf(key, &path) || path.empty()) return ERROR_INVALID_HANDLE;
  std::string valueName = name ? name : "";
  BridgedValue bridged = gBridge ? BridgedValueOf(path, valueName) : BridgedValue::kNone;
  if (bridged != BridgedValue::kNone) return LSTATUS(DeleteBridged(bridged));
  Store store = ReadStore();
  auto k = store.find(path);
  if (k == store.end() || !k->second.values.erase(valueName)) return ERROR_FILE_NOT_FOUND;
  return LSTATUS(WriteStore(store));
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  // Leaves the set before it is deleted, so closing the same handle again gives
  // ERROR_INVALID_HANDLE instead of a second delete.
  if (!gOpenKeys.erase(key)) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

LSTATUS SHDeleteEmptyKeyA(HKEY parent, LPCSTR subkey) {
  std::string base, path;
  if (!PathOf(parent, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subkey, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  Store store = ReadStore();
  auto found = store.end();
  // The closing backslash keeps siblings out: with "a\b" deleted, "a\b\c" is below it but "a\bc"
  // is not.
  const std::string below = path + '\\';
  // Goes through the whole store, because other keys can sort between a key and its subkeys.
  for (auto k = store.begin(); k != store.end(); ++k) {
    if (SameIgnoringCase(k->first, path)) {
      found = k;
    } else if (k->first.size() > below.size() && SameIgnoringCase(k->first.substr(0, below.size()), below)) {
      return ERROR_DIR_NOT_EMPTY;
    }
  }
  if (found == store.end()) return ERROR_FILE_NOT_FOUND;
  if (!found->second.values.empty()) return ERROR_DIR_NOT_EMPTY;
  store.erase(found);
  return LSTATUS(WriteStore(store));
}

// Handles still open on a removed key stay valid for RegCloseKey, but looking up a stored value
// through them gives ERROR_FILE_NOT_FOUND.
LSTATUS SHDeleteKeyA(HKEY parent, LPCSTR subkey) {
  std::string base, path;
  if (!PathOf(parent, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subkey, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  Store store = ReadStore();
  bool found = false;
  std::string below = path + '\\';
  for (auto k = store.begin(); k != store.end();) {
    bool inside =
        SameIgnoringCase(k->first, path) ||
        (k->first.size() > below.size() && SameIgnoringCase(k->first.substr(0, below.size()), below));
    if (inside) {
      // erase returns the next entry; the erased iterator must not be advanced.
      k = store.erase(k);
      found = true;
    } else {
      ++k;
    }
  }
  // The open command lives outside the store, so it is deleted separately, and its removal alone
  // is enough for the call to succeed.
  if (gBridge && KeyHoldsOpenCommand(path)) {
    if (DeleteBridged(BridgedValue::kOpenCommand) == ERROR_SUCCESS) found = true;
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  return LSTATUS(WriteStore(store));
}
