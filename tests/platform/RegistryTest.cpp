// The registry store: keys and values, names compared ignoring ASCII case,
// sizes, deletion with subkeys, and a store file that does not parse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Exercises the registry's own store with the desktop bridge turned off, so results depend on
// nothing but the calls made here. Create, Set, Get and Exists wrap the raw calls, and
// RegistryDump shows the complete contents where a test must prove that nothing else changed.
// Handles from Create have to be closed by the caller; a closed one is refused afterwards. Each
// test works in a temporary home and therefore starts with an empty store.
HKEY Create(const char* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  DWORD ignored;
  char noClass[] = "";
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, disposition ? disposition : &ignored),
            LSTATUS(ERROR_SUCCESS))
      << path;
  return key;
}

// A null or empty name means the key's default value. The size takes in the closing NUL, which is
// why dumps show \0 after the text.
LSTATUS Set(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD(text.size() + 1));
}

// The value's text, or "error N".
std::string Get(HKEY key, const char* name) {
  // Enough for the short texts used here. A value that needs more than 64 bytes with its NUL would
  // come back as an error text, not cut short.
  char buffer[64];
  DWORD size = sizeof buffer, type = 0;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) return "error " + std::to_string(status);
  return std::string(buffer, size ? size - 1 : 0);
}

// Opening never creates a key, so asking does not change the store. The handle is closed at once,
// and every failure counts as absent.
bool Exists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class RegistryTest : public testing::Test {
 protected:
  // The bridge must be off before the first call, or ".docx" and the ProgID would reach desktop
  // files. TearDown turns it on again because the switch outlives the fixture.
  void SetUp() override { SetRegistryBridge(false); }
  void TearDown() override { SetRegistryBridge(true); }
  TempHome home;
};

// In the dump a key is its path, and a value is the path, '|', the name, '=', the type and the
// text. The default value has an empty name, and the 1 is REG_SZ.
TEST_F(RegistryTest, KeysAreCreatedThenOpenedAndNamesIgnoreCase) {
  DWORD disposition = 0;
  EXPECT_FALSE(Exists("Some.Type\\shell"));
  HKEY shell = Create("Some.Type\\shell", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The key on the way is made with it.
  EXPECT_TRUE(Exists("SOME.TYPE"));
  RegCloseKey(shell);
  HKEY again = Create("some.type\\SHELL", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Set(again, "Friendly Name", "first"), LSTATUS(ERROR_SUCCESS));
  // The other spelling must find the same value and replace its text; a second value would show in
  // the dump.
  EXPECT_EQ(Set(again, "FRIENDLY NAME", "second"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Get(again, "friendly name"), "second");
  EXPECT_EQ(Set(again, nullptr, "default"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Get(again, ""), "default");
  RegCloseKey(again);
  // Names keep the case they were made with.
  EXPECT_EQ(RegistryDump(),
            (std::vector<std::string>{"Some.Type", "Some.Type\\shell", "Some.Type\\shell|=1:default\\0",
                                      "Some.Type\\shell|Friendly Name=1:second\\0"}));
  // A subkey opened from an open key.
  HKEY parent = Create("Some.Type");
  HKEY child = nullptr;
  ASSERT_EQ(RegOpenKeyExA(parent, "Shell", 0, KEY_ALL_ACCESS, &child), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Get(child, nullptr), "default");
  RegCloseKey(child);
  // A well-formed name that is not there is "not found", while an empty part between two
  // backslashes makes the name itself invalid.
  EXPECT_EQ(RegOpenKeyExA(parent, "missing", 0, KEY_ALL_ACCESS, &child), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyExA(parent, "a\\\\b", 0, KEY_ALL_ACCESS, &child), LSTATUS(ERROR_INVALID_PARAMETER));
  RegCloseKey(parent);
}

TEST_F(RegistryTest, AValueLargerThanTheBufferGivesMoreData) {
  HKEY key = Create("Big");
  // 40 characters and the NUL make 41 bytes, one more than the size offered first.
  std::string text(40, 'b');
  ASSERT_EQ(Set(key, "v", text), LSTATUS(ERROR_SUCCESS));
  char buffer[41];
  DWORD size = 40, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            LSTATUS(ERROR_MORE_DATA));
  // The failed call still reports the size needed, so a caller can make room and ask again.
  EXPECT_EQ(size, 41u);
  size = 0;
  // With a null buffer the call just reports size and type, and that is a success even though size
  // was 0.
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, nullptr, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(size, 41u);
  EXPECT_EQ(type, REG_SZ);
  // Exactly enough room is enough.
  size = 41;
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(std::string(buffer), text);
  EXPECT_EQ(RegQueryValueExA(key, "w", nullptr, &type, nullptr, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesAndKeysAreDeleted) {
  // Makes three keys, "Tree", "Tree\a" and "Tree\a\b", with a value on the deepest alone, so the
  // deletion below has a whole branch to remove.
  HKEY key = Create("Tree\\a\\b");
  Set(key, nullptr, "deep");
  RegCloseKey(key);
  key = Create("Treetop");
  Set(key, "Kept", "yes");
  EXPECT_EQ(RegDeleteValueA(key, "kept"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteValueA(key, "kept"), LSTATUS(ERROR_FILE_NOT_FOUND));
  // Puts the value back so that the dump can show that "Treetop" kept it when "Tree" went.
  Set(key, "Kept", "yes");
  RegCloseKey(key);
  // Deletion matches whole path parts. Comparing the beginning of the text alone would take
  // "Treetop" along with "Tree".
  EXPECT_EQ(SHDeleteKeyA(HKEY_CLASSES_ROOT, "TREE"), LSTATUS(ERROR_SUCCESS));
  EXPECT_FALSE(Exists("Tree\\a\\b"));
  EXPECT_FALSE(Exists("Tree"));
  // A key whose name only begins like the deleted one stays.
  EXPECT_EQ(RegistryDump(), (std::vector<std::string>{"Treetop", "Treetop|Kept=1:yes\\0"}));
  EXPECT_EQ(SHDeleteKeyA(HKEY_CLASSES_ROOT, "Tree"), LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, AClosedOrForeignHandleIsRefused) {
  HKEY key = Create("K");
  ASSERT_EQ(RegCloseKey(key), LSTATUS(ERROR_SUCCESS));
  // A closed handle has to be recognised and refused, for writing as well as for a second close.
  EXPECT_EQ(Set(key, nullptr, "x"), LSTATUS(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegCloseKey(key), LSTATUS(ERROR_INVALID_HANDLE));
  // An address that the layer never gave out must be turned down in the same way.
  int notAKey = 0;
  HKEY foreign = reinterpret_cast<HKEY>(&notAKey);
  EXPECT_EQ(Set(foreign, nullptr, "x"), LSTATUS(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegCloseKey(foreign), LSTATUS(ERROR_INVALID_HANDLE));
  // The root serves as a parent for opening and creating keys, but a value query on it is refused.
  EXPECT_EQ(RegQueryValueExA(HKEY_CLASSES_ROOT, nullptr, nullptr, nullptr, nullptr, nullptr),
            LSTATUS(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, TheStoreIsAPrivateFileReplacedWhole) {
  HKEY key = Create("Stored");
  Set(key, nullptr, "once");
  // The second write makes the store replace an existing file, the case in which a temporary file
  // could be left behind.
  Set(key, nullptr, "twice");
  RegCloseKey(key);
  fs::path store = RegistryStorePath();
  EXPECT_EQ(store, fs::path(home.Join(".config/quillbarrow/registry")));
  struct stat st;
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; what remains must be read and
  // write for the owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No half-written file is left beside it.
  std::vector<std::string> names;
  // Lists the folder itself, so a leftover under whatever name would be found.
  for (const auto& entry : fs::directory_iterator(store.parent_path()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"registry"});
}

TEST_F(RegistryTest, AStoreThatDoesNotParseReadsAsEmpty) {
  // The damage ranges from no header to a bad last line. Two of the stores have a good K line
  // before the bad one, so a reader that kept what it had parsed so far would fail the empty dump
  // below.
  const char* damaged[] = {"",
                           "not a registry\n",
                           "quillbarrow registry 1\nK 41\nV 1 - 4\n",
                           "quillbarrow registry 1\nV 1 - 41\n",
                           "quillbarrow registry 1\nK zz\n",
                           "quillbarrow registry 1\nK 41\nX\n"};
  for (const char* bytes : damaged) {
    SCOPED_TRACE(bytes);
    fs::create_directories(fs::path(RegistryStorePath()).parent_path());
    std::ofstream(RegistryStorePath(), std::ios::binary) << bytes;
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(RegistryDump().empty());
    // A damaged store does not block writing: the first new key starts a fresh store that holds
    // "B" and nothing of the old bytes.
    DWORD disposition = 0;
    HKEY key = Create("B", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    EXPECT_EQ(RegistryDump(), std::vector<std::string>{"B"});
  }
}

}  // namespace
