// Runs the current test again in a second copy of this test program that lives
// in a private folder beside the language tables: WinMain takes the program
// folder from the executable's own path, so there the test's own developer
// marker, Help folder and Recent Files list are the ones the program finds,
// and no other test sees them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace privateprogram {

namespace fs = std::filesystem;

inline const char kMarker[] = "private-program";

// The folder of the running executable.
inline fs::path OwnFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// True in the copy that runs from a private folder.
inline bool InPrivateFolder() { return fs::exists(OwnFolder() / kMarker); }

// A hard link where the file system allows one, else a copy.
inline void LinkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (error) fs::copy_file(from, to);
}

// Runs the current test in a private copy of this program and gives its exit
// status (128 + a signal); its standard output and error go to *output.
inline int RunCurrentTest(std::string* output) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string pattern = (fs::temp_directory_path() / "qb-private-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a private folder");
  fs::path folder = pattern;
  fs::path self = fs::read_symlink("/proc/self/exe");
  fs::path program = folder / self.filename();
  LinkOrCopy(self, program);
  // The files the program reads beside itself: the tables and the display module.
  for (const char* table :
       {"Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk", "quillbarrow-display.so"})
    LinkOrCopy(self.parent_path() / table, folder / table);
  std::ofstream(folder / kMarker) << "";

  fs::path log = folder / "output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string path = program.string();
  std::vector<char*> argv = {path.data(), filter.data(), nullptr};
  pid_t pid = 0;
  int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  int result = -1;
  if (error == 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  *output = text.str();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}

}  // namespace privateprogram
