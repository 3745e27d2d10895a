// The display back end is a module beside the program: loaded, by its path in
// the program's own folder, only once a display could open; a module that is
// missing, damaged, of another build or does not load is never mapped and
// leaves the windows headless, said in a line on standard error. Each test relies on
// running in a process of its own, as under ctest: a loaded module stays.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/WindowDisplayTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;

constexpr char kModule[] = "quillbarrow-display.so";

// The paths of the files of the module's name that the process has mapped.
std::vector<std::string> MappedModules() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> paths;
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    if (fs::path(path).filename() == kModule && std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  }
  return paths;
}

// The path of a shared library the process has mapped, by the start of its name.
fs::path MappedLibrary(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.find('/');
    if (slash != std::string::npos && fs::path(line.substr(slash)).filename().string().rfind(name, 0) == 0)
      return line.substr(slash);
  }
  ADD_FAILURE() << name << " is not mapped";
  return fs::path();
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the back end answers when it is headless.
void ExpectHeadless() {
  EXPECT_FALSE(WindowsOnDisplay());
  PickerRequest request{1, nullptr, "Pick", BIF_RETURNONLYFSDIRS, "/"};
  EXPECT_FALSE(DisplayPickerBackEnd()->open(request));
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  EXPECT_FALSE(CaptureWindowPixels(nullptr, &width, &height, &rgb));
  EXPECT_EQ(ListRowsHandedOver(), 0u);
}

// Makes the current folder another for the object's life.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(DisplayModule, IsNotLoadedWhereNoDisplayCanOpen) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ScopedEnv>()> display;  // sets DISPLAY for the case
    WindowDriver::Mode mode;
  };
  std::unique_ptr<XvfbDisplay> server;
  const Case cases[] = {
      {"without DISPLAY", [] { return std::make_unique<ScopedEnv>("DISPLAY", nullptr); },
       WindowDriver::Mode::kDisplay},
      {"with an empty DISPLAY", [] { return std::make_unique<ScopedEnv>("DISPLAY", ""); },
       WindowDriver::Mode::kDisplay},
      {"kept headless on a display that opens",
       [&server]() -> std::unique_ptr<ScopedEnv> {
         server = std::make_unique<XvfbDisplay>();
         return nullptr;
       },
       WindowDriver::Mode::kHeadless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScopedEnv> display = c.display();
    if (server && !server->Ready()) continue;  // no Xvfb here
    WindowDriver driver(c.mode);
    ExpectHeadless();
    EXPECT_EQ(MappedModules(), std::vector<std::string>());
    server.reset();
  }
}

TEST(DisplayModule, IsLoadedFromTheProgramsFolderWhenTheDisplayOpens) {
  XvfbDisplay display;
  NEED_DISPLAY(display);
  // The current folder is not looked in: it holds a file of the module's
  // name that is no library.
  TempHome home;
  fs::path decoy = fs::path(home.Path()) / "decoy";
  fs::create_directories(decoy);
  std::ofstream(decoy / kModule) << "not a library";
  InFolder inDecoy(decoy);
  EXPECT_EQ(MappedModules(), std::vector<std::string>());
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  EXPECT_TRUE(WindowsOnDisplay());
  EXPECT_EQ(MappedModules(), std::vector<std::string>{(BuildFolder() / kModule).string()});
}

// The built module with every copy of its build identity changed, as a
// module that another build made (another tree, or the sanitizers) carries
// another.
void WriteModuleOfAnotherBuild(const fs::path& to) {
  std::string bytes = ReadBytes(BuildFolder() / kModule);
  const std::string identity = "quillbarrow-display ";
  size_t changed = 0;
  for (size_t at = bytes.find(identity); at != std::string::npos; at = bytes.find(identity, at + 1)) {
    char& digit = bytes[at + identity.size()];
    digit = digit == '0' ? '1' : '0';
    changed++;
  }
  ASSERT_GT(changed, 0u) << "the module holds no build identity";
  std::ofstream(to, std::ios::binary) << bytes;
}

// A copy of the built module with the bytes of one section zeroed, its
// headers and build section kept: the dynamic section, as damage on disk
// might leave it, or the digest that the build recorded.
void WriteModuleWithSectionZeroed(const fs::path& to, const std::string& name) {
  std::string bytes = ReadBytes(BuildFolder() / kModule);
  Elf64_Ehdr header;
  ASSERT_GE(bytes.size(), sizeof header);
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  bool found = false;
  for (const Elf64_Shdr& section : sections) {
    if (name != bytes.c_str() + names.sh_offset + section.sh_name) continue;
    std::memset(bytes.data() + section.sh_offset, 0, section.sh_size);
    found = true;
  }
  ASSERT_TRUE(found) << "the module has no section " << name;
  std::ofstream(to, std::ios::binary) << bytes;
}

// A module that cannot serve leaves the windows headless without being
// mapped, and says in one line on standard error which module and why. A
// FIFO in its place must not block the choice: the test ends by SIGALRM if
// it does.
TEST(DisplayModule, AModuleThatCannotServeLeavesTheWindowsHeadlessAndSaysWhy) {
  XvfbDisplay display;
  NEED_DISPLAY(display);
  TempHome home;
  struct Case {
    const char* name;
    fs::path folder;
    std::function<void(const fs::path& folder)> fill;
    const char* why;  // the line's reason, "" for no line
  };
  const fs::path root = home.Path();
  const Case cases[] = {
      {"missing", root / "empty", [](const fs::path&) {}, "is missing"},
      {"not a library", root / "text",
       [](const fs::path& folder) { std::ofstream(folder / kModule) << "not a library"; },
       "is damaged or not a library"},
      {"cut short at 4 KiB", root / "cut",
       [](const fs::path& folder) {
         fs::copy_file(BuildFolder() / kModule, folder / kModule);
         fs::resize_file(folder / kModule, 4096);
       },
       "is damaged or not a library"},
      {"a FIFO", root / "fifo",
       [](const fs::path& folder) { ASSERT_EQ(mkfifo((folder / kModule).c_str(), 0600), 0); },
       "is damaged or not a library"},
      {"a folder", root / "folder", [](const fs::path& folder) { fs::create_directory(folder / kModule); },
       "is damaged or not a library"},
      {"its dynamic section zeroed", root / "dynamic",
       [](const fs::path& folder) { WriteModuleWithSectionZeroed(folder / kModule, ".dynamic"); },
       "is damaged or not a library"},
      {"its recorded digest zeroed", root / "digest",
       [](const fs::path& folder) { WriteModuleWithSectionZeroed(folder / kModule, ".quillbarrow_digest"); },
       "is damaged or not a library"},
      {"of another build", root / "foreign",
       [](const fs::path& folder) { WriteModuleOfAnotherBuild(folder / kModule); }, "is of another build"},
      {"a library without the build identity", root / "other",
       [](const fs::path& folder) { fs::copy_file(MappedLibrary("libz.so"), folder / kModule); },
       "is of another build"},
      // A relative name is not taken, though from here it names the module.
      {"named relatively", ".", [](const fs::path&) {}, ""},
  };
  InFolder inBuild(BuildFolder());
  alarm(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder != ".") fs::create_directories(c.folder);
    c.fill(c.folder);
    SetDisplayModuleFolder(c.folder.c_str());
    testing::internal::CaptureStderr();
    {
      WindowDriver driver(WindowDriver::Mode::kDisplay);
      ExpectHeadless();
      EXPECT_EQ(MappedModules(), std::vector<std::string>());
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(DisplayBackEndRefused());
    if (*c.why) {
      std::string line = "quillbarrow: the window back end " + (c.folder / kModule).string() + " " + c.why +
                         "; no window can be shown.\n";
      EXPECT_EQ(said, line);
    } else {
      EXPECT_EQ(said, "");
    }
  }
  alarm(0);
  // The next choice of a back end tries again, from the program's folder.
  SetDisplayModuleFolder(nullptr);
  testing::internal::CaptureStderr();
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  EXPECT_TRUE(WindowsOnDisplay());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(DisplayBackEndRefused());
  EXPECT_EQ(MappedModules(), std::vector<std::string>{(BuildFolder() / kModule).string()});
}

// The module's file replaced between its look and its load (an update, a
// rebuild) by a damaged copy: the file that was looked at is the one loaded,
// and the descriptor it was read through is closed after.
fs::path gSwapFrom;
void SwapModule(const char* path) { fs::rename(gSwapFrom, path); }

std::vector<std::string> OpenModuleFiles() {
  std::vector<std::string> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    fs::path target = fs::read_symlink(entry.path(), ignored);
    if (target.filename().string().rfind(kModule, 0) == 0) open.push_back(target.string());
  }
  return open;
}

TEST(DisplayModule, TheFileLookedAtIsTheOneLoaded) {
  XvfbDisplay display;
  NEED_DISPLAY(display);
  TempHome home;
  const fs::path folder = fs::path(home.Path()) / "module";
  fs::create_directories(folder);
  fs::copy_file(BuildFolder() / kModule, folder / kModule);
  gSwapFrom = fs::path(home.Path()) / "damaged.so";
  WriteModuleWithSectionZeroed(gSwapFrom, ".dynamic");
  SetDisplayModuleFolder(folder.c_str());
  SetDisplayModuleLookedAtHook(SwapModule);
  testing::internal::CaptureStderr();
  {
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    EXPECT_TRUE(WindowsOnDisplay());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetDisplayModuleLookedAtHook(nullptr);
  SetDisplayModuleFolder(nullptr);
  EXPECT_FALSE(fs::exists(gSwapFrom));  // the swap took place
  EXPECT_FALSE(DisplayBackEndRefused());
  // The copy looked at, since replaced under its name.
  EXPECT_EQ(MappedModules(), std::vector<std::string>());
  std::string maps = ReadBytes("/proc/self/maps");
  EXPECT_NE(maps.find((folder / kModule).string() + " (deleted)\n"), std::string::npos) << maps;
  EXPECT_EQ(OpenModuleFiles(), std::vector<std::string>());
}

}  // namespace
