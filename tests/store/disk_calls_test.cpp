/*
 * Checks the layer that file changes go through, which can count its calls by kind, make a chosen
 * one fail, end the process before one, or simulate a power cut. One table makes each kind of call
 * once and serves the fault and counting tests; a second lists sequences of writes, flushes and
 * renames with what each kind of cut leaves of them. Stops and power cuts run in a forked child,
 * since they end the process or change its state, and the parent then reads the directory and the
 * exit status. The last test covers the descriptor owner used throughout.
 */
#include "shared/store/disk_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/store/unique_fd.h"
#include "tests/support/disk_fault.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::DiskFault;
using test::TempDataDir;

// F_GETFD only reads the descriptor's flags and fails on a closed one. The answer holds only while
// nothing else is opened, since the system hands out a freed number again.
bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) >= 0;
}

// Opens through the seam, so it counts as an Open and a fault can reach it. Without O_TRUNC an
// existing file keeps its bytes.
int openFile(const TempDataDir& dir, const std::string& name) {
  return disk::open(dir.file(name), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Each kind of call, made once on a directory holding F ("old"), and what it
// changes when it is made.
struct CallCase {
  DiskCall call;
  // Returns the result of the call itself: -1 on failure, otherwise a status, a byte count or, for
  // Open, a descriptor the caller must close.
  std::function<int(const TempDataDir&)> make;
  // Tells from the directory whether the call took effect. It is null for Flush, which leaves
  // nothing to see there.
  std::function<bool(const TempDataDir&)> made;
};

const std::vector<CallCase>& callCases() {
  static const std::vector<CallCase> cases = {
      {DiskCall::Open, [](const TempDataDir& dir) { return openFile(dir, "G"); },
       [](const TempDataDir& dir) { return dir.exists("G"); }},
      {DiskCall::Write,
       [](const TempDataDir& dir) {
         // Opened past the seam on purpose: disk::open would count as a second call, of another
         // kind, and break the counting test.
         UniqueFd fd(::open(dir.file("F").c_str(), O_WRONLY | O_CLOEXEC));
         // Three bytes over the three of "old" leave exactly "new", so no truncation is needed.
         return static_cast<int>(disk::write(fd.get(), "new", 3, 0));
       },
       [](const TempDataDir& dir) { return dir.read("F") == "new"; }},
      {DiskCall::Flush,
       [](const TempDataDir& dir) {
         UniqueFd fd(::open(dir.file("F").c_str(), O_RDONLY | O_CLOEXEC));
         return disk::flush(fd.get());
       },
       nullptr},
      {DiskCall::Rename,
       [](const TempDataDir& dir) { return disk::rename(dir.file("F"), dir.file("G")); },
       [](const TempDataDir& dir) { return dir.exists("G"); }},
      {DiskCall::Unlink, [](const TempDataDir& dir) { return disk::unlink(dir.file("F")); },
       [](const TempDataDir& dir) { return !dir.exists("F"); }},
      {DiskCall::Truncate,
       [](const TempDataDir& dir) {
         UniqueFd fd(::open(dir.file("F").c_str(), O_WRONLY | O_CLOEXEC));
         return disk::truncate(fd.get(), 1);
       },
       [](const TempDataDir& dir) { return dir.read("F") == "o"; }},
      {DiskCall::MakeDirectory,
       [](const TempDataDir& dir) { return disk::makeDirectory(dir.file("D"), 0700); },
       [](const TempDataDir& dir) { return std::filesystem::is_directory(dir.file("D")); }},
  };
  return cases;
}

// Every kind is in the table, and a call chosen to fail fails with the
// errno chosen without being made; unchosen, it is made.
TEST(DiskCalls, AChosenCallFailsWithTheChosenErrorAndChangesNothing) {
  // A new kind of call without a row in the table fails here instead of going untested.
  ASSERT_EQ(callCases().size(), std::size(kDiskCallKinds));
  for (const CallCase& c : callCases()) {
    for (int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(diskCallName(c.call)) + " failing with " + std::to_string(err));
      TempDataDir dir;
      dir.write("F", "old");
      // Set only after F is written, so that the first call of the kind is the one c.make makes.
      DiskFault fault(c.call, 1, err);
      // Cleared so that the value checked below comes from this call and not from an earlier one.
      errno = 0;
      EXPECT_EQ(c.make(dir), -1);
      EXPECT_EQ(errno, err);
      EXPECT_TRUE(fault.made());
      if (c.made) {
        EXPECT_FALSE(c.made(dir)) << "the failed call was made all the same";
      }
    }
    SCOPED_TRACE(std::string(diskCallName(c.call)) + " without a fault");
    TempDataDir dir;
    dir.write("F", "old");
    int result = c.make(dir);
    EXPECT_GE(result, 0);
    // Only Open returns a descriptor. Write returns 3 here, and closing that number could close a
    // file that belongs to someone else.
    if (c.call == DiskCall::Open) ::close(result);
    if (c.made) {
      EXPECT_TRUE(c.made(dir));
    }
  }
}

// The flush of a file's bytes alone (fdatasync) is a flush as fsync is: it
// counts as one, and a fault chosen for the flushes reaches it.
TEST(DiskCalls, AFlushOfTheBytesAloneIsCountedAndFailsAsAFlush) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing" : "made");
    TempDataDir dir;
    dir.write("F", "old");
    UniqueFd fd(::open(dir.file("F").c_str(), O_WRONLY | O_CLOEXEC));
    // The counts run on through the whole process, so only the difference from here on says
    // anything about this test.
    const long flushes = diskCallsMade(DiskCall::Flush);
    const long writes = diskCallsMade(DiskCall::Write);
    // The number counts from 1, so 0 chooses no call and the flush is made.
    DiskFault fault(DiskCall::Flush, failing ? 1 : 0, EIO);
    errno = 0;
    EXPECT_EQ(disk::flushData(fd.get()), failing ? -1 : 0);
    EXPECT_EQ(errno, failing ? EIO : 0);
    EXPECT_EQ(fault.made(), failing);
    EXPECT_EQ(diskCallsMade(DiskCall::Flush) - flushes, 1);
    EXPECT_EQ(diskCallsMade(DiskCall::Write) - writes, 0);
  }
}

// Each call made, and each one a fault made fail, counts once for its own
// kind and for no other.
TEST(DiskCalls, EachCallIsCountedForItsKindAlone) {
  for (const CallCase& c : callCases()) {
    for (bool failing : {false, true}) {
      SCOPED_TRACE(std::string(diskCallName(c.call)) + (failing ? ", failing" : ""));
      TempDataDir dir;
      dir.write("F", "old");
      std::vector<long> before;
      for (DiskCall kind : kDiskCallKinds) before.push_back(diskCallsMade(kind));
      {
        // A call made to fail must be counted too, otherwise the numbering of calls would shift
        // once a fault is set.
        DiskFault fault(c.call, failing ? 1 : 0, EIO);
        int result = c.make(dir);
        if (c.call == DiskCall::Open && result >= 0) ::close(result);
      }
      for (std::size_t k = 0; k < std::size(kDiskCallKinds); ++k) {
        // The comparison gives 1 for the kind that was called and 0 for each other kind.
        EXPECT_EQ(diskCallsMade(kDiskCallKinds[k]) - before[k], kDiskCallKinds[k] == c.call)
            << diskCallName(kDiskCallKinds[k]);
      }
    }
  }
}

// "The 3rd flush fails": counted from the fault on, of that kind only.
TEST(DiskCalls, OnlyTheNthCallOfTheKindFails) {
  TempDataDir dir;
  UniqueFd fd(openFile(dir, "F"));
  ASSERT_TRUE(fd);
  ASSERT_EQ(disk::flush(fd.get()), 0);  // before the fault: not counted in it
  DiskFault fault(DiskCall::Flush, 3, EIO);
  std::vector<int> results;
  for (int n = 1; n <= 4; ++n) {
    // The writes between the flushes show that the count of three goes by flushes alone; counting
    // both kinds, the third call would be the second write.
    ASSERT_EQ(disk::write(fd.get(), "x", 1, n), 1) << "another kind is not counted";
    results.push_back(disk::flush(fd.get()));
    // Stays true after the third flush, although the fourth is made as usual.
    EXPECT_EQ(fault.made(), n >= 3);
  }
  // The fault strikes once: the third flush fails and the fourth succeeds again.
  EXPECT_EQ(results, (std::vector<int>{0, 0, -1, 0}));
}

// The fault goes out of scope unused. Were it still set, the next open would be its first and
// would fail.
TEST(DiskCalls, AFaultClearedIsNoLongerMade) {
  TempDataDir dir;
  { DiskFault fault(DiskCall::Open, 1, EIO); }
  UniqueFd fd(openFile(dir, "F"));
  EXPECT_TRUE(fd);
}

// The crash tests' stop: the process ends at the nth call of any kind, with
// the calls before it made and that one not.
TEST(DiskCalls, TheStopEndsTheProcessBeforeItsNthCall) {
  TempDataDir dir;
  pid_t pid = ::fork();
  // The child leaves through _exit, so it never returns into the test runner. Its status of 0
  // would show that the stop was missed.
  if (pid == 0) {
    // Counted from here: the open is 1, the write 2 and the rename 3, so F has its bytes and G is
    // never made.
    stopAtDiskCall(3);
    UniqueFd fd(openFile(dir, "F"));
    disk::write(fd.get(), "made", 4, 0);
    disk::rename(dir.file("F"), dir.file("G"));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kStoppedAtDiskCall);
  // The bytes are there without a flush, because the end of a process loses nothing already
  // written; only a power cut does.
  EXPECT_EQ(dir.read("F"), "made");
  EXPECT_FALSE(dir.exists("G"));
}

// The steps of the power-cut cases, each through the seam.
void makeFile(const TempDataDir& dir, const std::string& name, const std::string& bytes,
              int flags = O_CREAT) {
  // With flags of 0 the file must exist and is written over from its start, keeping any bytes
  // beyond the new ones. Nothing is flushed here; the cases do that themselves.
  UniqueFd fd(disk::open(dir.file(name), O_WRONLY | O_CLOEXEC | flags, 0600));
  disk::write(fd.get(), bytes.data(), bytes.size(), 0);
}

void flushFile(const TempDataDir& dir, const std::string& name) {
  // Another descriptor than the writer's, so the simulation has to tie a flush to the file and not
  // to the descriptor it was written through.
  UniqueFd fd(::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC));
  disk::flush(fd.get());
}

// Flushing a file secures its bytes; flushing the directory secures the names, that is files made,
// renamed or removed.
void flushDirectory(const TempDataDir& dir) {
  UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  disk::flush(fd.get());
}

void rename(const TempDataDir& dir, const std::string& from, const std::string& to) {
  disk::rename(dir.file(from), dir.file(to));
}

// What the directory holds: each file's bytes, "<dir>" for a directory.
std::map<std::string, std::string> entriesOf(const TempDataDir& dir) {
  // Sorted by name, so the comparison does not depend on the order in which the directory lists
  // its entries.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    entries[name] = entry.is_directory() ? "<dir>" : dir.read(name);
  }
  return entries;
}

using Entries = std::map<std::string, std::string>;

// Steps made on a directory holding F ("old"), then a power cut; what each
// kind of cut leaves.
struct PowerCutCase {
  const char* name;
  std::function<void(const TempDataDir&)> steps;
  // What is left when unflushed names are lost along with unflushed bytes, and when changes of
  // names survive but unflushed bytes are still lost.
  Entries unflushedLost, renamesKept;
};

const std::vector<PowerCutCase>& powerCutCases() {
  static const std::vector<PowerCutCase> cases = {
      {"a write not flushed",
       [](const TempDataDir& dir) { makeFile(dir, "F", "new", 0); },
       {{"F", "old"}},
       {{"F", "old"}}},
      {"a write flushed",
       [](const TempDataDir& dir) {
         // Four bytes, so that the later "NEW" would show as "NEW!" if the cut failed to take it
         // back.
         makeFile(dir, "F", "new!", 0);
         flushFile(dir, "F");
         makeFile(dir, "F", "NEW", 0);  // after the flush: lost
       },
       {{"F", "new!"}},
       {{"F", "new!"}}},
      {"a truncation and an O_TRUNC not flushed",
       [](const TempDataDir& dir) {
         // Two ways of shortening a file, through disk::truncate and through the flags of
         // disk::open; the cut must give back the old bytes after both.
         UniqueFd fd(::open(dir.file("F").c_str(), O_WRONLY | O_CLOEXEC));
         disk::truncate(fd.get(), 1);
         makeFile(dir, "F", "x", O_TRUNC);
       },
       {{"F", "old"}},
       {{"F", "old"}}},
      {"a file made and flushed, its directory not",
       [](const TempDataDir& dir) {
         makeFile(dir, "G", "new");
         flushFile(dir, "G");
       },
       {{"F", "old"}},
       {{"F", "old"}, {"G", "new"}}},
      {"a file made and flushed, and its directory",
       [](const TempDataDir& dir) {
         makeFile(dir, "G", "new");
         flushFile(dir, "G");
         flushDirectory(dir);
       },
       {{"F", "old"}, {"G", "new"}},
       {{"F", "old"}, {"G", "new"}}},
      {"a new copy flushed, renamed into place, the directory not flushed",
       [](const TempDataDir& dir) {
         // The usual safe replacement up to its last step: F is the old or the new content, never
         // a mix or an empty file.
         makeFile(dir, "T", "new");
         flushFile(dir, "T");
         rename(dir, "T", "F");
       },
       {{"F", "old"}},
       {{"F", "new"}}},
      {"a new copy renamed into place before its flush",
       [](const TempDataDir& dir) {
         // The flushed directory makes the new name last, but the bytes behind it were never
         // flushed, so F is empty under both kinds of cut and the old content is gone.
         makeFile(dir, "T", "new");
         rename(dir, "T", "F");
         flushDirectory(dir);
       },
       {{"F", ""}},
       {{"F", ""}}},
      {"a new copy renamed into place, nothing flushed",
       [](const TempDataDir& dir) {
         // Here the kinds differ most: either the rename is lost and F is still "old", or it is
         // kept and F names a file without its bytes.
         makeFile(dir, "T", "new");
         rename(dir, "T", "F");
       },
       {{"F", "old"}},
       {{"F", ""}}},
      {"a file written, then removed, nothing flushed",
       [](const TempDataDir& dir) {
         // When the removal is lost, F returns with its last flushed content and not with the
         // "new" written just before.
         makeFile(dir, "F", "new", 0);
         disk::unlink(dir.file("F"));
       },
       {{"F", "old"}},
       {}},
      {"a removal flushed",
       [](const TempDataDir& dir) {
         disk::unlink(dir.file("F"));
         flushDirectory(dir);
       },
       {},
       {}},
      {"a new copy renamed into place, flushed through the writer's own descriptor and its "
       "directory flushed, then a write",
       [](const TempDataDir& dir) {
         UniqueFd fd(disk::open(dir.file("T"), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
         disk::write(fd.get(), "new", 3, 0);
         rename(dir, "T", "F");
         // The file is now named F, though this descriptor was opened as T, so the flush must be
         // credited to the file under its new name.
         disk::flushData(fd.get());
         flushDirectory(dir);
         disk::write(fd.get(), "NEW", 3, 0);  // after the flushes: lost
       },
       {{"F", "new"}},
       {{"F", "new"}}},
      {"a new copy renamed into place and flushed, its directory not",
       [](const TempDataDir& dir) {
         UniqueFd fd(disk::open(dir.file("T"), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
         disk::write(fd.get(), "new", 3, 0);
         rename(dir, "T", "F");
         // The bytes are secured but the rename is not: if names are lost too, F is the old file
         // again.
         disk::flushData(fd.get());
       },
       {{"F", "old"}},
       {{"F", "new"}}},
      {"a directory made, its parent not flushed",
       [](const TempDataDir& dir) { disk::makeDirectory(dir.file("D"), 0700); },
       {{"F", "old"}},
       {{"D", "<dir>"}, {"F", "old"}}},
  };
  return cases;
}

// The cut at a stop, or at once in a run that was not stopped (after which
// the simulation has ended and the next change stays).
TEST(DiskCalls, APowerCutLosesWhatWasNotFlushed) {
  for (const PowerCutCase& c : powerCutCases()) {
    for (PowerCutKind kind : kPowerCutKinds) {
      for (bool atAStop : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::string(powerCutName(kind)) +
                     (atAStop ? ", at a stop" : ", at once"));
        TempDataDir dir;
        dir.write("F", "old");
        pid_t pid = ::fork();
        if (pid == 0) {
          // Switched on after F was written, so "old" counts as already on the disk.
          simulatePowerCut(kind);
          c.steps(dir);
          if (atAStop) {
            // Set after the steps, so that the next call is the stop. The unlink names a file that
            // does not exist and is only there to be that call.
            stopAtDiskCall(1);
            disk::unlink(dir.file("nothing"));
          }
          // Reached only without a stop; at a stop the child has already ended in the unlink.
          cutPowerNow();
          // Never flushed and still expected to stay, which shows that the cut has ended the
          // simulation.
          makeFile(dir, "after", "kept");
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), atAStop ? kStoppedAtDiskCall : 0);
        // The extra file is checked and then taken away, since the expected entries of the table
        // do not list it.
        if (!atAStop) {
          EXPECT_EQ(dir.read("after"), "kept");
          std::filesystem::remove(dir.file("after"));
        }
        EXPECT_EQ(entriesOf(dir),
                  kind == PowerCutKind::LoseUnflushed ? c.unflushedLost : c.renamesKept);
      }
    }
  }
}

// Without a stop the simulation changes nothing: every call is made.
TEST(DiskCalls, APowerCutSimulatedButNeverReachedChangesNothing) {
  TempDataDir dir;
  dir.write("F", "old");
  pid_t pid = ::fork();
  if (pid == 0) {
    simulatePowerCut(PowerCutKind::LoseUnflushed);
    makeFile(dir, "T", "new");
    rename(dir, "T", "F");
    disk::makeDirectory(dir.file("D"), 0700);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Leaving through _exit is no power cut, so even the unflushed copy, its rename and the
  // directory remain.
  EXPECT_EQ(entriesOf(dir), (Entries{{"D", "<dir>"}, {"F", "new"}}));
}

// The owner closes its descriptor when it goes or takes another, and gives
// it up on release; a move hands it on.
TEST(UniqueFdTest, ClosesWhatItHoldsExactlyOnce) {
  TempDataDir dir;
  // Kept as plain numbers as well, so that they can still be tested after their owner has let go
  // of them.
  int first = openFile(dir, "F");
  int second = openFile(dir, "G");
  {
    UniqueFd fd(first);
    UniqueFd moved(std::move(fd));
    EXPECT_FALSE(fd);
    EXPECT_EQ(moved.get(), first);
    // Takes over second and closes first, which it held until now.
    moved.reset(second);
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second));
    UniqueFd assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get(), second);
    // Gives the number back without closing it, so the end of this block must leave it open.
    EXPECT_EQ(assigned.release(), second);
    EXPECT_FALSE(assigned);
  }
  EXPECT_TRUE(isOpen(second)) << "released: not closed";
  UniqueFd again(second);
  // Closes at once and returns the result, which a destructor could not report; the owner is empty
  // afterwards and does not close the number again.
  EXPECT_EQ(again.closeChecked(), 0);
  EXPECT_FALSE(isOpen(second));
  EXPECT_FALSE(again);
}

}  // namespace
}  // namespace orvante
