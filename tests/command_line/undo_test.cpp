// orv --undo: each kind of change, made on the screen, from the shell, by
// the sequencer or by a merge, taken back to the very bytes the files held
// before it, said in one line; the changes before it in turn, as many as the
// log keeps; refused when a file was changed since by something else.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "orvseq/orvseq.h"
#include "shared/store/job_ids.h"
#include "shared/store/undo_log.h"
#include "tests/command_line/command_fixture.h"
#include "tests/orvseq/sequencer_fixture.h"
#include "tests/support/future_fixture.h"
#include "tests/support/held_reservation.h"
#include "tests/support/history_fixture.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

// The files an undo gives back. An ORVJOBS.IDS the change made stays,
// empty, which says what no file says: no identities yet.
std::map<std::string, std::string> undoneFiles(const TempDataDir& dir) {
  // A file that does not exist gets no entry, so one that a change created and the undo left
  // behind makes the maps differ. The identities file is the exception: absent before and empty
  // after compare as equal.
  std::map<std::string, std::string> files;
  for (const char* name : {kCurrentFileName, kFutureFileName, kHistoryFileName, kJobIdsFileName}) {
    if (dir.exists(name)) files[name] = dir.read(name);
  }
  if (files.count(kJobIdsFileName) && files[kJobIdsFileName].empty()) files.erase(kJobIdsFileName);
  return files;
}

// Runs a whole program on scripted keys. The script has to lead out of the program again, or the
// run asks for a key that is not there and scriptEnded reports it.
void runOnTheScreen(const TempDataDir& dir, const std::function<int(Console&)>& program,
                    const std::string& keys) {
  HeadlessBackend backend = backendFor(dir, keys);
  RunOutcome outcome = runProgram(program, backend);
  forgetHandedOverReservation();
  EXPECT_FALSE(outcome.scriptEnded) << "the run waits for a key";
}

// One current job, no future jobs, and a history that is just its header, record 1. No identities
// file is written, so a change made from here may be what creates it.
void writeOneJobAndNoFuture(const TempDataDir& dir) {
  dir.write(kCurrentFileName, storeWithOneJob());
  dir.write(kFutureFileName, futureFile("12-31-99", 0, 0, {}));
  dir.write(kHistoryFileName, historyHeaderBytes(1));
}

// setUp writes the files before the snapshot is taken and change makes a single change after it.
// told is the whole output of --undo, with its line end.
struct UndoCase {
  const char* name;
  std::function<void(const TempDataDir&)> setUp;
  std::function<void(const TempDataDir&)> change;
  const char* told;  // what --undo says
};

std::vector<UndoCase> undoCases() {
  return {
      {"an add from the shell", writeOneJobAndNoFuture,
       [](const TempDataDir& dir) {
         // A failed ASSERT leaves just this lambda, not the test that called it. The test's own
         // check that the files changed then stops the case.
         ASSERT_EQ(orv(dir, {"--add", "Send the report"}).status, kExitOk);
       },
       "took back: 'Send the report' added\n"},
      {"a removal into the history on the screen", writeOneJobAndNoFuture,
       [](const TempDataDir& dir) { runOnTheScreen(dir, runOrv, "<Enter>4<Enter>HX"); },
       "took back: 'Call the printer man' removed into the history\n"},
      {"a deferral on the screen", writeOneJobAndNoFuture,
       [](const TempDataDir& dir) { runOnTheScreen(dir, runOrv, "<Enter>5<Enter><Enter>yX"); },
       "took back: 'Call the printer man' deferred\n"},
      {"a future job added on the screen",
       [](const TempDataDir& dir) {
         writeStore(dir, storeWith({"Home", "Work"}, {{1, 2, "Fix the roof"}}));
         dir.write(kFutureFileName, futureFile("12-31-99", 0, 0, {}));
       },
       [](const TempDataDir& dir) {
         runOnTheScreen(dir, runOrv, "F2Pay the gas bill<Enter>hau15<Enter><Enter>X");
       },
       "took back: the future job 'Pay the gas bill' added\n"},
      {"the sequencer's new order of the functions",
       [](const TempDataDir& dir) {
         // Both the current job and the future one belong to function slot 3, so a new order of
         // the functions concerns two files, and the undo has to give both back.
         dir.write(kCurrentFileName, orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")}));
         dir.write(kFutureFileName,
                   futureFile(" 8- 1-87", 2, 0,
                              {futureRecord({" 8- 1-87", 3, " 6- 1-87", "Clean the pond", 1})}));
       },
       [](const TempDataDir& dir) { runOnTheScreen(dir, runOrvseq, "<Up>0<F10><F5>"); },
       "took back: the functions renamed or re-sequenced\n"},
  };
}

TEST(Undo, EachKindOfChangeGivesTheFilesBackAsTheyWere) {
  for (const UndoCase& c : undoCases()) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    c.setUp(dir);
    const auto before = undoneFiles(dir);
    c.change(dir);
    // Without this check, a change that did nothing would let an undo that does nothing pass the
    // comparison further down.
    ASSERT_NE(undoneFiles(dir), before) << "the change changed nothing";
    CommandResult undo = orv(dir, {"--undo"});
    EXPECT_EQ(undo.status, kExitOk) << undo.err;
    EXPECT_EQ(undo.out, c.told);
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(undoneFiles(dir), before);
    // The change taken back leaves the log, and the undo is not kept as a change of its own. A
    // further --undo therefore goes one step further back and does not redo.
    EXPECT_TRUE(keptChangeLabels(dir.prefix()).empty()) << "the change left the log";
  }
}

TEST(Undo, AMergeWithTheVdirIsTakenBackWithTheSyncStateLeftAsItIs) {
  SyncWorld world;
  writeStore(world.dir, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
  writeFuture(world.dir, {});
  // The first merge settles the job already here. The snapshot is taken after it, so the undo
  // below is measured against the second merge alone, which brings in one item.
  ASSERT_EQ(world.sync().status, kExitOk);
  const auto afterFirst = undoneFiles(world.dir);
  world.writeItem("phone-1.ics",
                  otherDeviceItem("phone-1", {"SUMMARY:Feed the cat", "STATUS:NEEDS-ACTION"}));
  ASSERT_EQ(world.sync().status, kExitOk);
  ASSERT_EQ(world.jobs().count, 2) << "the phone's to-do came in";
  // Read before the undo, because the sync state must come out as the merge left it while the data
  // files go back. It still knows phone-1, whose job is gone again.
  const std::string stateAfterMerge = world.dir.read(kSyncStateFileName);

  CommandResult undo = orv(world.dir, {"--undo"});
  EXPECT_EQ(undo.status, kExitOk) << undo.err;
  EXPECT_EQ(undo.out, "took back: a merge with the vdir (1 change)\n");
  EXPECT_EQ(undoneFiles(world.dir), afterFirst);
  EXPECT_EQ(world.dir.read(kSyncStateFileName), stateAfterMerge)
      << "the next merge sees the job gone here";
}

TEST(Undo, TwoUndosInARowTakeBackTheLastChangeThenTheOneBefore) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  // One snapshot is taken before each add. The first undo has to match the one between the two
  // adds, and the second undo the one from before both.
  const auto original = undoneFiles(dir);
  ASSERT_EQ(orv(dir, {"--add", "Send the report"}).status, kExitOk);
  const auto afterFirst = undoneFiles(dir);
  ASSERT_EQ(orv(dir, {"--add", "Book the hall", "--priority", "A"}).status, kExitOk);

  EXPECT_EQ(orv(dir, {"--undo"}).out, "took back: 'Book the hall' added\n");
  EXPECT_EQ(undoneFiles(dir), afterFirst);
  EXPECT_EQ(orv(dir, {"--undo"}).out, "took back: 'Send the report' added\n");
  EXPECT_EQ(undoneFiles(dir), original);
  // A third undo finds the log empty. That is told on standard output with a status of success.
  CommandResult none = orv(dir, {"--undo"});
  EXPECT_EQ(none.status, kExitOk);
  EXPECT_EQ(none.out, "Nothing to undo: " + dir.file(kUndoLogFileName) + " keeps no change.\n");
}

TEST(Undo, TheTwentyFirstChangeDropsTheOldest) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  // states[0] holds the files at the start and states[n] those after add n, so taking back add n
  // must give states[n - 1].
  std::vector<std::map<std::string, std::string>> states = {undoneFiles(dir)};
  for (int n = 1; n <= kMostUndoChanges + 1; ++n) {
    ASSERT_EQ(orv(dir, {"--add", "Job " + std::to_string(n)}).status, kExitOk);
    states.push_back(undoneFiles(dir));
  }
  EXPECT_EQ(keptChangeLabels(dir.prefix()).size(), static_cast<std::size_t>(kMostUndoChanges));
  // With a limit of twenty there are 21 adds, and the undos run from add 21 down to add 2. The
  // last of them gives states[1], which still holds Job 1, because the record of that add was
  // dropped when the 21st came in.
  for (int n = kMostUndoChanges + 1; n >= 2; --n) {
    SCOPED_TRACE("undo of add " + std::to_string(n));
    EXPECT_EQ(orv(dir, {"--undo"}).out, "took back: 'Job " + std::to_string(n) + "' added\n");
    EXPECT_EQ(undoneFiles(dir), states[static_cast<std::size_t>(n - 1)]);
  }
  EXPECT_EQ(orv(dir, {"--undo"}).out.rfind("Nothing to undo", 0), 0u) << "the first add is gone";
  EXPECT_EQ(undoneFiles(dir), states[1]);
}

// The jobs brought in at start-up are changes of a batch, each kept in the
// journal before the files are written: each is taken back on its own, the
// last first, to the files before the start.
TEST(Undo, JobsBroughtInAtStartUpAreTakenBackOneByOne) {
  TempDataDir dir;
  dir.write(kCurrentFileName, storeWithOneJob());
  // Water the plants comes due twice by the day of the start, once before and once after Renew the
  // passport. The three come in as Water, Renew, Water, which reads the same when taken back from
  // the last.
  dir.write(kFutureFileName,
            futureFile(" 7-15-87", 2, 0,
                       {futureRecord({" 7-15-87", 16, " 6- 1-87", "Water the plants", 2}),
                        futureRecord({" 7-20-87", 16, " 6- 1-87", "Renew the passport", 1})}));
  dir.write(kHistoryFileName, historyHeaderBytes(1));
  const auto before = undoneFiles(dir);
  runOnTheScreen(dir, runOrv, "abcX");
  // One job was there and three came in. The check stops the test if the number is another, since
  // the loop below expects exactly three changes to take back.
  ASSERT_EQ(loadCurrentJobs(dir.file(kCurrentFileName)).count, 4) << "three brought in";
  for (const char* told : {"'Water the plants' brought in from the future jobs",
                           "'Renew the passport' brought in from the future jobs",
                           "'Water the plants' brought in from the future jobs"}) {
    CommandResult undo = orv(dir, {"--undo"});
    EXPECT_EQ(undo.out, "took back: " + std::string(told) + "\n") << undo.err;
  }
  EXPECT_EQ(undoneFiles(dir), before);
}

// A file changed since by something that kept nothing (a hand edit): the
// undo is refused naming the file, and nothing is written.
TEST(Undo, AFileChangedSinceIsRefusedNamingIt) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  ASSERT_EQ(orv(dir, {"--add", "Send the report"}).status, kExitOk);
  // The new store goes straight to the file without an entry in the log, so the file no longer
  // matches what the add left.
  writeStore(dir, storeWith({"Home"}, {{1, 2, "Edited by hand"}}));
  // Taken after the hand edit: it is the edited file that must survive the refused undo, not the
  // one the add wrote.
  const auto before = undoneFiles(dir);
  CommandResult undo = orv(dir, {"--undo"});
  EXPECT_EQ(undo.status, kExitFailure);
  EXPECT_EQ(undo.out, "");
  // rfind() from position 0 can match at the start alone, so this asks whether the message begins
  // with the file's full path.
  EXPECT_EQ(undo.err.rfind("orv: " + dir.file(kCurrentFileName) + " was changed since", 0), 0u)
      << undo.err;
  EXPECT_NE(undo.err.find("Nothing was written"), std::string::npos) << undo.err;
  EXPECT_EQ(undoneFiles(dir), before);
  EXPECT_EQ(keptChangeLabels(dir.prefix()).size(), 1u) << "the change stays in the log";
}

TEST(Undo, NothingToUndoIsSaidAndIsNoFailure) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  const auto before = undoneFiles(dir);
  CommandResult undo = orv(dir, {"--undo"});
  EXPECT_EQ(undo.status, kExitOk);
  EXPECT_EQ(undo.out, "Nothing to undo: " + dir.file(kUndoLogFileName) + " keeps no change.\n");
  EXPECT_EQ(undoneFiles(dir), before);
  // Asking for an undo must not create the log file when there is none.
  EXPECT_FALSE(dir.exists(kUndoLogFileName));
}

TEST(Undo, RefusedWhileAnotherProgramHoldsTheDirectory) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  ASSERT_EQ(orv(dir, {"--add", "Send the report"}).status, kExitOk);
  const auto before = undoneFiles(dir);
  {
    // The reservation lasts to the end of this block. The undo after the block then succeeds,
    // which shows that the refused one did not use up the change in the log.
    HeldReservation other(dir.prefix());
    ASSERT_TRUE(other.held());
    CommandResult undo = orv(dir, {"--undo"});
    EXPECT_EQ(undo.status, kExitFailure);
    EXPECT_NE(undo.err.find("is in use by another ORVANTE program"), std::string::npos) << undo.err;
    EXPECT_EQ(undoneFiles(dir), before);
  }
  EXPECT_EQ(orv(dir, {"--undo"}).out, "took back: 'Send the report' added\n");
}

// The history's mark of the archived functions tells of HISTARK.OVT: the
// viewer setting it after a removal does not stand in the undo's way, and
// the mark stays as the viewer left it.
TEST(Undo, TheArchiveMarkSetSinceStaysAndIsNoChange) {
  TempDataDir dir;
  writeOneJobAndNoFuture(dir);
  // Writes the history again with a blank mark, so that the mark set further down is a real
  // difference from the bytes the removal started from.
  dir.write(kHistoryFileName, historyHeaderBytes(1, ' '));
  const std::string storeBefore = dir.read(kCurrentFileName);
  runOnTheScreen(dir, runOrv, "<Enter>4<Enter>HX");
  std::string history = dir.read(kHistoryFileName);
  history[kArchiveMarkAt] = kArchiveCurrentMarker;  // as the viewer's start marks it
  dir.write(kHistoryFileName, history);
  CommandResult undo = orv(dir, {"--undo"});
  EXPECT_EQ(undo.out, "took back: 'Call the printer man' removed into the history\n") << undo.err;
  EXPECT_EQ(dir.read(kCurrentFileName), storeBefore);
  // The record of the removed job is gone and the header again ends at record 1, yet the mark is
  // the later one. The history is therefore compared with a header built for this, not with its
  // bytes from before the removal.
  EXPECT_EQ(dir.read(kHistoryFileName), historyHeaderBytes(1, kArchiveCurrentMarker));
}

}  // namespace
}  // namespace orvante::test
