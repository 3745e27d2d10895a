// The preferences file: the record's raw image in "Quillbarrow.ini" in the
// application-data folder, loaded and checked at start-up, written at quit.
#include <cstdio>
#include <cstring>

#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OArrays.h"
#include "foundation/OFile.h"

static const char kUnit[] = "Orvex";

namespace {

constexpr int16_t kPreferencesFileId = 10702;
constexpr int16_t kModeCount = 3;  // saveMode, openMode and logMode hold 0, 1 or 2

// A preferences file that is a link (as a keeper of dotfiles makes it) is
// read through, but neither deleted nor written through.
bool IsLink(CFile* file) {
  DWORD attributes = GetFileAttributesA(file->FullPath());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The preferences file, or false when there is no application-data folder.
bool NameFile(char* name, char* folder) {
  std::strcpy(folder, GetAppDataFolder());
  if (!folder[0]) return false;
  LoadResourceText(name, kPreferencesFileId);
  return true;
}

void CheckName(UniName* name) {
  if (name->count > kUniNameMax) name->count = kUniNameMax;
}

void CheckPath(char* path) {
  if (!std::memchr(path, 0, 512)) path[511] = 0;
}

void CheckLocation(ItemLocation* location) {
  CheckName(&location->name);
  CheckPath(location->folder);
}

void CheckRange(int16_t* value, int16_t count, int16_t fallback) {
  if (*value < 0 || *value >= count) *value = fallback;
}

}  // namespace

void CheckPreferences(Preferences* preferences) {
  CheckName(&preferences->saveDisk);
  CheckLocation(&preferences->saveFolder);
  CheckLocation(&preferences->openApplication);
  CheckLocation(&preferences->logFolder);
  CheckLocation(&preferences->sound);
  CheckRange(&preferences->target, kExporterCount, 0);
  CheckRange(&preferences->saveMode, kModeCount, 0);
  CheckRange(&preferences->openMode, kModeCount, 1);
  CheckRange(&preferences->logMode, kModeCount, 0);
}

void LoadPreferences() {
  char name[256], folder[512];
  if (!NameFile(name, folder)) return;
  CFile file(name, folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
  if (file.Open() != 0) return;
  uint32_t size = 0;
  if (file.GetSize(&size) != 0) return;
  if (size != sizeof(Preferences)) {
    if (!IsLink(&file)) file.Delete();
    return;
  }
  Preferences loaded;
  std::memcpy(static_cast<void*>(&loaded), &gPreferences, sizeof loaded);
  if (file.Read(&loaded, sizeof loaded, 0, 0) != 0) return;
  CheckPreferences(&loaded);
  std::memcpy(static_cast<void*>(&gPreferences), &loaded, sizeof loaded);
}

void SavePreferences() {
  char name[256], folder[512];
  if (!NameFile(name, folder)) return;
  CFile file(name, folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ | GENERIC_WRITE,
             GENERIC_READ | GENERIC_WRITE);
  if (!file.Exists() && file.Create(0) != 0) return;
  if (IsLink(&file)) {
    std::fprintf(stderr, "quillbarrow: %s is a link: the settings are not written through it\n",
                 file.FullPath());
    std::fflush(stderr);
    return;
  }
  if (file.Open() != 0) return;
  if (file.Write(&gPreferences, sizeof gPreferences, 0, 0) != 0) return;
  // A file that grew since it was loaded is cut back to the record.
  file.SetSize(sizeof gPreferences);
}
