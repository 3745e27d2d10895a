// The shell calls of the platform layer: known folders, the private cache,
// quoted command lines, associations, sounds, the folder picker, launching.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

std::string Folder(int which) {
  char path[MAX_PATH];
  HRESULT hr = SHGetFolderPathA(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, path);
  return hr == S_OK ? std::string(path) : "failed " + std::to_string(hr);
}

// Gives the permission bits alone. A path that cannot be examined gives 0, which no expectation
// here accepts.
mode_t Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

using Env = ScopedEnv;

TEST(KnownFolders, FollowTheXdgFolders) {
  TempHome home;
  // The two variables are cleared so that the defaults and later the user-dirs file decide, not
  // the environment of whoever runs the test.
  Env documents("XDG_DOCUMENTS_DIR", nullptr);
  Env desktop("XDG_DESKTOP_DIR", nullptr);
  EXPECT_EQ(Folder(CSIDL_APPDATA), home.Join(".config"));
  EXPECT_TRUE(fs::is_directory(home.Join(".config")));
  EXPECT_EQ(Folder(CSIDL_PERSONAL), home.Join("Documents"));
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), home.Join("Desktop"));
  EXPECT_FALSE(fs::exists(home.Join("Desktop")));  // made only when asked
  // The create flag is combined with the folder number and does not change the path returned.
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE), home.Join("Desktop"));
  EXPECT_TRUE(fs::is_directory(home.Join("Desktop")));
  // The user-dirs file names other folders.
  fs::create_directories(home.Join(".config"));
  std::ofstream(home.Join(".config/user-dirs.dirs"))
      << "# written by the "
         "desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/elsewhere/Desk\"\n";
  // The file is picked up without a restart, so the earlier answer was not kept. $HOME is replaced
  // by the home folder, and an absolute path is given as written, even if it does not exist.
  EXPECT_EQ(Folder(CSIDL_PERSONAL), home.Join("Papers"));
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), "/elsewhere/Desk");
  char path[MAX_PATH];
  // A folder number that the layer does not serve is an error, not a guess at some path.
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0026, nullptr, 0, path), E_INVALIDARG);
}

TEST(KnownFolders, TheInternetCacheIsPrivate) {
  TempHome home;
  std::string own = home.Join(".cache/quillbarrow");
  EXPECT_EQ(Folder(CSIDL_INTERNET_CACHE), own + "/INetCache");
  EXPECT_EQ(Mode(own), 0700u);
  EXPECT_EQ(Mode(own + "/INetCache"), 0700u);
  // Loosens the folder on purpose. The next lookup has to tighten it to 0700 again, not merely
  // accept that it exists.
  chmod(own.c_str(), 0755);
  EXPECT_EQ(Folder(CSIDL_INTERNET_CACHE), own + "/INetCache");
  EXPECT_EQ(Mode(own), 0700u);
  // A link in place of the program's own folder is refused.
  fs::remove_all(own);
  fs::create_directories(home.Join("other"));
  // If the link were followed, the cache would land in a folder whose owner and mode were never
  // checked, so the lookup fails.
  fs::create_directory_symlink(home.Join("other"), own);
  EXPECT_EQ(Folder(CSIDL_INTERNET_CACHE), "failed " + std::to_string(E_FAIL));
}

TEST(CommandLines, QuotedArgumentsComeBackWhole) {
  TempHome home;
  std::string app = home.Join("app");
  std::ofstream(app) << "#!/bin/sh\n";
  // The execute bit makes the file a program to start itself, not a document to hand to an opener.
  chmod(app.c_str(), 0755);
  std::vector<ShellLaunch> launches;
  SetShellLaunchRecord(&launches);
  const char* texts[] = {"plain",         "two words", "a \"quoted\" b", "trailing\\",
                         "back\\\"quote", "",          "\\\\server"};
  for (const char* t : texts) {
    char quoted[256];
    ASSERT_GT(QuoteArgument(t, quoted, sizeof quoted), 0);
    // The second argument shows where the first one ends. If the backslash of "trailing\" were not
    // doubled, it would escape the closing quote and "second" would be drawn into the first
    // argument.
    std::string parameters = std::string(quoted) + " second";
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpFile = app.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOW;
    ASSERT_TRUE(ShellExecuteExA(&info)) << t;
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    EXPECT_EQ(launches.back().argv, (std::vector<std::string>{app, t, "second"})) << t;
  }
  char tiny[4];
  // Quotes, text and NUL need 12 bytes and there are 4, so the result is -1.
  EXPECT_EQ(QuoteArgument("long text", tiny, sizeof tiny), -1);
  // Verbs other than open are not known.
  EXPECT_EQ(
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "print", app.c_str(), nullptr, nullptr, SW_SHOW)),
      SE_ERR_NOASSOC);
  // The vector is local, so the layer must let go of it before the test returns.
  SetShellLaunchRecord(nullptr);
}

// The lookup runs through three files: the globs map "*.note" to text/x-note, the cache maps that
// type to noter.desktop, and the entry gives the name and the program. Of "Exec=/bin/sh -c true
// %f" the first word alone is the executable. The extension matches in upper case too.
TEST(Associations, CacheFallbackAndRoomRules) {
  TempHome home;
  Env dataDirs("XDG_DATA_DIRS", home.Join("sys").c_str());
  Env configDirs("XDG_CONFIG_DIRS", home.Join("sysxdg").c_str());
  fs::create_directories(home.Join("sys/mime"));
  fs::create_directories(home.Join("sys/applications"));
  std::ofstream(home.Join("sys/mime/globs")) << "text/x-note:*.note\n";
  std::ofstream(home.Join("sys/applications/mimeinfo.cache")) << "[MIME Cache]\ntext/x-note=noter.desktop;\n";
  std::ofstream(home.Join("sys/applications/noter.desktop"))
      << "[Desktop Entry]\nName=Noter\nExec=/bin/sh -c true %f\n";
  char out[256];
  DWORD room = sizeof out - 1;
  EXPECT_EQ(AssocQueryStringA(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, ".NOTE", "open", out, &room), S_OK);
  EXPECT_STREQ(out, "/bin/sh");
  room = 3;
  EXPECT_EQ(AssocQueryStringA(ASSOCF_NONE, ASSOCSTR_FRIENDLYAPPNAME, ".note", nullptr, out, &room),
            E_POINTER);
  EXPECT_EQ(room, 6u);  // "Noter" and its NUL; nothing is cut
  // The failed call put the needed size into room, so it has to be set again before the buffer is
  // reused.
  room = sizeof out - 1;
  // Here the search starts from a program's file name: "sh" finds the entry whose Exec runs
  // /bin/sh and gives its Name.
  EXPECT_EQ(AssocQueryStringA(ASSOCF_OPEN_BYEXENAME, ASSOCSTR_FRIENDLYAPPNAME, "sh", nullptr, out, &room),
            S_OK);
  EXPECT_STREQ(out, "Noter");
  EXPECT_EQ(AssocQueryStringA(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, ".none", nullptr, out, &room),
            HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION));
}

TEST(Sounds, RecordedInsteadOfPlayed) {
  TempHome home;
  std::vector<std::string> sounds;
  SetSoundRecord(&sounds);
  std::ofstream(home.Join("a.wav")) << "RIFF";
  EXPECT_TRUE(PlaySoundA(home.Join("a.wav").c_str(), nullptr, SND_ASYNC | SND_FILENAME));
  EXPECT_FALSE(PlaySoundA(home.Join("none.wav").c_str(), nullptr, SND_ASYNC | SND_FILENAME));
  // Without SND_FILENAME the text is a system sound's name, and the layer has none to play.
  EXPECT_FALSE(PlaySoundA("SystemExit", nullptr, SND_ASYNC));
  // A null name asks for the current sound to stop. That succeeds and adds nothing to the record.
  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
  EXPECT_EQ(sounds, std::vector<std::string>{home.Join("a.wav")});
  SetSoundRecord(nullptr);
}

TEST(Picker, ScriptedAnswersInOrderThenCancelled) {
  ClearPickerScript();
  // Answers are used up in the order given: first a folder, then an item without a path. The third
  // request finds none left and counts as cancelled.
  ScriptPickerAnswer("/a/b");
  ScriptPickerItemWithoutPath();
  BROWSEINFOA info{};
  char display[MAX_PATH];
  info.pszDisplayName = display;
  info.lpszTitle = "Title";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  ASSERT_NE(item, nullptr);
  // The display name is the last part of the chosen folder, not its path.
  EXPECT_STREQ(display, "b");
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(item, path));
  EXPECT_STREQ(path, "/a/b");
  // Items belong to the caller and are released through the shell's allocator.
  allocator->Free(item);
  item = SHBrowseForFolderA(&info);
  ASSERT_NE(item, nullptr);
  // A chosen item need not be a folder on disk, so a non-null item does not yet mean that there is
  // a path.
  EXPECT_FALSE(SHGetPathFromIDListA(item, path));
  allocator->Free(item);
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
  // The cancelled request is counted as well.
  EXPECT_EQ(LastPickerRequest().count, 3);
  EXPECT_EQ(LastPickerRequest().title, "Title");
  allocator->Release();
  ClearPickerScript();
}

}  // namespace

namespace {

// Waits up to five seconds for a file that a started program writes.
std::string WaitForFile(const std::string& path) {
  // 500 tries with 10 milliseconds between them make the five seconds.
  for (int i = 0; i < 500; i++) {
    std::ifstream file(path);
    std::string text;
    // The shell creates the file before echo writes to it. Reading a line fails on the empty file,
    // so the loop tries again instead of returning an empty text.
    if (file && std::getline(file, text)) return text;
    usleep(10000);
  }
  return "nothing";
}

TEST(Launching, ARelativeProgramIsTheOneThatWasChecked) {
  TempHome home;
  std::string marker = home.Join("ran");
  fs::create_directories(home.Join("bin"));
  // Two programs share the name "app", one in the current folder and one on PATH. Each writes its
  // own word, so the marker tells which of them ran.
  const struct {
    std::string path, says;
  } programs[] = {{home.Join("app"), "checked"}, {home.Join("bin/app"), "other"}};
  for (const auto& p : programs) {
    std::ofstream(p.path) << "#!/bin/sh\necho " << p.says << " > '" << marker << "'\n";
    chmod(p.path.c_str(), 0755);
  }
  Env path("PATH", home.Join("bin").c_str());
  fs::path before = fs::current_path();
  fs::current_path(home.Join(""));
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // The name has no slash, so a start that searched PATH would run "bin/app" and leave "other" in
  // the marker.
  info.lpFile = "app";
  info.lpParameters = "x";
  BOOL started = ShellExecuteExA(&info);
  // Restored before the ASSERT, which would leave the test at once and strand later tests in the
  // temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForFile(marker), "checked");
}

TEST(Launching, WithoutXdgOpenOrAPlayerNothingStarts) {
  TempHome home;
  fs::create_directories(home.Join("emptybin"));
  // PATH names a single empty folder, so neither xdg-open nor a sound player can be found.
  Env path("PATH", home.Join("emptybin").c_str());
  std::string doc = home.Join("doc.rtf");
  std::ofstream(doc) << "x";
  EXPECT_EQ(
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOW)),
      SE_ERR_NOASSOC);
  // A missing file is told apart from a missing opener, although both hold here, so the path is
  // checked first. A missing folder has its own code below.
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "open", home.Join("none.rtf").c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_FNF);
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "open", home.Join("no/none.rtf").c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_PNF);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.lpFile = doc.c_str();
  // The extended call reports the same failure in three places: its result, the last error and
  // hInstApp.
  EXPECT_FALSE(ShellExecuteExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
  info.cbSize = 60;  // a structure of another layout is refused
  EXPECT_FALSE(ShellExecuteExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(PlaySoundA(doc.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
}

}  // namespace
