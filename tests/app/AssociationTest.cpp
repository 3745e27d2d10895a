// The .docx file association on the registry store alone (the desktop bridge
// off): what registration and removal leave in the store, and the questions
// they ask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ODDEServer.h"
#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "tests/app/AssociationTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

// SetUp copies this path to gExecutablePath. The icon and command lines in kProgIdTree spell it
// out again, so they have to change with it.
const char kExecutable[] = "/opt/Quillbarrow/quillbarrow";
// Must equal string 10136 of the program's string table byte for byte.
const char kQuestion[] =
    "Would you like to set Quillbarrow as the default application for handling docx files?";
// The confirmation window's buttons.
constexpr int kYes = 6002;
constexpr int kNo = 6003;

// One registry value to store before a run. The data is raw bytes, so a case can seed a DWORD, an
// empty value or text without a terminator.
struct Seed {
  const char* key;
  const char* name;  // null for the default value
  DWORD type;
  std::string data;
};

// Adds the terminator as a counted byte: Sz("x") holds two bytes. The dump shows that byte as a
// trailing \0.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this function, and the
// calling test goes on.
void Put(const Seed& seed) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The class parameter is a non-const char pointer, which a string literal cannot be passed to.
  char noClass[] = "";
  // Opens the key if it already exists, so several seeds may add values to one key, as the cases
  // do with ".docx".
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, seed.key, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            LSTATUS(ERROR_SUCCESS));
  ASSERT_EQ(RegSetValueExA(key, seed.name, 0, seed.type, reinterpret_cast<const BYTE*>(seed.data.data()),
                           DWORD(seed.data.size())),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
}

// The store's lines, one "KEY" line per key and "KEY|NAME=TYPE:TEXT" per
// value, sorted.
std::vector<std::string> Table() {
  std::vector<std::string> lines = RegistryDump();
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What registration writes under the program's own key. An empty name before '=' is the default
// value, and type 1 is REG_SZ. The shell, open and ddeexec levels follow the same pattern; "shell"
// and "shell\open" exist only as parents and have no value line.
const std::vector<std::string> kProgIdTree = {
    "Quillbarrow.Quillbarrow",
    "Quillbarrow.Quillbarrow|=1:Quillbarrow Document\\0",
    "Quillbarrow.Quillbarrow\\DefaultIcon",
    "Quillbarrow.Quillbarrow\\DefaultIcon|=1:/opt/Quillbarrow/quillbarrow,1\\0",
    "Quillbarrow.Quillbarrow\\shell",
    "Quillbarrow.Quillbarrow\\shell\\open",
    "Quillbarrow.Quillbarrow\\shell\\open\\command",
    "Quillbarrow.Quillbarrow\\shell\\open\\command|=1:\"/opt/Quillbarrow/quillbarrow\" \"%L\"\\0",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec|=1:[Open(\"%1\")]\\0",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec\\application",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec\\application|=1:Quillbarrow\\0",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec\\topic",
    "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec\\topic|=1:System\\0",
};

// Works on a copy, so the shared constants stay as they are. Duplicates are not merged: a line
// already present would appear twice and fail the comparison.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return Sorted(lines);
}

// Removes exact matches, and a line that is not found changes nothing. Wrapped around With it
// swaps a line: the new text is added, then the old one taken out.
std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::string>& gone) {
  for (const std::string& g : gone) lines.erase(std::remove(lines.begin(), lines.end(), g), lines.end());
  return Sorted(lines);
}

// Must stay below kProgIdTree, since it copies that vector during initialization, which follows
// the order of definition within a file.
const std::vector<std::string> kWhole =
    With(kProgIdTree,
         {".docx", ".docx|=1:Quillbarrow.Quillbarrow\\0", ".docx|Content Type=1:application/Quillbarrow\\0"});

class AssociationTest : public testing::Test {
 protected:
  void SetUp() override {
    SetRegistryBridge(false);
    SetRegistryRefusedKey(nullptr);
    SetDefaultPreferences(&gPreferences);
    std::strcpy(gExecutablePath, kExecutable);
  }
  // The bridge, the refused key and the preferences outlive the fixture, so they are put back for
  // tests that run later in the same process.
  void TearDown() override {
    SetRegistryBridge(true);
    SetRegistryRefusedKey(nullptr);
    SetDefaultPreferences(&gPreferences);
  }
  TempHome home;
  WindowDriver driver;
};

// One row of the table test: what the store holds before the run, how the run is made, and the
// whole store expected afterwards.
struct Case {
  const char* what;
  std::vector<Seed> seeds;
  // With another handler registered, 0 asks, 1 leaves that handler without asking, and 2 takes
  // over without asking.
  int16_t dontAsk;
  std::vector<int> answers;  // the buttons that answer the questions, in order
  int32_t mode;              // install or remove
  // The path below HKEY_CLASSES_ROOT that cannot be created during the run, or null for none.
  const char* refusedKey;
  std::vector<std::string> table;
  size_t questionsAsked;
};

// Other cases pin the order of writing. With ddeexec refused, the extension, display name and
// command are there but DefaultIcon is not, so registration stops at the first failure and the
// icon comes after ddeexec. With ".docx" refused the store stays empty, so that key comes first.
TEST_F(AssociationTest, RegistrationAndRemovalLeaveTheTableAndAskAsTheyShould) {
  const std::string other = Sz("Other.Document");
  const std::vector<std::string> otherDefault = {".docx", ".docx|=1:Other.Document\\0"};
  // Has no terminator, so its dump line ends without \0. Registration replaces this content type,
  // while removal leaves it and deletes only the default value.
  const std::string longText(1024, 'x');
  // A default that is empty or not a string counts as no handler, so nothing is asked. The
  // handler's name and the display name are compared without regard to case and keep their old
  // spelling, but a command or icon differing only in case is rewritten. Removal with another
  // handler deletes our tree and leaves both ".docx" values alone.
  const Case cases[] = {
      {"an empty store", {}, 0, {}, kInstallMode, nullptr, kWhole, 0},
      {"another handler, No",
       {{".docx", nullptr, REG_SZ, other}},
       0,
       {kNo},
       kInstallMode,
       nullptr,
       otherDefault,
       1},
      {"another handler, Yes",
       {{".docx", nullptr, REG_SZ, other}, {".docx", "Content Type", REG_SZ, Sz("text/other")}},
       0,
       {kYes},
       kInstallMode,
       nullptr,
       kWhole,
       1},
      {"a default differing in case only",
       {{".docx", nullptr, REG_SZ, Sz("QUILLBARROW.quillbarrow")}},
       0,
       {},
       kInstallMode,
       nullptr,
       Without(With(kWhole, {".docx|=1:QUILLBARROW.quillbarrow\\0"}),
               {".docx|=1:Quillbarrow.Quillbarrow\\0"}),
       0},
      {"a default of another type",
       {{".docx", nullptr, REG_DWORD, std::string(4, '\x01')}},
       0,
       {},
       kInstallMode,
       nullptr,
       kWhole,
       0},
      {"an empty default",
       {{".docx", nullptr, REG_SZ, std::string()}},
       0,
       {},
       kInstallMode,
       nullptr,
       kWhole,
       0},
      {"don't ask with another handler",
       {{".docx", nullptr, REG_SZ, other}},
       1,
       {},
       kInstallMode,
       nullptr,
       otherDefault,
       0},
      {"don't ask, answer Yes, with another handler",
       {{".docx", nullptr, REG_SZ, other}},
       2,
       {},
       kInstallMode,
       nullptr,
       kWhole,
       0},
      {"an open command differing in case only",
       {{".docx", nullptr, REG_SZ, Sz("Quillbarrow.Quillbarrow")},
        {"Quillbarrow.Quillbarrow\\shell\\open\\command", nullptr, REG_SZ,
         Sz("\"/opt/quillbarrow/quillbarrow\" \"%L\"")}},
       0,
       {},
       kInstallMode,
       nullptr,
       kWhole,
       0},
      {"an icon differing in case only, a display name differing in case only",
       {{".docx", nullptr, REG_SZ, Sz("Quillbarrow.Quillbarrow")},
        {"Quillbarrow.Quillbarrow", nullptr, REG_SZ, Sz("QUILLBARROW DOCUMENT")},
        {"Quillbarrow.Quillbarrow\\DefaultIcon", nullptr, REG_SZ, Sz("/OPT/Quillbarrow/quillbarrow,1")}},
       0,
       {},
       kInstallMode,
       nullptr,
       Without(With(kWhole, {"Quillbarrow.Quillbarrow|=1:QUILLBARROW DOCUMENT\\0"}),
               {"Quillbarrow.Quillbarrow|=1:Quillbarrow Document\\0"}),
       0},
      {"a 1024-byte content type, registered",
       {{".docx", "Content Type", REG_SZ, longText}},
       0,
       {},
       kInstallMode,
       nullptr,
       kWhole,
       0},
      {"a refused key",
       {},
       0,
       {},
       kInstallMode,
       "Quillbarrow.Quillbarrow\\shell\\open\\ddeexec",
       Sorted(
           {".docx", ".docx|=1:Quillbarrow.Quillbarrow\\0", ".docx|Content Type=1:application/Quillbarrow\\0",
            "Quillbarrow.Quillbarrow", "Quillbarrow.Quillbarrow|=1:Quillbarrow Document\\0",
            "Quillbarrow.Quillbarrow\\shell", "Quillbarrow.Quillbarrow\\shell\\open",
            "Quillbarrow.Quillbarrow\\shell\\open\\command",
            "Quillbarrow.Quillbarrow\\shell\\open\\command|=1:\"/opt/Quillbarrow/quillbarrow\" \"%L\"\\0"}),
       0},
      {"a refused extension key", {}, 0, {}, kInstallMode, ".docx", {}, 0},
      {"remove with another handler",
       {{".docx", nullptr, REG_SZ, other},
        {".docx", "Content Type", REG_SZ, Sz("text/other")},
        {"Quillbarrow.Quillbarrow\\shell\\open\\command", nullptr, REG_SZ, Sz("x")}},
       0,
       {},
       kRemoveMode,
       nullptr,
       {".docx", ".docx|=1:Other.Document\\0", ".docx|Content Type=1:text/other\\0"},
       0},
      {"remove our own", {}, 0, {}, kRemoveMode, nullptr, {}, 0},
      {"remove with a 1024-byte content type",
       {{".docx", nullptr, REG_SZ, Sz("quillbarrow.quillbarrow")},
        {".docx", "Content Type", REG_SZ, longText}},
       0,
       {},
       kRemoveMode,
       nullptr,
       {".docx", ".docx|Content Type=1:" + longText},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case an empty store. If there is no file yet, the call merely fails, and the
    // result is ignored.
    std::remove(RegistryStorePath().c_str());
    // Without this the questions of earlier cases would be counted too: the Yes case would see 2
    // instead of 1.
    driver.ForgetShown();
    // This case needs a real registration to undo. The text must match the row's, or the removal
    // would run on an empty store and pass without testing anything.
    if (c.mode == kRemoveMode && std::string(c.what) == "remove our own") {
      RunServerMode(kInstallMode);
      ASSERT_EQ(Table(), kWhole);
    }
    // Seeding comes before the refused key is set, so that Put itself is not refused.
    for (const Seed& seed : c.seeds) Put(seed);
    // The answers have to be queued first, because the question comes up inside RunServerMode.
    for (int answer : c.answers) driver.ScriptClick("ConfirmWindow", answer);
    gPreferences.dontAskDefaultApp = c.dontAsk;
    SetRegistryRefusedKey(c.refusedKey);
    RunServerMode(c.mode);
    // Cleared at once, so the refusal covers the run alone and not the next case's seeds.
    SetRegistryRefusedKey(nullptr);
    EXPECT_EQ(Table(), Sorted(c.table));
    // A wrong count ends the whole test, whereas a wrong table is reported and the remaining cases
    // still run.
    ASSERT_EQ(driver.Questions().size(), c.questionsAsked);
    for (const std::string& q : driver.Questions()) EXPECT_EQ(q, kQuestion);
  }
}

// Registers once, then starts a server in normal mode and compares the store file before and
// after.
TEST_F(AssociationTest, ASecondStartWritesNothingAndAsksNothing) {
  RunServerMode(kInstallMode);
  // The word struct is needed because a function named stat exists as well.
  struct stat before, after;
  ASSERT_EQ(stat(RegistryStorePath().c_str(), &before), 0);
  std::ifstream first(RegistryStorePath(), std::ios::binary);
  std::stringstream bytesBefore;
  bytesBefore << first.rdbuf();
  // Makes the windows count as seen. Otherwise a normal start would skip the refresh, and an
  // unchanged file would prove nothing.
  SetMainWindowWithoutDisplay(1);
  { CDDEServer server(kNormalMode); }
  SetMainWindowWithoutDisplay(0);
  ASSERT_EQ(stat(RegistryStorePath().c_str(), &after), 0);
  std::ifstream second(RegistryStorePath(), std::ios::binary);
  std::stringstream bytesAfter;
  bytesAfter << second.rdbuf();
  EXPECT_EQ(bytesAfter.str(), bytesBefore.str());
  // Equal bytes could also come from rewriting the same content. The inode shows a file replaced
  // by a new one, and the times show one written in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // The seconds alone would miss a rewrite within the same second.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(driver.Questions().empty());
}

// The association is refreshed, and its question asked, only where someone
// sees the windows: display variables alone, naming a display that never
// opened (here the windows stay headless) or a compositor the windows do not
// draw on, count as no one; a test driving the windows counts as someone.
TEST_F(AssociationTest, ANormalStartRefreshesOnlyWhereTheWindowsAreSeen) {
  // With another handler in place a refresh has to ask, so a refresh that should not happen shows
  // up as a question.
  Put({".docx", nullptr, REG_SZ, Sz("Other.Document")});
  const struct {
    const char* display;
    const char* wayland;
  } unseen[] = {{nullptr, nullptr}, {":9", nullptr}, {nullptr, "wayland-0"}};
  for (const auto& c : unseen) {
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-"));
    ScopedEnv x("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    // The constructor does the refresh, so the environment has to be set before this line.
    CDDEServer server(kNormalMode);
    EXPECT_EQ(server.askedDefaultApp, 0);
  }
  EXPECT_TRUE(driver.Questions().empty());
  EXPECT_EQ(Table(), Sorted({".docx", ".docx|=1:Other.Document\\0"}));

  // The store is still the one seeded above. That this start ends in kWhole shows that only the
  // unseen windows held the earlier ones back.
  driver.ScriptClick("ConfirmWindow", kYes);
  SetMainWindowWithoutDisplay(1);
  {
    // Both variables are cleared, so the switch above is the only reason for the windows to count
    // as seen.
    ScopedEnv x("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    CDDEServer server(kNormalMode);
    EXPECT_EQ(server.askedDefaultApp, 1);
  }
  SetMainWindowWithoutDisplay(0);
  EXPECT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(Table(), kWhole);
}

TEST_F(AssociationTest, TheQuestionIsAskedOncePerServer) {
  Put({".docx", nullptr, REG_SZ, Sz("Other.Document")});
  driver.ScriptClick("ConfirmWindow", kNo);
  // Since this mode neither registers nor asks, the first call below is also this server's first
  // question.
  CDDEServer server(kNormalMode + 1);  // does nothing
  EXPECT_FALSE(server.AskDefaultApp());
  // Once asked, the association may be taken over without another question.
  EXPECT_TRUE(server.AskDefaultApp());
  // One click was scripted and one question shown, so the second call returned true without a
  // window. The table below shows that AskDefaultApp itself writes nothing, whatever it returns.
  EXPECT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(Table(), Sorted({".docx", ".docx|=1:Other.Document\\0"}));
}

// Both functions return 0 for failure and 2 for a key that was already there; CreateRegKey returns
// 1 for a new one. Names match without regard to case, so "SOME.KEY" finds "Some.Key".
TEST(RegKeyTest, CreateAndOpenGiveTheirResults) {
  TempHome home;
  SetRegistryBridge(false);
  HKEY key = nullptr;
  EXPECT_EQ(OpenRegKey(HKEY_CLASSES_ROOT, "Some.Key", &key), 0);
  // The result 1 also proves that the failed open before it did not create the key.
  EXPECT_EQ(CreateRegKey(HKEY_CLASSES_ROOT, "Some.Key", &key), 1);
  RegCloseKey(key);
  EXPECT_EQ(CreateRegKey(HKEY_CLASSES_ROOT, "SOME.KEY", &key), 2);
  RegCloseKey(key);
  EXPECT_EQ(OpenRegKey(HKEY_CLASSES_ROOT, "some.key", &key), 2);
  RegCloseKey(key);
  // A marker that is neither null nor a real handle, and is only compared. It shows that a refused
  // call leaves the output as it was, so callers must go by the result and not by the handle.
  HKEY untouched = reinterpret_cast<HKEY>(&key);
  SetRegistryRefusedKey("Some.Key");
  // The key exists by now, so a refusal also covers opening an existing key through CreateRegKey.
  EXPECT_EQ(CreateRegKey(HKEY_CLASSES_ROOT, "Some.Key", &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<HKEY>(&key));
  // This test has no fixture to put the switches back, so it does so itself.
  SetRegistryRefusedKey(nullptr);
  SetRegistryBridge(true);
}

}  // namespace
