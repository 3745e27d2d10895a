// A DDE client run in a child process (the service refuses its own process):
// it connects to a service's socket, sends the connect frame and, when
// accepted, each command, and reports what came back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct DdeClientPlan {
  std::string service = "Quillbarrow";
  std::string topic = "System";
  std::vector<std::string> commands;
  // Raw bytes sent after the connect frame instead of the commands.
  std::string raw;
  bool useRaw = false;
  // Leaves after sending the first command, without reading its reply.
  bool leaveEarly = false;
  // The child's user, when not ours (needs the right to change it).
  int asUser = -1;
  // Sends the connect frame and every command in one write, then reads the
  // replies: a loop that serves without waiting finds them all at once.
  bool pipeline = false;
  // Tries the connection again every 10 ms for this long, while the socket
  // is not there yet or refuses.
  int connectWithinMs = 0;
  // Keeps the conversation open after the commands, saying nothing more,
  // until the service closes it.
  bool holdOpen = false;
  // Connections that say nothing at all, opened before the conversation and
  // held until the service closes them; with no commands, only these.
  int silentPeers = 0;
  // Connections opened before the conversation that send a connect frame
  // (of 264 bytes: a service name of 255) one byte every trickleEveryMs, each
  // until the service closes it (at most 30 s), while the conversation runs.
  int tricklePeers = 0;
  int trickleEveryMs = 100;
  // With pipeline: the replies are read only once letRead is called.
  bool readWhenLet = false;
};

struct DdeClientResult {
  bool reached = false;          // the socket accepted the connection
  int32_t connect = -1;          // the connect reply: 1, 0, or -1 when none came
  std::vector<int64_t> replies;  // each command's reply value, -1 when none came
  int closedByService = 0;       // held or trickling connections that the service closed within 30 s
};

class DdeClient {
 public:
  // Starts the child; the socket is the service's socket path.
  DdeClient(const std::string& socketPath, const DdeClientPlan& plan);
  ~DdeClient();
  // A descriptor that becomes readable when the child has finished.
  int doneDescriptor() const { return readFd_; }
  // Blocks until the child has sent its frames, or has given up.
  void waitSent();
  // Lets a child of readWhenLet read its replies.
  void letRead();
  // Waits for the child and reads its result.
  DdeClientResult finish();

 private:
  pid_t child_ = -1;
  int readFd_ = -1;
  int sentFd_ = -1;
  int letFd_ = -1;
};

// A connection to the socket, retried every 10 ms for withinMs; its replies
// time out after 10 s. -1 when none could be made.
int ConnectDdeSocket(const std::string& path, int withinMs = 0);
// The frames a client sends: connect, and execute with its data.
std::string DdeConnectFrame(const std::string& service, const std::string& topic);
std::string DdeExecuteFrame(const std::string& data);

// Runs the client to its end while the caller's message loop serves it:
// pumps GetMessageA/DispatchMessageA until the child is done.
DdeClientResult RunDdeClientServed(const std::string& socketPath, const DdeClientPlan& plan);
