// The choice of the window system's back end: the display module, loaded from
// the program's own folder at the first choice that could open a display,
// when it loads and the display opens; else headless. A run without DISPLAY
// never maps it, nor FLTK and X11 with it.
#include "platform/window_display.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"
#include "platform/window.h"
#include "platform/window_model.h"

namespace {

enum class Choice { kUnchosen, kHeadless, kDisplay };
Choice gChoice = Choice::kUnchosen;
bool gKeepHeadless = false;
// The module's table once it has loaded; the module stays for the process.
const window_display::BackEnd* gBackEnd = nullptr;
// The tests' folder of the module, instead of the program's.
bool gModuleFolderSet = false;
std::string gModuleFolder;

// The module's path: beside the running program, by its absolute path, so
// that no search path nor the current folder is looked in.
std::string ModulePath() {
  std::string folder;
  if (gModuleFolderSet) {
    folder = gModuleFolder;
  } else {
    char program[4096];
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) return std::string();
    folder.assign(program, static_cast<size_t>(n));
    size_t last = folder.rfind(kPathSeparator);
    if (last == std::string::npos) return std::string();
    folder.resize(last + 1);
  }
  if (folder.empty() || folder[0] != kPathSeparator) return std::string();
  if (folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder + window_display::kModuleName;
}

// The module's table, loading it the first time; null when the module is
// missing, does not load (a library of its own, or a function it calls of
// ours, missing) or is of another build.
const window_display::BackEnd* LoadedBackEnd() {
  if (gBackEnd) return gBackEnd;
  std::string path = ModulePath();
  if (path.empty()) return nullptr;
  int saved = errno;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module) {
    auto entry = reinterpret_cast<window_display::EntryPoint>(dlsym(module, window_display::kEntryPoint));
    const window_display::BackEnd* table = entry ? entry() : nullptr;
    if (table && table->size == sizeof(window_display::BackEnd))
      gBackEnd = table;
    else
      dlclose(module);
  }
  errno = saved;
  return gBackEnd;
}

bool Choose() {
  if (gChoice != Choice::kUnchosen) return gChoice == Choice::kDisplay;
  gChoice = Choice::kHeadless;
  const char* name = std::getenv("DISPLAY");
  if (gKeepHeadless || !name || !*name) return false;
  const window_display::BackEnd* backEnd = LoadedBackEnd();
  if (!backEnd || !backEnd->open()) return false;
  gChoice = Choice::kDisplay;
  return true;
}

bool Displayed() { return gChoice == Choice::kDisplay; }

bool OpenPicker(const PickerRequest& request) {
  return window_model::OnDisplay() && gBackEnd->picker->open(request);
}
bool PickerAnswered(bool* cancelled, std::string* path) {
  return gBackEnd->picker->answered(cancelled, path);
}
void ClosePicker() { gBackEnd->picker->close(); }

const PickerBackEnd kDisplayPicker = {OpenPicker, PickerAnswered, ClosePicker};

}  // namespace

namespace window_model {

bool OnDisplay() { return Choose(); }

int DisplayDescriptor() { return Choose() ? gBackEnd->descriptor() : -1; }

void SyncDisplay() {
  if (Displayed()) gBackEnd->sync();
}

bool PumpDisplay() { return Choose() && gBackEnd->pump(); }

void OpenMenuOnDisplay(HWND window, int position) {
  if (Displayed()) gBackEnd->openMenu(window, position);
}

void FlashOnDisplay(HWND window, bool on) {
  if (Displayed()) gBackEnd->flash(window, on);
}

void ResetDisplay() {
  if (gBackEnd) gBackEnd->reset();
  gChoice = Choice::kUnchosen;
}

}  // namespace window_model

bool WindowsOnDisplay() { return window_model::OnDisplay(); }

void KeepWindowsHeadless(bool on) { gKeepHeadless = on; }

void SetDisplayModuleFolder(const char* folder) {
  gModuleFolderSet = folder != nullptr;
  gModuleFolder = folder ? folder : "";
}

size_t ListRowsHandedOver() { return gBackEnd ? gBackEnd->listRowsHandedOver() : 0; }

bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<unsigned char>* rgb) {
  return window_model::OnDisplay() && gBackEnd->capture(window, width, height, rgb);
}

unsigned long DisplayWindowId(HWND window) { return gBackEnd ? gBackEnd->windowId(window) : 0; }

const PickerBackEnd* DisplayPickerBackEnd() { return &kDisplayPicker; }
