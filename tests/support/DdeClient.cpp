// The DDE client of the tests: connect and execute frames sent from a child
// process, the replies read back, and silent or trickling peers held open.
#include "tests/support/DdeClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/window.h"

namespace {

// Repeats because send may take just part of the bytes. MSG_NOSIGNAL turns a connection closed by
// the service into a false result; without it, SIGPIPE would end the child process.
bool SendAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A reply is five bytes: 'R' and a 32-bit value, lowest byte first. End of stream, a receive
// timeout or another first byte gives -1.
int64_t ReadReply(int fd) {
  unsigned char frame[5];
  size_t got = 0;
  while (got < sizeof(frame)) {
    ssize_t n = ::recv(fd, frame + got, sizeof(frame) - got, 0);
    if (n <= 0) return -1;
    got += static_cast<size_t>(n);
  }
  if (frame[0] != 'R') return -1;
  // The top byte is widened before the shift, so values from 0x80000000 up stay positive: four FF
  // bytes give 4294967295, distinct from the -1 of a failed read.
  return frame[1] | (frame[2] << 8) | (frame[3] << 16) | (static_cast<int64_t>(frame[4]) << 24);
}

// Sends each connection the next byte of frame every `every` ms until the
// service has closed all of them, or 30 s have passed; counts the closed.
void Trickle(std::vector<int> fds, int every, const std::string& frame, int* closed) {
  std::vector<size_t> sent(fds.size(), 0);
  size_t open = fds.size();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] < 0) continue;
      char byte;
      // Reads without blocking just to notice a close. Would-block and interruption mean that the
      // connection is still open; other errors count as closed.
      ssize_t got = ::recv(fds[i], &byte, 1, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ::close(fds[i]);
        fds[i] = -1;
        --open;
        ++*closed;
        continue;
      }
      // The position advances only when the byte was taken, so a refused byte is tried again next
      // round. After the whole frame, the connection simply stays open.
      if (sent[i] < frame.size() && ::send(fds[i], &frame[sent[i]], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
        ++sent[i];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(every));
  }
  // Connections still open at the deadline are closed here but not counted.
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

std::string RunConversation(const std::string& path, const DdeClientPlan& plan, int sentFd, int letFd,
                            std::vector<int>* held) {
  // Result text: reached, connect, then each reply.
  std::string out;
  // The group is changed first, because after setuid has given up root, setgid would be refused.
  if (plan.asUser >= 0 &&
      (::setgid(static_cast<gid_t>(plan.asUser)) != 0 || ::setuid(static_cast<uid_t>(plan.asUser)) != 0)) {
    return "0 -1";
  }
  // These connect ahead of the conversation and send nothing; they are kept open for CountClosed.
  for (int i = 0; i < plan.silentPeers; ++i) {
    int silent = ConnectDdeSocket(path);
    if (silent >= 0) held->push_back(silent);
  }
  if (plan.silentPeers > 0 && plan.commands.empty()) return "1 -1";
  int fd = ConnectDdeSocket(path, plan.connectWithinMs);
  if (fd < 0) return "0 -1";
  if (plan.pipeline) {
    std::string frames = DdeConnectFrame(plan.service, plan.topic);
    for (const std::string& command : plan.commands) frames += DdeExecuteFrame(command);
    bool sent = SendAll(fd, frames);
    char byte = 1;
    // Wakes waitSent in the parent. It is written even after a failed send, so the parent need not
    // wait for the child to end.
    ssize_t ignored = ::write(sentFd, &byte, 1);
    (void)ignored;
    if (!sent) return "1 -1";
    if (plan.readWhenLet) {
      // Nothing is ever written to this pipe: the read returns when letRead closes the parent's
      // end.
      while (::read(letFd, &byte, 1) < 0 && errno == EINTR) {
      }
    }
    // Once one reply fails, none follows: the rest are not waited for.
    int64_t reply = ReadReply(fd);
    out = "1 " + std::to_string(reply);
    for (size_t i = 0; i < plan.commands.size(); ++i) {
      // Each command still gets its place in the text: an accepted connect whose first of three
      // commands fails gives "1 1 -1 -1 -1".
      if (reply != -1) reply = ReadReply(fd);
      out += " " + std::to_string(reply);
    }
    if (plan.holdOpen)
      held->push_back(fd);
    else
      ::close(fd);
    return out;
  }
  if (!SendAll(fd, DdeConnectFrame(plan.service, plan.topic))) return "1 -1";
  int64_t accepted = ReadReply(fd);
  out = "1 " + std::to_string(accepted);
  if (accepted != 1) return out;
  if (plan.useRaw) {
    // Shutting down the sending side afterwards lets the service see the end of the stream while
    // its reply can still be read.
    SendAll(fd, plan.raw);
    ::shutdown(fd, SHUT_WR);
    out += " " + std::to_string(ReadReply(fd));
    return out;
  }
  for (const std::string& command : plan.commands) {
    if (!SendAll(fd, DdeExecuteFrame(command))) {
      out += " -1";
      continue;
    }
    // Leaves the reply unread and the socket open; it closes when the child process exits.
    if (plan.leaveEarly) return out;
    out += " " + std::to_string(ReadReply(fd));
  }
  if (plan.holdOpen)
    held->push_back(fd);
  else
    ::close(fd);
  return out;
}

std::string RunChild(const std::string& path, const DdeClientPlan& plan, int sentFd, int letFd,
                     std::vector<int>* held, int* trickledClosed) {
  std::vector<int> trickling;
  for (int i = 0; i < plan.tricklePeers; ++i) {
    int fd = ConnectDdeSocket(path);
    if (fd >= 0) trickling.push_back(fd);
  }
  std::thread trickler;
  if (!trickling.empty())
    trickler = std::thread(Trickle, trickling, plan.trickleEveryMs,
                           DdeConnectFrame(std::string(255, 'q'), plan.topic), trickledClosed);
  std::string out = RunConversation(path, plan, sentFd, letFd, held);
  // The thread writes the closed count that the caller adds up next, so it must have ended by
  // then. Destroying a joinable std::thread would also terminate the process.
  if (trickler.joinable()) trickler.join();
  return out;
}

// How many of the held connections the service closes, each waited for at
// most 30 s.
int CountClosed(const std::vector<int>& held) {
  int closed = 0;
  for (int fd : held) {
    // Replaces the 10 s limit set at connecting. The connections are waited for in turn, so the
    // limits can add up.
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte;
    ssize_t got = ::recv(fd, &byte, 1, 0);
    // A timeout or a received byte does not count as closed.
    closed += got == 0 || (got < 0 && errno == ECONNRESET);
    ::close(fd);
  }
  return closed;
}

}  // namespace

int ConnectDdeSocket(const std::string& path, int withinMs) {
  sockaddr_un address;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Tries every 10 ms with a new socket, as one whose connect failed is not reliably reusable.
  // With withinMs 0 there is one try; with 25 there are four, at 0, 10, 20 and 30.
  for (int waited = 0;; waited += 10) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      // A reply that never comes fails the test instead of hanging it.
      timeval limit{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
      return fd;
    }
    ::close(fd);
    if (waited >= withinMs) return -1;
    ::usleep(10 * 1000);
  }
}

// Each name follows a single length byte, so it can have at most 255 bytes. "ab" and "c" give C,
// 2, a, b, 1, c.
std::string DdeConnectFrame(const std::string& service, const std::string& topic) {
  std::string connect = "C";
  connect.push_back(static_cast<char>(service.size()));
  connect += service;
  connect.push_back(static_cast<char>(topic.size()));
  connect += topic;
  return connect;
}

std::string DdeExecuteFrame(const std::string& data) {
  uint32_t n = static_cast<uint32_t>(data.size());
  std::string frame = "E";
  // The length goes lowest byte first: 300 bytes are 2C 01 00 00.
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return frame + data;
}

// Three pipes join parent and child: fds brings back the result, sent tells that the frames are
// out, and let holds the child's reading back until it is closed.
DdeClient::DdeClient(const std::string& socketPath, const DdeClientPlan& plan) {
  int fds[2];
  int sent[2];
  int let[2];
  if (::pipe(fds) != 0) return;
  if (::pipe(sent) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (::pipe(let) != 0) {
    for (int fd : {fds[0], fds[1], sent[0], sent[1]}) ::close(fd);
    return;
  }
  child_ = ::fork();
  // The child must drop its copy of let's write end, or its own copy would keep the end of the
  // stream from ever arriving. It leaves through _exit so that the test program's exit handlers
  // don't run twice.
  if (child_ == 0) {
    ::close(fds[0]);
    ::close(sent[0]);
    ::close(let[1]);
    std::vector<int> held;
    int trickledClosed = 0;
    std::string result = RunChild(socketPath, plan, sent[1], let[0], &held, &trickledClosed);
    result += "|" + std::to_string(CountClosed(held) + trickledClosed);
    ssize_t ignored = ::write(fds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  ::close(sent[1]);
  ::close(let[0]);
  readFd_ = fds[0];
  sentFd_ = sent[0];
  letFd_ = let[1];
}

DdeClient::~DdeClient() {
  // A child still waiting to read is let go.
  letRead();
  // finish sets child_ to -1, so a child it has waited for is not waited for again.
  if (child_ > 0) {
    ::waitpid(child_, nullptr, 0);
  }
  if (readFd_ >= 0) ::close(readFd_);
  if (sentFd_ >= 0) ::close(sentFd_);
}

// The child reads once its end of the pipe meets the end of the stream.
void DdeClient::letRead() {
  if (letFd_ < 0) return;
  ::close(letFd_);
  letFd_ = -1;
}

void DdeClient::waitSent() {
  // Returns on the byte or at the end of the stream, so with a plan that never writes the byte it
  // waits until the child ends.
  if (sentFd_ < 0) return;
  char byte;
  while (::read(sentFd_, &byte, 1) < 0 && errno == EINTR) {
  }
}

DdeClientResult DdeClient::finish() {
  DdeClientResult result;
  letRead();
  std::string text;
  char buffer[256];
  for (;;) {
    // Reads to the end before waiting for the child, which could not exit while blocked on a full
    // pipe.
    ssize_t n = ::read(readFd_, buffer, sizeof(buffer));
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  child_ = -1;
  // For "1 1 0 -1|2", the service closed 2 connections, the client reached it, connect is 1 and
  // the replies are 0 and -1.
  size_t bar = text.find('|');
  if (bar != std::string::npos) {
    result.closedByService = std::stoi(text.substr(bar + 1));
    text.resize(bar);
  }
  size_t at = 0;
  std::vector<int64_t> values;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    values.push_back(std::stoll(text.substr(at, end - at)));
    at = end + 1;
  }
  if (values.size() >= 1) result.reached = values[0] == 1;
  if (values.size() >= 2) result.connect = static_cast<int32_t>(values[1]);
  for (size_t i = 2; i < values.size(); ++i) result.replies.push_back(values[i]);
  return result;
}

namespace {
void OnClientDone(int fd, void* data) {
  // The result is not read until finish, so the descriptor stays ready and would call this again
  // and again.
  UnregisterWaitDescriptor(fd);
  *static_cast<bool*>(data) = true;
  // GetMessageA may be waiting with nothing queued; this empty message makes it return, so the
  // loop sees the flag.
  PostMessageA(nullptr, WM_NULL, 0, 0);
}
}  // namespace

// Runs the message loop in this process while the child talks, so that a service on this thread
// can answer it.
DdeClientResult RunDdeClientServed(const std::string& socketPath, const DdeClientPlan& plan) {
  DdeClient client(socketPath, plan);
  bool done = false;
  RegisterWaitDescriptor(client.doneDescriptor(), OnClientDone, &done);
  MSG msg;
  while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Whatever the child's last frames left queued.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // Needed when WM_QUIT ended the loop first: the registration would still point at the local
  // flag.
  UnregisterWaitDescriptor(client.doneDescriptor());
  return client.finish();
}
