// Runs the built program as a person would, in a scratch folder of its own: a
// home with its XDG folders, no display, a working folder, and the launch log
// in place of any application that would open a result.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace programtest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The program, built beside this test program.
inline fs::path ProgramPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "quillbarrow"; }

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
  std::string errors;  // standard error
  long peakKiB = 0;    // the most resident memory it took
};

// A scratch folder: home/ (with .config, .cache and Documents), work/ (the
// working folder) and the launch log.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qb-program-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    root = pattern;
    fs::create_directories(Home() / ".config");
    fs::create_directories(Home() / "Documents");
    fs::create_directories(Work());
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path Home() const { return root / "home"; }
  fs::path Work() const { return root / "work"; }
  fs::path LaunchLog() const { return root / "launches.log"; }
  fs::path PreferencesFile() const { return Home() / ".config" / "Quillbarrow.ini"; }
  fs::path ErrorsPath() const { return root / "stderr.txt"; }

  // The launch log's lines.
  std::vector<std::string> Launches() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(LaunchLog()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The runtime folder of the program's DDE socket.
  fs::path Runtime() const { return root / "run"; }
  fs::path ServiceSocket() const { return Runtime() / "quillbarrow" / "Quillbarrow"; }

  // Runs program with the arguments from the working folder (or cwd) and
  // waits at most timeout for it.
  RunResult Run(const std::vector<std::string>& arguments, const fs::path& cwd = fs::path(),
                std::chrono::seconds timeout = std::chrono::seconds(120),
                const fs::path& program = ProgramPath()) const {
    return Wait(Start(arguments, cwd, program), timeout);
  }

  // Starts program with the arguments from the working folder (or cwd).
  // With errorsToClosedPipe its standard error is a pipe whose reader is gone.
  pid_t Start(const std::vector<std::string>& arguments, const fs::path& cwd = fs::path(),
              const fs::path& program = ProgramPath()) const {
    std::vector<std::string> env;
    const char* dropped[] = {"HOME=",          "XDG_CONFIG_HOME=",   "XDG_CACHE_HOME=",
                             "XDG_DATA_HOME=", "XDG_DOCUMENTS_DIR=", "XDG_DESKTOP_DIR=",
                             "DISPLAY=",       "WAYLAND_DISPLAY=",   "QUILLBARROW_LAUNCH_LOG=",
                             "TMPDIR=",        "XDG_RUNTIME_DIR="};
    for (char** e = environ; *e; e++) {
      bool drop = false;
      for (const char* d : dropped) drop = drop || std::strncmp(*e, d, std::strlen(d)) == 0;
      if (!drop) env.push_back(*e);
    }
    env.push_back("HOME=" + Home().string());
    env.push_back("XDG_CONFIG_HOME=" + (Home() / ".config").string());
    env.push_back("XDG_CACHE_HOME=" + (Home() / ".cache").string());
    env.push_back("XDG_DATA_HOME=" + (Home() / ".local/share").string());
    env.push_back("TMPDIR=" + root.string());
    env.push_back("QUILLBARROW_LAUNCH_LOG=" + LaunchLog().string());
    env.push_back("XDG_RUNTIME_DIR=" + Runtime().string());
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    fs::path errorsPath = ErrorsPath();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string directory = (cwd.empty() ? Work() : cwd).string();
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    int closedPipe[2] = {-1, -1};
    if (closeStandardStreams) {
      for (int fd = 0; fd <= 2; fd++) posix_spawn_file_actions_addclose(&actions, fd);
      WriteFile(errorsPath, "");
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      if (errorsToClosedPipe) {
        WriteFile(errorsPath, "");
        if (pipe(closedPipe) != 0) throw std::runtime_error("cannot make a pipe");
        close(closedPipe[0]);
        posix_spawn_file_actions_adddup2(&actions, closedPipe[1], 2);
        posix_spawn_file_actions_addclose(&actions, closedPipe[1]);
      } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      }
    }
    pid_t pid = 0;
    int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (closedPipe[1] >= 0) close(closedPipe[1]);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    return pid;
  }

  // Waits at most timeout for a program that Start started.
  RunResult Wait(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(120)) const {
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        result.timedOut = true;
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.peakKiB = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errors = ReadFile(ErrorsPath());
    return result;
  }

  fs::path root;
  // More NAME=value entries for the program, such as the display it shows on.
  std::vector<std::string> environment;
  bool errorsToClosedPipe = false;
  // Descriptors 0, 1 and 2 closed, as a launcher or a cron job may start it.
  bool closeStandardStreams = false;
};

// The regular files below a folder, hidden ones too, as paths relative to it.
inline std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// A document.xml whose body is `count` paragraphs "WORD-N".
inline std::string ParagraphsDocument(const std::string& word, int count) {
  std::string body;
  for (int i = 0; i < count; i++)
    body += "<w:p><w:r><w:t>" + word + "-" + std::to_string(i) + "</w:t></w:r></w:p>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}

// A preferences file: 4768 bytes, all zero but the 16-bit values given by offset.
inline std::string PreferencesBytes(const std::vector<std::pair<size_t, int16_t>>& values) {
  std::string bytes(4768, '\0');
  for (const auto& [offset, value] : values) {
    bytes[offset] = char(uint16_t(value) & 0xFF);
    bytes[offset + 1] = char(uint16_t(value) >> 8);
  }
  return bytes;
}

}  // namespace programtest
