// The program's DDE service, with the program run as a subprocess: a bare
// start serves a request sent during its start-up wait, and a second instance
// cannot take the service's name while the first lives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "app/ODDEServer.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/DdeClient.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace programtest;

const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

TEST(DdeProgram, ABareStartConvertsTheFileOfARequestSentDuringItsWaitAndExits) {
  Scratch s;
  fs::copy_file(kSample, s.Work() / "a.docx");
  DdeClientPlan plan;
  plan.commands = {"[Open(\"" + (s.Work() / "a.docx").string() + "\")]"};
  plan.connectWithinMs = 10000;
  DdeClient client(s.ServiceSocket().string(), plan);
  RunResult r = s.Run({}, fs::path(), std::chrono::seconds(60));
  DdeClientResult result = client.finish();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  EXPECT_TRUE(fs::exists(s.Work() / "a.rtf"));
  // The program quit as after a batch: the preferences are written.
  EXPECT_TRUE(fs::exists(s.PreferencesFile()));
  EXPECT_FALSE(fs::exists(s.ServiceSocket()));
}

// A stop signal while a bare start waits for a request ends the start as a
// stop does: the socket goes, nothing is left in the cache, and the program
// ends by the signal.
TEST(DdeProgram, AStopSignalDuringTheStartUpWaitRemovesTheSocketAndEndsByIt) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Scratch s;
    pid_t pid = s.Start({});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(s.ServiceSocket()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(s.ServiceSocket()));
    ::kill(pid, signal);
    RunResult r = s.Wait(pid, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + signal) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(fs::exists(s.ServiceSocket()));
    EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
  }
}

TEST(DdeProgram, ASecondInstanceCannotRegisterWhileTheFirstLives) {
  Scratch s;
  ScopedEnv runtime("XDG_RUNTIME_DIR", s.Runtime().c_str());
  pid_t first = s.Start({});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(s.ServiceSocket()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Held in its start-up wait, the first instance keeps its socket.
  ::kill(first, SIGSTOP);
  ASSERT_TRUE(fs::exists(s.ServiceSocket()));

  CDDEServer second(-1);
  EXPECT_FALSE(second.Start());
  second.Stop();
  ::kill(first, SIGKILL);
  RunResult killed = s.Wait(first);
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  // The socket the killed instance left behind is stale: the name is free.
  ASSERT_TRUE(fs::exists(s.ServiceSocket()));
  EXPECT_TRUE(second.Start());
  EXPECT_EQ(second.started, 1);
}

}  // namespace
