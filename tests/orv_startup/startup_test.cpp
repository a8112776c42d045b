// ORV's start-up, title line, exits and hand-overs, run in-process on the
// headless console over a temporary data directory.
#include "orv/startup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "orv/exit_paths.h"
#include "orv/orv.h"
#include "orv/orv_state.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/disk_fault.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Drives ORV from start-up to exit and checks the screen, the exit status, the programs started
// and the bytes left on disk. Tests either play a key script through the whole program or call the
// start-up and exit functions directly on a state they can alter first. Every test begins with a
// fresh directory holding one live job and an empty future file. Runs share one process, so the
// handed-over lock descriptor in the environment has to be forgotten before each start-up, or a
// run would take an earlier run's reservation for its own.
class OrvStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetHandedOverReservation();
    dir.write("CURDAT.OVT", storeWithOneJob());
    dir.write("FUTDAT.OVT", emptyFutureFile());
  }

  RunOutcome runOrvWith(HeadlessBackend& backend) { return runProgram(runOrv, backend); }

  TempDataDir dir;
};

// Start-up alone, for the exits driven directly.
class StartedOrv : public OrvStartup {
 protected:
  void SetUp() override {
    // The base fixture must write the files first, because startUp hands over to orvfix when it
    // finds no data set.
    OrvStartup::SetUp();
    // Assigned into the existing member, since console was already constructed on this very
    // object.
    backend = backendFor(dir, "");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
    // started state.
    ASSERT_EQ(startUp(state), StartOutcome::Ready);
  }
  // The declaration order matters: members are constructed top to bottom, and console needs
  // backend just as state needs console.
  HeadlessBackend backend;
  Console console{backend};
  OrvState state{console};
};

TEST(TitleLine, NamesProgramVersionAndDateAndFitsFromColumnTwo) {
  std::string title = titleLine();
  EXPECT_NE(title.find("ORVANTE"), std::string::npos);
  EXPECT_NE(title.find("4.06"), std::string::npos);
  EXPECT_NE(title.find("7/22/87"), std::string::npos);
  // Starting in column 2 of an 80-column row leaves 79 columns for the text.
  EXPECT_LE(static_cast<int>(title.size()), 80 - 1);
}

TEST_F(StartedOrv, ShowsOnlyTheTitleLineAndLeavesTheCursorForTheMenuFromRowThree) {
  EXPECT_SCREEN_IS(console.page(), {{25, " " + titleLine()}});
  // The menu begins with a new line: drawn from here its first line is row 3.
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(state.jobs.count, 1);
  // A flag already set after loading would make a plain exit rewrite the store.
  EXPECT_FALSE(state.jobs.unsavedChanges);
  EXPECT_EQ(state.today.text, " 7-22-87");
  ASSERT_TRUE(state.future.has_value());
  // The header itself counts as record 1, so a future file without jobs has 1 as its last record,
  // not 0.
  EXPECT_EQ(state.future->lastRecord(), 1);
}

TEST_F(OrvStartup, ExitWithoutChangeShowsUpdatingCompletedAndLeavesTheFilesAlone) {
  // A needless save would show in this comparison: the store is stamped 07-20-1987 09:30:00, while
  // a rewrite stamps it with the run's 07-22-1987 12:00:00. Absent files have no entry, so a newly
  // created data file would show as well.
  auto before = dataFilesOf(dir);
  HeadlessBackend backend = backendFor(dir, "X");
  RunOutcome outcome = runOrvWith(backend);
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_SCREEN_IS(backend.lastPage(), {{1, "File updating...completed"}});
  EXPECT_EQ(dataFilesOf(dir), before);
  EXPECT_TRUE(backend.startedPrograms().empty());
}

// CAL naming the data directory without its separator: the files inside it,
// and the ending line kept to be printed again on the shell's screen.
TEST_F(OrvStartup, CalNamingTheDirectoryWithoutItsSeparatorFindsTheDataSet) {
  HeadlessBackend backend = backendFor(dir, "<Enter><snap:list>X");
  backend.setEnv("CAL", dir.path());
  // The console is made here instead of inside runProgram, because closingLine has to be read from
  // it after the run.
  Console console(backend);
  EXPECT_EQ(runOrv(console), 0);
  EXPECT_SCREEN_CONTAINS(backend.snapshot("list"), "Call the printer man");
  EXPECT_EQ(console.closingLine(), "File updating...completed");
  EXPECT_TRUE(backend.startedPrograms().empty());
  // Joining path and name without a separator would give a file beside the directory, with the
  // directory's name running into CURDAT.OVT.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "CURDAT.OVT"));
}

TEST_F(StartedOrv, ExitAfterAChangeRewritesTheStoreWithTodaysDateAndTime) {
  // Setting the flag alone is enough to force a save. No job is altered, so the expected bytes
  // differ from the old store just in the date and time.
  state.jobs.unsavedChanges = true;
  EXPECT_EQ(leaveOrv(state, ExitPath::Exit), kExitOk);
  EXPECT_EQ(dir.read("CURDAT.OVT"),
            currentHead("\"07-22-1987\",\"12:00:00\"", 1, 0) +
                crlfLines({"1,16,2,\" 7-20-87\"", description("Call the printer man")}));
  EXPECT_FALSE(state.jobs.unsavedChanges);
  EXPECT_FALSE(state.future.has_value()) << "the future file is closed";
  EXPECT_SCREEN_IS(console.page(), {{1, "File updating...completed"}});
}

TEST_F(StartedOrv, HistoryAndSequencerShowUpdatingOnRow23AndHandOver) {
  struct Case {
    ExitPath path;
    const char* program;
  };
  for (Case c : {Case{ExitPath::History, "orvhist"}, Case{ExitPath::Sequencer, "orvseq"}}) {
    SCOPED_TRACE(c.program);
    // Each exit needs a directory and state of its own, since leaving closes the future file and
    // passes the reservation on.
    TempDataDir own;
    own.write("CURDAT.OVT", storeWithOneJob());
    own.write("FUTDAT.OVT", emptyFutureFile());
    HeadlessBackend ownBackend = backendFor(own, "");
    Console ownConsole(ownBackend);
    OrvState ownState(ownConsole);
    // The previous round left ORVANTE_LOCK_FD set, as the end of this loop checks. Without this
    // call the second start-up would take that descriptor for its own reservation.
    forgetHandedOverReservation();
    ASSERT_EQ(startUp(ownState), StartOutcome::Ready);
    auto before = dataFilesOf(own);

    EXPECT_EQ(leaveOrv(ownState, c.path), kExitOk);
    // Over the screen as it was: the title line stays.
    EXPECT_SCREEN_IS(ownConsole.page(), {{23, "  File updating..."}, {25, " " + titleLine()}});
    EXPECT_EQ(ownBackend.startedPrograms(), std::vector<std::string>{c.program});
    // Nothing was changed in this state, so the hand-over has no reason to write the store.
    EXPECT_EQ(dataFilesOf(own), before);
    EXPECT_FALSE(ownState.future.has_value());
    // The reservation goes with the hand-over.
    const char* handed = std::getenv("ORVANTE_LOCK_FD");
    ASSERT_NE(handed, nullptr);
    // The variable carries the descriptor number as decimal text, and it must be the one this
    // state's lock holds.
    EXPECT_EQ(std::string(handed), std::to_string(ownState.lock->fd()));
  }
}

TEST_F(StartedOrv, AProgramThatCannotStartEndsWithAMessageNamingIt) {
  // The headless backend starts everything; a backend that cannot is the
  // terminal's business, so the refusal is checked on its text alone.
  struct FailingStart : HeadlessBackend {
    // The returned text is the reason for the failure, and it has to reappear in the error that
    // leaveOrv throws.
    std::string startProgram(const std::string&) override { return "No such file or directory"; }
  } failing;
  Console failingConsole(failing);
  OrvState failingState(failingConsole);
  TempDataDir own;
  own.write("CURDAT.OVT", storeWithOneJob());
  own.write("FUTDAT.OVT", emptyFutureFile());
  // This backend is not made by backendFor, so the data directory has to be set by hand.
  failing.setEnv("CAL", own.prefix());
  forgetHandedOverReservation();
  ASSERT_EQ(startUp(failingState), StartOutcome::Ready);
  // Caught by hand instead of with EXPECT_THROW, because the wording is checked too. FAIL returns
  // from the test if nothing was thrown.
  try {
    leaveOrv(failingState, ExitPath::History);
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("orvhist"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos);
  }
}

TEST_F(OrvStartup, CalUnsetMeansTheCurrentDirectory) {
  auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  HeadlessBackend backend = backendFor(dir, "X");
  backend.setEnv("CAL", "");
  RunOutcome outcome = runOrvWith(backend);
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before later tests run.
  std::filesystem::current_path(home);
  EXPECT_EQ(outcome.status, 0);
  // Files that are not found lead to orvfix being started, so an empty list shows that they were
  // found here.
  EXPECT_TRUE(backend.startedPrograms().empty()) << "the files were found";
  EXPECT_ROW(backend.lastPage(), 1, "File updating...completed");
}

TEST_F(OrvStartup, CalWithoutTrailingSeparatorIsJoinedWithoutOne) {
  dir.write("myCURDAT.OVT", storeWithOneJob());
  dir.write("myFUTDAT.OVT", emptyFutureFile());
  // With the unprefixed store gone, a lookup that dropped the "my" would find no CURDAT.OVT and
  // hand over to orvfix.
  std::filesystem::remove(dir.file("CURDAT.OVT"));
  HeadlessBackend backend = backendFor(dir, "X");
  // This names no existing directory, so it serves as a plain prefix: "/my" and "CURDAT.OVT" give
  // "/myCURDAT.OVT". The earlier test without a separator differs because its value is itself a
  // directory.
  backend.setEnv("CAL", dir.path() + "/my");
  RunOutcome outcome = runOrvWith(backend);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(backend.startedPrograms().empty()) << "myCURDAT.OVT was not found";
  EXPECT_ROW(backend.lastPage(), 1, "File updating...completed");
}

// Everything that makes ORV hand over to orvfix without a word.
TEST_F(OrvStartup, MissingOrOtherVersionFilesHandOverToOrvfix) {
  struct Case {
    const char* name;
    // Runs after the two sound files are written, so each case has to spell out just what it
    // breaks.
    std::function<void(TempDataDir&)> prepare;
    std::string cal;  // relative to the directory; empty: the directory itself
  };
  const Case cases[] = {
      {"CURDAT.OVT missing", [](TempDataDir& d) { std::filesystem::remove(d.file("CURDAT.OVT")); },
       ""},
      {"FUTDAT.OVT missing", [](TempDataDir& d) { std::filesystem::remove(d.file("FUTDAT.OVT")); },
       ""},
      {"FUTDAT.OVT empty", [](TempDataDir& d) { d.write("FUTDAT.OVT", ""); }, ""},
      {"FUTDAT.OVT of an older version",
       [](TempDataDir& d) { d.write("FUTDAT.OVT", foreignFutureFile()); }, ""},
      {"FUTDAT.OVT shorter than a record", [](TempDataDir& d) { d.write("FUTDAT.OVT", "V4"); }, ""},
      {"data directory missing", [](TempDataDir&) {}, "not-yet/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir own;
    own.write("CURDAT.OVT", storeWithOneJob());
    own.write("FUTDAT.OVT", emptyFutureFile());
    c.prepare(own);
    // Taken after prepare, so the broken state is the baseline: ORV must neither repair nor
    // recreate anything before orvfix starts.
    auto before = dataFilesOf(own);
    HeadlessBackend backend = backendFor(own, "X");
    backend.setEnv("CAL", own.prefix() + c.cal);
    RunOutcome outcome = runOrvWith(backend);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orvfix"});
    // The script holds one key, the X, and it must still be unread. In the damaged-file test below
    // the same script ends with 0 keys left.
    EXPECT_EQ(backend.keysLeft(), 1) << "nothing waited for a key";
    for (int row = 1; row <= 24; ++row) EXPECT_ROW(backend.lastPage(), row, "");
    EXPECT_EQ(dataFilesOf(own), before);
    // A missing data directory must not be created on the way to orvfix.
    EXPECT_FALSE(std::filesystem::exists(own.file("not-yet")));
  }
}

// A directory without a data set: orv hands over to orvfix before making
// anything there, not even the reservation's lock file.
TEST_F(OrvStartup, AnEmptyDataDirectoryIsLeftEmpty) {
  TempDataDir empty;
  HeadlessBackend backend = backendFor(empty, "");
  backend.setEnv("CAL", empty.path());  // a directory, named without its separator
  runOrvWith(backend);
  EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orvfix"});
  // The whole directory is examined because dataFilesOf looks for four data file names and would
  // miss a lock file.
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// Every damaged file ends ORV with one message naming the file, after a key,
// with every file as it was.
TEST_F(OrvStartup, DamagedFilesEndWithAMessageAndChangeNothing) {
  // The header says 51 and 51 records follow, so the count is consistent and the limit of 50 is
  // the one rule broken.
  std::string fiftyOneJobs = currentHead("\"07-20-1987\",\"09:30:00\"", 51, 0);
  for (int i = 0; i < 51; ++i) {
    fiftyOneJobs += crlfLines({"1,16,3,\" 7-20-87\"", description("job")});
  }
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* mentions;  // besides the file name
  };
  const Case cases[] = {
      {"store shorter than its header says", "CURDAT.OVT",
       currentHead("\"07-20-1987\",\"09:30:00\"", 2, 0) +
           crlfLines({"1,16,2,\" 7-20-87\"", description("only one")}),
       ""},
      {"more than 50 live jobs", "CURDAT.OVT", fiftyOneJobs, "50"},
      {"malformed record line", "CURDAT.OVT",
       currentHead("\"07-20-1987\",\"09:30:00\"", 1, 0) +
           crlfLines({"1,sixteen,2,\" 7-20-87\"", description("bad")}),
       "line 22"},
      {"order other than 0 or 1", "CURDAT.OVT", currentHead("\"07-20-1987\",\"09:30:00\"", 0, 2),
       "line 1"},
      {"future header with lastRecord 0", "FUTDAT.OVT", futureHeader("12-31-99", 0, 0, 0), ""},
      {"future header with lastRecord 101", "FUTDAT.OVT", futureHeader("12-31-99", 101, 0, 0), ""},
      {"future header with a negative deletedCount", "FUTDAT.OVT",
       futureHeader("12-31-99", 1, 0, -1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir own;
    own.write("CURDAT.OVT", storeWithOneJob());
    own.write("FUTDAT.OVT", emptyFutureFile());
    // Replaces one of the two sound files, so the other cannot be the cause of the message.
    own.write(c.file, c.bytes);
    auto before = dataFilesOf(own);
    HeadlessBackend backend = backendFor(own, "X");
    RunOutcome outcome = runOrvWith(backend);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(backend.keysLeft(), 0) << "the message waits for a key";
    EXPECT_SCREEN_CONTAINS(backend.lastPage(), c.file);
    EXPECT_SCREEN_CONTAINS(backend.lastPage(), c.mentions);
    EXPECT_NE(outcome.exitMessage.find(c.file), std::string::npos)
        << "the message is printed again once the terminal is restored";
    EXPECT_TRUE(backend.startedPrograms().empty());
    EXPECT_EQ(dataFilesOf(own), before);
  }
}

TEST_F(OrvStartup, UnreadableStoreEndsWithAMessageNamingIt) {
  std::filesystem::remove(dir.file("CURDAT.OVT"));
  // The name exists but cannot be read as a file. That must end in an error, unlike a missing
  // store, which leads to orvfix.
  std::filesystem::create_directory(dir.file("CURDAT.OVT"));
  auto before = dataFilesOf(dir);
  HeadlessBackend backend = backendFor(dir, "X");
  RunOutcome outcome = runOrvWith(backend);
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_SCREEN_CONTAINS(backend.lastPage(), "CURDAT.OVT");
  EXPECT_EQ(dataFilesOf(dir), before);
}

TEST_F(OrvStartup, ASecondProgramOnTheSameDirectoryIsRefusedAndTouchesNothing) {
  // Has to stay in scope until the run is over, as it plays the other program. SetUp has cleared
  // the environment variable, so the run cannot mistake this reservation for one handed to it.
  DataDirLock held = DataDirLock::acquire(dir.prefix());
  auto before = dataFilesOf(dir);
  HeadlessBackend backend = backendFor(dir, "X");
  RunOutcome outcome = runOrvWith(backend);
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_SCREEN_CONTAINS(backend.lastPage(), "in use");
  EXPECT_TRUE(backend.startedPrograms().empty());
  EXPECT_EQ(dataFilesOf(dir), before);
}

TEST_F(OrvStartup, TheReservationEndsWithTheRun) {
  HeadlessBackend backend = backendFor(dir, "X");
  ASSERT_EQ(runOrvWith(backend).status, 0);
  // The test runs in the same process as ORV did, so a descriptor the run left open would still
  // hold the directory and make this throw.
  EXPECT_NO_THROW(DataDirLock::acquire(dir.prefix()));
}

TEST_F(StartedOrv, AHangUpSavesTheStoreAndBringsTheFutureHeaderUpToDate) {
  // Jobs are numbered from 1. The priority is the third number of the record line, so "1,16,2"
  // must become "1,16,1" in the saved store.
  state.jobs.job(1).priority = 1;
  state.jobs.unsavedChanges = true;
  FutureJobRecord due;
  due.effectiveDate = " 8- 1-87";
  due.functionSlot = 16;
  due.enteredDate = " 7-22-87";
  due.description = description("Renew the car insurance");
  // Record 1 is the header, so the first job appended becomes record 2.
  ASSERT_EQ(state.future->append(due), 2);
  state.future->setFutureChanged();

  EXPECT_EQ(saveAfterHangUp(state), kExitHangUp);
  EXPECT_EQ(dir.read("CURDAT.OVT"),
            currentHead("\"07-22-1987\",\"12:00:00\"", 1, 0) +
                crlfLines({"1,16,1,\" 7-20-87\"", description("Call the printer man")}));
  // The header is the first 75 bytes (8+2+2+6+2+53+2). Its next due date must move from 12-31-99
  // to the new job's 8-1-87, with 2 both as the last record and as the record due next.
  EXPECT_EQ(dir.read("FUTDAT.OVT").substr(0, 75), futureHeader(" 8- 1-87", 2, 2, 0));
  EXPECT_FALSE(state.future.has_value());
}

TEST_F(OrvStartup, AHangUpWithNothingChangedWritesNothing) {
  auto before = dataFilesOf(dir);
  HeadlessBackend backend = backendFor(dir, "");
  Console console(backend);
  OrvState state(console);
  ASSERT_EQ(startUp(state), StartOutcome::Ready);
  // The exit code is the same whether or not there was something to save.
  EXPECT_EQ(saveAfterHangUp(state), kExitHangUp);
  EXPECT_EQ(dataFilesOf(dir), before);
}

// A write limit below the size of the store makes its save fail as on a
// full disk.
TEST_F(StartedOrv, AFailedSaveNamesTheStoreAndLeavesTheOldFile) {
  auto before = dataFilesOf(dir);
  state.jobs.unsavedChanges = true;
  // Declared outside the block so that the checks run after the limit's scope has ended. Being
  // optional, it also tells a save that did not throw from one with an empty message.
  std::optional<std::string> message;
  {
    // The store is 275 bytes: 199 for the head and 76 for its one job. It therefore breaks the
    // limit while the header stays under it.
    FileSizeLimit limit(100);  // the future header (75 bytes) still fits
    try {
      leaveOrv(state, ExitPath::Exit);
    } catch (const SaveError& error) {
      message = error.what();
    }
  }
  ASSERT_TRUE(message.has_value()) << "the save did not fail";
  EXPECT_NE(message->find("CURDAT.OVT"), std::string::npos) << *message;
  EXPECT_NE(message->find("File too large"), std::string::npos) << *message;
  EXPECT_EQ(dataFilesOf(dir), before);
  EXPECT_FALSE(state.future.has_value()) << "files closed after the failure";
  std::error_code ignored;
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ignored)) {
    // rfind with position 0 tests for a prefix, and the comparison adds 1 for each match. The dot
    // at the end of the prefix keeps CURDAT.OVT itself from being counted.
    leftovers += entry.path().filename().string().rfind("CURDAT.OVT.", 0) == 0;
  }
  EXPECT_EQ(leftovers, 0) << "the half-written copy is removed";
}

// A save that fails after a command says so and the run goes on, the change
// kept in memory; the exit tries once more and ends with one message, the
// save not tried twice there.
TEST_F(OrvStartup, AFailedSaveAtExitEndsWithOneMessage) {
  auto before = dataFilesOf(dir);
  // The snapshot after the 8 catches the first failed save. The 6 leaves ORV, where the save fails
  // again, and the x is for the key the final message waits for.
  HeadlessBackend backend = backendFor(dir, "8<snap:failed> 6x");
  RunOutcome outcome;
  {
    FileSizeLimit limit(100);
    outcome = runOrvWith(backend);
  }
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_SCREEN_CONTAINS(backend.snapshot("failed"), "could not be saved");
  EXPECT_SCREEN_CONTAINS(backend.snapshot("failed"), "The changes are kept");
  const std::string& message = outcome.exitMessage;
  std::size_t first = message.find("could not be saved");
  ASSERT_NE(first, std::string::npos) << message;
  // Searching on from just past the first match must find nothing, or the same failure would be
  // reported twice.
  EXPECT_EQ(message.find("could not be saved", first + 1), std::string::npos) << message;
  EXPECT_EQ(dataFilesOf(dir), before);
}

// A fault of another file that ends ORV costs none of the changes to the
// current jobs; a failed save of the store itself is not tried again.
TEST_F(StartedOrv, AFaultThatEndsTheRunSavesTheCurrentJobsFirst) {
  // The sort order is kept in the store's first line, so reading back the head alone tells whether
  // a save took place.
  state.jobs.sortOption = ListOrder::ByFunction;
  state.jobs.unsavedChanges = true;
  std::string message = saveBeforeEnding(state, FatalError("FUTDAT.OVT: cannot read (I/O)"));
  EXPECT_EQ(message,
            "FUTDAT.OVT: cannot read (I/O) The changes to the current jobs were saved to " +
                dir.file("CURDAT.OVT") + ".");
  EXPECT_EQ(readCurrentFileHead(dir.file("CURDAT.OVT")).sortOption, ListOrder::ByFunction);
  EXPECT_FALSE(state.jobs.unsavedChanges);

  // Taken again because the first half of the test has just rewritten the store.
  auto before = dataFilesOf(dir);
  state.jobs.sortOption = ListOrder::ByPriority;
  // Marks a change as pending once more, so the unchanged files below show that the save was held
  // back and not merely unnecessary.
  state.jobs.unsavedChanges = true;
  // An error that already reports the failed save comes back word for word, without the sentence
  // about saved changes.
  EXPECT_EQ(saveBeforeEnding(state, CurrentJobsNotSaved("not saved")), "not saved");
  EXPECT_EQ(dataFilesOf(dir), before);
}

// The directory flush fails after the new store is in place: the message says
// the file holds the run's changes, so nobody types the jobs in again.
TEST_F(StartedOrv, AFailedDirectoryFlushAfterTheSaveSaysTheChangesAreInTheFile) {
  identifyJobs(state);
  // The undo log's, the new copy's, then the directory.
  DiskFault directoryFlush(DiskCall::Flush, 3, EIO);
  state.jobs.sortOption = ListOrder::ByFunction;
  state.jobs.unsavedChanges = true;
  std::string message;
  try {
    leaveOrv(state, ExitPath::Exit);
    FAIL() << "no error";
  } catch (const SaveError& error) {
    message = error.what();
  }
  // Such wording would tell the user that the old contents are still in place, which is untrue
  // once the new store has replaced them.
  EXPECT_EQ(message.find("held before"), std::string::npos) << message;
  EXPECT_NE(message.find(dir.file("CURDAT.OVT") + " holds the latest changes"), std::string::npos)
      << message;
  EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
  // Reading the new order back from disk proves that the replacement came before the flush that
  // failed.
  EXPECT_EQ(readCurrentFileHead(dir.file("CURDAT.OVT")).sortOption, ListOrder::ByFunction);
}

}  // namespace
}  // namespace orvante::test
