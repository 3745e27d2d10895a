// The fuzz targets' conversion: a private home and the program's run-wide
// objects made once, then the input converted to each target, dialogs closed.
#include "tests/fuzz/FuzzConversion.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Orvex.h"
#include "engine/OEngine.h"
#include "foundation/OArrays.h"
#include "foundation/OFile.h"
#include "foundation/OLanguage.h"
#include "foundation/ORandom.h"
#include "foundation/ORelationship.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

// Targets of the exporter registry: RTF, TEXT, Unicode.
constexpr int32_t kTargets[] = {0, 1, 2};

struct FuzzHome {
  std::string path;
  std::string docs;
  std::string scratch;
  std::vector<ShellLaunch> launches;
};

FuzzHome* gHome = nullptr;

// Every message and question is closed with its close box as soon as it is up:
// nothing is shown on standard error and nothing is answered Yes.
bool CloseEveryDialog(HWND dialog, const char*) {
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  return true;
}

void RemoveHome() {
  if (!gHome) return;
  std::error_code ignored;
  fs::remove_all(gHome->path, ignored);
}

// Everything in the folder except the one name kept.
void EmptyFolder(const std::string& folder, const std::string& kept) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename() != kept) fs::remove_all(entry.path(), ignored);
  }
}

// The home, the program's folders and its run-wide objects, as start-up makes
// them, once per process.
FuzzHome& Home() {
  if (gHome) return *gHome;
  gHome = new FuzzHome;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qb-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  FuzzHome& home = *gHome;
  home.path = pattern;
  home.docs = home.path + "/docs/";
  home.scratch = home.path + "/scratch/";
  const struct {
    const char* variable;
    const char* folder;
  } kFolders[] = {
      {"HOME", ""},
      {"XDG_CONFIG_HOME", "/.config"},
      {"XDG_CACHE_HOME", "/.cache"},
      {"XDG_DATA_HOME", "/.local/share"},
      {"XDG_STATE_HOME", "/.local/state"},
      {"XDG_DATA_DIRS", "/system/share"},
      {"XDG_CONFIG_DIRS", "/system/xdg"},
      {"TMPDIR", "/tmp"},
  };
  for (const auto& f : kFolders) {
    std::string folder = home.path + f.folder;
    fs::create_directories(folder);
    setenv(f.variable, folder.c_str(), 1);
  }
  for (const char* v :
       {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
    unsetenv(v);
  fs::create_directories(home.docs);
  fs::create_directories(home.scratch);
  std::atexit(RemoveHome);

  gTempFolder[0] = 0;
  InitTempFolder();
  InitProgramFolder();
  if (!gLanguage) gLanguage = new CLanguage();
  if (!gRandom) gRandom = new CRandom(11, 12);
  if (!gRelationshipsTable) gRelationshipsTable = new CRelationshipsTable();
  SetModalDialogHook(CloseEveryDialog);
  SetShellLaunchRecord(&home.launches);
  return home;
}

}  // namespace

const std::string& FuzzScratchFolder() { return Home().scratch; }

void ConvertFuzzInput(const uint8_t* data, size_t size, const char* fileName) {
  FuzzHome& home = Home();
  std::string path = home.docs + fileName;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (int32_t target : kTargets) {
    // Each batch starts from the defaults: outputs stay closed, nothing asked.
    SetDefaultPreferences(&gPreferences);
    gPreferences.openMode = 0;
    CTypeArray inputs;
    CTypeArray outputs;
    FileRecord record;
    record.InitFromPath(path.c_str());
    inputs.AddRecord(&record, 0);
    TaskParams params = {};
    params.inputs = &inputs;
    params.outputs = &outputs;
    params.importerIndex = -1;
    params.targetIndex = target;
    params.paper = 2;
    params.quiet = 1;
    params.uniqueNames = 1;
    params.buildOutputName = 1;
    RunImportTask(&params, 0);
    EmptyFolder(home.docs, fileName);
    EmptyFolder(gTempFolder, "");
  }
  home.launches.clear();
}
