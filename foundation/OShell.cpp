// Shell services over the platform layer's shell calls.
#include "foundation/OShell.h"

#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OPaths.h"
#include "foundation/OStrings.h"
#include "platform/kernel.h"
#include "platform/shell.h"

// Joins a UniName and its folder into one path for each shell call that takes a file, and splits
// the paths that come back into the same pair. The three working pickers all run through Browse,
// which fills the caller's name and folder only once a pick has been split. The one state kept
// between calls is the function that names the pickers' owner, asked again at each pick. Failures
// come back as numbers, and what CheckFileReadable throws it also catches itself.
static const char kUnit[] = "OShell";

namespace {

// The same 512 bytes that callers give for a folder, so a folder split into a local of this size
// can be copied out with strcpy.
constexpr size_t kPathRoom = 512;
// One less than the 256-byte buffers the association queries fill.
constexpr DWORD kAssocRoom = 255;
constexpr int16_t kFolderTitleId = 10166;
constexpr int16_t kApplicationTitleId = 10167;
constexpr int16_t kFileOrFolderTitleId = 10168;
constexpr UINT kFolderFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
constexpr UINT kFileFlags = BIF_BROWSEINCLUDEFILES | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

PickerOwnerProc gPickerOwner = nullptr;

// MakeFullPath that tells whether the path fits (an empty name is the folder).
bool FullPathOf(const UniName* name, const char* folder, char* path) {
  MakeFullPath(name, folder, path);
  // An empty path is the sign that the parts did not fit, so callers must stop here rather than
  // hand the shell an empty name.
  return path[0] != 0;
}

}  // namespace

void SetPickerOwner(PickerOwnerProc owner) { gPickerOwner = owner; }

namespace {

// With keepBytes, a picked name the code page cannot take comes as its
// bytes, for the batch to report as it reports one given on the command line.
int32_t Browse(UniName* name, char* folder, const char* title, int16_t titleId, UINT flags,
               bool keepBytes = false) {
  // Starts as a cancel, so a pick without a path, or one that cannot be split, still passes
  // through the release of the item list below.
  int32_t result = kSilentAbort;
  char titleText[256];
  // The title may lie in titleText, which has to live until the dialog returns because info only
  // points to it.
  if (!title) title = LoadResourceText(titleText, titleId);
  BROWSEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.hwndOwner = gPickerOwner ? gPickerOwner() : nullptr;
  info.pidlRoot = nullptr;
  info.lpszTitle = title;
  info.ulFlags = flags;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return kSilentAbort;
  char path[kPathRoom];
  if (SHGetPathFromIDListA(item, path)) {
    UniName pickedName;
    char pickedFolder[kPathRoom];
    // Splits into locals, so that a failure leaves the caller's name and folder as they were.
    int32_t split = SplitPath(path, &pickedName, pickedFolder, 0);
    const char* last = std::strrchr(path, kPathSeparator);
    // Needs a name after the last separator and a path of at most 510 characters. With '/' as
    // separator, "/tmp/x" gives a folderLength of 5: the folder "/tmp/", separator kept, and the
    // name "x".
    if (split != 0 && keepBytes && last && last[1] && std::strlen(path) + 2 <= kPathRoom) {
      CToUniNameKeepingBytes(&pickedName, last + 1);
      // A name too long for a UniName comes back with count 0; the split then stays failed and the
      // pick ends as a cancel.
      if (pickedName.count > 0) {
        size_t folderLength = static_cast<size_t>(last + 1 - path);
        std::memcpy(pickedFolder, path, folderLength);
        pickedFolder[folderLength] = 0;
        split = 0;
      }
    }
    if (split == 0) {
      std::memcpy(name, &pickedName, sizeof pickedName);
      std::strcpy(folder, pickedFolder);
      result = 0;
    }
  }
  // The item list belongs to the caller and must go back through the shell's own allocator,
  // whether or not the pick was usable.
  IMalloc* allocator = nullptr;
  if (SHGetMalloc(&allocator) == S_OK && allocator) {
    allocator->Free(item);
    allocator->Release();
  }
  return result;
}

}  // namespace

int32_t FindAssociatedApp(FileTypeCode, FileTypeCode, const char* extension, UniName* name, char* folder) {
  char key[16];
  int n = std::snprintf(key, sizeof key, ".%s", extension);
  // The key holds 15 characters, so an extension, given without its dot, may have 14 at most; a
  // cut one would ask about another file type.
  if (n < 0 || size_t(n) >= sizeof key) return E_INVALIDARG;
  char executable[256];
  std::memset(executable, 0, sizeof executable);
  DWORD room = kAssocRoom;
  HRESULT hr = AssocQueryStringA(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, key, "open", executable, &room);
  if (hr < 0) return hr;
  UniName appName;
  char appFolder[kPathRoom];
  if (SplitPath(executable, &appName, appFolder, 0) != 0) return E_FAIL;
  std::memcpy(name, &appName, sizeof appName);
  std::strcpy(folder, appFolder);
  return 0;
}

int32_t GetAppDisplayName(const UniName* application, const char*, char* displayName) {
  char fileName[256];
  UniNameToC(application, fileName);
  DWORD room = kAssocRoom;
  HRESULT hr = AssocQueryStringA(ASSOCF_OPEN_BYEXENAME, ASSOCSTR_FRIENDLYAPPNAME, fileName, nullptr,
                                 displayName, &room);
  // On failure the file name replaces whatever the query left: "writer.exe" shows as "writer". The
  // negative status is still returned, though the text can be used.
  if (hr >= 0) return 0;
  std::strcpy(displayName, fileName);
  StripExtension(displayName);
  return hr;
}

int32_t OpenDocument(const UniName* name, const char* folder) {
  char path[kPathRoom];
  if (!FullPathOf(name, folder, path)) return SE_ERR_FNF;
  intptr_t result =
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOW));
  // ShellExecute reports success as a value above 32. Its 0 means memory ran out, and is
  // translated because 0 is success to the callers here.
  if (result > 32) return 0;
  if (result == 0) return ERROR_NOT_ENOUGH_MEMORY;
  return int32_t(result);
}

int32_t OpenDocumentWith(const UniName* application, const char* applicationFolder, const UniName* document,
                         const char* documentFolder) {
  char appPath[kPathRoom], docPath[kPathRoom];
  if (!FullPathOf(application, applicationFolder, appPath) || !FullPathOf(document, documentFolder, docPath))
    return ERROR_FILENAME_EXCED_RANGE;
  // The document is one argument whatever it holds: quotes and backslashes in
  // its name are escaped, not taken as the end of the argument.
  char parameters[2 * kPathRoom + 4];
  // The buffer has 1028 bytes: a path of 511 characters, each escaped by one more, takes 1022, and
  // two quotes and the NUL make 1025.
  if (QuoteArgument(docPath, parameters, sizeof parameters) < 0) return ERROR_FILENAME_EXCED_RANGE;
  SHELLEXECUTEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_DDEWAIT;
  info.lpFile = appPath;
  info.lpParameters = parameters;
  info.nShow = SW_SHOW;
  return ShellExecuteExA(&info) ? 0 : int32_t(GetLastError());
}

// The verb stays null, so the shell applies the file type's default action, where OpenDocument
// asks for "open" by name.
int32_t RunFile(const char* path) {
  SHELLEXECUTEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.lpFile = path;
  info.nShow = SW_SHOW;
  return ShellExecuteExA(&info) ? 0 : int32_t(GetLastError());
}

int32_t PlaySoundFile(const UniName* name, const char* folder) {
  char path[kPathRoom];
  // A path that does not fit plays nothing, and the result is 0 all the same.
  if (FullPathOf(name, folder, path)) PlaySoundA(path, nullptr, SND_ASYNC | SND_FILENAME);
  return 0;
}

int32_t ChooseFolder(UniName* name, char* folder, const char* title) {
  return Browse(name, folder, title, kFolderTitleId, kFolderFlags);
}

int32_t ChooseApplication(UniName* name, char* folder, const char* title) {
  return Browse(name, folder, title, kApplicationTitleId, kFileFlags);
}

int32_t ChooseFileOrFolder(UniName* name, char* folder, const char* title, int32_t) {
  // The one picker that keeps bytes; in the other two, a pick that SplitPath fails on ends as a
  // cancel.
  return Browse(name, folder, title, kFileOrFolderTitleId, kFileFlags, true);
}

int32_t ChooseSaveFile(UniName*, char*, const char*, FileTypeCode, FileTypeCode) { return kSilentAbort; }

int32_t CopyNameFromText(const UniName* picked, const char* pickedFolder, UniName* diskName) {
  std::memset(diskName, 0, sizeof *diskName);
  if (picked->count != 0) return kInvalid;
  CToUniName(diskName, pickedFolder);
  return 0;
}

int32_t CheckFileReadable(const UniName* name, const char* folder) {
  char path[kPathRoom];
  try {
    // Thrown to the handler below, so a path that does not fit is traced and reported like a file
    // that cannot be opened.
    if (!FullPathOf(name, folder, path)) Throw(kFileInaccessible, __LINE__, kUnit);
    // The layer opens regular files only, and never waits on the open: a
    // folder, a pipe, a socket or a device is refused at once.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is read at once, before another system call can replace it; the handler needs it
    // to tell used-up descriptors from the rest.
    if (handle == INVALID_HANDLE_VALUE) Throw(int32_t(GetLastError()), __LINE__, kUnit);
    CloseHandle(handle);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    // A program that has used up its descriptors can open nothing: that is
    // said as such, never as a file another program holds.
    return fail.fCode == int32_t(ERROR_TOO_MANY_OPEN_FILES) ? fail.fCode : kFileInaccessible;
  }
  return 0;
}
