// The process services of the layer: the command line in UTF-16 and its
// splitting, full paths, the launch log and the desktop that documents open
// on, the unscripted picker, the creation-refusing hook and the start-up calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OStrings.h"
#include "platform/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Drives the layer's process calls with real arguments, paths and files and compares the results
// with literal expectations. Split passes an argument vector through SetProcessArguments, reads
// the joined line and splits it again, so joining and splitting are tested as a pair. The
// arguments, current folder, picker script, launch record, refused folder and quit mark belong to
// the whole process, so a test that changes one puts it back before it ends. Files live under a
// TempHome, and ScopedEnv limits an environment change to its block.
std::u16string Split(const std::vector<std::string>& argv, std::vector<std::u16string>* out) {
  std::vector<char*> args;
  std::vector<std::string> copies = argv;
  // Argument vectors hold writable char pointers, so they point into the copies, which stay
  // unchanged and alive until the line has been read and split.
  for (std::string& a : copies) args.push_back(a.data());
  SetProcessArguments(int(args.size()), args.data());
  std::u16string line = GetCommandLineW();
  int count = -1;
  LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
  EXPECT_NE(split, nullptr);
  // EXPECT does not stop the function, so a null array has to be caught here before it is indexed.
  if (!split) return line;
  for (int i = 0; i < count; i++) out->emplace_back(split[i]);
  // The array ends with a null pointer after the last argument, as argv does, and count leaves it
  // out.
  EXPECT_EQ(split[count], nullptr);
  // One LocalFree releases the whole result. The strings were copied into out before this, and a
  // null return means success.
  EXPECT_EQ(LocalFree(split), nullptr);
  return line;
}

TEST(CommandLine, EveryArgumentSplitsBackExactly) {
  // The hard cases are backslashes next to quotes. An argument ending in a backslash, put in
  // quotes as it stands, would escape its own closing quote, so joining must double that backslash
  // and splitting must halve it again. The third vector holds the program name to the same round
  // trip, quotes included.
  const std::vector<std::string> cases[] = {
      {"/bin/quillbarrow", "plain", "two words", "tab\there"},
      {"prog", "", "a \"quoted\" b", "trailing\\", "back\\\"quote", "\\\\server\\share"},
      {"with \"quote\" prog", "\"\"", "  lead and trail  "},
      {"prog", "caf\xc3\xa9", "\xf0\x9f\x93\x84 note"},
  };
  for (const auto& argv : cases) {
    std::vector<std::u16string> split;
    Split(argv, &split);
    ASSERT_EQ(split.size(), argv.size()) << argv[1];
    for (size_t i = 0; i < argv.size(); i++) {
      // Sizes are in bytes, hence two per UTF-16 unit. The result carries no NUL of its own, so
      // one byte of the buffer is held back for the one added below.
      char back[1024];
      size_t n = ConvertCharset(kFileNameCharset, "UTF-16LE", split[i].data(), split[i].size() * 2, back,
                                sizeof back - 1);
      back[n] = 0;
      EXPECT_EQ(std::string(back), argv[i]) << i;
    }
  }
  // Empties the process-wide arguments so that later tests do not inherit the last case.
  SetProcessArguments(0, nullptr);
}

// A byte that is not part of valid UTF-8 becomes the lone low surrogate 0xDC00 plus the byte: 0xE9
// gives 0xDCE9. In a broken sequence every byte is mapped this way, while valid text before it
// converts normally, so "a", E2, 82 gives three units. A lone surrogate has no file name form, so
// converting back must yield 0 bytes and not the name of some other file.
TEST(CommandLine, BytesThatAreNoUtf8StayUnconvertible) {
  struct Case {
    std::string argument;
    std::u16string units;
  } cases[] = {
      {"caf\xe9", u"caf\xdce9"},                          // a Latin-1 byte alone
      {"\xc0\xaf", u"\xdcc0\xdcaf"},                      // an overlong '/'
      {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},            // an encoded surrogate
      {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},  // above U+10FFFF
      {"a\xe2\x82", u"a\xdce2\xdc82"},                    // a sequence cut short
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> split;
    Split({"prog", c.argument}, &split);
    // ASSERT and not EXPECT, because split[1] is read next.
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1], c.units) << c.argument;
    char back[64];
    EXPECT_EQ(
        ConvertCharset(kFileNameCharset, "UTF-16LE", split[1].data(), split[1].size() * 2, back, sizeof back),
        0u)
        << c.argument;
  }
  SetProcessArguments(0, nullptr);
}

TEST(CommandLine, TheTailWinMainReceivesAndAnEmptyLine) {
  std::vector<char*> args;
  std::string a = "prog", b = "one", c = "two words";
  args = {a.data(), b.data(), c.data()};
  SetProcessArguments(3, args.data());
  // The tail leaves out the program name and quotes every argument, even "one", which has no blank
  // in it.
  EXPECT_STREQ(GetCommandTailA(), "\"one\" \"two words\"");
  SetProcessArguments(0, nullptr);
  EXPECT_STREQ(GetCommandTailA(), "");
  int count = -1;
  // A line without arguments still gives an array that must be freed, with a count of 0. That
  // keeps it apart from the null line below, which gives no array and sets an error.
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(count, 0);
  LocalFree(split);
  EXPECT_EQ(CommandLineToArgvW(nullptr, &count), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Names are resolved as text: none of the files exist, nor does "sub". "sub//./deeper/../y" loses
// the doubled slash and the dot, then ".." removes "deeper", leaving "sub/y". At the root ".." has
// nothing to remove, and a closing slash is dropped.
TEST(GetFullPathNameA, ResolvesFromTheCurrentFolder) {
  TempHome home;
  // The current folder belongs to the process, so it is saved here and restored after the table.
  fs::path before = fs::current_path();
  fs::create_directories(home.Join("a/b"));
  fs::current_path(home.Join("a/b"));
  const std::string base = home.Join("a/b");
  struct Case {
    const char* name;
    std::string full;
  } cases[] = {
      {"x.docx", base + "/x.docx"},
      {"./x.docx", base + "/x.docx"},
      {"../x.docx", home.Join("a/x.docx")},
      {"sub/", base + "/sub"},
      {"sub//./deeper/../y", base + "/sub/y"},
      {".", base},
      {"/", "/"},
      {"/../..", "/"},
      {"//p//q/", "/p/q"},
      {"/p/q/..", "/p"},
  };
  for (const Case& c : cases) {
    char buffer[512];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(c.name, sizeof buffer, buffer, &part);
    EXPECT_EQ(std::string(buffer), c.full) << c.name;
    EXPECT_EQ(n, c.full.size()) << c.name;
    // The root has no last part, so the part pointer stays null there. Elsewhere it points into
    // the buffer, just past the last slash.
    if (c.full == "/")
      EXPECT_EQ(part, nullptr);
    else
      EXPECT_EQ(std::string(part), c.full.substr(c.full.rfind('/') + 1)) << c.name;
  }
  fs::current_path(before);

  char small[4] = "abc";
  // "/long/path" has 10 characters, and with its NUL it needs 11. A buffer that is too small gives
  // the needed size including the NUL, where success gives the length without it, and the buffer
  // is left untouched.
  EXPECT_EQ(GetFullPathNameA("/long/path", sizeof small, small, nullptr), 11u);
  EXPECT_STREQ(small, "abc");
  char buffer[16];
  EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(Launching, TheLaunchLogTakesEveryStartAndComesBeforeTheDisplay) {
  TempHome home;
  std::string doc = home.Join("a \"b\".rtf");
  std::ofstream(doc) << "x";
  std::string log = home.Join("launches.log");
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  {
    // The log variable is set for this block alone, so the calls after it run without a log.
    ScopedEnv launchLog("QUILLBARROW_LAUNCH_LOG", log.c_str());
    // Two starts show that the log is appended to, not rewritten. ShellExecute reports success
    // with a value above 32.
    for (int i = 0; i < 2; i++)
      EXPECT_GT(
          reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOW)),
          32);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // Each word of the line is quoted and inner quotes take a backslash, so a "b".rtf is logged as a
  // \"b\".rtf.
  std::string line = "\"xdg-open\" \"" + home.Join("a \\\"b\\\".rtf") + "\"\n";
  EXPECT_EQ(text.str(), line + line);

  // Without the log or a display, no application opens a document.
  EXPECT_EQ(
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOW)),
      SE_ERR_NOASSOC);
  // The same call failed just above for want of a display. Naming one is enough to get past that
  // check, and the launch record then shows the command.
  ScopedEnv someDisplay("WAYLAND_DISPLAY", "wayland-9");
  std::vector<ShellLaunch> launches;
  SetShellLaunchRecord(&launches);
  EXPECT_GT(
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOW)), 32);
  // Detaches the record before the local vector goes away.
  SetShellLaunchRecord(nullptr);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"xdg-open", doc}));
}

TEST(Picker, WithNoScriptItWritesItsTitleAndIsCancelled) {
  ClearPickerScript();
  BROWSEINFOA info{};
  // With no dialog to show, the title is the one place where the user's message appears, so it has
  // to reach stderr.
  info.lpszTitle = "The folder 'x' is either missing or locked.";
  testing::internal::CaptureStderr();
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(errors, "quillbarrow: The folder 'x' is either missing or locked.\n");
  ClearPickerScript();
}

TEST(RefusedFolder, NothingIsMadeDeletedOrRenamedThereAndFilesStillOpen) {
  TempHome home;
  fs::create_directories(home.Join("locked/inner"));
  std::ofstream(home.Join("locked/old.txt")) << "old";
  // The folder is given with a closing slash and must still match paths that are built without
  // one.
  SetRefusedFolder((home.Join("locked") + "/").c_str());
  struct Case {
    std::string path;
    DWORD disposition;
    // Tells whether a handle is expected, so it is also true for an existing file that is merely
    // opened. The refusal covers direct children alone: "locked/inner/new.txt" may be made
    // although "locked/new.txt" may not.
    bool made;
  } cases[] = {
      {home.Join("locked/new.txt"), CREATE_NEW, false},
      {home.Join("locked/new.txt"), CREATE_ALWAYS, false},
      {home.Join("locked/new.txt"), OPEN_ALWAYS, false},
      {home.Join("locked/old.txt"), OPEN_EXISTING, true},
      {home.Join("locked/old.txt"), OPEN_ALWAYS, true},
      {home.Join("locked/inner/new.txt"), CREATE_NEW, true},
      {home.Join("free.txt"), CREATE_NEW, true},
  };
  for (const Case& c : cases) {
    HANDLE h =
        CreateFileA(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.made) << c.path << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
    else
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // Nothing there is deleted or renamed, in the folder, into it or out of it.
  EXPECT_FALSE(DeleteFileA(home.Join("locked/old.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The source of the third move has to exist, or the move could fail for another reason than the
  // hook.
  std::ofstream(home.Join("free.txt")) << "free";
  const std::pair<std::string, std::string> moves[] = {
      {home.Join("locked/old.txt"), home.Join("locked/renamed.txt")},
      {home.Join("locked/old.txt"), home.Join("out.txt")},
      {home.Join("free.txt"), home.Join("locked/in.txt")},
  };
  for (const auto& [from, to] : moves) {
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0)) << from << " " << to;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Permission to replace the target does not lift the refusal.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) << from << " " << to;
    EXPECT_TRUE(fs::exists(from));
    EXPECT_FALSE(fs::exists(to));
  }
  // Relies on the table above having made "inner/new.txt". Moves within a subfolder of the refused
  // folder go through.
  EXPECT_TRUE(
      MoveFileExA(home.Join("locked/inner/new.txt").c_str(), home.Join("locked/inner/b.txt").c_str(), 0));
  // With the hook cleared the same kinds of calls succeed, so the failures came from it and not
  // from file permissions. CREATE_NEW also proves that the refused attempts left no "new.txt"
  // behind.
  SetRefusedFolder(nullptr);
  EXPECT_TRUE(DeleteFileA(home.Join("locked/old.txt").c_str()));
  HANDLE h =
      CreateFileA(home.Join("locked/new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(StartUpCalls, CommonControlsOleAndTheQuitMark) {
  INITCOMMONCONTROLSEX controls = {sizeof controls,
                                   ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  EXPECT_TRUE(InitCommonControlsEx(&controls));
  // A size smaller than the structure is refused.
  controls.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&controls));
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
  // Clears a mark that an earlier test may have left, so that the first check starts from a known
  // state.
  ClearQuitMessage();
  int code = -1;
  EXPECT_FALSE(QuitMessagePosted(&code));
  PostQuitMessage(3);
  EXPECT_TRUE(QuitMessagePosted(&code));
  EXPECT_EQ(code, 3);
  ClearQuitMessage();
}

}  // namespace
