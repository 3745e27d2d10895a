// The choice of the window system's back end: the display module, loaded from
// the program's own folder at the first choice that could open a display,
// when it loads and the display opens; else headless. A run without DISPLAY
// never maps it, nor FLTK and X11 with it.
#include "platform/window_display.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/window.h"
#include "platform/window_model.h"

namespace {

enum class Choice { kUnchosen, kHeadless, kDisplay };
Choice gChoice = Choice::kUnchosen;
bool gKeepHeadless = false;
// The display's connection broke: headless for the rest of the process.
bool gLost = false;
// The last choice asked for a display that the module could not serve.
bool gModuleRefused = false;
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

// Why the module's file cannot serve; kWhole when it can.
enum class ModuleFault { kWhole, kMissing, kUnreadable, kDamaged, kOtherBuild };

// Reads size bytes at offset, all of them.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  auto* at = static_cast<char*>(out);
  while (size > 0) {
    ssize_t got = pread(fd, at, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Whether [offset, offset + size) lies within a file of fileSize bytes.
bool Within(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Looks at the module's file before the loader maps it: a regular file
// (opened without waiting, so that a FIFO in its place never blocks), a
// shared object as long as its headers say (a copy cut short would fault in
// the loader), whose build section holds this build's identity (a module of
// another build may end the process as it loads).
ModuleFault LookAtOpenModule(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return ModuleFault::kDamaged;
  auto fileSize = static_cast<uint64_t>(status.st_size);
  Elf64_Ehdr header;
  if (!ReadAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
    return ModuleFault::kDamaged;
  if (!Within(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), fileSize) ||
      !Within(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), fileSize))
    return ModuleFault::kDamaged;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)) ||
      !ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
    return ModuleFault::kDamaged;
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_LOAD && !Within(segment.p_offset, segment.p_filesz, fileSize))
      return ModuleFault::kDamaged;
  for (const Elf64_Shdr& section : sections)
    if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, section.sh_size, fileSize))
      return ModuleFault::kDamaged;
  // The build section, by its name in the section names' table.
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  constexpr size_t kNameRoom = sizeof window_display::kBuildSection;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name < kNameRoom) continue;
    char name[kNameRoom];
    if (!ReadAt(fd, names.sh_offset + section.sh_name, name, sizeof name)) return ModuleFault::kDamaged;
    if (std::memcmp(name, window_display::kBuildSection, kNameRoom) != 0) continue;
    char identity[sizeof window_display::kBuildIdentity];
    if (section.sh_type == SHT_NOBITS || section.sh_size != sizeof identity ||
        !ReadAt(fd, section.sh_offset, identity, sizeof identity))
      return ModuleFault::kOtherBuild;
    bool same = std::memcmp(identity, window_display::kBuildIdentity, sizeof identity) == 0;
    return same ? ModuleFault::kWhole : ModuleFault::kOtherBuild;
  }
  return ModuleFault::kOtherBuild;
}

ModuleFault LookAtModule(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ModuleFault::kMissing : ModuleFault::kUnreadable;
  ModuleFault fault = LookAtOpenModule(fd);
  close(fd);
  return fault;
}

// Whether a display is asked for: then a module that cannot serve it is said.
bool DisplayAskedFor() {
  const char* name = std::getenv("DISPLAY");
  return !gKeepHeadless && name && *name;
}

// The module's table, loading it the first time; null when the module is
// missing, damaged, of another build or does not load (a library of its
// own, or a function it calls of ours, missing), which the line on standard
// error says.
const window_display::BackEnd* LoadedBackEnd() {
  if (gBackEnd) return gBackEnd;
  gModuleRefused = true;
  std::string path = ModulePath();
  if (path.empty()) return nullptr;
  int saved = errno;
  const char* why = nullptr;
  switch (LookAtModule(path)) {
    case ModuleFault::kWhole:
      break;
    case ModuleFault::kMissing:
      why = "is missing";
      break;
    case ModuleFault::kUnreadable:
      why = "cannot be read";
      break;
    case ModuleFault::kDamaged:
      why = "is damaged or not a library";
      break;
    case ModuleFault::kOtherBuild:
      why = "is of another build";
      break;
  }
  std::string loadError;
  if (!why) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) {
      auto entry = reinterpret_cast<window_display::EntryPoint>(dlsym(module, window_display::kEntryPoint));
      const window_display::BackEnd* table = entry ? entry() : nullptr;
      if (table && table->size == sizeof(window_display::BackEnd) && table->build &&
          std::strcmp(table->build, window_display::kBuildIdentity) == 0)
        gBackEnd = table;
      else
        dlclose(module);
      if (!gBackEnd) why = "is of another build";
    } else {
      const char* error = dlerror();
      loadError = error ? error : "";
      why = "does not load";
    }
  }
  if (gBackEnd) {
    gModuleRefused = false;
  } else {
    std::fprintf(stderr, "quillbarrow: the window back end %s %s%s%s; no window can be shown.\n",
                 path.c_str(), why, loadError.empty() ? "" : ": ", loadError.c_str());
    std::fflush(stderr);
  }
  errno = saved;
  return gBackEnd;
}

bool Choose() {
  if (gLost) return false;
  if (gChoice != Choice::kUnchosen) return gChoice == Choice::kDisplay;
  gChoice = Choice::kHeadless;
  gModuleRefused = false;
  if (!DisplayAskedFor()) return false;
  const window_display::BackEnd* backEnd = LoadedBackEnd();
  if (!backEnd || !backEnd->open()) return false;
  gChoice = Choice::kDisplay;
  return true;
}

// After a call that spoke to the display: once the connection has broken the
// windows go on headless for the rest of the process, and the loop that
// waits is woken to see it.
void NoticeLoss() {
  if (gLost || !gBackEnd || !gBackEnd->lost()) return;
  gLost = true;
  gChoice = Choice::kHeadless;
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr, "quillbarrow: the display %s went away; the program goes on without windows.\n",
               name ? name : "");
  std::fflush(stderr);
  PostMessageA(nullptr, WM_NULL, 0, 0);
}

bool Displayed() { return gChoice == Choice::kDisplay; }

bool OpenPicker(const PickerRequest& request) {
  bool opened = window_model::OnDisplay() && gBackEnd->picker->open(request);
  NoticeLoss();
  return opened && !gLost;
}
// A chooser whose display went away is cancelled.
bool PickerAnswered(bool* cancelled, std::string* path) {
  bool answered = gLost || gBackEnd->picker->answered(cancelled, path);
  NoticeLoss();
  if (gLost) *cancelled = true;
  return answered || gLost;
}
void ClosePicker() {
  if (!gLost) gBackEnd->picker->close();
  NoticeLoss();
}

const PickerBackEnd kDisplayPicker = {OpenPicker, PickerAnswered, ClosePicker};

}  // namespace

namespace window_model {

bool OnDisplay() { return Choose(); }

int DisplayDescriptor() { return Choose() ? gBackEnd->descriptor() : -1; }

void SyncDisplay() {
  if (Displayed()) gBackEnd->sync();
  NoticeLoss();
}

bool PumpDisplay() {
  bool pending = Choose() && gBackEnd->pump();
  NoticeLoss();
  return pending && !gLost;
}

void OpenMenuOnDisplay(HWND window, int position) {
  if (Displayed()) gBackEnd->openMenu(window, position);
  NoticeLoss();
}

void FlashOnDisplay(HWND window, bool on) {
  if (Displayed()) gBackEnd->flash(window, on);
  NoticeLoss();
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
  bool captured = window_model::OnDisplay() && gBackEnd->capture(window, width, height, rgb);
  NoticeLoss();
  return captured && !gLost;
}

bool DisplayBackEndRefused() { return gModuleRefused; }

unsigned long DisplayWindowId(HWND window) { return gBackEnd ? gBackEnd->windowId(window) : 0; }

const PickerBackEnd* DisplayPickerBackEnd() { return &kDisplayPicker; }
