// The program's folders, fixed once at start-up, and where the outputs go when
// their folder cannot be written.
#include "foundation/OrvexFolders.h"

#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"

static const char kUnit[] = "Orvex";

namespace {

constexpr size_t kPathRoom = 512;
constexpr int16_t kLogFolderId = 10723;
constexpr int16_t kTempFolderId = 10725;
const char kTempName[] = "Temp";
constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');

char gAppDataBuffer[kPathRoom];
char gProgramFolderBuffer[kPathRoom];
char gProgramFileBuffer[kPathRoom];

// Appends the separator to a path that is not empty and has room for it.
void EndWithSeparator(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && n + 1 < kPathRoom) AddTrailingSeparator(path);
}

// Makes the folder of that name in parent when it is missing; its full path
// goes to out (512 bytes) when the folder is there. False on any failure.
bool MakeFolderIn(const char* name, const char* parent, char* out) {
  CFile folder(name, parent, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  if (folder.CreateFolder() != 0) return false;
  char* path = folder.FullPath();
  if (!path[0] || std::strlen(path) + 1 >= kPathRoom) return false;
  std::strcpy(out, path);
  return true;
}

}  // namespace

HINSTANCE gInstance = nullptr;

char gProgramFolder[512];
char gDesktopFolder[512];
char gLogFolder[512];
char gExecutablePath[512];
char gProgramName[512];

char* GetAppDataFolder() {
  std::memset(gAppDataBuffer, 0, sizeof gAppDataBuffer);
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, gAppDataBuffer) != S_OK)
    gAppDataBuffer[0] = 0;
  EndWithSeparator(gAppDataBuffer);
  return gAppDataBuffer;
}

char* GetProgramFolder() {
  std::strcpy(gProgramFolderBuffer, gProgramFolder);
  return gProgramFolderBuffer;
}

char* GetProgramFile(const char* name) {
  size_t nf = std::strlen(gProgramFolder), nn = std::strlen(name);
  gProgramFileBuffer[0] = 0;
  if (nf == 0 || nf + nn + 1 > kPathRoom) return gProgramFileBuffer;
  std::memcpy(gProgramFileBuffer, gProgramFolder, nf);
  std::memcpy(gProgramFileBuffer + nf, name, nn + 1);
  return gProgramFileBuffer;
}

void InitProgramFolder() {
  DWORD n = GetModuleFileNameA(gInstance, gProgramFolder, sizeof gProgramFolder);
  gProgramFolder[n < sizeof gProgramFolder ? n : 0] = 0;
  char* last = std::strrchr(gProgramFolder, kPathSeparator);
  if (last)
    last[1] = 0;
  else
    gProgramFolder[0] = 0;
}

void InitTempFolder() {
  char path[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) path[0] = 0;
  char* last = std::strrchr(path, kPathSeparator);
  if (!last || last == path) return;  // no cache folder: no temporary folder either
  last[0] = 0;
  AddTrailingSeparator(path);
  char temp[kPathRoom];
  if (MakeFolderIn(kTempName, path, temp)) std::strcpy(path, temp);
  EndWithSeparator(path);
  char name[256];
  LoadResourceText(name, kTempFolderId);
  char made[kPathRoom];
  if (MakeFolderIn(name, path, made)) std::strcpy(gTempFolder, made);
  EndWithSeparator(gTempFolder);
}

void InitDesktopFolder() {
  if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, gDesktopFolder) != S_OK)
    gDesktopFolder[0] = 0;
  EndWithSeparator(gDesktopFolder);
}

void InitLogFolder() {
  char path[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return;
  EndWithSeparator(path);
  char name[256];
  LoadResourceText(name, kLogFolderId);
  char made[kPathRoom];
  if (MakeFolderIn(name, path, made)) std::strcpy(gLogFolder, made);
  EndWithSeparator(gLogFolder);
}

void GetExecutablePath() {
  char path[kPathRoom];
  DWORD n = GetModuleFileNameA(gInstance, path, sizeof path);
  path[n < sizeof path ? n : 0] = 0;
  const char* last = std::strrchr(path, kPathSeparator);
  std::strcpy(gProgramName, last ? last + 1 : path);
  StripExtension(gProgramName);
  std::strcpy(gExecutablePath, path);
}

// --- Output placement.

// --- Output placement.

namespace {

constexpr int16_t kConvertedFilesId = 10724;

char gConvertedFilesBuffer[kPathRoom];

}  // namespace

int16_t IsFolderWritable(const char* path) {
  UniName name;
  char parent[kPathRoom];
  if (SplitPath(path, &name, parent, 1) != 0) return 0;
  CFile folder(&name, parent, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  return folder.CanWriteFolder() == 1 ? 1 : 0;
}

char* GetConvertedFilesFolder() {
  std::memset(gConvertedFilesBuffer, 0, sizeof gConvertedFilesBuffer);
  char documents[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK ||
      !documents[0])
    Throw(ERROR_PATH_NOT_FOUND, __LINE__, kUnit);
  if (std::strlen(documents) + 1 >= kPathRoom) Throw(ERROR_FILENAME_EXCED_RANGE, __LINE__, kUnit);
  AddTrailingSeparator(documents);
  char name[256];
  LoadResourceText(name, kConvertedFilesId);
  CFile folder(name, documents, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  ThrowIfError(folder.CreateFolder(), __LINE__, kUnit);
  const char* path = folder.FullPath();
  // Room for the separator and the NUL.
  if (!path[0] || std::strlen(path) + 2 > kPathRoom) Throw(ERROR_FILENAME_EXCED_RANGE, __LINE__, kUnit);
  std::strcpy(gConvertedFilesBuffer, path);
  AddTrailingSeparator(gConvertedFilesBuffer);
  return gConvertedFilesBuffer;
}
