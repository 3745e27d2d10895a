// The DDE service over a private Unix-domain socket.
#include "platform/dde.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

[[maybe_unused]] static const char kUnit[] = "dde";

namespace {

constexpr DWORD kInstanceId = 1;

struct Atom {
  std::string name;
  int32_t references;
};

struct Connection {
  int fd;
  bool connected;
  bool pending;
  HSZ topic;
  HSZ service;
  std::vector<BYTE> input;
  uint64_t lastActive;  // Now() of the last bytes read or reply sent
  uint64_t frameStart;  // Now() when the unfinished frame in input began
};

// The data of an execute frame, as a data handle points to it.
struct DataBlock {
  std::vector<BYTE> bytes;
};

PFNCALLBACK gCallback = nullptr;
bool gInitialized = false;
std::vector<Atom> gAtoms;  // handle = index + 1
int gListener = -1;
std::string gSocketPath;
std::map<UINT_PTR, Connection> gConnections;
UINT_PTR gNextSerial = 1;
// The timer that closes silent conversations and ends a pause of the
// listener; it runs only while there is something to watch.
UINT_PTR gWatchTimer = 0;
// Set while the listener rests after an accept that failed for want of
// descriptors or memory.
bool gAcceptPaused = false;
uint64_t gAcceptPausedAt = 0;
DWORD gIdleTimeout = kDdeIdleTimeout;
DWORD gFrameTimeout = kDdeFrameTimeout;

// Milliseconds of the steady clock: a peer's silence is measured in real
// time, whatever clock the message loop's timers keep.
uint64_t Now() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool SameName(const std::string& a, const char* b) {
  size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

HSZ Intern(const char* name) {
  for (size_t i = 0; i < gAtoms.size(); ++i) {
    if (gAtoms[i].references > 0 && SameName(gAtoms[i].name, name)) {
      ++gAtoms[i].references;
      return reinterpret_cast<HSZ>(i + 1);
    }
  }
  for (size_t i = 0; i < gAtoms.size(); ++i) {
    if (gAtoms[i].references == 0) {
      gAtoms[i] = {name, 1};
      return reinterpret_cast<HSZ>(i + 1);
    }
  }
  gAtoms.push_back({name, 1});
  return reinterpret_cast<HSZ>(gAtoms.size());
}

bool Release(HSZ handle) {
  size_t index = reinterpret_cast<size_t>(handle);
  if (index == 0 || index > gAtoms.size() || gAtoms[index - 1].references <= 0) return false;
  --gAtoms[index - 1].references;
  return true;
}

// None when XDG_RUNTIME_DIR is unset, names nothing (a session that ended
// under a shell that lives on), or names what is not a private folder of the
// user's own (another user's, as after su, or "/"): the cache folder serves
// then. A runtime folder is the session's to make, never this program's.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::string();
  struct stat info;
  if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    return std::string();
  std::string folder(runtime);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder == "/" ? "/quillbarrow" : folder + "/quillbarrow";
}

std::string CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/quillbarrow";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/quillbarrow";
  return std::string();
}

bool PrivateFolder(const std::string& folder, bool create) {
  if (folder.empty()) return false;
  if (create) {
    SettleLastError();
    // The parents as needed, then ours with no access for others.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
      ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
  }
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// False when the bytes could not all be sent: the peer is gone, or it
// reads so little of its replies that the socket's buffer is full.
bool WriteAll(int fd, const BYTE* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool Reply(int fd, uint32_t value) {
  BYTE frame[5] = {'R', static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                   static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return WriteAll(fd, frame, sizeof(frame));
}

void OnReadable(int fd, void* data);
void OnAccept(int fd, void*);
void OnWatch(HWND, UINT, UINT_PTR, DWORD);

// The listener is watched while a conversation can be taken; the watch timer
// runs while conversations are open or the listener pauses.
void Watch() {
  if (gListener >= 0) {
    if (!gAcceptPaused && gConnections.size() < kDdeMaxConversations)
      RegisterWaitDescriptor(gListener, OnAccept, nullptr);
    else
      UnregisterWaitDescriptor(gListener);
  }
  bool watching = !gConnections.empty() || gAcceptPaused;
  if (watching && !gWatchTimer) {
    gWatchTimer = SetTimer(nullptr, 0, kDdeWatchInterval, OnWatch);
  } else if (!watching && gWatchTimer) {
    KillTimer(nullptr, gWatchTimer);
    gWatchTimer = 0;
  }
}

void Close(UINT_PTR serial) {
  auto it = gConnections.find(serial);
  if (it == gConnections.end()) return;
  UnregisterWaitDescriptor(it->second.fd);
  ::close(it->second.fd);
  if (it->second.topic) Release(it->second.topic);
  if (it->second.service) Release(it->second.service);
  gConnections.erase(it);
  Watch();
}

// Ends a conversation from this side or the peer's.
void Hangup(UINT_PTR serial) {
  auto it = gConnections.find(serial);
  if (it == gConnections.end()) return;
  HSZ topic = it->second.topic, service = it->second.service;
  if (gCallback && it->second.connected) {
    gCallback(XTYP_DISCONNECT, 0, reinterpret_cast<HCONV>(serial), topic, service, nullptr, 0, 0);
  }
  Close(serial);
}

// Closes the conversations silent for the idle time between frames and
// those whose frame is not whole within the frame time from its first byte
// (one being served is neither), and ends a pause of the listener.
void OnWatch(HWND, UINT, UINT_PTR, DWORD) {
  uint64_t now = Now();
  std::vector<UINT_PTR> silent;
  for (const auto& [serial, connection] : gConnections) {
    if (connection.pending) continue;
    bool unfinished = !connection.input.empty() && now - connection.frameStart >= gFrameTimeout;
    if (unfinished || now - connection.lastActive >= gIdleTimeout) silent.push_back(serial);
  }
  for (UINT_PTR serial : silent) Hangup(serial);
  if (gAcceptPaused && now - gAcceptPausedAt >= kDdeAcceptPause) gAcceptPaused = false;
  Watch();
}

// Message kinds, carried in the high bits of a queued message's id.
constexpr UINT_PTR kFrameMessage = 0;
constexpr UINT_PTR kDisconnectMessage = 1;
constexpr int kKindShift = sizeof(UINT_PTR) * 8 - 2;
// The ids of the queued messages stay clear of those SetTimer gives.
constexpr UINT_PTR kMessageMark = static_cast<UINT_PTR>(1) << (kKindShift + 1);

// Size of the complete frame at the start of `input`; 0 when more is needed,
// -1 when it breaks the frame rules.
long long FrameSize(const Connection& connection) {
  const std::vector<BYTE>& in = connection.input;
  if (in.empty()) return 0;
  if (in[0] == 'C' && !connection.connected) {
    if (in.size() < 2) return 0;
    size_t topicAt = 2 + in[1];
    if (in.size() < topicAt + 1) return 0;
    size_t end = topicAt + 1 + in[topicAt];
    return in.size() < end ? 0 : static_cast<long long>(end);
  }
  if (in[0] == 'E' && connection.connected) {
    if (in.size() < 5) return 0;
    uint32_t length = in[1] | (in[2] << 8) | (in[3] << 16) | (static_cast<uint32_t>(in[4]) << 24);
    if (length > kDdeMaxExecute) return -1;
    return in.size() < 5 + static_cast<size_t>(length) ? 0 : 5 + static_cast<long long>(length);
  }
  return -1;
}

void Dispatch(HWND, UINT, UINT_PTR id, DWORD) {
  UINT_PTR kind = (id >> kKindShift) & 1;
  UINT_PTR serial = id & ((static_cast<UINT_PTR>(1) << kKindShift) - 1);
  auto it = gConnections.find(serial);
  if (it == gConnections.end()) return;
  if (kind == kDisconnectMessage) {
    Hangup(serial);
    return;
  }
  Connection& connection = it->second;
  long long size = FrameSize(connection);
  if (size <= 0) return;
  std::vector<BYTE> frame(connection.input.begin(), connection.input.begin() + size);
  connection.input.erase(connection.input.begin(), connection.input.begin() + size);
  int fd = connection.fd;
  if (frame[0] == 'C') {
    std::string service(reinterpret_cast<const char*>(&frame[2]), frame[1]);
    size_t topicAt = 2 + frame[1];
    std::string topic(reinterpret_cast<const char*>(&frame[topicAt + 1]), frame[topicAt]);
    HSZ serviceHandle = Intern(service.c_str());
    HSZ topicHandle = Intern(topic.c_str());
    HDDEDATA result =
        gCallback ? gCallback(XTYP_CONNECT, 0, nullptr, topicHandle, serviceHandle, nullptr, 0, 0) : nullptr;
    it = gConnections.find(serial);
    if (it == gConnections.end() || !result) {
      Release(serviceHandle);
      Release(topicHandle);
      if (it != gConnections.end()) Reply(fd, 0);
      Close(serial);
      return;
    }
    it->second.connected = true;
    it->second.topic = topicHandle;
    it->second.service = serviceHandle;
    if (!Reply(fd, 1)) {
      Hangup(serial);
      return;
    }
  } else {
    DataBlock block;
    block.bytes.assign(frame.begin() + 5, frame.end());
    HSZ topic = connection.topic, service = connection.service;
    HDDEDATA result = gCallback ? gCallback(XTYP_EXECUTE, 0, reinterpret_cast<HCONV>(serial), topic, service,
                                            reinterpret_cast<HDDEDATA>(&block), 0, 0)
                                : nullptr;
    it = gConnections.find(serial);
    if (it == gConnections.end()) return;
    // A reply that cannot go ends the conversation rather than being lost.
    if (!Reply(fd, static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(result)))) {
      Hangup(serial);
      return;
    }
  }
  // The next frame, if one came while this one was served; its time runs
  // from now, when it is waited for.
  it->second.pending = false;
  it->second.lastActive = Now();
  it->second.frameStart = it->second.lastActive;
  size = FrameSize(it->second);
  if (size < 0) {
    Close(serial);
  } else if (size > 0) {
    it->second.pending = true;
    PostMessageA(nullptr, WM_TIMER, kMessageMark | (kFrameMessage << kKindShift) | serial,
                 reinterpret_cast<LPARAM>(&Dispatch));
  } else {
    RegisterWaitDescriptor(fd, OnReadable, reinterpret_cast<void*>(serial));
  }
}

void OnReadable(int fd, void* data) {
  UINT_PTR serial = reinterpret_cast<UINT_PTR>(data);
  auto it = gConnections.find(serial);
  if (it == gConnections.end()) {
    UnregisterWaitDescriptor(fd);
    return;
  }
  Connection& connection = it->second;
  BYTE buffer[4096];
  ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got <= 0) {
    // Closed, whether between frames or inside one.
    UnregisterWaitDescriptor(fd);
    PostMessageA(nullptr, WM_TIMER, kMessageMark | (kDisconnectMessage << kKindShift) | serial,
                 reinterpret_cast<LPARAM>(&Dispatch));
    return;
  }
  if (connection.input.empty()) connection.frameStart = Now();
  connection.input.insert(connection.input.end(), buffer, buffer + got);
  connection.lastActive = Now();
  long long size = FrameSize(connection);
  if (size < 0) {
    Close(serial);
  } else if (size > 0) {
    // One frame at a time: the descriptor rests until its reply is sent.
    UnregisterWaitDescriptor(fd);
    connection.pending = true;
    PostMessageA(nullptr, WM_TIMER, kMessageMark | (kFrameMessage << kKindShift) | serial,
                 reinterpret_cast<LPARAM>(&Dispatch));
  }
}

void OnAccept(int fd, void*) {
  int peer = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (peer < 0) {
    // The peer stays queued: the listener rests instead of being called
    // again at once for the same connection.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
      gAcceptPaused = true;
      gAcceptPausedAt = Now();
      Watch();
    }
    return;
  }
  struct ucred credentials;
  socklen_t length = sizeof(credentials);
  if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof(credentials) || credentials.uid != ::getuid() || credentials.pid == ::getpid()) {
    ::close(peer);
    return;
  }
  UINT_PTR serial = gNextSerial++;
  gConnections[serial] = Connection{peer, false, false, nullptr, nullptr, {}, Now(), 0};
  RegisterWaitDescriptor(peer, OnReadable, reinterpret_cast<void*>(serial));
  Watch();
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a socket at path is one that no process listens on any more.
bool IsStale(const std::string& path, const sockaddr_un& address) {
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  int probeError = errno;
  ::close(probe);
  if (connected == 0 || probeError != ECONNREFUSED) return false;
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The name a socket listens under before it takes the service's name path.
std::string OwnPath(const std::string& path) { return path + "." + std::to_string(::getpid()); }

// The socket listens under a name of its own first and only then takes the
// service's name, which it links to where no other file is: a second
// instance never sees the name before it is served, and so never takes a
// live socket for a stale one.
bool Bind(const std::string& path) {
  sockaddr_un address;
  sockaddr_un own;
  const std::string ownPath = OwnPath(path);
  if (!FillAddress(path, &address) || !FillAddress(ownPath, &own)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(ownPath.c_str());
  mode_t mask = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof(own));
  ::umask(mask);
  bool served = false;
  if (bound == 0 && ::chmod(ownPath.c_str(), 0600) == 0 && ::listen(fd, 16) == 0) {
    for (int attempt = 0; attempt < 2 && !served; ++attempt) {
      if (::link(ownPath.c_str(), path.c_str()) == 0) {
        served = true;
      } else if (errno != EEXIST || attempt > 0 || !IsStale(path, address)) {
        break;
      } else {
        // Someone's socket is there: a live one keeps the name, a stale one goes.
        ::unlink(path.c_str());
      }
    }
  }
  if (bound == 0) ::unlink(ownPath.c_str());
  if (!served) {
    ::close(fd);
    return false;
  }
  gListener = fd;
  gSocketPath = path;
  gAcceptPaused = false;
  Watch();
  return true;
}

void EndService() {
  while (!gConnections.empty()) Close(gConnections.begin()->first);
  if (gListener >= 0) {
    UnregisterWaitDescriptor(gListener);
    ::close(gListener);
    gListener = -1;
    ::unlink(gSocketPath.c_str());
    gSocketPath.clear();
  }
  gAcceptPaused = false;
  Watch();
}

}  // namespace

void SetDdeIdleTimeout(DWORD milliseconds) { gIdleTimeout = milliseconds ? milliseconds : kDdeIdleTimeout; }

void SetDdeFrameTimeout(DWORD milliseconds) {
  gFrameTimeout = milliseconds ? milliseconds : kDdeFrameTimeout;
}

bool DdeServicePath(const char* service, bool create, std::string* path) {
  if (!service || !service[0] || std::strchr(service, '/')) return false;
  // A runtime folder so deep that the socket's path (or the name it listens
  // under first) would not fit an address counts as none: the cache folder
  // serves instead.
  for (const std::string& folder : {RuntimeFolder(), CacheFolder()}) {
    if (folder.empty()) continue;
    std::string full = folder + "/" + service;
    sockaddr_un address;
    if (!FillAddress(OwnPath(full), &address)) continue;
    if (!PrivateFolder(folder, create)) return false;
    *path = full;
    return true;
  }
  return false;
}

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD, DWORD) {
  if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
  if (gInitialized) return DMLERR_DLL_USAGE;
  gInitialized = true;
  gCallback = callback;
  *instance = kInstanceId;
  return DMLERR_NO_ERROR;
}

HSZ DdeCreateStringHandleA(DWORD instance, const char* name, int) {
  if (!gInitialized || instance != kInstanceId || !name || std::strlen(name) > kDdeMaxName) return nullptr;
  return Intern(name);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ handle) {
  if (!gInitialized || instance != kInstanceId) return FALSE;
  return Release(handle) ? TRUE : FALSE;
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
  if (!gInitialized || instance != kInstanceId) return nullptr;
  if (command == DNS_UNREGISTER) {
    EndService();
    return reinterpret_cast<HDDEDATA>(1);
  }
  size_t index = reinterpret_cast<size_t>(service);
  if (command != DNS_REGISTER || gListener >= 0 || index == 0 || index > gAtoms.size()) return nullptr;
  std::string path;
  if (!DdeServicePath(gAtoms[index - 1].name.c_str(), true, &path) || !Bind(path)) return nullptr;
  return reinterpret_cast<HDDEDATA>(1);
}

DWORD DdeGetData(HDDEDATA data, BYTE* buffer, DWORD size, DWORD offset) {
  if (!data) return 0;
  const std::vector<BYTE>& bytes = reinterpret_cast<const DataBlock*>(data)->bytes;
  if (!buffer) return static_cast<DWORD>(bytes.size());
  if (offset >= bytes.size()) return 0;
  DWORD count = std::min<DWORD>(size, static_cast<DWORD>(bytes.size() - offset));
  std::memcpy(buffer, bytes.data() + offset, count);
  return count;
}

BOOL DdeUninitialize(DWORD instance) {
  if (!gInitialized || instance != kInstanceId) return FALSE;
  EndService();
  gInitialized = false;
  gCallback = nullptr;
  return TRUE;
}
