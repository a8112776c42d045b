// orv --done, --delete, --edit, --defer and --new-function: the files each
// change writes (the screen's own bytes where the screen makes the same
// change), the identities the jobs keep, the confirmations, the numbers
// kept by --list and every refusal, which writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "orv/cli/listed_numbers.h"
#include "orv/exit_paths.h"
#include "orv/remove_job.h"
#include "shared/console/headless_backend.h"
#include "shared/store/job_ids.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/held_reservation.h"

namespace orvante::test {
namespace {

// Runs orv's changing options against a small fixed data set and compares the four data files
// afterwards, as bytes or as reloaded records. Two numberings run through the tests: the number a
// command takes follows priority, while the slot is the job's place in the store, so number 2 is
// slot 3 and number 3 is slot 2. What a number means also depends on an earlier --list, whose
// record lies outside these four files, so writeFiles() does not reset it. Refusals are checked
// against a snapshot taken before the command.
const char* const kDataFiles[] = {kCurrentFileName, kFutureFileName, kHistoryFileName,
                                  kJobIdsFileName};

// A missing file is entered as empty text, so every map has the same four keys and two of them can
// be compared directly. An absent file and an empty one therefore count as equal here.
std::map<std::string, std::string> dataFilesIn(const TempDataDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : kDataFiles) files[name] = dir.exists(name) ? dir.read(name) : "";
  return files;
}

// In the saved order, by priority: 1 Fix the tap (A), 2 Buy stamps (B),
// 3 Send the report (C). Each job has its identity, as after a save of orv.
class ShellChanges : public testing::Test {
 protected:
  // The slots are 1 Fix the tap, 2 Send the report and 3 Buy stamps, which is not the order by
  // priority. A command that took a list number for a slot would change the wrong job for 2 and 3.
  // Buy stamps has no function, so the edit that gives it one starts from none.
  ShellChanges() {
    store = storeWith(
        {"Home", "Work"},
        {{1, 1, "Fix the tap"}, {2, 3, "Send the report"}, {kNoFunction, 2, "Buy stamps"}});
    writeFiles();
  }
  // Puts back all four data files, so a loop can call it before each case and start from the same
  // jobs. idOf is refilled on each call, so a test has to read an identity after the call, not
  // keep one from before it.
  void writeFiles() {
    // The identities are noted on a copy, which leaves store as the plain data the tests compare
    // with. The copy and ids have to go through the same noteCurrentIds() call, or idOf would not
    // match what goes into the identities file.
    CurrentJobs identified = store;
    JobIds ids;
    noteCurrentIds(ids, identified);
    writeStore(dir, store);
    dir.write(kJobIdsFileName, jobIdsBytes(ids));
    writeFuture(dir, {});
    writeHistory(dir, {});
    // Slots count from 1. The padding at the end of a description is trimmed for the key, so tests
    // can look a job up by its plain text.
    for (int slot = 1; slot <= identified.count; ++slot) {
      idOf[std::string(trimRight(identified.job(slot).description))] = identified.job(slot).id;
    }
  }
  // The current jobs as the next start loads them, with their identities.
  CurrentJobs loaded() const {
    CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
    takeCurrentIds(readJobIds(dir.file(kJobIdsFileName)).ids, jobs);
    return jobs;
  }
  JobIds ids() const { return readJobIds(dir.file(kJobIdsFileName)).ids; }

  TempDataDir dir;
  CurrentJobs store;
  std::map<std::string, std::string> idOf;  // each job's identity, by description
};

// The data files after the screen removed the jobs in slots, one at a time,
// each with its key (H or D), from the same files, and left orv.
std::map<std::string, std::string> screenRemovalWrites(const TempDataDir& from,
                                                       const std::vector<int>& slots,
                                                       const std::string& keys) {
  // The screen works on copies in a directory of its own. The files in from stay as they were, and
  // the shell command can start from the same bytes.
  TempDataDir screenDir;
  for (const auto& [name, bytes] : dataFilesIn(from)) screenDir.write(name, bytes);
  HeadlessBackend backend;
  backend.setDate(kSystemDate);
  backend.setTime(kSystemTime);
  // The script has to hold one key for each slot, in the same order, since each removal asks for
  // its own choice.
  backend.keys(keys);
  Console console(backend);
  // The state is put together by hand in place of a whole run of the program. The prefix points at
  // the copies, and today has to be the date the shell command sees too: a job done is written to
  // the history with it, and another date would make the files differ.
  OrvState state(console);
  state.dataPrefix = screenDir.prefix();
  state.today = todayFromSystemDate(kSystemDate);
  state.jobs = loadCurrentJobs(screenDir.file(kCurrentFileName));
  state.ids = readJobIds(screenDir.file(kJobIdsFileName)).ids;
  // This needs the jobs and the identities loaded just above. Without it the jobs in memory would
  // not carry the identities on file, and those saved at the end could differ from the shell's.
  takeCurrentIds(state.ids, state.jobs);
  // The slots are those of the store before the first removal. With {1, 2} the second is still
  // Send the report after slot 1 has gone, so a new case must not shift its slots for the removals
  // before it.
  for (int slot : slots) removeJob(state, slot);
  saveChanges(state);
  return dataFilesIn(screenDir);
}

// The numbers follow the list and the slots follow the store: --done 3 1 becomes slots 2 and 1
// with two H keys. The order within a case counts, because the history and the confirmations take
// the jobs in the order of the arguments.
TEST_F(ShellChanges, DoneAndDeleteWriteWhatTheScreensHAndDWrite) {
  const struct {
    std::vector<std::string> args;
    std::vector<int> slots;  // the jobs the numbers name, in the store
    const char* keys;
    const char* confirmation;
  } cases[] = {
      {{"--done", "3"}, {2}, "H", "Into the history, completed 1987-07-22: Send the report\n"},
      {{"--done", "3", "1"},
       {2, 1},
       "HH",
       "Into the history, completed 1987-07-22: Send the report\n"
       "Into the history, completed 1987-07-22: Fix the tap\n"},
      {{"--delete", "2"}, {3}, "D", "Deleted: Buy stamps\n"},
      {{"--delete", "1", "3"}, {1, 2}, "DD", "Deleted: Fix the tap\nDeleted: Send the report\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    writeFiles();
    // The screen's result has to be worked out before orv runs, because orv changes the very files
    // that are copied here.
    std::map<std::string, std::string> screen = screenRemovalWrites(dir, c.slots, c.keys);
    CommandResult result = orv(dir, c.args);
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, c.confirmation);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dataFilesIn(dir), screen);
  }
}

// Each job done keeps its identity in the history; the others keep theirs.
TEST_F(ShellChanges, DoneJobsCarryTheirIdentitiesIntoTheHistory) {
  ASSERT_EQ(orv(dir, {"--done", "1", "3"}).status, kExitOk);
  HistoryFile history = HistoryFile::openForViewing(dir.file(kHistoryFileName));
  // Record 1 is the header, so an empty history ends at record 1 and two jobs done bring it to 3.
  // The jobs are read back from records 2 and 3, hence the n - 2 into done.
  ASSERT_EQ(history.lastRecord(), 3);
  JobIds now = ids();
  const char* done[] = {"Fix the tap", "Send the report"};
  for (int n = 2; n <= 3; ++n) {
    HistoryRecord record = history.readRecord(n);
    EXPECT_EQ(trimRight(record.description), done[n - 2]);
    EXPECT_EQ(record.date, " 7-22-87");
    EXPECT_EQ(historyIdOf(now, n, record), idOf[done[n - 2]]);
  }
  CurrentJobs jobs = loaded();
  ASSERT_EQ(jobs.count, 1);
  EXPECT_EQ(jobs.job(1).id, idOf["Buy stamps"]);
}

// Each case gives one option, and the last gives all three at once; the columns also state the
// values that must stay. A priority may be a letter in either case or a digit, so "a" is stored as
// 1 and "5" is confirmed as E. A function may be given by its first letter, so "w" finds Work.
TEST_F(ShellChanges, EditChangesWhatIsGivenAndKeepsTheIdentity) {
  const struct {
    std::vector<std::string> args;
    const char* confirmation;
    int slot;  // the job in the store
    const char* description;
    int priority;
    int functionSlot;
  } cases[] = {
      {{"--edit", "1", "--text", "Fix the sink"},
       "Edited a current job, priority A, function Home: Fix the sink\n",
       1,
       "Fix the sink",
       1,
       1},
      {{"--edit", "3", "--priority", "a"},
       "Edited a current job, priority A, function Work: Send the report\n",
       2,
       "Send the report",
       1,
       2},
      {{"--edit", "2", "--function", "w"},
       "Edited a current job, priority B, function Work: Buy stamps\n",
       3,
       "Buy stamps",
       2,
       2},
      {{"--edit", "2", "--text", "Buy 10 stamps", "--priority", "5", "--function", "Home"},
       "Edited a current job, priority E, function Home: Buy 10 stamps\n",
       3,
       "Buy 10 stamps",
       5,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confirmation);
    writeFiles();
    // Read after writeFiles() has refilled idOf, and by the description in store, because the edit
    // may change the text on file.
    const std::string id = idOf[std::string(trimRight(store.job(c.slot).description))];
    CommandResult result = orv(dir, c.args);
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, c.confirmation);
    CurrentJobs jobs = loaded();
    ASSERT_EQ(jobs.count, 3);
    // The job is looked for in its old slot: an edit does not move it in the store, even when a
    // new priority moves its row in the list. Number 3 raised to priority A is still in slot 2.
    const JobRecord& job = jobs.job(c.slot);
    EXPECT_EQ(job.description, fitDescription(c.description));
    EXPECT_EQ(job.priority, c.priority);
    EXPECT_EQ(job.functionSlot, c.functionSlot);
    EXPECT_EQ(job.enteredDate, store.job(c.slot).enteredDate);
    EXPECT_EQ(job.id, id) << "the job keeps its identity";
  }
  writeFiles();
  // The text has 50 + 14 = 64 characters. The first 55 are kept, which is the fifty letters and "
  // over". The edit still succeeds, and the cut is told on the error stream.
  std::string longer = std::string(50, 'b') + " over the edge";
  CommandResult cut = orv(dir, {"--edit", "1", "--text", longer});
  EXPECT_EQ(cut.status, kExitOk);
  EXPECT_EQ(cut.err, "orv: the description is longer than 55 characters; kept: \"" +
                         std::string(50, 'b') + " over\"\n");
}

TEST_F(ShellChanges, DeferMakesAOneTimeFutureJobWithTheJobsIdentity) {
  CommandResult result = orv(dir, {"--defer", "1", "--due", "1987-08-01"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            "Deferred to a one-time future job for 1987-08-01, function Home: Fix the tap\n");
  // The expected file is built whole and compared as bytes. The header is record 1, so the
  // deferred job is record 2, which makes it both the last record and the next one due.
  FutureFileHeader header;
  header.nextDueDate = " 8- 1-87";
  header.lastRecord = 2;
  header.nextDueRecord = 2;
  // The job keeps its function slot and the date it was first entered; the day it is deferred to
  // becomes its due date.
  FutureJobRecord record{" 8- 1-87", 1, store.job(1).enteredDate, fitDescription("Fix the tap"),
                         kOneTime};
  EXPECT_EQ(dir.read(kFutureFileName), encodeFutureHeader(header) + encodeFutureRecord(record));
  EXPECT_EQ(futureIdOf(ids(), 2, record), idOf["Fix the tap"]);
  CurrentJobs jobs = loaded();
  // The jobs left close the gap in slot order, not in order of priority: Send the report moves
  // from slot 2 to 1 and Buy stamps from 3 to 2.
  ASSERT_EQ(jobs.count, 2);
  EXPECT_EQ(jobs.job(1).id, idOf["Send the report"]);
  EXPECT_EQ(jobs.job(2).id, idOf["Buy stamps"]);
}

TEST_F(ShellChanges, NewFunctionNamesTheFirstFreeSlot) {
  // "xxxxxx" stands for a slot without a function. The new name has to go into slot 2, between the
  // two in use, rather than after Work in slot 4.
  writeStore(dir, storeWith({"Home", "xxxxxx", "Work"}, {}));
  CommandResult named = orv(dir, {"--new-function", "garden"});
  ASSERT_EQ(named.status, kExitOk) << named.err;
  EXPECT_EQ(named.out, "Named a new function: Garden\n") << "its first letter raised";
  EXPECT_EQ(loaded().functionName(2), "Garden");
  EXPECT_EQ(orv(dir, {"--add", "Dig", "--function", "Garden"}).status, kExitOk);

  // A data set without functions: the refusal names the command that makes one.
  writeStore(dir, storeWith({}, {}));
  CommandResult none = orv(dir, {"--add", "x", "--function", "Home"});
  EXPECT_EQ(none.status, kExitUsage);
  EXPECT_NE(none.err.find("no function has been named yet (orv --new-function NAME names one)"),
            std::string::npos)
      << none.err;
  ASSERT_EQ(orv(dir, {"--new-function", "Home"}).status, kExitOk);
  EXPECT_EQ(orv(dir, {"--add", "x", "--function", "Home"}).status, kExitOk);
}

// What --list showed stays the numbers' meaning, in each of its formats:
// a number whose row another job took since is refused; one whose job
// stands where it stood is taken.
TEST_F(ShellChanges, NumbersAreThoseListedUntilTheListChanges) {
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    writeFiles();
    ASSERT_EQ(orv(dir, {"--list", "--format", format}).status, kExitOk);
    // A job of priority A comes in as row 2 (after Fix the tap).
    ASSERT_EQ(orv(dir, {"--add", "New", "--priority", "A"}).status, kExitOk);
    const std::map<std::string, std::string> before = dataFilesIn(dir);
    // The listing had 2 Buy stamps and 3 Send the report. After the add the rows are Fix the tap,
    // New, Buy stamps, Send the report, so 2 would now hit New and 3 would hit Buy stamps. Both
    // are refused, although both rows exist.
    for (const char* number : {"2", "3"}) {
      CommandResult stale = orv(dir, {"--delete", number});
      EXPECT_EQ(stale.status, kExitUsage);
      EXPECT_NE(stale.err.find("job " + std::string(number) + " is not the job listed as " +
                               number + " any more: list again"),
                std::string::npos)
          << stale.err;
      EXPECT_EQ(dataFilesIn(dir), before);
    }
    // Row 4 exists by now, but the list last shown ended at 3, and it is that list the number is
    // checked against.
    CommandResult beyond = orv(dir, {"--done", "4"});
    EXPECT_EQ(beyond.status, kExitUsage);
    EXPECT_NE(beyond.err.find("there was no job 4 in the list last shown (3 jobs): list again"),
              std::string::npos)
        << beyond.err;
    EXPECT_EQ(orv(dir, {"--done", "1"}).out,
              "Into the history, completed 1987-07-22: Fix the tap\n");
    // The change moved every row up: job 1 is now another.
    EXPECT_EQ(orv(dir, {"--done", "1"}).status, kExitUsage);
    // A fresh listing gives the numbers their meaning back: the rows are now New, Buy stamps and
    // Send the report, so 1 is New.
    ASSERT_EQ(orv(dir, {"--list", "--format", format}).status, kExitOk);
    EXPECT_EQ(orv(dir, {"--delete", "1"}).out, "Deleted: New\n");
  }
}

TEST_F(ShellChanges, TheListingIsKeptForItsOwnerOnly) {
  ASSERT_EQ(orv(dir, {"--list"}).status, kExitOk);
  const std::string directory = runStateDirectoryOf(dir);
  struct stat file {
  }, folder{};
  ASSERT_EQ(::stat(listingRecordPath(directory, dir.prefix()).c_str(), &file), 0);
  ASSERT_EQ(::stat(directory.c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // Another data set keeps its own.
  TempDataDir other;
  EXPECT_NE(listingRecordPath(directory, other.prefix()),
            listingRecordPath(directory, dir.prefix()));
  // A damaged one is not taken for the rows as they stand.
  std::string path = listingRecordPath(directory, dir.prefix());
  std::string kept = readWholeFile(path);
  // Keeps the first two lines with their line ends: the inner find gives the end of line one, the
  // outer one the end of line two. What follows them is one line for each row, and a line that
  // cannot be read there has to stop the command.
  std::string head = kept.substr(0, kept.find('\n', kept.find('\n') + 1) + 1);
  writeConfigFile(path, head + "not a fingerprint\n");
  CommandResult damaged = orv(dir, {"--done", "1"});
  EXPECT_EQ(damaged.status, kExitUsage);
  EXPECT_NE(damaged.err.find("are damaged: list again"), std::string::npos) << damaged.err;
}

// The same rows listed again leave the file kept as it is (no new file in
// its place); a file no longer owner only, or rows changed since, are kept
// anew.
TEST_F(ShellChanges, TheSameListingAgainKeepsItsFile) {
  ASSERT_EQ(orv(dir, {"--list"}).status, kExitOk);
  const std::string path = listingRecordPath(runStateDirectoryOf(dir), dir.prefix());
  const std::string kept = readWholeFile(path);
  auto inodeOf = [&] {
    struct stat file {};
    EXPECT_EQ(::stat(path.c_str(), &file), 0);
    return file.st_ino;
  };
  // The inode tells a file left in place from a new one put there with the same bytes, which
  // comparing the contents alone would miss.
  const ino_t first = inodeOf();
  for (const char* format : {"text", "csv", "json"}) {
    ASSERT_EQ(orv(dir, {"--list", "--format", format}).status, kExitOk);
    EXPECT_EQ(inodeOf(), first) << format;
    EXPECT_EQ(readWholeFile(path), kept) << format;
  }
  // The rows are unchanged here and just the mode is wrong, so listing again has to restore 0600
  // even though the bytes already match.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(orv(dir, {"--list"}).status, kExitOk);
  struct stat file {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(readWholeFile(path), kept);
  ASSERT_EQ(orv(dir, {"--add", "New", "--priority", "A"}).status, kExitOk);
  ASSERT_EQ(orv(dir, {"--list"}).status, kExitOk);
  std::string changed = readWholeFile(path);
  EXPECT_NE(changed, kept);
  EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'), 2 + 4);  // two lines, four rows
}

// Without a listing kept, a number is the row as the list stands.
TEST_F(ShellChanges, WithoutAListingANumberIsTheRowNow) {
  CommandResult result = orv(dir, {"--done", "2"});
  EXPECT_EQ(result.out, "Into the history, completed 1987-07-22: Buy stamps\n");
  // The first --done left two jobs and kept no listing itself. The refusal therefore counts the
  // jobs as they stand and does not speak of a list last shown.
  CommandResult beyond = orv(dir, {"--done", "3"});
  EXPECT_EQ(beyond.status, kExitUsage);
  EXPECT_NE(beyond.err.find("there is no job 3: the list has 2 jobs"), std::string::npos)
      << beyond.err;
}

TEST_F(ShellChanges, RefusalsWriteNothing) {
  // Every slot gets a name, so --new-function has nowhere to go. The names begin with A to O, so
  // Zed clashes with none of them and the refusal can come from the full table alone. names needs
  // at least kStoredFunctions entries.
  CurrentJobs fullTable = store;
  const char* names[] = {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh",
                         "Ii", "Jj", "Kk", "Ll", "Mm", "Nn", "Oo"};
  for (int slot = 1; slot <= kStoredFunctions; ++slot) fullTable.functions[slot] = names[slot - 1];
  // A case that leaves out the last two fields expects a usage error on the fixture's own store.
  // The full table is no mistake in the arguments, so it expects kExitFailure. Each args needs two
  // entries or more, as the trace below reads the first two.
  const struct {
    std::vector<std::string> args;
    const char* message;
    int status = kExitUsage;
    const CurrentJobs* jobs = nullptr;  // the store, when not the fixture's
  } cases[] = {
      {{"--done", "4"}, "there is no job 4: the list has 3 jobs"},
      {{"--done", "x"}, "--done 'x': give the job's number"},
      {{"--done", "0"}, "--done '0': give the job's number"},
      {{"--delete", "1", "2", "1"}, "--delete: job 1 is given twice"},
      {{"--edit", "1"}, "--edit: give what to change: --text, --priority or --function"},
      {{"--edit", "1", "--function", "Garden"},
       "there is no function 'Garden'; the functions are: Home, Work"},
      {{"--edit", "1", "--priority", "F"}, "--priority 'F': give A to E or 1 to 5"},
      {{"--edit", "1", "--text", "  "}, "--text: the description is blank"},
      {{"--edit", "1", "2", "--text", "x"}, "unexpected argument '2'"},
      {{"--text", "x", "--done", "1"}, "--text goes with --edit"},
      {{"--defer", "1"}, "--defer needs --due"},
      {{"--defer", "1", "--due", "1987-02-30"}, "--due 1987-02-30: February 1987 has no 30th"},
      {{"--defer", "1", "--due", "1987-07-22"},
       "a job is deferred to a day after today, and 1987-07-22 is not"},
      {{"--defer", "1", "--due", "1987-07-01"}, "and 1987-07-01 is not"},
      {{"--defer", "4", "--due", "1987-08-01"}, "there is no job 4"},
      {{"--new-function", "home"}, "there is a function Home already"},
      {{"--new-function", "WORK"}, "there is a function Work already"},
      {{"--new-function", "Hobby"}, "the function Home begins with the same character"},
      {{"--new-function", "Garden1"}, "a name is at most 6 characters"},
      {{"--new-function", "a\"b"}, "no control character and no double quote"},
      {{"--new-function", "Zed"}, "no function slot is free", kExitFailure, &fullTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    writeFiles();
    if (c.jobs != nullptr) writeStore(dir, *c.jobs);
    // Taken after the case's own store is in place, so a table that differs from the fixture's
    // does not count as something the command wrote.
    const std::map<std::string, std::string> before = dataFilesIn(dir);
    CommandResult result = orv(dir, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dataFilesIn(dir), before);
  }
}

// Each command here would be accepted if the directory were free, so the reservation is the one
// thing left to refuse it. The status is kExitFailure, not the usage error that wrong arguments
// give.
TEST_F(ShellChanges, RefusedWhileAnotherProgramHoldsTheDataDirectory) {
  const std::map<std::string, std::string> before = dataFilesIn(dir);
  HeldReservation held(dir.prefix());
  ASSERT_TRUE(held.held());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--done", "1"}, std::vector<std::string>{"--delete", "1"},
        std::vector<std::string>{"--edit", "1", "--priority", "B"},
        std::vector<std::string>{"--defer", "1", "--due", "1987-08-01"},
        std::vector<std::string>{"--new-function", "Garden"}}) {
    SCOPED_TRACE(args[0]);
    CommandResult result = orv(dir, args);
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find("in use"), std::string::npos) << result.err;
    EXPECT_EQ(dataFilesIn(dir), before);
  }
}

}  // namespace
}  // namespace orvante::test
