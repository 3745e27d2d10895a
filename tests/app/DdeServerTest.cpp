// The DDE server in process: "open" requests sent by a client in a child
// process while the start-up wait, the running program or a batch serves them,
// with the window system's test clock. Each batch shows a progress display of
// its own here, which records the files it names and, like the progress
// window, dispatches one pending message per poll.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ODDEServer.h"
#include "app/Orvex.h"
#include "foundation/OArrays.h"
#include "foundation/OLanguage.h"
#include "model/OProgress.h"
#include "platform/dde.h"
#include "platform/shell.h"
#include "tests/app/BatchTestSupport.h"
#include "tests/support/DdeClient.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";
constexpr int64_t kAck = static_cast<int64_t>(DDE_FACK);

// The file texts each batch's progress display showed, in the order the
// batches began.
std::vector<std::vector<std::string>> gBatches;
int gLiveBatches = 0;
int gMostLiveBatches = 0;
// Run at a batch's first poll, once.
std::function<void()> gAtFirstPoll;

class ServingProgress : public CProgressSink {
 public:
  ServingProgress() : index_(gBatches.size()) {
    gBatches.emplace_back();
    gMostLiveBatches = std::max(gMostLiveBatches, ++gLiveBatches);
  }
  ~ServingProgress() override { --gLiveBatches; }
  void ShowFile(const char* text) override {
    CProgressSink::ShowFile(text);
    if (text[0]) gBatches[index_].push_back(text);
  }
  int16_t PumpOnce() override {
    if (gAtFirstPoll) {
      std::function<void()> step = std::move(gAtFirstPoll);
      gAtFirstPoll = nullptr;
      step();
    }
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return CProgressSink::PumpOnce();
  }

 private:
  size_t index_;
};

CProgressSink* MakeServingProgress() { return new ServingProgress(); }

// File > Exit.
constexpr WORD kExitCommand = 20106;

// A step for the main window's loop: while a start-up wait runs instead, it
// looks again after a short timer.
WindowDriver* gDriver = nullptr;
WindowDriver::Step gAtMainWindow;

void AtMainWindowStep(WindowDriver& d);
void LookAgain(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  gDriver->AddStep(AtMainWindowStep);
}
void AtMainWindowStep(WindowDriver& d) {
  if (!MainWindowHandle()) {
    SetTimer(nullptr, 0, 10, LookAgain);
    return;
  }
  WindowDriver::Step step = std::move(gAtMainWindow);
  gAtMainWindow = nullptr;
  step(d);
}

// The file names each batch converted, one text per batch: the names of
// `known` that its display showed, joined by '+'.
std::vector<std::string> Converted(const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const std::vector<std::string>& texts : gBatches) {
    std::string names;
    for (const std::string& name : known) {
      bool shown = std::any_of(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.find(name) != std::string::npos; });
      if (shown) names += (names.empty() ? "" : "+") + name;
    }
    out.push_back(names);
  }
  return out;
}

std::string Open(const std::string& path) { return "[Open(\"" + path + "\")]"; }

// Serves the client from inside a poll: peeks and dispatches until the child
// is done, at most 10 s.
DdeClientResult ServeByPeeking(const std::string& socket, const DdeClientPlan& plan) {
  DdeClient client(socket, plan);
  pollfd done{client.doneDescriptor(), POLLIN, 0};
  for (int rounds = 0; rounds < 10000 && ::poll(&done, 1, 0) == 0; ++rounds) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      ::poll(&done, 1, 1);
    }
  }
  return client.finish();
}

class DdeServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(runtime.c_str(), 0700);
    fs::create_directories(home.Join("in"));
    PrepareBatchState(home);
    gBatches.clear();
    gLiveBatches = gMostLiveBatches = 0;
    gAtFirstPoll = nullptr;
    gQuit = gRunning = 0;
    SetProgressWindowMaker(MakeServingProgress);
    SetShellLaunchRecord(&launches);
  }
  void TearDown() override {
    Dispose(&server);
    FreeAndNull(&gPendingOpen, __LINE__, "DdeServerTest");
    SetProgressWindowMaker(nullptr);
    SetShellLaunchRecord(nullptr);
    SetProcessArguments(0, nullptr);
    SetMainWindowWithoutDisplay(0);
    gAtMainWindow = nullptr;
    gDriver = nullptr;
    gAtFirstPoll = nullptr;
    gQuit = gRunning = 0;
    SetDefaultPreferences(&gPreferences);
  }

  // A copy of the sample in the "in" folder.
  std::string Place(const std::string& name) {
    std::string path = home.Join("in/" + name);
    fs::copy_file(kSample, path, fs::copy_options::overwrite_existing);
    return path;
  }
  std::string Socket() const {
    std::string path;
    EXPECT_TRUE(DdeServicePath("Quillbarrow", false, &path));
    return path;
  }
  // The server as the running program has it: started, its wait over.
  void StartRunning() {
    server = new CDDEServer(kNormalMode);
    ASSERT_EQ(server->started, 1);
    gRunning = 1;
  }
  DdeClientResult Send(const std::vector<std::string>& commands) {
    DdeClientPlan plan;
    plan.commands = commands;
    return RunDdeClientServed(Socket(), plan);
  }
  // At the first batch's first poll, a client sends the commands and is
  // served from inside the poll; `during` receives what it got back.
  void SendAtFirstPoll(const std::vector<std::string>& commands) {
    gAtFirstPoll = [this, commands] {
      DdeClientPlan plan;
      plan.commands = commands;
      during = ServeByPeeking(Socket(), plan);
      batchesWhenAnswered = gBatches.size();
    };
  }
  // After a batch of a.docx during which b.docx and c.docx were asked for:
  // both answered while it ran, then converted after it in order, one batch
  // at a time.
  void ExpectAnsweredDuringAndConvertedAfter() {
    EXPECT_EQ(during.connect, 1);
    EXPECT_EQ(during.replies, (std::vector<int64_t>{kAck, kAck}));
    EXPECT_EQ(batchesWhenAnswered, 1u);
    EXPECT_EQ(Converted({"a.docx", "b.docx", "c.docx"}),
              (std::vector<std::string>{"a.docx", "b.docx", "c.docx"}));
    EXPECT_EQ(gMostLiveBatches, 1);
    EXPECT_EQ(gBatchRunning, 0);
  }
  // Runs the step inside the main window's loop of the next WinMain.
  void AtMainWindow(WindowDriver::Step step) {
    SetMainWindowWithoutDisplay(1);
    gDriver = &driver;
    gAtMainWindow = std::move(step);
    driver.AddStep(AtMainWindowStep);
  }
  // WinMain on the arguments, as the program runs it.
  int RunWinMain(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"quillbarrow"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SetProcessArguments(static_cast<int>(words.size()), argv.data());
    // WinMain makes the language tables afresh.
    Dispose(&gLanguage);
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTailA(), SW_SHOWNORMAL);
    SetProcessArguments(0, nullptr);
    return status;
  }

  TempHome home;
  std::string runtime = home.Join("run");
  ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.c_str()};
  ScopedEnv noDisplay{"DISPLAY", nullptr};
  ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
  std::vector<ShellLaunch> launches;
  WindowDriver driver;
  CDDEServer* server = nullptr;
  DdeClientResult during;
  size_t batchesWhenAnswered = 0;
};

// --- While the program runs: each command converts at once, inside its
// transaction, and every one is acknowledged.

TEST_F(DdeServerTest, WhileTheProgramRunsEveryCommandIsAcknowledgedAndOnlyOpenOfAPathConverts) {
  const std::string p = Place("p.docx");
  const std::string q = Place("q.docx");
  // A real file whose path is longer than a FileRecord holds.
  std::string deep = home.Join("in");
  while (deep.size() < 560) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  const std::string longPath = deep + "/long.docx";
  fs::copy_file(kSample, longPath);
  ASSERT_GE(longPath.size(), 512u);
  const std::string longName = home.Join("in/") + std::string(300, 'n') + ".docx";

  struct Row {
    const char* label;
    std::string data;
    const char* converted;  // the file converted, "" for none
  } rows[] = {
      {"Open", Open(p), "p.docx"},
      {"open", "[open(\"" + p + "\")]", "p.docx"},
      {"OPEN", "[OPEN(\"" + p + "\")]", "p.docx"},
      {"trailing text", Open(p) + " and so on", "p.docx"},
      {"two commands, the first", Open(p) + Open(q), "p.docx"},
      {"data ends at the bracket, no zero byte", Open(p), "p.docx"},
      {"no quotes", "[Open(" + p + ")]", ""},
      {"empty path", "[Open(\"\")]", ""},
      {"Print", "[Print(\"" + p + "\")]", ""},
      {"no opening bracket", "Open(\"" + p + "\")]", ""},
      {"blank before the word", "[ Open(\"" + p + "\")]", ""},
      {"blank after the word", "[Open (\"" + p + "\")]", ""},
      {"quote inside the path", "[Open(\"" + p + "\"x\")]", ""},
      {"path of 600 bytes", Open(longPath), ""},
      {"name of 300 units", Open(longName), ""},
  };
  // The table is sent from inside the main window's loop.
  AtMainWindow([&](WindowDriver& d) {
    EXPECT_EQ(gRunning, 1);
    for (const Row& row : rows) {
      gBatches.clear();
      DdeClientResult result = Send({row.data});
      EXPECT_EQ(result.connect, 1) << row.label;
      EXPECT_EQ(result.replies, std::vector<int64_t>{kAck}) << row.label;
      std::vector<std::string> expected;
      if (row.converted[0]) expected.push_back(row.converted);
      EXPECT_EQ(Converted({"p.docx", "q.docx", "long.docx"}), expected) << row.label;
    }
    d.MenuCommand(MainWindowHandle(), kExitCommand);
  });
  EXPECT_EQ(RunWinMain({}), 0);
  EXPECT_EQ(gQuit, 1);
  EXPECT_TRUE(fs::exists(home.Join("in/p.rtf")));
  EXPECT_FALSE(fs::exists(home.Join("in/q.rtf")));
  EXPECT_FALSE(fs::exists(deep + "/long.rtf"));
}

TEST_F(DdeServerTest, OnlyOurServiceAndTopicAreServed) {
  const std::string p = Place("p.docx");
  struct Row {
    const char* service;
    const char* topic;
    int32_t connect;
  } rows[] = {
      {"Other", "System", 0},
      {"Quillbarrow", "Other", 0},
      {"Quillbarrow", "", 0},
      {"QUILLBARROW", "system", 1},
  };
  StartRunning();
  for (const Row& row : rows) {
    gBatches.clear();
    DdeClientPlan plan;
    plan.service = row.service;
    plan.topic = row.topic;
    plan.commands = {Open(p)};
    DdeClientResult result = RunDdeClientServed(Socket(), plan);
    EXPECT_EQ(result.connect, row.connect) << row.service << " " << row.topic;
    EXPECT_EQ(gBatches.size(), row.connect == 1 ? 1u : 0u) << row.service << " " << row.topic;
  }
}

TEST_F(DdeServerTest, OurOwnProcessIsRefused) {
  const std::string p = Place("p.docx");
  StartRunning();
  int fd = ConnectDdeSocket(Socket());
  ASSERT_GE(fd, 0);
  std::string frames = DdeConnectFrame("Quillbarrow", "System") + DdeExecuteFrame(Open(p));
  ASSERT_EQ(::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frames.size()));
  // A client of another process is served after it: ours was closed first.
  EXPECT_EQ(Send({Open(p)}).replies, std::vector<int64_t>{kAck});
  // Closed: an end of stream, or a reset for the frames it left unread.
  char byte;
  ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
  ::close(fd);
  EXPECT_EQ(gBatches.size(), 1u);
}

TEST_F(DdeServerTest, AnotherUserIsClosedBeforeAnyTransaction) {
  if (::getuid() != 0) GTEST_SKIP() << "changing the client's user needs root";
  const std::string p = Place("p.docx");
  // The folder and the socket opened to everyone after the bind, in a place
  // the other user can reach.
  char open[] = "/tmp/qb-dde-XXXXXX";
  ASSERT_NE(::mkdtemp(open), nullptr);
  ScopedEnv reachable("XDG_RUNTIME_DIR", open);
  StartRunning();
  const std::string folder = std::string(open) + "/quillbarrow";
  const std::string socket = Socket();
  ::chmod(open, 0777);
  ::chmod(folder.c_str(), 0777);
  ::chmod(socket.c_str(), 0777);
  DdeClientPlan plan;
  plan.asUser = 65534;
  plan.pipeline = true;
  plan.commands = {Open(p)};
  DdeClientResult result = RunDdeClientServed(socket, plan);
  EXPECT_TRUE(result.reached);
  EXPECT_EQ(result.connect, -1);
  EXPECT_TRUE(gBatches.empty());
  Dispose(&server);
  ::rmdir(folder.c_str());
  ::rmdir(open);
}

// --- Frames and clients that break off.

TEST_F(DdeServerTest, FramesAreBoundedAndABrokenClientLeavesTheServiceServing) {
  const std::string p = Place("p.docx");
  const std::string q = Place("q.docx");
  const std::string r = Place("r.docx");
  StartRunning();

  // 64 KiB of data is taken whole: the command and what follows it.
  std::string full = Open(p);
  full.resize(kDdeMaxExecute, ' ');
  EXPECT_EQ(Send({full}).replies, std::vector<int64_t>{kAck});
  EXPECT_EQ(Converted({"p.docx"}), std::vector<std::string>{"p.docx"});

  // One byte more closes the connection before the callback sees it.
  gBatches.clear();
  std::string over = Open(q);
  over.resize(kDdeMaxExecute + 1, ' ');
  EXPECT_EQ(Send({over}).replies, std::vector<int64_t>{-1});
  EXPECT_TRUE(gBatches.empty());

  // A frame cut short, then the connection's end.
  DdeClientPlan cut;
  cut.useRaw = true;
  cut.raw = DdeExecuteFrame(Open(q) + std::string(10, ' '));
  cut.raw.resize(cut.raw.size() - 10);
  EXPECT_EQ(RunDdeClientServed(Socket(), cut).replies, std::vector<int64_t>{-1});
  EXPECT_TRUE(gBatches.empty());

  // A client that leaves before its conversion is answered: the conversion
  // runs, its reply goes nowhere, and the next client is served.
  DdeClientPlan leaving;
  leaving.commands = {Open(q)};
  leaving.leaveEarly = true;
  RunDdeClientServed(Socket(), leaving);
  EXPECT_EQ(Send({Open(r)}).replies, std::vector<int64_t>{kAck});
  EXPECT_EQ(Converted({"q.docx", "r.docx"}), (std::vector<std::string>{"q.docx", "r.docx"}));
}

// --- During a batch: acknowledged at once, converted after it, in order.

TEST_F(DdeServerTest, RequestsDuringABatchWaitForItAndConvertInOrder) {
  const std::string a = Place("a.docx");
  const std::string b = Place("b.docx");
  const std::string c = Place("c.docx");
  StartRunning();
  SendAtFirstPoll({Open(b), Open(c)});
  FileRecord record;
  record.InitFromPath(a.c_str());
  ConvertFile(&record);
  ExpectAnsweredDuringAndConvertedAfter();
}

// --- Start-up, with WinMain.

TEST_F(DdeServerTest, ABareStartConvertsTheRequestOfItsWaitAndQuits) {
  struct Case {
    const char* label;
    std::vector<std::string> names;  // one request each, in one connection
    const char* converted;
  } cases[] = {
      {"one request", {"a.docx"}, "a.docx"},
      {"two requests: the second replaces the first", {"a.docx", "b.docx"}, "b.docx"},
  };
  for (const Case& c : cases) {
    gBatches.clear();
    gQuit = 0;
    std::unique_ptr<DdeClient> client;
    DdeClientPlan plan;
    plan.pipeline = true;
    for (const std::string& name : c.names) plan.commands.push_back(Open(Place(name)));
    // The first time the wait would wait, the client has sent everything.
    driver.AddStep([&](WindowDriver&) {
      client = std::make_unique<DdeClient>(Socket(), plan);
      client->waitSent();
    });
    SetWindowTestClock(true);
    EXPECT_EQ(RunWinMain({}), 0) << c.label;
    EXPECT_EQ(gQuit, 1) << c.label;
    EXPECT_GE(GetTickCount(), kStartupWait) << c.label;
    EXPECT_EQ(Converted({"a.docx", "b.docx"}), std::vector<std::string>{c.converted}) << c.label;
    EXPECT_EQ(gPendingOpen, nullptr) << c.label;
    EXPECT_EQ(gDDEServer, nullptr) << c.label;
    ASSERT_TRUE(client) << c.label;
    DdeClientResult result = client->finish();
    EXPECT_EQ(result.connect, 1) << c.label;
    EXPECT_EQ(result.replies, std::vector<int64_t>(c.names.size(), kAck)) << c.label;
  }
}

TEST_F(DdeServerTest, FileArgumentsSetNoTimerAndRequestsDuringTheirBatchConvertAfterIt) {
  const std::string a = Place("a.docx");
  const std::string b = Place("b.docx");
  const std::string c = Place("c.docx");
  SendAtFirstPoll({Open(b), Open(c)});
  SetWindowTestClock(true);
  EXPECT_EQ(RunWinMain({a}), 0);
  // The test clock moves only when a loop waits for a timer.
  EXPECT_LT(GetTickCount(), kStartupWait);
  EXPECT_EQ(gQuit, 1);
  ExpectAnsweredDuringAndConvertedAfter();
}

TEST_F(DdeServerTest, ARuntimeFolderOpenToOthersGivesNoServiceAndTheWaitStillEnds) {
  ::mkdir((runtime + "/quillbarrow").c_str(), 0700);
  ::chmod((runtime + "/quillbarrow").c_str(), 0755);
  SetWindowTestClock(true);
  server = new CDDEServer(kNormalMode);
  EXPECT_EQ(server->started, 0);
  EXPECT_EQ(gDDEServer, server);
  EXPECT_EQ(gStartupWaitOver, 1);
  EXPECT_GE(GetTickCount(), kStartupWait);
  EXPECT_FALSE(fs::exists(runtime + "/quillbarrow/Quillbarrow"));
  Dispose(&server);
  EXPECT_EQ(gDDEServer, nullptr);
}

TEST_F(DdeServerTest, StartAndStop) {
  server = new CDDEServer(-1);
  EXPECT_EQ(gDDEServer, nullptr);
  EXPECT_TRUE(server->Start());
  EXPECT_EQ(server->started, 1);
  EXPECT_FALSE(server->Start());
  EXPECT_TRUE(fs::exists(Socket()));
  EXPECT_TRUE(server->Stop());
  EXPECT_EQ(server->started, 0);
  EXPECT_EQ(server->instance, 0u);
  EXPECT_FALSE(fs::exists(Socket()));
  // Stopped, it starts again.
  EXPECT_TRUE(server->Start());
}

}  // namespace
