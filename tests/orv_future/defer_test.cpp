// Deferring a current job (5/D): through the highlight bar, the picker, the
// future record with the job's own entry date, the job off the list only
// once the record is written; and the job back, asked its priority, when its
// date comes.
#include <gtest/gtest.h>

#include "shared/store/current_file.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Each test starts from two current jobs and an empty future file, runs the program on a key
// script, and then compares screens and file contents. In the job lists the numbers are function
// slot and priority, so "Write report" with priority 1 is listed above "Fix the roof" with
// priority 2, although it is stored second.
class Defer : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    store = storeWith({"Home", "Work"}, {{1, 2, "Fix the roof"}, {2, 1, "Write report"}});
    writeStore(store);
    writeFuture(emptyFutureFile());
  }
  // The saved file carries a date and time, so the expected bytes need the day and clock time of
  // the run.
  std::string savedStore(const CurrentJobs& jobs) {
    return currentFileBytes(jobs, "07-22-1987", "12:00:00");
  }

  CurrentJobs store;
};

// Down is needed because the roof job is on the second row. One week from 7-22 gives 7-29, the
// date on which the second run starts.
TEST_F(Defer, AJobDeferredByAWeekLeavesTheListAndComesBackAWeekLater) {
  RunOutcome outcome = run("<Enter>5<snap:bar><Down><Enter><snap:deferring><Enter>y<snap:list>X");
  EXPECT_FALSE(outcome.scriptEnded);
  const TextPage& bar = snap("bar");
  EXPECT_ROW(bar, 25, "          Hit Enter for  DEFER TO FUTURE      6-eXit    <Esc>-back up");
  EXPECT_ATTRIBUTES(bar, 25, 9, 42, 0x60);
  EXPECT_ATTRIBUTES(bar, 4, 22, 78, 0x60);
  const TextPage& deferring = snap("deferring");
  // The picker draws below the job's heading, four rows lower than on an empty screen: its first
  // line is on row 6 instead of 2, the month prompt on 13 instead of 9.
  EXPECT_SCREEN_READS(deferring, {{1, ""},
                                  {2, "Defering the following job to Future Orvante"},
                                  {3, ""},
                                  {4, "     Home - Fix the roof"},
                                  {6,
                                   " Select Effective Date...Pick future date from Today "
                                   "using cursor arrows,"},
                                  {13, "    Or, Enter Month="}});
  EXPECT_ATTRIBUTES(deferring, 2, 1, 44, makeAttribute(6, 0));
  EXPECT_ATTRIBUTES(deferring, 4, 1, 24, makeAttribute(7, 0));
  const TextPage& list = snap("list");
  EXPECT_ROW(list, 4, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_ROW(list, 5, kListBottom);

  CurrentJobs deferred = store;
  // The deferred job keeps its place in the current file and is just switched off there.
  deferred.job(1).active = 0;
  EXPECT_EQ(current(), savedStore(deferred));
  // The header names the next due date, the number of that job's record (2, since the header is
  // record 1) and the count of deleted records. The entry date is the job's own 07-01-87, not the
  // day of deferring.
  EXPECT_EQ(future(), futureFile(" 7-29-87", 2, 0,
                                 {futureRecord({" 7-29-87", 1, "07-01-87", "Fix the roof", 1})}));

  run("<snap:back>b<snap:menu>X", "07-29-1987");
  EXPECT_SCREEN_READS(snap("back"), {{3, "    Entering Job from Future file:"},
                                     {4, "       Home - Fix the roof"},
                                     {5, "       Effective  7-29-87   (Job entered 07-01-87)"},
                                     {7, " Priority (A to E):"}});
  // The switched-off entry is gone from the loaded list and the returned job stands at its end, so
  // the two jobs have changed places. The key b became priority 2.
  CurrentJobs back = loadCurrentJobs(dir.file("CURDAT.OVT"));
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back.job(1).description, description("Write report"));
  EXPECT_EQ(back.job(2).description, description("Fix the roof"));
  EXPECT_EQ(back.job(2).priority, 2);
  EXPECT_EQ(back.job(2).functionSlot, 1);
  EXPECT_EQ(back.job(2).enteredDate, "07-01-87");
  // With no job left to come due the header holds 12-31-99 and record 0; the used record stays in
  // the file, counted as deleted.
  EXPECT_EQ(future(),
            futureFile("12-31-99", 0, 1, {deletedFutureRecord({"", 1, "07-01-87", "", 1})}));
}

// Ninety-nine job records and the header make the 100 of the message. A full file is reported
// before the picker opens, so no date is asked for.
TEST_F(Defer, EscapeInThePickerOrAFullFileKeepsTheJobCurrent) {
  const struct {
    const char* name;
    std::string file;
    const char* keys;
    const char* message;
  } cases[] = {
      {"Escape", emptyFutureFile(), "<Enter>5<Enter><snap:left><Esc><snap:list>X", nullptr},
      {"full file", futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(99)),
       "<Enter>5<Enter><snap:left>x<snap:list>X", "  FUTURE FILE FULL.  MAX.=100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeStore(store);
    writeFuture(c.file);
    // Taken after the store is rewritten, so each case is compared with its own starting bytes.
    const std::string storeBefore = current();
    RunOutcome outcome = run(c.keys);
    EXPECT_FALSE(outcome.scriptEnded);
    if (c.message != nullptr) {
      EXPECT_ROW(snap("left"), 5, c.message);
      EXPECT_ROW(snap("left"), 6, "Hit any key to proceed");
    }
    EXPECT_ROW(snap("list"), 4, jobRowText("AAAA", "Work", "Write report"));
    EXPECT_ROW(snap("list"), 5, jobRowText("BBB", "Home", "Fix the roof"));
    EXPECT_EQ(current(), storeBefore) << "nothing changed, nothing written";
    if (c.message == nullptr) {
      EXPECT_EQ(future(), emptyFutureFile());
    }
  }
}

// A deferral whose change cannot be written into the journal (a full disk)
// says so and that the job stays current, waits for a key, and the session
// goes on with the job on its list; nothing is written.
TEST_F(Defer, AJournalThatCannotBeWrittenKeepsTheJobCurrentAndTheSessionGoesOn) {
  const std::string storeBefore = current();
  RunOutcome outcome;
  {
    // The limit makes a write past 200 bytes fail with the system's "File too large". The inner
    // block lifts it as soon as the run is over, and the outcome is declared outside to survive
    // it.
    FileSizeLimit fullDisk(200);
    outcome = run("<Enter>5<Enter><Enter>y<snap:said> <snap:list>X");
  }
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(outcome.status, 0) << outcome.exitMessage;
  EXPECT_SCREEN_CONTAINS(snap("said"), "ORVANTE.JNL: cannot write (File too large)");
  EXPECT_SCREEN_CONTAINS(snap("said"), "The job stays a current job.");
  EXPECT_SCREEN_CONTAINS(snap("said"), "Hit any key to continue");
  EXPECT_ROW(snap("list"), 4, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_ROW(snap("list"), 5, jobRowText("BBB", "Home", "Fix the roof"));
  EXPECT_EQ(current(), storeBefore);
  EXPECT_EQ(future(), emptyFutureFile());
  // A failed journal write must not leave a partial journal behind either.
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
}

// After PgDn the list shows Jobs 03 to 20 on rows 4 to 21, and Job 03 is deferred. The page then
// starts one job earlier, at Job 02, so that the 18 rows stay filled and Job 20 stays at the
// bottom.
TEST_F(Defer, FromTheMenuTheListComesBareWithTheBarAndUpOneAfterwards) {
  std::vector<FixtureJob> jobs = numberedJobs(20);
  writeStore(storeWith({"Home"}, jobs));
  run("<Enter><PgDn>5<Enter><Enter>y<snap:list>X");
  const TextPage& list = snap("list");
  EXPECT_EQ(cells(list, 4, 23, 28), "Job 02") << "one row earlier than before";
  EXPECT_EQ(cells(list, 21, 23, 28), "Job 20");
  EXPECT_EQ(recordOf(future(), 2), futureRecord({" 7-29-87", 1, "07-01-87", "Job 03", 1}));

  // The first run changed both files, so they are set up again before the menu's D is tried.
  writeStore(storeWith({"Home"}, jobs));
  writeFuture(emptyFutureFile());
  run("D<snap:bare><Esc>X");
  const TextPage& bare = snap("bare");
  EXPECT_EQ(cells(bare, 1, 11, 33), "****CURRENT ORVANTE****");
  EXPECT_EQ(cells(bare, 2, 68, 79), std::string(12, ' ')) << "no indicators from the menu";
  EXPECT_EQ(cells(bare, 25, 9, 24), "  Hit Enter for ");
}

}  // namespace
}  // namespace orvante::test
