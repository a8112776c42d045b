#include "shared/store/data_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/store/disk_calls.h"
#include "tests/support/disk_fault.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

TEST(DataDir, PathIsPrefixAndNameWithNothingAdded) {
  EXPECT_EQ(dataPath("/home/u/cal/", "CURDAT.OVT"), "/home/u/cal/CURDAT.OVT");
  EXPECT_EQ(dataPath("/home/u/cal", "CURDAT.OVT"), "/home/u/calCURDAT.OVT");
  EXPECT_EQ(dataPath("", "CURDAT.OVT"), "CURDAT.OVT");
}

TEST(DataDir, ReplaceKeepsTheFileMode) {
  TempDataDir dir;
  dir.write("F", "old");
  ASSERT_EQ(chmod(dir.file("F").c_str(), 0640), 0);
  replaceFileAtomically(dir.file("F"), "new");
  EXPECT_EQ(dir.read("F"), "new");
  struct stat st {};
  stat(dir.file("F").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file of another owner and group (one shared through its group, say)
// keeps them; only a user who may give them away can test the owner, so the
// test needs the super-user.
TEST(DataDir, ReplaceKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can give a file to another user";
  TempDataDir dir;
  dir.write("F", "old");
  ASSERT_EQ(chown(dir.file("F").c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(dir.file("F").c_str(), 0660), 0);
  replaceFileAtomically(dir.file("F"), "new");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("F").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(dir.read("F"), "new");
}

// Names in a directory, for checking that no copy was left behind.
std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The rename has put the new content in place when the directory cannot be
// flushed: the error says so, unlike one that kept the old file.
TEST(DataDir, AFailedDirectoryFlushComesAfterTheNewContentIsInPlace) {
  TempDataDir dir;
  dir.write("F", "old");
  // The new copy's flush, then the directory's.
  test::DiskFault directoryFlush(DiskCall::Flush, 2, EIO);
  try {
    replaceFileAtomically(dir.file("F"), "new");
    FAIL() << "no error";
  } catch (const NotFlushedError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot flush the directory (Input/output error)"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(dir.read("F"), "new");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"F"});
}

// A data file kept elsewhere (a synchronised folder) behind a symbolic link:
// the save goes to the file the link points to, and the link stays.
TEST(DataDir, ReplaceGoesThroughASymbolicLink) {
  TempDataDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("sync")));
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute link" : "relative link");
    dir.write("sync/jobs", "old");
    std::string target = absolute ? dir.file("sync/jobs") : "sync/jobs";
    std::filesystem::remove(dir.file("F"));
    std::filesystem::create_symlink(target, dir.file("F"));
    ASSERT_EQ(chmod(dir.file("sync/jobs").c_str(), 0640), 0);

    replaceFileAtomically(dir.file("F"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("F")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("F")).string(), target);
    EXPECT_EQ(dir.read("sync/jobs"), "new");
    struct stat st {};
    stat(dir.file("sync/jobs").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"F", "sync"}));
    EXPECT_EQ(namesIn(dir.file("sync")), std::vector<std::string>{"jobs"});
  }
  // A link to a link, and one whose file is not there yet.
  std::filesystem::create_symlink("F", dir.file("G"));
  replaceFileAtomically(dir.file("G"), "through two");
  EXPECT_EQ(dir.read("sync/jobs"), "through two");
  std::filesystem::create_symlink("sync/later", dir.file("H"));
  replaceFileAtomically(dir.file("H"), "made");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("H")));
  EXPECT_EQ(dir.read("sync/later"), "made");
}

// A file of the vdir is replaced as it stands: a symbolic link there (to a
// file, dangling) is replaced by a plain file of the owner's default mode,
// the file behind it is not touched nor made; a read that does not follow
// links refuses it.
TEST(DataDir, APlainFileReplacementReplacesALinkAndNeverWritesThroughIt) {
  TempDataDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("outside")));
  dir.write("outside/theirs", "theirs");
  ASSERT_EQ(chmod(dir.file("outside/theirs").c_str(), 0604), 0);
  for (const char* target : {"outside/theirs", "outside/missing"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir.file("item.ics"));
    std::filesystem::create_symlink(dir.file(target), dir.file("item.ics"));
    EXPECT_THROW(readWholeFile(dir.file("item.ics"), Links::NotFollowed), FatalError);

    replacePlainFileAtomically(dir.file("item.ics"), "ours");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("item.ics")));
    EXPECT_EQ(readWholeFile(dir.file("item.ics"), Links::NotFollowed), "ours");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("item.ics").c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << "no mode taken from the link";
    EXPECT_EQ(dir.read("outside/theirs"), "theirs");
    EXPECT_FALSE(dir.exists("outside/missing"));
    EXPECT_EQ(namesIn(dir.file("outside")), std::vector<std::string>{"theirs"});
  }
}

// Only the new copies the suite's own saves make (the data file's name,
// ".saving-" and six letters or digits) are taken for left-overs of a cut-off
// save; a copy the user made under a name of six letters or digits (a backup,
// one named for its day) is not one.
TEST(DataDir, RemovesOnlyTheCopiesOfInterruptedSaves) {
  TempDataDir dir;
  const std::vector<std::string> leftOvers = {
      "CURDAT.OVT.saving-a1B2c3", "FUTDAT.OVT.saving-ZZ09zz", "HISTARK.OVT.saving-x0x0x0",
      "HISTORY.OVT.saving-abcdef"};  // the history is replaced whole by an undo
  const std::vector<std::string> others = {"CURDAT.OVT",
                                           "CURDAT.OVT.NEW",
                                           "FUTDAT.OVT.NEW",
                                           "CURDAT.OVT.backup",
                                           "CURDAT.OVT.261222",
                                           "FUTDAT.OVT.a1B2c3",
                                           "CURDAT.OVT.saving-abcde",
                                           "CURDAT.OVT.saving-abcdefg",
                                           "CURDAT.OVT.saving-ab-def",
                                           "CURDAT.OVTxsaving-abcdef",
                                           "NOTES.TXT.saving-abcdef",
                                           "p-CURDAT.OVT.saving-abcdef"};
  for (const std::string& name : leftOvers) dir.write(name, "x");
  for (const std::string& name : others) dir.write(name, "x");
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("FUTDAT.OVT.saving-dir123")));
  std::filesystem::create_symlink("NOTES.TXT.saving-abcdef", dir.file("CURDAT.OVT.saving-link12"));

  removeInterruptedSaves(dir.prefix());
  std::vector<std::string> kept = others;
  kept.push_back("FUTDAT.OVT.saving-dir123");
  kept.push_back("CURDAT.OVT.saving-link12");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(namesIn(dir.path()), kept);

  // A prefix that ends inside a file name.
  removeInterruptedSaves(dir.file("p-"));
  kept.erase(std::find(kept.begin(), kept.end(), "p-CURDAT.OVT.saving-abcdef"));
  EXPECT_EQ(namesIn(dir.path()), kept);
}

// The name a save gives its new copy is one the clean-up takes for its own:
// a copy left by a save cut off is removed at the next start.
TEST(DataDir, TheCopyOfASaveCutOffIsRemovedAtTheNextStart) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", "old");
  // A write beyond the limit fails, leaving the copy as a kill would.
  {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{3, 3};
      setrlimit(RLIMIT_FSIZE, &limit);
      replaceFileAtomically(dir.file("CURDAT.OVT"), "longer than three");
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  }
  std::vector<std::string> names = namesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  removeInterruptedSaves(dir.prefix());
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"CURDAT.OVT"});
  EXPECT_EQ(dir.read("CURDAT.OVT"), "old");
}

class DataDirLockTest : public testing::Test {
 protected:
  void SetUp() override { unsetenv(kLockFdVariable); }
  void TearDown() override { unsetenv(kLockFdVariable); }
  TempDataDir dir;
};

TEST_F(DataDirLockTest, SecondProgramIsRefused) {
  DataDirLock first = DataDirLock::acquire(dir.prefix());
  EXPECT_TRUE(first.held());
  EXPECT_FALSE(first.adopted());
  EXPECT_EQ(first.path(), dir.file(kLockFileName));
  try {
    DataDirLock::acquire(dir.prefix());
    FAIL() << "second lock taken";
  } catch (const DirectoryInUse& error) {
    EXPECT_NE(std::string(error.what()).find("is in use by another ORVANTE program"),
              std::string::npos);
    EXPECT_NE(std::string(error.what()).find(dir.prefix()), std::string::npos);
  }
  first.release();
  EXPECT_TRUE(DataDirLock::acquire(dir.prefix()).held());
}

// A descriptor of the lock file is enough to hold the lock, so only its
// owner may open it, whatever the umask.
TEST_F(DataDirLockTest, LockFileIsForItsOwnerOnly) {
  mode_t saved = umask(0);
  {
    DataDirLock fresh = DataDirLock::acquire(dir.prefix());
    struct stat st {};
    ASSERT_EQ(stat(dir.file(kLockFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // One left readable by all by an earlier version is closed up too.
  ASSERT_EQ(chmod(dir.file(kLockFileName).c_str(), 0666), 0);
  {
    DataDirLock again = DataDirLock::acquire(dir.prefix());
    struct stat st {};
    ASSERT_EQ(stat(dir.file(kLockFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  umask(saved);
}

// A link at the lock file's name is refused by both ways of taking the
// reservation, and whatever it leads to keeps its mode; a dangling one
// creates nothing.
TEST_F(DataDirLockTest, ALinkAtTheLockFileIsRefusedAndItsTargetUntouched) {
  dir.write("letter.txt", "Dear Anna,\r\n");
  ASSERT_EQ(chmod(dir.file("letter.txt").c_str(), 0644), 0);
  const struct {
    const char* name;
    const char* target;
  } links[] = {{"to the user's file", "letter.txt"}, {"dangling", "nowhere.txt"}};
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    std::filesystem::remove(dir.file(kLockFileName));
    std::filesystem::create_symlink(link.target, dir.file(kLockFileName));
    for (bool ifPresent : {false, true}) {
      try {
        if (ifPresent) {
          DataDirLock::acquireIfPresent(dir.prefix());
        } else {
          DataDirLock::acquire(dir.prefix());
        }
        FAIL() << "the link was followed";
      } catch (const FatalError& error) {
        EXPECT_NE(std::string(error.what()).find(dir.file(kLockFileName) + " is a symbolic link"),
                  std::string::npos)
            << error.what();
      }
    }
    struct stat st {};
    ASSERT_EQ(stat(dir.file("letter.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(dir.read("letter.txt"), "Dear Anna,\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.txt")));
  }
}

TEST_F(DataDirLockTest, MissingDirectoryIsNamed) {
  try {
    DataDirLock::acquire(dir.file("none/"));
    FAIL();
  } catch (const DirectoryInUse&) {
    FAIL() << "reported as in use";
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("ORVANTE.LCK: cannot open the lock file"),
              std::string::npos)
        << error.what();
  }
}

// Runs body in a child process (as the next program of the suite would run)
// and returns its exit status.
template <typename Body>
int inChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataDirLockTest, HandOverPassesTheReservationWithoutAGap) {
  DataDirLock lock = DataDirLock::acquire(dir.prefix());
  EXPECT_NE(fcntl(lock.fd(), F_GETFD) & FD_CLOEXEC, 0);  // kept from other children
  lock.prepareHandOver();
  EXPECT_EQ(fcntl(lock.fd(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_NE(getenv(kLockFdVariable), nullptr);
  EXPECT_EQ(std::string(getenv(kLockFdVariable)), std::to_string(lock.fd()));

  std::string prefix = dir.prefix();
  int status = inChild([&] {
    try {
      DataDirLock next = DataDirLock::acquire(prefix);
      if (!next.adopted()) return 2;
      if (getenv(kLockFdVariable) != nullptr) return 3;
      // Still reserved against anyone else.
      unsetenv(kLockFdVariable);
      try {
        int other = open((prefix + kLockFileName).c_str(), O_RDWR);
        if (other < 0) return 4;
        DataDirLock third = DataDirLock::acquire(prefix);
        return 5;
      } catch (const DirectoryInUse&) {
        return 0;
      }
    } catch (const FatalError&) {
      return 1;
    }
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DataDirLockTest, AForeignDescriptorIsNotAdopted) {
  dir.write("OTHER", "x");
  int other = open(dir.file("OTHER").c_str(), O_RDONLY);
  setenv(kLockFdVariable, std::to_string(other).c_str(), 1);
  DataDirLock lock = DataDirLock::acquire(dir.prefix());
  EXPECT_FALSE(lock.adopted());
  EXPECT_NE(lock.fd(), other);
  EXPECT_EQ(getenv(kLockFdVariable), nullptr);
  close(other);

  // Nor one that is closed, while the directory is held.
  setenv(kLockFdVariable, "999", 1);
  EXPECT_THROW(DataDirLock::acquire(dir.prefix()), DirectoryInUse);
}

}  // namespace
}  // namespace orvante
