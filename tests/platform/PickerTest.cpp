// The picker: the request it records, where it starts, how a pick comes back,
// and a back end's picker run on the window loop with its owner disabled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;

// The pick, its display name, or "cancelled".
struct Pick {
  std::string path;
  std::string display;
};

// Runs one picker through the shell API and flattens the outcome into strings. A null item list
// means no pick was made, so the path becomes "cancelled"; an item without a file system path
// gives "no path".
Pick Browse(HWND owner, const char* title, UINT flags) {
  BROWSEINFOA info{};
  // Filled beforehand, so it is a valid string even when the call returns without writing a name.
  char display[MAX_PATH] = "unchanged";
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = flags;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return {"cancelled", display};
  char path[MAX_PATH];
  Pick pick{SHGetPathFromIDListA(item, path) ? path : "no path", display};
  // The caller owns the returned item list and must give it back to the shell's allocator, which
  // is itself reference counted. The path has already been copied into pick.
  IMalloc* allocator = nullptr;
  SHGetMalloc(&allocator);
  allocator->Free(item);
  allocator->Release();
  return pick;
}

TEST(Picker, RecordsEachRequestAndStartsAtTheDesktop) {
  TempHome home;
  ClearPickerScript();
  ScriptPickerAnswer("/data/Work");
  // A null answer scripts a cancel; the two answers are used in the order they were added.
  ScriptPickerAnswer(nullptr);
  EXPECT_EQ(Browse(nullptr, "Folders", BIF_RETURNONLYFSDIRS).path, "/data/Work");
  PickerRequest request = LastPickerRequest();
  EXPECT_EQ(request.title, "Folders");
  EXPECT_EQ(request.flags, BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(request.startFolder, home.Path()) << "without a Desktop folder the home";
  // Created only now, so the first request falls back to the home and the second finds the
  // Desktop.
  fs::create_directories(home.Join("Desktop"));
  EXPECT_EQ(Browse(nullptr, "Files", BIF_BROWSEINCLUDEFILES).path, "cancelled");
  request = LastPickerRequest();
  EXPECT_EQ(request.count, 2);
  EXPECT_EQ(request.title, "Files");
  EXPECT_EQ(request.flags, BIF_BROWSEINCLUDEFILES);
  EXPECT_EQ(request.startFolder, home.Join("Desktop"));
  ClearPickerScript();
}

// A picker starts in the folder of the last pick, while it is still a folder.
TEST(Picker, StartsInTheFolderOfTheLastPick) {
  TempHome home;
  fs::create_directories(home.Join("Desktop"));
  fs::create_directories(home.Join("docs/old"));
  ClearPickerScript();
  const struct {
    std::string pick;  // "" cancels
    std::string nextStart;
  } cases[] = {
      {home.Join("docs/old/Letter.docx"), home.Join("docs/old")},
      {"", home.Join("docs/old")},
      {home.Join("docs") + "/", home.Path()},
      {"/", "/"},
      {home.Join("gone/Letter.docx"), home.Join("Desktop")},
  };
  // Each case makes a pick, then opens a second picker that is cancelled just to read its start
  // folder. The cases share state and depend on their order: the cancel in the second still starts
  // in docs/old, left by the first. A trailing slash is dropped before the parent is taken, so
  // "docs/" starts in the home, and a pick in a missing folder falls back to the Desktop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    ScriptPickerAnswer(c.pick.empty() ? nullptr : c.pick.c_str());
    Browse(nullptr, "t", BIF_BROWSEINCLUDEFILES);
    ScriptPickerAnswer(nullptr);
    Browse(nullptr, "t", BIF_BROWSEINCLUDEFILES);
    EXPECT_EQ(LastPickerRequest().startFolder, c.nextStart);
  }
  ClearPickerScript();
}

// "/data/Work//" comes back as "/data/Work" with the display name "Work", while "/" keeps its only
// separator and has an empty display name.
TEST(Picker, APickLosesItsTrailingSeparatorsAndTheRootIsADisk) {
  ClearPickerScript();
  ScriptPickerAnswer("/data/Work//");
  ScriptPickerAnswer("/");
  Pick folder = Browse(nullptr, "t", BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(folder.path, "/data/Work");
  EXPECT_EQ(folder.display, "Work");
  Pick root = Browse(nullptr, "t", BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(root.path, "/");
  EXPECT_EQ(root.display, "");
  ClearPickerScript();
}

// A back end whose person answers on the second tick of a timer, or whose
// timer posts a quit on its first tick.
struct FakePicker {
  PickerRequest request;
  bool shown = false;
  bool closed = false;
  bool answered = false;
  bool cancel = false;
  bool quit = false;
  bool refuse = false;
  int ticks = 0;
  // Starts true so that the test's check for false fails if no tick ever ran; each tick overwrites
  // it.
  bool ownerEnabledWhileOpen = true;
  UINT_PTR timer = 0;
};

// The back end's callbacks capture nothing, so they reach the running test's fake through this
// pointer.
FakePicker* gFake = nullptr;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
  gFake->ticks++;
  gFake->ownerEnabledWhileOpen = IsWindowEnabled(gFake->request.owner);
  // Returns before answered is set, so only the quit can end this picker.
  if (gFake->quit) {
    PostQuitMessage(3);
    return;
  }
  if (gFake->ticks < 2) return;
  gFake->answered = true;
  // Gives a loop waiting for messages something to wake up for, so that it can ask for the answer
  // again.
  PostMessageA(nullptr, WM_NULL, 0, 0);
}

const PickerBackEnd kFakeBackEnd = {
    [](const PickerRequest& request) {
      if (gFake->refuse) return false;
      gFake->request = request;
      gFake->shown = true;
      // With no window the timer gets a new id, which must be kept for KillTimer.
      gFake->timer = SetTimer(nullptr, 0, 50, Tick);
      return true;
    },
    [](bool* cancelled, std::string* path) {
      // False means that the person has not answered yet, which differs from a cancel: that
      // returns true with cancelled set.
      if (!gFake->answered) return false;
      *cancelled = gFake->cancel;
      *path = "/picked/Report.docx";
      return true;
    },
    [] {
      gFake->closed = true;
      KillTimer(nullptr, gFake->timer);
    },
};

INT_PTR NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

class BackEndPickerTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearPickerScript();
    // The fake is a fixture member, so each test starts with fresh flags and counters.
    gFake = &fake;
    SetPickerBackEnd(&kFakeBackEnd);
    owner = CreateDialogParamA(nullptr, "ConfirmWindow", nullptr, NoProc, 0);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    // The back end is removed before gFake is cleared, because its callbacks dereference that
    // pointer.
    SetPickerBackEnd(nullptr);
    gFake = nullptr;
    ClearPickerScript();
    // Keeps a quit that a test posted but did not take from reaching the next test.
    ClearQuitMessage();
  }
  WindowDriver driver;
  FakePicker fake;
  HWND owner = nullptr;
};

TEST_F(BackEndPickerTest, TimersRunWhileItIsOpenAndItsOwnerIsDisabled) {
  EXPECT_EQ(Browse(owner, "Please select a file or a folder", BIF_BROWSEINCLUDEFILES).path,
            "/picked/Report.docx");
  EXPECT_TRUE(fake.shown);
  EXPECT_EQ(fake.request.title, "Please select a file or a folder");
  EXPECT_EQ(fake.request.owner, owner);
  EXPECT_EQ(fake.request.flags, BIF_BROWSEINCLUDEFILES);
  EXPECT_EQ(fake.ticks, 2);
  EXPECT_FALSE(fake.ownerEnabledWhileOpen);
  EXPECT_TRUE(fake.closed);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(QuitMessagePosted(nullptr));
}

TEST_F(BackEndPickerTest, ACancelAnswersNothing) {
  fake.cancel = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Browse(owner, "t", BIF_RETURNONLYFSDIRS).path, "cancelled");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fake.closed);
}

TEST_F(BackEndPickerTest, AQuitWhileItIsOpenCancelsThePickAndStaysForTheOuterLoop) {
  fake.quit = true;
  EXPECT_EQ(Browse(owner, "t", BIF_RETURNONLYFSDIRS).path, "cancelled");
  EXPECT_TRUE(fake.closed);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG msg;
  // GetMessageA returns zero for WM_QUIT, and wParam carries the exit code 3 that Tick posted.
  ASSERT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(BackEndPickerTest, AScriptedAnswerComesFirstAndARefusedPickerIsCancelled) {
  ScriptPickerAnswer("/scripted");
  EXPECT_EQ(Browse(owner, "t", BIF_RETURNONLYFSDIRS).path, "/scripted");
  // The scripted answer was used without opening the back end. It is now spent, so the next call
  // reaches the back end and is refused.
  EXPECT_FALSE(fake.shown);
  fake.refuse = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Browse(owner, "Please select a folder", BIF_RETURNONLYFSDIRS).path, "cancelled");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quillbarrow: Please select a folder\n");
  EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
