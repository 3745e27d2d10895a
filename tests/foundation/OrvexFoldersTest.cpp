// The program's temporary folders: links and other users' folders in their
// chain refused and never cleaned, programs of one process id kept apart,
// the look at the shown documents bounded per start, the folder aside when
// there is no home to hold it, and the notes of what a kill would leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "foundation/OArrays.h"
#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "platform/kernel.h"
#include "tests/support/DescriptorLimit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void MakeOld(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  std::string p = fs::weakly_canonical(path).string() + "/", f = fs::canonical(folder).string() + "/";
  return p.compare(0, f.size(), f) == 0;
}

class OwnFoldersTest : public testing::Test {
 protected:
  void SetUp() override { gTempFolder[0] = 0; }
  void TearDown() override {
    ReleaseTempFolder();
    gTempFolder[0] = 0;
  }
  // The folder of the program's cache, where "Temp" goes.
  fs::path Cache() const { return home.Join(".cache/quillbarrow"); }
  fs::path Shared() const { return Cache() / "Temp" / "Quillbarrow temporary files"; }
  // A start of the program: its folders found, its own claimed.
  void Start() {
    gTempFolder[0] = 0;
    InitTempFolder();
    ClaimTempFolder();
  }

  TempHome home;
  ScopedEnv tmp{"TMPDIR", home.Join("tmp").c_str()};
};

// The own folder gone under a running program (the cache emptied, the own
// folder alone removed or its files aged away, the chain moved): the next
// mend makes the chain and an own folder again, private and locked, with the
// checks of the start (a "Temp" that is now a link is refused and said, and
// nothing goes where it points); while the folder stands a mend changes
// nothing.
TEST_F(OwnFoldersTest, AnOwnFolderFoundGoneIsMadeAgainWithTheChecksOfTheStart) {
  const fs::path elsewhere = home.Join("elsewhere");
  const struct {
    const char* what;
    std::function<void(const fs::path& cache, const fs::path& own)> take;
    fs::path shared;  // where the own folder is made again
    std::string said;
  } cases[] = {
      {"the cache emptied", [](const fs::path& cache, const fs::path&) { fs::remove_all(cache); }, Shared(),
       ""},
      {"the own folder removed", [](const fs::path&, const fs::path& own) { fs::remove_all(own); }, Shared(),
       ""},
      {"its files aged away",
       [](const fs::path&, const fs::path& own) {
         for (const auto& entry : fs::directory_iterator(own)) fs::remove(entry.path());
       },
       Shared(), ""},
      {"the chain moved",
       [](const fs::path& cache, const fs::path&) { fs::rename(cache, cache.string() + ".old"); }, Shared(),
       ""},
      {"the cache emptied and Temp a link",
       [&](const fs::path& cache, const fs::path&) {
         fs::remove_all(cache);
         fs::create_directories(cache);
         fs::create_directory_symlink(elsewhere, cache / "Temp");
       },
       Cache() / "Quillbarrow temporary files",
       "quillbarrow: " + (Cache() / "Temp").string() +
           " is a link or a folder of another user: it is not used\n"},
  };
  fs::create_directories(home.Join("tmp"));
  fs::create_directories(elsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Cache());
    fs::remove_all(Cache().string() + ".old");
    Start();
    ASSERT_TRUE(OwnsTempFolder());
    const std::string before = gTempFolder;
    MendTempFolder();
    EXPECT_EQ(std::string(gTempFolder), before);
    c.take(Cache(), before);
    testing::internal::CaptureStderr();
    MendTempFolder();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    ASSERT_TRUE(OwnsTempFolder());
    const fs::path own = fs::path(gTempFolder).parent_path();
    EXPECT_EQ(own.parent_path(), c.shared);
    EXPECT_TRUE(fs::is_regular_file(own / "lock"));
    struct stat info;
    ASSERT_EQ(lstat(c.shared.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // A file made there now is made.
    CFile made("made.xml", gTempFolder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(made.CreateUnique(), 0);
    made.Delete();
    ReleaseTempFolder();
    EXPECT_FALSE(fs::exists(own));
  }
}

// A link, or a folder of another user, standing as one of the program's own
// folders is refused, said, and never cleaned: the old files of what it
// points to stay, and no document is written there.
TEST_F(OwnFoldersTest, ALinkOrAnotherUsersFolderInTheChainIsNeitherCleanedNorWritten) {
  enum Kind { kLink, kOtherUser };
  struct Case {
    const char* member;  // under the cache folder
    Kind kind;
  };
  const Case cases[] = {
      {"Temp", kLink},
      {"Temp/Quillbarrow temporary files", kLink},
      {"Temp/Quillbarrow temporary files/Shown", kLink},
      {"Temp/Quillbarrow temporary files/4242", kLink},
      {"Temp/Quillbarrow temporary files", kOtherUser},
      {"Temp/Quillbarrow temporary files/Shown", kOtherUser},
  };
  fs::create_directories(home.Join("tmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + (c.kind == kLink ? " as a link" : " of another user"));
    if (c.kind == kOtherUser && getuid() != 0) {
      std::printf("another user's folder needs root to be made: not tried\n");
      continue;
    }
    // A first start makes the chain, which the case then spoils.
    fs::remove_all(Cache());
    Start();
    ReleaseTempFolder();
    const fs::path member = Cache() / c.member;
    const fs::path target = c.kind == kLink ? fs::path(home.Join("elsewhere")) : member;
    fs::remove_all(member);
    fs::remove_all(home.Join("elsewhere"));
    Put(target / "old.txt", "theirs");
    Put(target / "lock", "");
    MakeOld(target / "old.txt");
    if (c.kind == kLink) {
      fs::create_directory_symlink(target, member);
    } else {
      ASSERT_EQ(chown((target / "old.txt").c_str(), 4242, 4242), 0);
      ASSERT_EQ(chown(target.c_str(), 4242, 4242), 0);
    }

    testing::internal::CaptureStderr();
    Start();
    const bool owned = OwnsTempFolder();
    const std::string own = gTempFolder;
    Put(own + "a.xml", "<x/>");
    FileRecord record;
    record.Clear();
    record.InitFromPath((own + "a.xml").c_str());
    bool kept = KeepShownDocument(&record);
    ReleaseTempFolder();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(owned) << own;
    EXPECT_FALSE(Inside(own, target)) << own;

    EXPECT_EQ(Names(target), (std::set<std::string>{"lock", "old.txt"}));
    EXPECT_EQ(Get(target / "old.txt"), "theirs");
    EXPECT_NE(said.find("quillbarrow: " + member.string() + " is a link or a folder of another user"),
              std::string::npos)
        << said;
    if (fs::path(c.member).filename() == "Shown") {
      EXPECT_FALSE(kept);
    } else {
      EXPECT_TRUE(kept && !Inside(record.FullPath(), target)) << record.FullPath();
    }
    if (c.kind == kOtherUser) {
      ASSERT_EQ(chown(target.c_str(), getuid(), getgid()), 0);
    }
  }
}

// The program's folder of the cache, or its INetCache, as a link or a folder
// of another user: refused, named on standard error as the folders below
// them are, and never written; the temporary files go aside.
TEST_F(OwnFoldersTest, ARefusedCacheFolderIsNamed) {
  enum Kind { kLink, kOtherUser };
  struct Case {
    const char* member;  // under the cache folder; empty for the folder itself
    Kind kind;
  };
  const Case cases[] = {{"", kLink}, {"INetCache", kLink}, {"", kOtherUser}, {"INetCache", kOtherUser}};
  fs::create_directories(home.Join("tmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member[0] ? c.member : "quillbarrow") +
                 (c.kind == kLink ? " as a link" : " of another user"));
    if (c.kind == kOtherUser && getuid() != 0) {
      std::printf("another user's folder needs root to be made: not tried\n");
      continue;
    }
    fs::remove_all(Cache());
    const fs::path member = c.member[0] ? Cache() / c.member : Cache();
    const fs::path target = c.kind == kLink ? fs::path(home.Join("elsewhere")) : member;
    fs::remove_all(home.Join("elsewhere"));
    Put(target / "old.txt", "theirs");
    if (c.kind == kLink) {
      fs::create_directories(member.parent_path());
      fs::create_directory_symlink(target, member);
    } else {
      ASSERT_EQ(chown(target.c_str(), 4242, 4242), 0);
    }
    testing::internal::CaptureStderr();
    Start();
    const std::string own = gTempFolder;
    ReleaseTempFolder();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Inside(own, target)) << own;
    EXPECT_EQ(Names(target), std::set<std::string>{"old.txt"});
    const std::string named = "quillbarrow: " + member.string() + " is a link or a folder of another user";
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(said.find(named), said.rfind(named)) << said;
    if (c.kind == kOtherUser) {
      ASSERT_EQ(chown(target.c_str(), getuid(), getgid()), 0);
    }
  }
}

// A "Shown" that is refused is said once a run, however many documents the
// run shows.
TEST_F(OwnFoldersTest, ARefusedShownIsSaidOnceARun) {
  Start();
  ReleaseTempFolder();
  const fs::path shown = Shared() / "Shown";
  fs::remove_all(shown);
  fs::create_directories(home.Join("elsewhere"));
  fs::create_directory_symlink(home.Join("elsewhere"), shown);
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    testing::internal::CaptureStderr();
    Start();
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
      Put(std::string(gTempFolder) + name, "<x/>");
      FileRecord record;
      record.Clear();
      record.InitFromPath((std::string(gTempFolder) + name).c_str());
      EXPECT_FALSE(KeepShownDocument(&record));
    }
    ReleaseTempFolder();
    std::string said = testing::internal::GetCapturedStderr();
    const std::string named = "quillbarrow: " + shown.string() + " is a link";
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(said.find(named), said.rfind(named)) << said;
  }
  EXPECT_TRUE(fs::is_empty(home.Join("elsewhere")));
}

// Two programs of one process id (two containers, or two machines sharing
// the home) each get a folder of their own, and the first to quit leaves the
// other's files alone.
TEST_F(OwnFoldersTest, ProgramsOfOneProcessIdKeepApart) {
  InitTempFolder();
  const std::string shared = gTempFolder;
  const pid_t id = getpid();
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: claims once the first holds its folder, writes a
    // file, and looks at it again once the first has quit.
    char go;
    bool fine = read(toChild[0], &go, 1) == 1;
    SetProcessIdForTests(DWORD(id));
    ClaimTempFolder();
    std::string own = gTempFolder;
    Put(own + "ktemp_0001", "mine");
    fine = fine && write(toParent[1], own.c_str(), own.size()) == ssize_t(own.size());
    close(toParent[1]);
    fine = fine && read(toChild[0], &go, 1) == 1;
    fine = fine && OwnsTempFolder() && Get(own + "ktemp_0001") == "mine" && fs::exists(own + "lock");
    ReleaseTempFolder();
    _exit(fine && !fs::exists(own) ? 0 : 1);
  }
  close(toChild[0]);
  close(toParent[1]);
  ClaimTempFolder();
  const std::string first = gTempFolder;
  EXPECT_EQ(first, shared + std::to_string(id) + "/");
  ASSERT_EQ(write(toChild[1], "c", 1), 1);
  std::string second;
  char buffer[512];
  for (ssize_t n; (n = read(toParent[0], buffer, sizeof buffer)) > 0;) second.append(buffer, size_t(n));
  close(toParent[0]);
  EXPECT_EQ(second, shared + std::to_string(id) + "-1/");
  EXPECT_TRUE(fs::exists(first + "lock"));
  ReleaseTempFolder();
  EXPECT_FALSE(fs::exists(first));
  ASSERT_EQ(write(toChild[1], "q", 1), 1);
  close(toChild[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The name of a program that is gone is taken again, and so is the plain
// name once its holder is gone; a folder of a live program of that id is
// passed over, whatever was held under the names before.
TEST_F(OwnFoldersTest, AHeldNameIsPassedOverAndAnAbandonedOneTakenAgain) {
  InitTempFolder();
  const std::string shared = gTempFolder;
  const std::string id = std::to_string(getpid());
  Put(shared + id + "/lock", "");
  Put(shared + id + "/ktemp_0001", "live");
  Put(shared + id + "-1/lock", "");
  Put(shared + id + "-1/ktemp_0001", "gone");
  HANDLE held = CreateFileA((shared + id + "/lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, nullptr));
  ClaimTempFolder();
  EXPECT_EQ(std::string(gTempFolder), shared + id + "-1/");
  EXPECT_FALSE(fs::exists(shared + id + "-1/ktemp_0001"));
  ReleaseTempFolder();
  EXPECT_EQ(Get(shared + id + "/ktemp_0001"), "live");
  CloseHandle(held);
  ClaimTempFolder();
  EXPECT_EQ(std::string(gTempFolder), shared + id + "/");
  EXPECT_FALSE(fs::exists(shared + id + "/ktemp_0001"));
}

// A partial output that cannot be deleted when the program quits keeps its
// note, and the folder its lock, so that the next start removes it.
TEST_F(OwnFoldersTest, APartialThatCannotBeDeletedAtQuitGoesAtTheNextStart) {
  Start();
  const fs::path own = gTempFolder;
  const fs::path out = home.Join("out");
  const fs::path partial = out / ".a.rtf.1.part";
  Put(partial, "whole");
  CFile* note = NoteTemporaryFile(partial.c_str());
  ASSERT_NE(note, nullptr);
  SetRefusedFolder(out.c_str());
  ReleaseTempFolder();
  SetRefusedFolder(nullptr);
  Dispose(&note);
  EXPECT_EQ(Get(partial), "whole");
  ASSERT_TRUE(fs::is_directory(own));
  EXPECT_TRUE(Names(own).count("lock"));
  bool noted = false;
  for (const std::string& name : Names(own))
    noted = noted || (name.size() > 5 && name.compare(name.size() - 5, 5, ".note") == 0);
  EXPECT_TRUE(noted);

  Start();
  EXPECT_FALSE(fs::exists(partial));
  ReleaseTempFolder();
  EXPECT_FALSE(fs::exists(own));
}

// A start looks at a bounded part of "Shown", going on where the start
// before stopped: the old documents go over a few starts, the young stay.
TEST_F(OwnFoldersTest, TheLookAtShownDocumentsIsBoundedAndGoesOnAtTheNextStart) {
  InitTempFolder();
  const fs::path shown = fs::path(gTempFolder) / "Shown";
  const int old = 3 * kShownEntriesPerStart, young = kShownEntriesPerStart;
  // One young document after every three old ones, in whatever order the
  // folder gives them.
  for (int i = 0; i < old + young; i++) {
    const bool isOld = i % 4 != 3;
    fs::path path = shown / ((isOld ? "old-" : "young-") + std::to_string(i) + ".xml");
    Put(path, "x");
    if (isOld) MakeOld(path);
  }
  auto count = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& name : Names(shown)) n += name.compare(0, prefix.size(), prefix) == 0;
    return n;
  };
  ClaimTempFolder();
  ReleaseTempFolder();
  EXPECT_GE(count("old-"), old - kShownEntriesPerStart);
  EXPECT_LT(count("old-"), old);
  for (int start = 0; start < 4; start++) {
    ClaimTempFolder();
    ReleaseTempFolder();
  }
  EXPECT_EQ(count("old-"), 0);
  EXPECT_EQ(count("young-"), young);
}

// Runs what in a child process, which then dies by SIGKILL, leaving what it
// made as a kill leaves it; false when the child ended otherwise.
template <typename What>
bool KilledAfter(What what) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    what();
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The user's folder under TMPDIR that serves without a home.
fs::path UsersFolderAside(const TempHome& home) {
  return fs::path(home.Join("tmp")) / ("quillbarrow-" + std::to_string(getuid()));
}

// With no home to hold the temporary folder (HOME names what cannot be a
// folder), the user's folder of a fixed name under TMPDIR serves, private,
// said once, and stays when the program quits, so that a later start finds
// it; where that name is refused (a link), a private folder made for the
// run serves, and goes when the program quits.
TEST_F(OwnFoldersTest, WithoutAHomeTheUsersFolderUnderTmpdirServes) {
  Put(home.Join("file"), "");
  fs::create_directories(home.Join("tmp"));
  ScopedEnv noHome("HOME", home.Join("file/home").c_str());
  ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
  const fs::path fixed = UsersFolderAside(home);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the fixed name is a link" : "the fixed name serves");
    fs::remove_all(fixed);
    if (refused) {
      fs::create_directories(home.Join("elsewhere"));
      fs::create_directory_symlink(home.Join("elsewhere"), fixed);
    }
    testing::internal::CaptureStderr();
    Start();
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(OwnsTempFolder());
    const fs::path aside = fs::path(gTempFolder).parent_path().parent_path();
    EXPECT_EQ(aside.parent_path(), fs::path(home.Join("tmp")));
    if (refused) {
      EXPECT_NE(aside, fixed);
      EXPECT_EQ(aside.filename().string().compare(0, 12, "quillbarrow-"), 0) << aside;
      EXPECT_NE(said.find(fixed.string() + " is a link or a folder of another user"), std::string::npos)
          << said;
    } else {
      EXPECT_EQ(aside, fixed);
    }
    struct stat info;
    ASSERT_EQ(lstat(aside.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(said.find("the home is missing"), std::string::npos) << said;
    EXPECT_EQ(said.find("the home is missing"), said.rfind("the home is missing")) << said;
    const fs::path own = gTempFolder;
    ReleaseTempFolder();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(fs::exists(aside), !refused);
    if (refused) {
      EXPECT_TRUE(fs::is_empty(home.Join("elsewhere")));
    }
    fs::remove(fixed);
  }
}

// Without a home, a program killed while it writes leaves its own folder in
// the user's folder under TMPDIR and its partial output in the source's
// folder: the next start without a home removes both.
TEST_F(OwnFoldersTest, AStartWithoutAHomeRemovesWhatAKillLeft) {
  Put(home.Join("file"), "");
  fs::create_directories(home.Join("tmp"));
  ScopedEnv noHome("HOME", home.Join("file/home").c_str());
  ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
  const fs::path partial = fs::path(home.Join("out")) / ".a.rtf.1.part";
  std::string left;
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_TRUE(KilledAfter([&] {
    testing::internal::CaptureStderr();
    Start();
    Put(partial, "half");
    NoteTemporaryFile(partial.c_str());
    const std::string own = gTempFolder;
    if (write(toParent[1], own.c_str(), own.size()) != ssize_t(own.size())) _exit(1);
  }));
  close(toParent[1]);
  char buffer[512];
  for (ssize_t n; (n = read(toParent[0], buffer, sizeof buffer)) > 0;) left.append(buffer, size_t(n));
  close(toParent[0]);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(fs::path(left).parent_path().parent_path(), UsersFolderAside(home));
  ASSERT_TRUE(fs::exists(partial));
  ASSERT_TRUE(fs::exists(left));

  testing::internal::CaptureStderr();
  Start();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(left));
}

// Every folder below folder, as paths relative to it.
std::set<std::string> FoldersBelow(const fs::path& folder) {
  std::set<std::string> folders;
  if (!fs::exists(folder)) return folders;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_directory() && !entry.is_symlink()) folders.insert(fs::relative(entry.path(), folder));
  return folders;
}

// A start and a quit in a child process that has spare descriptors left
// above those it holds (with a home or without one, HOME naming what cannot
// be a folder), its standard error in errors. False when the child could not
// lower its limit or ended otherwise.
bool StartAndQuitWithFewDescriptors(int spare, bool withHome, const std::string& noHome,
                                    const fs::path& errors) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int said = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (said < 0 || dup2(said, 2) != 2) _exit(1);
    close(said);
    if (!withHome) {
      setenv("HOME", noHome.c_str(), 1);
      unsetenv("XDG_CACHE_HOME");
    }
    DescriptorLimit limit(spare);
    if (!limit.Set()) _exit(1);
    gTempFolder[0] = 0;
    InitTempFolder();
    ClaimTempFolder();
    ReleaseTempFolder();
    limit.Lift();
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A start that has used up its descriptors says so, naming the folder it
// could not open, rather than that the home is missing, and makes no folder
// aside for want of them; whatever it fails to open, it leaves no folder
// under TMPDIR or the cache but those that every start uses: not the
// fallback beside "Temp", nor an own folder it made, nor the folder made for
// the run when the user's folder under TMPDIR is refused.
TEST_F(OwnFoldersTest, AStartOutOfDescriptorsSaysSoAndLeavesNoFolderBehind) {
  struct Case {
    const char* what;
    int spare;          // descriptors free above those held
    bool withHome;      // else HOME names what cannot be a folder
    bool fixedRefused;  // the user's folder under TMPDIR is a link
    bool saysTooMany;   // the folder it names: "Temp", else the user's folder
  };
  const Case cases[] = {
      {"the cache's chain cannot be opened", 0, true, false, true},
      {"the own folder cannot be opened", 1, true, false, false},
      {"without a home, the user's folder cannot be opened", 0, false, false, true},
      {"without a home, the own folder in the folder made for the run cannot be opened", 1, false, true,
       false},
  };
  const fs::path tmp = home.Join("tmp");
  const fs::path fixed = UsersFolderAside(home);
  const fs::path errors = home.Join("errors.txt");
  Put(home.Join("file"), "");
  // The folders of the cache that every start uses.
  const std::set<std::string> kept = {"quillbarrow", "quillbarrow/INetCache", "quillbarrow/Temp",
                                      "quillbarrow/Temp/Quillbarrow temporary files"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home.Join(".cache"));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    fs::remove_all(home.Join("elsewhere"));
    if (c.fixedRefused) {
      fs::create_directories(home.Join("elsewhere"));
      fs::create_directory_symlink(home.Join("elsewhere"), fixed);
    }
    ASSERT_TRUE(StartAndQuitWithFewDescriptors(c.spare, c.withHome, home.Join("file/home"), errors));
    const std::string said = Get(errors);
    const std::string tooMany = "too many files are open: the temporary folder ";
    if (c.saysTooMany) {
      const fs::path folder = c.withHome ? Cache() / "Temp" : fixed;
      EXPECT_NE(said.find(tooMany + folder.string() + " cannot be opened"), std::string::npos) << said;
      EXPECT_EQ(said.find(tooMany), said.rfind(tooMany)) << said;
      EXPECT_EQ(said.find("the home is missing"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find(tooMany), std::string::npos) << said;
    }
    for (const std::string& name : Names(tmp))
      EXPECT_TRUE(name == fixed.filename() && (c.fixedRefused || fs::is_empty(tmp / name))) << name;
    for (const std::string& folder : FoldersBelow(home.Join(".cache")))
      EXPECT_TRUE(kept.count(folder)) << folder;
    EXPECT_TRUE(!fs::exists(home.Join("elsewhere")) || fs::is_empty(home.Join("elsewhere")));
  }
}

// The write probe is hidden and named for its process, and noted while it
// stands: one that a kill leaves (here its folder would not let it go before
// the kill) goes at the next start. A user's file of the plain name stays.
TEST_F(OwnFoldersTest, TheWriteProbeIsHiddenNamedForItsProcessAndNotedForTheNextStart) {
  const fs::path out = home.Join("out");
  Put(out / "Quillbarrow.tmp", "mine");
  pid_t killed = 0;
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_TRUE(KilledAfter([&] {
    Start();
    SetKeptFolder(out.c_str());
    const int16_t writable = IsFolderWritable(out.c_str());
    const pid_t self = getpid();
    if (writable != 1 || write(toParent[1], &self, sizeof self) != ssize_t(sizeof self)) _exit(1);
  }));
  close(toParent[1]);
  ASSERT_EQ(read(toParent[0], &killed, sizeof killed), ssize_t(sizeof killed));
  close(toParent[0]);
  const std::string probe = ".Quillbarrow." + std::to_string(killed) + ".tmp";
  EXPECT_EQ(Names(out), (std::set<std::string>{"Quillbarrow.tmp", probe}));

  Start();
  EXPECT_EQ(Names(out), std::set<std::string>{"Quillbarrow.tmp"});
  EXPECT_EQ(Get(out / "Quillbarrow.tmp"), "mine");
  // Without a kill the probe leaves nothing.
  EXPECT_EQ(IsFolderWritable(out.c_str()), 1);
  EXPECT_EQ(Names(out), std::set<std::string>{"Quillbarrow.tmp"});
}

// A note names a file of the user's: its user alone may read it, whatever
// the umask lets others read.
TEST_F(OwnFoldersTest, ANoteIsItsUsersAlone) {
  const mode_t saved = umask(0);
  Start();
  CFile* note = NoteTemporaryFile(home.Join("out/.a.rtf.1.part").c_str());
  umask(saved);
  ASSERT_NE(note, nullptr);
  struct stat info;
  ASSERT_EQ(stat(note->FullPath(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  DropTemporaryNote(&note);
}

}  // namespace
