// The registry's bridge to the desktop: the default value of ".docx" is the
// desktop's default application of the .docx type, set and removed through our
// line in the user's mimeapps.list; the ProgID's open command is the Exec of
// our own desktop entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Checks registry calls against the desktop files they read and write, in both directions. The
// tests set or delete values through Create, Set and Get, then compare the files byte for byte
// through Read, or write the files themselves and see what the registry reports. SplitExec and
// ExecOf decode the written Exec line independently of the layer, so an escaping mistake cannot
// cancel itself out. The fixture points the system folders into the temporary home and switches
// the bridge on before each test.
const char kDocxType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const char kCommandKey[] = "Quillbarrow.Quillbarrow\\shell\\open\\command";

// A missing file reads as an empty string, so tests that care about the difference also ask
// fs::exists. Binary mode keeps CRLF ends as they are.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the folders on the way and replaces the whole file. The temporary stream is closed at the
// end of the statement, so the bytes are on file before the next registry call.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The arguments of an Exec value as a Desktop Entry reader splits them: the
// string escapes first, then quoted arguments with their backslash escapes,
// and %% as a literal percent sign.
std::vector<std::string> SplitExec(const std::string& value) {
  // The passes cannot be merged, since a quote inside an argument is escaped twice. The file has
  // two backslashes and a quote; the first pass leaves one backslash and the quote, the second the
  // bare quote. A literal backslash therefore takes four in the file.
  std::string exec;
  for (size_t i = 0; i < value.size(); i++) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      exec += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      exec += value[i];
    }
  }
  std::vector<std::string> args;
  size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ') {
      i++;
      continue;
    }
    std::string arg;
    if (exec[i] == '"') {
      for (i++; i < exec.size() && exec[i] != '"'; i++) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
          char n = exec[i + 1];
          // Inside quotes a backslash escapes just these four characters. Before another one it
          // stays in the argument.
          if (n == '"' || n == '`' || n == '$' || n == '\\') i++;
        } else if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
          // Skips the first percent sign so that the line below adds the second: "100%%" becomes
          // "100%".
          i++;
        }
        arg += exec[i];
      }
      // Steps over the closing quote. If it is missing, i passes the end and the outer loop stops.
      i++;
    } else {
      // An unquoted argument runs to the next space. A field code such as %f has no second percent
      // sign and comes through unchanged, so tests can look for it.
      for (; i < exec.size() && exec[i] != ' '; i++) {
        if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') i++;
        arg += exec[i];
      }
    }
    args.push_back(arg);
  }
  return args;
}

// Takes the first line that starts with exactly "Exec=", 5 characters, and gives an empty string
// when there is none. Blanks before '=' are not accepted.
std::string ExecOf(const std::string& entry) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return std::string();
}

// Opens the key or makes it with the keys above it. The caller closes the handle. A failure is
// reported but does not stop the test, because ASSERT cannot be used in a function that returns a
// value.
HKEY Create(const char* path) {
  HKEY key = nullptr;
  DWORD disposition;
  char noClass[] = "";
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            LSTATUS(ERROR_SUCCESS));
  return key;
}

// Writes the key's default value, which the null name stands for. The size includes the closing
// NUL, as REG_SZ data does.
LSTATUS Set(HKEY key, const std::string& text) {
  return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD(text.size() + 1));
}

// Folds failures into the returned text so that one comparison covers status, type and data.
// "error 2" is ERROR_FILE_NOT_FOUND, meaning that there is no value.
std::string Get(HKEY key) {
  char buffer[1024];
  DWORD size = sizeof buffer, type = 0;
  LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) return "error " + std::to_string(status);
  if (type != REG_SZ) return "type " + std::to_string(type);
  // The size counts the NUL, which is dropped. A size of 0 is caught first because subtracting 1
  // from the unsigned value would wrap.
  return std::string(buffer, size ? size - 1 : 0);
}

class RegistryDesktopTest : public testing::Test {
 protected:
  RegistryDesktopTest()
      : configDirs("XDG_CONFIG_DIRS", home.Join("sysxdg").c_str()),
        dataDirs("XDG_DATA_DIRS", home.Join("sys").c_str()) {}
  void SetUp() override { SetRegistryBridge(true); }
  fs::path UserList() const { return home.Join(".config/mimeapps.list"); }
  fs::path OurEntry() const { return home.Join(".local/share/applications/quillbarrow.desktop"); }
  // Another program, the system's default for .docx.
  void InstallOther() {
    Write(home.Join("sysxdg/mimeapps.list"),
          std::string("[Default Applications]\n") + kDocxType + "=writer.desktop\n");
    // The entry file is needed as well as the list line: an application named in a list without an
    // entry of its own is passed over.
    Write(home.Join("sys/applications/writer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Writer\nExec=writer %U\n");
  }
  // Must be declared before the two variables, because members are initialised in this order and
  // both take their paths from home. Destruction runs the other way, so the variables are restored
  // first.
  TempHome home;
  ScopedEnv configDirs;
  ScopedEnv dataDirs;
};

TEST_F(RegistryDesktopTest, TheDocxDefaultIsTheDesktopsDefaultApplication) {
  HKEY docx = Create(".docx");
  // Neither the user nor the system names an application yet, so the value does not exist.
  EXPECT_EQ(Get(docx), "error 2");
  InstallOther();
  EXPECT_EQ(Get(docx), "writer.desktop");
  // Only our ProgID can be written there.
  EXPECT_EQ(Set(docx, "Other.Document"), LSTATUS(ERROR_INVALID_PARAMETER));
  // The text has a comment, other groups, another type and no newline at the end, so a rewrite
  // that reformats anything shows up in the comparison.
  const std::string before =
      "# mine\n[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n" +
      std::string(kDocxType) + "=mine.desktop;\ntext/html=browser.desktop\n[Other]\nx=y";
  Write(UserList(), before);
  // Our entry goes in front and the user's stays behind it: "=mine.desktop;" becomes
  // "=quillbarrow.desktop;mine.desktop;".
  ASSERT_EQ(Set(docx, "Quillbarrow.Quillbarrow"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Read(UserList()),
            "# mine\n[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n" +
                std::string(kDocxType) +
                "=quillbarrow.desktop;mine.desktop;\ntext/html=browser.desktop\n[Other]\nx=y");
  // Our entry first in the user's line reads as ours, whether the desktop
  // entry is there yet or not.
  EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
  HKEY command = Create(kCommandKey);
  ASSERT_EQ(Set(command, "\"/opt/q/quillbarrow\" \"%L\""), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
  // Behind another entry of the user's, the desktop's default counts.
  Write(UserList(),
        std::string("[Default Applications]\n") + kDocxType + "=mine.desktop;quillbarrow.desktop;\n");
  // With its entry file in place, mine.desktop is a usable application and wins by standing first.
  Write(home.Join(".local/share/applications/mine.desktop"), "[Desktop Entry]\nExec=mine\n");
  EXPECT_EQ(Get(docx), "mine.desktop");
  // Without the file mine.desktop is skipped, and the next in the line, ours, counts.
  fs::remove(home.Join(".local/share/applications/mine.desktop"));
  EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
  Write(UserList(),
        std::string("[Default Applications]\n") + kDocxType + "=quillbarrow.desktop;mine.desktop;\n");
  // Deleting the value takes our entry out of the line, every other byte kept.
  Write(UserList(), "# mine\n[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n" +
                        std::string(kDocxType) +
                        "=quillbarrow.desktop;mine.desktop;\ntext/html=browser.desktop\n[Other]\nx=y");
  ASSERT_EQ(RegDeleteValueA(docx, nullptr), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Read(UserList()), before);
  // There is nothing of ours left to remove, and the system's default is not something that can be
  // deleted here.
  EXPECT_EQ(RegDeleteValueA(docx, nullptr), LSTATUS(ERROR_FILE_NOT_FOUND));
  // The restored line names mine.desktop, whose entry file was removed above, so the search goes
  // on to the system's list.
  EXPECT_EQ(Get(docx), "writer.desktop");
  RegCloseKey(command);
  RegCloseKey(docx);
}

// Setting the default changes our entry alone, and deleting it gives the
// user's file back byte for byte: keys with blanks around '=', lists without
// a closing ';', CRLF ends. Only a last line without its newline keeps the
// one that the new group needed.
TEST_F(RegistryDesktopTest, OurLineIsAddedAndRemovedAlone) {
  const std::string type = kDocxType;
  // The closing ';' belongs to the inserted text, which is why a list without one of its own,
  // "writer.desktop", still reads correctly behind it.
  const std::string ours = "quillbarrow.desktop;";
  struct Case {
    const char* name;
    // The file before, after setting and after deleting; nullopt means that no file exists. An
    // empty file ends as no file, because nothing is left in it once our group is taken out.
    std::optional<std::string> before, installed, removed;
  } cases[] = {
      {"no file", std::nullopt, "[Default Applications]\n" + type + "=" + ours + "\n", std::nullopt},
      {"empty file", "", "[Default Applications]\n" + type + "=" + ours + "\n", std::nullopt},
      {"without the group", "[Added Associations]\ntext/plain=a.desktop;\n\n",
       "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + type + "=" + ours + "\n",
       "[Added Associations]\ntext/plain=a.desktop;\n\n"},
      {"the group without the type", "[Default Applications]\ntext/plain=a.desktop\n[Other]\nx=y\n",
       "[Default Applications]\n" + type + "=" + ours + "\ntext/plain=a.desktop\n[Other]\nx=y\n",
       "[Default Applications]\ntext/plain=a.desktop\n[Other]\nx=y\n"},
      {"blanks around =", "[Default Applications]\n" + type + " = writer.desktop;\n",
       "[Default Applications]\n" + type + " = " + ours + "writer.desktop;\n",
       "[Default Applications]\n" + type + " = writer.desktop;\n"},
      {"no closing ;", "[Default Applications]\n" + type + "=writer.desktop\n",
       "[Default Applications]\n" + type + "=" + ours + "writer.desktop\n",
       "[Default Applications]\n" + type + "=writer.desktop\n"},
      {"CRLF and blanks", " [Default Applications] \r\n" + type + "\t=  a.desktop ; b.desktop \r\n",
       " [Default Applications] \r\n" + type + "\t=  " + ours + "a.desktop ; b.desktop \r\n",
       " [Default Applications] \r\n" + type + "\t=  a.desktop ; b.desktop \r\n"},
      {"no newline at the end", "# last", "# last\n[Default Applications]\n" + type + "=" + ours + "\n",
       "# last\n"},
  };
  // One handle serves all cases although the file changes underneath it, so each call must read
  // the file afresh.
  HKEY docx = Create(".docx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before)
      Write(UserList(), *c.before);
    else
      fs::remove(UserList());
    // The ProgID is accepted in any ASCII case, but reads back below in its own spelling.
    ASSERT_EQ(Set(docx, "quillbarrow.quillbarrow"), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(Read(UserList()), *c.installed);
    EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
    // Setting it a second time must leave the file unchanged, without a second copy of our entry.
    ASSERT_EQ(Set(docx, "Quillbarrow.Quillbarrow"), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(Read(UserList()), *c.installed);
    ASSERT_EQ(RegDeleteValueA(docx, nullptr), LSTATUS(ERROR_SUCCESS));
    if (c.removed)
      EXPECT_EQ(Read(UserList()), *c.removed);
    else
      EXPECT_FALSE(fs::exists(UserList()));
  }
  RegCloseKey(docx);
}

// The user's line is read as the file's format allows: blanks around '=' and
// each entry, a CRLF end, no closing ';'.
TEST_F(RegistryDesktopTest, TheUsersLineIsReadWithItsBlanks) {
  // The blanks around '=' in the entry file are part of the test, since mine.desktop has to be
  // recognised as usable.
  Write(home.Join(".local/share/applications/mine.desktop"), "[Desktop Entry]\nExec = mine\n");
  HKEY docx = Create(".docx");
  // The second line ends in a carriage return, which together with the newline added below makes a
  // CRLF end.
  const std::string lines[] = {" = mine.desktop;", "\t=\t mine.desktop \r", "=mine.desktop"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    Write(UserList(), "[Default Applications]\n" + std::string(kDocxType) + line + "\n");
    EXPECT_EQ(Get(docx), "mine.desktop");
  }
  // The blank before ';' must be trimmed, or our entry would not be recognised as the first.
  Write(UserList(),
        "[Default Applications]\n" + std::string(kDocxType) + " = quillbarrow.desktop ; mine.desktop\n");
  EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
  RegCloseKey(docx);
}

TEST_F(RegistryDesktopTest, TheOpenCommandIsOurDesktopEntry) {
  // The second path needs every kind of escape: a space, quotes, a dollar sign, a backslash, and
  // percent signs that must not pass for field codes.
  const std::string executables[] = {"/opt/Quillbarrow/quillbarrow",
                                     "/opt/odd dir/\"quoted\" $HOME \\back %f 100%/q"};
  HKEY command = Create(kCommandKey);
  EXPECT_EQ(Get(command), "error 2");
  for (const std::string& executable : executables) {
    SCOPED_TRACE(executable);
    // The registry form puts quotes around the path and escapes nothing in it, even quotes that
    // are part of the path.
    std::string wanted = "\"" + executable + "\" \"%L\"";
    ASSERT_EQ(Set(command, wanted), LSTATUS(ERROR_SUCCESS));
    std::string entry = Read(OurEntry());
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. What follows "Exec=" is checked after splitting.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\nName=Quillbarrow\nMimeType=" +
                              std::string(kDocxType) + ";\nExec=",
                          0),
              0u)
        << entry;
    // The registry's %L is written as the desktop's %f, while the %f inside the path stays literal
    // text.
    EXPECT_EQ(SplitExec(ExecOf(entry)), (std::vector<std::string>{executable, "%f"}));
    // Reading turns the entry back into the exact registry text, so the conversion loses nothing
    // even for the odd path.
    EXPECT_EQ(Get(command), wanted);
  }
  // Nothing but the shape of our own command is taken.
  EXPECT_EQ(Set(command, "/bin/sh -c 'x' %L"), LSTATUS(ERROR_INVALID_PARAMETER));
  RegCloseKey(command);
  // Deleting the ProgID's key takes the entry with it, and nothing else.
  Write(home.Join(".local/share/applications/other.desktop"), "[Desktop Entry]\nExec=other\n");
  // The name is given in lower case, so deletion too ignores case on its way to the desktop entry.
  EXPECT_EQ(SHDeleteKeyA(HKEY_CLASSES_ROOT, "quillbarrow.quillbarrow"), LSTATUS(ERROR_SUCCESS));
  EXPECT_FALSE(fs::exists(OurEntry()));
  EXPECT_TRUE(fs::exists(home.Join(".local/share/applications/other.desktop")));
  // Making the key again does not bring the command back; that takes a value.
  command = Create(kCommandKey);
  EXPECT_EQ(Get(command), "error 2");
  RegCloseKey(command);
}

TEST_F(RegistryDesktopTest, WithoutTheBridgeTheDesktopIsLeftAlone) {
  InstallOther();
  // From here values go to the store alone. The system's default was installed first to show that
  // it is no longer consulted: the value reads as missing, and what is set next comes back without
  // a mimeapps.list being made.
  SetRegistryBridge(false);
  HKEY docx = Create(".docx");
  EXPECT_EQ(Get(docx), "error 2");
  ASSERT_EQ(Set(docx, "Quillbarrow.Quillbarrow"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(Get(docx), "Quillbarrow.Quillbarrow");
  EXPECT_FALSE(fs::exists(UserList()));
  RegCloseKey(docx);
  // The switch is process-wide, so it is turned on again for other tests.
  SetRegistryBridge(true);
}

}  // namespace
