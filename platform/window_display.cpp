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

#include <algorithm>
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
void (*gModuleLookedAt)(const char* path) = nullptr;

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

// SHA-256, for the digest of the module's loadable bytes.
class Sha256 {
 public:
  void Add(const unsigned char* data, size_t size) {
    total_ += size;
    while (size > 0) {
      size_t take = std::min(size, sizeof block_ - used_);
      std::memcpy(block_ + used_, data, take);
      used_ += take;
      data += take;
      size -= take;
      if (used_ == sizeof block_) {
        Compress();
        used_ = 0;
      }
    }
  }
  void Finish(unsigned char digest[window_display::kDigestSize]) {
    const uint64_t bits = total_ * 8;
    const unsigned char one = 0x80, zero = 0;
    Add(&one, 1);
    while (used_ != 56) Add(&zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; i++) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Add(length, sizeof length);
    for (int i = 0; i < 8; i++)
      for (int b = 0; b < 4; b++) digest[4 * i + b] = static_cast<unsigned char>(state_[i] >> (24 - 8 * b));
  }

 private:
  static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress() {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
      w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 |
             uint32_t(block_[4 * i + 2]) << 8 | uint32_t(block_[4 * i + 3]);
    for (int i = 16; i < 64; i++) {
      uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    std::memcpy(v, state_, sizeof v);
    for (int i = 0; i < 64; i++) {
      uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
      uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      uint32_t t1 = v[7] + s1 + choice + k[i] + w[i];
      uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
      uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      std::memmove(v + 1, v, 7 * sizeof v[0]);
      v[4] += t1;
      v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; i++) state_[i] += v[i];
  }

  uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// A module's ELF headers, read and held to its file's size.
struct ModuleHeaders {
  Elf64_Ehdr header;
  std::vector<Elf64_Phdr> segments;
  std::vector<Elf64_Shdr> sections;
};

// Reads the headers of the file open on fd: false for anything but a 64-bit
// shared object whose headers, segments and sections lie within the file.
bool ReadHeaders(int fd, ModuleHeaders* out) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  auto fileSize = static_cast<uint64_t>(status.st_size);
  Elf64_Ehdr& header = out->header;
  if (!ReadAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
    return false;
  if (!Within(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), fileSize) ||
      !Within(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), fileSize))
    return false;
  out->segments.resize(header.e_phnum);
  out->sections.resize(header.e_shnum);
  if (!ReadAt(fd, header.e_phoff, out->segments.data(), out->segments.size() * sizeof(Elf64_Phdr)) ||
      !ReadAt(fd, header.e_shoff, out->sections.data(), out->sections.size() * sizeof(Elf64_Shdr)))
    return false;
  for (const Elf64_Phdr& segment : out->segments)
    if (segment.p_type == PT_LOAD && !Within(segment.p_offset, segment.p_filesz, fileSize)) return false;
  for (const Elf64_Shdr& section : out->sections)
    if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, section.sh_size, fileSize)) return false;
  return true;
}

// The section of that name (with its NUL), or null; *failed when the names
// cannot be read.
template <size_t N>
const Elf64_Shdr* FindSection(int fd, const ModuleHeaders& headers, const char (&wanted)[N], bool* failed) {
  const Elf64_Shdr& names = headers.sections[headers.header.e_shstrndx];
  for (const Elf64_Shdr& section : headers.sections) {
    if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name < N) continue;
    char name[N];
    if (!ReadAt(fd, names.sh_offset + section.sh_name, name, sizeof name)) {
      *failed = true;
      return nullptr;
    }
    if (std::memcmp(name, wanted, N) == 0) return &section;
  }
  return nullptr;
}

bool DigestOf(int fd, const ModuleHeaders& headers, unsigned char digest[window_display::kDigestSize]) {
  Sha256 sha;
  std::vector<unsigned char> chunk(1 << 16);
  for (const Elf64_Phdr& segment : headers.segments) {
    if (segment.p_type != PT_LOAD) continue;
    for (uint64_t done = 0; done < segment.p_filesz;) {
      size_t take = static_cast<size_t>(std::min<uint64_t>(chunk.size(), segment.p_filesz - done));
      if (!ReadAt(fd, segment.p_offset + done, chunk.data(), take)) return false;
      sha.Add(chunk.data(), take);
      done += take;
    }
  }
  sha.Finish(digest);
  return true;
}

// The digest section of a module whose segments load none of it.
const Elf64_Shdr* DigestSection(int fd, const ModuleHeaders& headers, bool* failed) {
  const Elf64_Shdr* section = FindSection(fd, headers, window_display::kDigestSection, failed);
  if (!section || section->sh_type == SHT_NOBITS || (section->sh_flags & SHF_ALLOC) != 0 ||
      section->sh_size != window_display::kDigestSize)
    return nullptr;
  return section;
}

// Looks at the module's file before the loader maps it: a regular file
// (opened without waiting, so that a FIFO in its place never blocks), a
// shared object as long as its headers say (a copy cut short would fault in
// the loader), whose build section holds this build's identity (a module of
// another build may end the process as it loads) and whose loadable bytes
// are those whose digest the build recorded beside it (a copy damaged since
// would fault in the loader).
ModuleFault LookAtOpenModule(int fd) {
  ModuleHeaders headers;
  if (!ReadHeaders(fd, &headers)) return ModuleFault::kDamaged;
  bool failed = false;
  const Elf64_Shdr* build = FindSection(fd, headers, window_display::kBuildSection, &failed);
  if (failed) return ModuleFault::kDamaged;
  char identity[sizeof window_display::kBuildIdentity];
  if (!build || build->sh_type == SHT_NOBITS || build->sh_size != sizeof identity ||
      !ReadAt(fd, build->sh_offset, identity, sizeof identity) ||
      std::memcmp(identity, window_display::kBuildIdentity, sizeof identity) != 0)
    return ModuleFault::kOtherBuild;
  const Elf64_Shdr* recorded = DigestSection(fd, headers, &failed);
  unsigned char expected[window_display::kDigestSize], found[window_display::kDigestSize];
  if (!recorded || !ReadAt(fd, recorded->sh_offset, expected, sizeof expected) ||
      !DigestOf(fd, headers, found) || std::memcmp(expected, found, sizeof found) != 0)
    return ModuleFault::kDamaged;
  return ModuleFault::kWhole;
}

// Opens the module's file and looks at it: the descriptor, which the module
// is then loaded through, so that the loader maps the very file that was
// looked at, or -1 with the fault.
int OpenModule(const std::string& path, ModuleFault* fault) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *fault = errno == ENOENT || errno == ENOTDIR ? ModuleFault::kMissing : ModuleFault::kUnreadable;
    return -1;
  }
  *fault = LookAtOpenModule(fd);
  if (*fault == ModuleFault::kWhole) return fd;
  close(fd);
  return -1;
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
  ModuleFault fault = ModuleFault::kWhole;
  int fd = OpenModule(path, &fault);
  switch (fault) {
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
    if (gModuleLookedAt) gModuleLookedAt(path.c_str());
    // The file that was looked at, whatever has taken its name since.
    char opened[64];
    std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", fd);
    void* module = dlopen(opened, RTLD_NOW | RTLD_LOCAL);
    close(fd);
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
  // A stop signal gives up the display that held it: the program ends by it.
  if (StopSignal() == 0) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "quillbarrow: the display %s went away; the program goes on without windows.\n",
                 name ? name : "");
    std::fflush(stderr);
  }
  PostMessageA(nullptr, WM_NULL, 0, 0);
}

bool Displayed() { return gChoice == Choice::kDisplay; }

// A chooser whose display goes away while it opens is opened, and answered
// at once as one whose display went away: its display's loss, not the lack
// of a display, ends it.
bool OpenPicker(const PickerRequest& request) {
  if (!window_model::OnDisplay()) return false;
  bool opened = gBackEnd->picker->open(request);
  NoticeLoss();
  return opened || gLost;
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

void SetDisplayModuleLookedAtHook(void (*hook)(const char* path)) { gModuleLookedAt = hook; }

size_t ListRowsHandedOver() { return gBackEnd ? gBackEnd->listRowsHandedOver() : 0; }

bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<unsigned char>* rgb) {
  bool captured = window_model::OnDisplay() && gBackEnd->capture(window, width, height, rgb);
  NoticeLoss();
  return captured && !gLost;
}

bool DisplayBackEndRefused() { return gModuleRefused; }

unsigned long DisplayWindowId(HWND window) { return gBackEnd ? gBackEnd->windowId(window) : 0; }

const PickerBackEnd* DisplayPickerBackEnd() { return &kDisplayPicker; }

namespace window_display {

bool RecordModuleDigest(const char* path) {
  int fd = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ModuleHeaders headers;
  bool failed = false;
  unsigned char digest[kDigestSize];
  const Elf64_Shdr* section = nullptr;
  bool recorded = ReadHeaders(fd, &headers) && (section = DigestSection(fd, headers, &failed)) != nullptr &&
                  DigestOf(fd, headers, digest) &&
                  pwrite(fd, digest, sizeof digest, static_cast<off_t>(section->sh_offset)) ==
                      static_cast<ssize_t>(sizeof digest);
  return close(fd) == 0 && recorded;
}

}  // namespace window_display
