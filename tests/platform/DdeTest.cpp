// The DDE socket service: names, frames, peers and registration, served by
// this process's message loop to a client in a child process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "tests/support/DdeClient.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

struct Seen {
  UINT type;
  std::string data;
  DWORD tick;
};
std::vector<Seen> gSeen;
HSZ gService = nullptr;
HSZ gTopic = nullptr;

bool gTimerFired = false;
void OnTimer(HWND, UINT, UINT_PTR, DWORD) { gTimerFired = true; }

// The idle time of the tests that wait for it.
constexpr DWORD kTestIdle = 300;

// An execute of "slow" is served for twice the idle time, as a long
// conversion is, dispatching messages meanwhile.
void ServeSlowly() {
  DWORD until = GetTickCount() + 2 * kTestIdle;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, OnTimer);
  MSG msg;
  while (static_cast<int32_t>(GetTickCount() - until) < 0 && GetMessageA(&msg, nullptr, 0, 0) > 0)
    DispatchMessageA(&msg);
  KillTimer(nullptr, timer);
}

HDDEDATA Callback(UINT type, UINT, HCONV, HSZ topic, HSZ service, HDDEDATA data, UINT_PTR, UINT_PTR) {
  Seen seen{type, {}, GetTickCount()};
  if (data) {
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    seen.data.resize(size);
    DdeGetData(data, reinterpret_cast<BYTE*>(seen.data.data()), size, 0);
  }
  gSeen.push_back(seen);
  if (type == XTYP_EXECUTE && seen.data == "slow") ServeSlowly();
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(topic == gTopic && service == gService ? 1 : 0);
  if (type == XTYP_EXECUTE) return reinterpret_cast<HDDEDATA>(DDE_FACK);
  return nullptr;
}

void OnClientDone(int fd, void* data) {
  UnregisterWaitDescriptor(fd);
  *static_cast<bool*>(data) = true;
  PostMessageA(nullptr, WM_NULL, 0, 0);
}

class DdeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    ::mkdir(runtime_.c_str(), 0700);
    ASSERT_EQ(DdeInitializeA(&instance_, Callback, 0x51020, 0), DMLERR_NO_ERROR);
    gService = DdeCreateStringHandleA(instance_, "Quillbarrow", CP_WINANSI);
    gTopic = DdeCreateStringHandleA(instance_, "System", CP_WINANSI);
  }
  void TearDown() override {
    SetLoopIdleHook(nullptr);
    SetDdeIdleTimeout(0);
    SetDdeFrameTimeout(0);
    DdeFreeStringHandle(instance_, gService);
    DdeFreeStringHandle(instance_, gTopic);
    DdeUninitialize(instance_);
  }
  bool Register() { return DdeNameService(instance_, gService, nullptr, DNS_REGISTER) != nullptr; }
  std::string Path() {
    std::string path;
    EXPECT_TRUE(DdeServicePath("Quillbarrow", false, &path));
    return path;
  }
  // Runs the client and serves it once it has sent all its frames.
  DdeClientResult ServeOnceSent(const DdeClientPlan& plan) {
    DdeClient client(Path(), plan);
    client.waitSent();
    bool done = false;
    RegisterWaitDescriptor(client.doneDescriptor(), OnClientDone, &done);
    MSG msg;
    while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    UnregisterWaitDescriptor(client.doneDescriptor());
    return client.finish();
  }
  const Seen* Find(UINT type) {
    for (const Seen& s : gSeen)
      if (s.type == type) return &s;
    return nullptr;
  }
  size_t Count(UINT type) {
    size_t n = 0;
    for (const Seen& s : gSeen) n += s.type == type;
    return n;
  }

  TempHome home_;
  std::string runtime_ = home_.Join("run");
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.c_str()};
  DWORD instance_ = 0;
};

TEST_F(DdeTest, NamesAreInternedWithoutRegardToCase) {
  HSZ upper = DdeCreateStringHandleA(instance_, "QUILLBARROW", CP_WINANSI);
  EXPECT_EQ(upper, gService);
  EXPECT_NE(gTopic, gService);
  EXPECT_TRUE(DdeFreeStringHandle(instance_, upper));
  DWORD second = 0;
  EXPECT_EQ(DdeInitializeA(&second, Callback, 0, 0), DMLERR_DLL_USAGE);
}

TEST_F(DdeTest, FolderAndSocketArePrivate) {
  ASSERT_TRUE(Register());
  struct stat info;
  ASSERT_EQ(::stat((runtime_ + "/quillbarrow").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The socket listens under a name of its own before it takes the service's:
// once registered, the folder holds the service's socket alone, and it serves.
TEST_F(DdeTest, TheServiceNameIsTakenOnlyOnceTheSocketListens) {
  ASSERT_TRUE(Register());
  std::vector<std::string> names;
  DIR* folder = ::opendir((runtime_ + "/quillbarrow").c_str());
  ASSERT_NE(folder, nullptr);
  while (dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  EXPECT_EQ(names, std::vector<std::string>{"Quillbarrow"});
  DdeClientPlan plan;
  plan.commands = {"[Open(\"a\")]"};
  DdeClientResult result = RunDdeClientServed(Path(), plan);
  EXPECT_TRUE(result.reached);
  EXPECT_EQ(result.connect, 1);
}

TEST_F(DdeTest, FolderOpenToOthersGivesNoService) {
  ::mkdir((runtime_ + "/quillbarrow").c_str(), 0700);
  ::chmod((runtime_ + "/quillbarrow").c_str(), 0755);
  EXPECT_FALSE(Register());
}

// XDG_RUNTIME_DIR naming another user's folder (as after su), a file, a
// folder that is not there (a session that ended under a living shell) or a
// folder others can open (as "/" is): the service goes to the cache folder,
// as without the variable, and is reached there; nothing is made in or for
// what the variable names.
TEST_F(DdeTest, ARuntimeFolderNotTheUsersGivesWayToTheCache) {
  std::string unsetPath;
  {
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    ASSERT_TRUE(DdeServicePath("Quillbarrow", true, &unsetPath));
  }
  enum Kind { kTheirs, kFile, kMissing, kOpenToOthers };
  struct Case {
    const char* what;
    Kind kind;
  };
  for (const Case& c :
       {Case{"another user's folder", kTheirs}, Case{"a file", kFile},
        Case{"a folder that is not there", kMissing}, Case{"a folder others can open", kOpenToOthers}}) {
    SCOPED_TRACE(c.what);
    if (c.kind == kTheirs && ::getuid() != 0) {
      std::printf("another user's folder needs root to be made: not tried\n");
      continue;
    }
    const std::string top = home_.Join(std::string("named-") + std::to_string(int(c.kind)));
    std::string named = top;
    switch (c.kind) {
      case kTheirs:
        ASSERT_EQ(::mkdir(named.c_str(), 0700), 0);
        ASSERT_EQ(::chown(named.c_str(), 4242, 4242), 0);
        break;
      case kFile:
        std::ofstream(named) << "x";
        break;
      case kMissing:
        named += "/user/4242";
        break;
      case kOpenToOthers:
        ASSERT_EQ(::mkdir(named.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(named.c_str(), 0755), 0);
        break;
    }
    ScopedEnv env("XDG_RUNTIME_DIR", named.c_str());
    ASSERT_TRUE(Register());
    EXPECT_EQ(Path(), unsetPath);
    DdeClientPlan plan;
    plan.commands = {"[Open(\"a\")]"};
    DdeClientResult result = RunDdeClientServed(unsetPath, plan);
    EXPECT_TRUE(result.reached);
    EXPECT_EQ(result.connect, 1);
    DdeNameService(instance_, gService, nullptr, DNS_UNREGISTER);
    struct stat info;
    EXPECT_NE(::stat((named + "/quillbarrow").c_str(), &info), 0);
    if (c.kind == kMissing) {
      EXPECT_NE(::stat(top.c_str(), &info), 0);
    }
  }
}

// A runtime folder so deep that the socket's path passes the address: the
// service goes to the cache folder, where a start without XDG_RUNTIME_DIR
// puts it, and is reached there; with the cache too deep there is none.
TEST_F(DdeTest, ARuntimeFolderTooDeepForTheAddressGivesWayToTheCache) {
  std::string deep = runtime_ + "/" + std::string(120, 'd');
  ::mkdir(deep.c_str(), 0700);
  std::string unsetPath;
  {
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    ASSERT_TRUE(DdeServicePath("Quillbarrow", true, &unsetPath));
  }
  ScopedEnv env("XDG_RUNTIME_DIR", deep.c_str());
  ASSERT_TRUE(Register());
  std::string path = Path();
  EXPECT_EQ(path, unsetPath);
  EXPECT_EQ(path.find(deep), std::string::npos);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  DdeClientPlan plan;
  plan.commands = {"[Open(\"a\")]"};
  DdeClientResult result = RunDdeClientServed(path, plan);
  EXPECT_TRUE(result.reached);
  EXPECT_EQ(result.connect, 1);
  DdeNameService(instance_, gService, nullptr, DNS_UNREGISTER);

  std::string deepCache = home_.Join(std::string(120, 'c'));
  ScopedEnv cache("XDG_CACHE_HOME", deepCache.c_str());
  std::string none;
  EXPECT_FALSE(DdeServicePath("Quillbarrow", true, &none));
  EXPECT_FALSE(Register());
}

TEST_F(DdeTest, ExecuteIsAcknowledgedAfterTheCallback) {
  ASSERT_TRUE(Register());
  DdeClientPlan plan;
  plan.commands = {"[Open(\"a\")]", "second"};
  DdeClientResult result = RunDdeClientServed(Path(), plan);
  EXPECT_TRUE(result.reached);
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies,
            (std::vector<int64_t>{static_cast<int64_t>(DDE_FACK), static_cast<int64_t>(DDE_FACK)}));
  ASSERT_EQ(Count(XTYP_EXECUTE), 2u);
  EXPECT_EQ(gSeen[1].data, "[Open(\"a\")]");
  EXPECT_EQ(gSeen[2].data, "second");
  EXPECT_EQ(Count(XTYP_DISCONNECT), 1u);
}

TEST_F(DdeTest, OtherServiceOrTopicIsRefused) {
  ASSERT_TRUE(Register());
  struct Row {
    const char* service;
    const char* topic;
    int32_t connect;
  } rows[] = {{"Other", "System", 0}, {"Quillbarrow", "Other", 0}, {"quillbarrow", "SYSTEM", 1}};
  for (const Row& row : rows) {
    gSeen.clear();
    DdeClientPlan plan;
    plan.service = row.service;
    plan.topic = row.topic;
    plan.commands = {"x"};
    DdeClientResult result = RunDdeClientServed(Path(), plan);
    EXPECT_EQ(result.connect, row.connect) << row.service << " " << row.topic;
    EXPECT_EQ(Count(XTYP_EXECUTE), row.connect == 1 ? 1u : 0u);
  }
}

TEST_F(DdeTest, FramesAreBounded) {
  ASSERT_TRUE(Register());
  DdeClientPlan plan;
  plan.commands = {std::string(kDdeMaxExecute, 'a'), std::string(kDdeMaxExecute + 1, 'b'), "after"};
  DdeClientResult result = RunDdeClientServed(Path(), plan);
  ASSERT_GE(result.replies.size(), 2u);
  EXPECT_EQ(result.replies[0], static_cast<int64_t>(DDE_FACK));
  EXPECT_EQ(result.replies[1], -1);
  ASSERT_EQ(Count(XTYP_EXECUTE), 1u);
  EXPECT_EQ(gSeen[1].data.size(), kDdeMaxExecute);

  // A truncated frame breaks nothing; the next client is served.
  gSeen.clear();
  DdeClientPlan cut;
  cut.useRaw = true;
  cut.raw = std::string("E\x10\x00\x00\x00", 5) + "short";
  result = RunDdeClientServed(Path(), cut);
  EXPECT_EQ(result.replies, std::vector<int64_t>{-1});
  EXPECT_EQ(Count(XTYP_EXECUTE), 0u);
  DdeClientPlan next;
  next.commands = {"next"};
  EXPECT_EQ(RunDdeClientServed(Path(), next).replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
}

// A conversation is not closed while its execute is served, however long
// that takes; once it falls silent it is closed after the idle time.
TEST_F(DdeTest, ASilentConversationIsClosedAfterTheIdleTime) {
  SetDdeIdleTimeout(kTestIdle);
  ASSERT_TRUE(Register());
  DdeClientPlan plan;
  plan.commands = {"slow"};
  plan.holdOpen = true;
  plan.pipeline = true;
  DdeClientResult result = ServeOnceSent(plan);
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  EXPECT_EQ(result.closedByService, 1);
  const Seen* execute = Find(XTYP_EXECUTE);
  const Seen* disconnect = Find(XTYP_DISCONNECT);
  ASSERT_NE(execute, nullptr);
  ASSERT_NE(disconnect, nullptr);
  EXPECT_GE(disconnect->tick - execute->tick, 3 * kTestIdle);
}

int gSocketsAtStart = 0;
int gMostSockets = 0;

int OpenSockets() {
  int count = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return -1;
  while (dirent* entry = ::readdir(folder)) {
    char target[64] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(link.c_str(), target, sizeof(target) - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
      ++count;
  }
  ::closedir(folder);
  return count;
}

bool NoteSockets() {
  gMostSockets = std::max(gMostSockets, OpenSockets() - gSocketsAtStart);
  return false;
}

// Peers that connect and say nothing, many more than are held at once: the
// service holds at most kDdeMaxConversations of them and closes each after
// the idle time; a conversation that comes after them is served.
TEST_F(DdeTest, SilentPeersAreHeldInBoundedNumberAndClosedInTurn) {
  SetDdeIdleTimeout(kTestIdle);
  ASSERT_TRUE(Register());
  gSocketsAtStart = OpenSockets();
  gMostSockets = 0;
  SetLoopIdleHook(NoteSockets);
  DdeClientPlan silent;
  silent.silentPeers = 3 * static_cast<int>(kDdeMaxConversations);
  DdeClientResult result = RunDdeClientServed(Path(), silent);
  SetLoopIdleHook(nullptr);
  EXPECT_EQ(result.closedByService, silent.silentPeers);
  EXPECT_GT(gMostSockets, 0);
  EXPECT_LE(gMostSockets, static_cast<int>(kDdeMaxConversations));

  DdeClientPlan after;
  after.commands = {"after"};
  after.pipeline = true;
  result = ServeOnceSent(after);
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
}

// Peers that take every conversation and trickle their first frame a byte
// at a time, each byte well within the idle time: each is closed once its
// frame is not whole within the frame time, and a conversation waiting
// behind them is served.
TEST_F(DdeTest, TricklingPeersAreClosedAtTheFrameTime) {
  SetDdeIdleTimeout(3 * kTestIdle);
  // Far shorter than the trickled frame takes, and than the 10 s the
  // conversation waits for its reply.
  SetDdeFrameTimeout(4 * kTestIdle);
  ASSERT_TRUE(Register());
  DdeClientPlan plan;
  plan.tricklePeers = static_cast<int>(kDdeMaxConversations);
  plan.trickleEveryMs = 100;
  plan.commands = {"after"};
  DdeClientResult result = RunDdeClientServed(Path(), plan);
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  EXPECT_EQ(result.closedByService, plan.tricklePeers);
  ASSERT_EQ(Count(XTYP_EXECUTE), 1u);
  EXPECT_EQ(Find(XTYP_EXECUTE)->data, "after");
}

// A peer that sends frame after frame and reads none of the replies: once a
// reply cannot be sent the conversation is closed; every frame served before
// got its reply, and no further frame is served.
TEST_F(DdeTest, APeerThatDoesNotReadItsRepliesIsClosed) {
  ASSERT_TRUE(Register());
  // Far more replies than the socket's buffer holds.
  constexpr size_t kFrames = 4000;
  DdeClientPlan plan;
  plan.pipeline = true;
  plan.readWhenLet = true;
  plan.commands.assign(kFrames, "x");
  DdeClient client(Path(), plan);
  client.waitSent();
  bool done = false;
  RegisterWaitDescriptor(client.doneDescriptor(), OnClientDone, &done);
  gTimerFired = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 30000, OnTimer);
  MSG msg;
  while (!gTimerFired && !Find(XTYP_DISCONNECT) && Count(XTYP_EXECUTE) < kFrames &&
         GetMessageA(&msg, nullptr, 0, 0) > 0)
    DispatchMessageA(&msg);
  KillTimer(nullptr, timer);
  client.letRead();
  while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  UnregisterWaitDescriptor(client.doneDescriptor());
  DdeClientResult result = client.finish();
  EXPECT_EQ(result.connect, 1);
  size_t answered = static_cast<size_t>(
      std::count(result.replies.begin(), result.replies.end(), static_cast<int64_t>(DDE_FACK)));
  EXPECT_LT(answered, kFrames);
  EXPECT_NE(Find(XTYP_DISCONNECT), nullptr);
  // The frame whose reply could not go is the last one served.
  EXPECT_EQ(Count(XTYP_EXECUTE), answered + 1);
}

int gLoopTurns = 0;
bool CountTurn() {
  ++gLoopTurns;
  return false;
}

// With no descriptor left, a waiting peer cannot be accepted: the loop rests
// instead of being woken for it again and again, and the peer is served
// once descriptors are free.
TEST_F(DdeTest, AFailedAcceptDoesNotSpin) {
  ASSERT_TRUE(Register());
  DdeClientPlan plan;
  plan.commands = {"x"};
  plan.pipeline = true;
  DdeClient client(Path(), plan);
  bool done = false;
  RegisterWaitDescriptor(client.doneDescriptor(), OnClientDone, &done);
  client.waitSent();

  rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit none = limit;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  gLoopTurns = 0;
  SetLoopIdleHook(CountTurn);
  gTimerFired = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 300, OnTimer);
  MSG msg;
  while (!gTimerFired && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  KillTimer(nullptr, timer);
  SetLoopIdleHook(nullptr);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_LT(gLoopTurns, 20);

  while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  DdeClientResult result = client.finish();
  EXPECT_EQ(result.connect, 1);
  EXPECT_EQ(result.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
}

TEST_F(DdeTest, OwnProcessIsRefused) {
  ASSERT_TRUE(Register());
  int fd = ConnectDdeSocket(Path());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "C\x0bQuillbarrow\x06System", 20, MSG_NOSIGNAL), 20);
  // Serve for a while; the connection is closed before any frame is read.
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  gTimerFired = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 200, OnTimer);
  MSG msg;
  while (!gTimerFired && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  KillTimer(nullptr, timer);
  // Closed: an end of stream, or a reset for the frame it left unread.
  char byte;
  ssize_t got = ::recv(fd, &byte, 1, 0);
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
  ::close(fd);
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(DdeTest, OtherUserIsClosedBeforeAnyCallback) {
  if (::getuid() != 0) GTEST_SKIP() << "changing the client's user needs root";
  // A runtime folder the other user can reach, whatever the scratch folder's mode.
  char open[] = "/tmp/qb-dde-XXXXXX";
  ASSERT_NE(::mkdtemp(open), nullptr);
  ScopedEnv env("XDG_RUNTIME_DIR", open);
  ASSERT_TRUE(Register());
  std::string path = Path();
  ::chmod((std::string(open) + "/quillbarrow").c_str(), 0777);
  ::chmod(open, 0777);
  ::chmod(path.c_str(), 0777);
  DdeClientPlan plan;
  plan.asUser = 65534;
  plan.commands = {"[Open(\"x\")]"};
  DdeClientResult result = RunDdeClientServed(path, plan);
  EXPECT_TRUE(result.reached);
  EXPECT_EQ(result.connect, -1);
  EXPECT_TRUE(gSeen.empty());
  DdeNameService(instance_, gService, nullptr, DNS_UNREGISTER);
  ::rmdir((std::string(open) + "/quillbarrow").c_str());
  ::rmdir(open);
}

TEST_F(DdeTest, LiveSocketKeepsTheNameAndStaleOneIsReplaced) {
  std::string path;
  ASSERT_TRUE(DdeServicePath("Quillbarrow", true, &path));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // Another process holding the name.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
      _exit(1);
    char ready = 1;
    if (::write(fds[1], &ready, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(fds[0], &ready, 1), 1);
  EXPECT_FALSE(Register());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_TRUE(Register());
}

}  // namespace
