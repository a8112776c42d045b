// Removing a job into the history or deleting it, correcting a job, and the
// road of one job from its entry to the history.
#include <gtest/gtest.h>

#include <filesystem>

#include "orv/edit_job.h"
#include "orv/job_entry.h"
#include "orv/remove_job.h"
#include "shared/store/current_file.h"
#include "shared/store/data_set.h"
#include "tests/orv_jobs/jobs_fixture.h"
#include "tests/support/history_fixture.h"

namespace orvante::test {
namespace {

// Checks removeJob and editJob on single jobs: the questions they print, the step they return, and
// what they leave in the job table and in the data files. A removal either appends a record to the
// history or just clears the slot, and an aborted or refused one keeps the job. The history file
// is compared byte by byte as a 69-byte header followed by 69-byte records. One test breaks a
// removal off halfway and lets recoverDataDirectory finish it, and the last one takes a job
// through adding, editing and removing in a single state.
const std::string kNewHeader = std::string("\x01\x00", 2) + spaces(67);
const std::string kAborted = spaces(20) + "Aborted.  Hit any key to continue";
// After the 67 columns of the removal question, 20 blanks run 7 into the next row.
const std::string kAfterQuestion = spaces(7);

// Builds the 69 header bytes for a given last record number, low byte first: 2 gives 02 00 and
// 32767 gives FF 7F. The header counts as record 1, so a file with one job in it has the number 2.
std::string header(int last) {
  return std::string{static_cast<char>(last & 0xFF), static_cast<char>(last >> 8)} + spaces(67);
}

// The state of a slot after either kind of removal. The description is compared as the bare word
// "EMPTY", not padded to 55 like that of a live job.
void expectRemovedRecord(const JobRecord& job) {
  EXPECT_EQ(job.active, 0);
  EXPECT_EQ(job.functionSlot, 0);
  EXPECT_EQ(job.priority, 0);
  EXPECT_EQ(job.enteredDate, "00-00-00");
  EXPECT_EQ(job.description, "EMPTY");
}

TEST_F(JobsTest, RemoveIntoHistoryAppendsTodayDescriptionAndFunction) {
  int home = addFunction("Home");
  int slot = addLiveJob("Fix the tap", home, 2);
  for (const char* key : {"H", "h"}) {
    SCOPED_TRACE(key);
    keys(std::string("<snap:asked>") + key);
    EXPECT_EQ(removeJob(state, slot), Next::ReorderUpOne);
    expectRemovedRecord(state.jobs.job(slot));
    // Puts the job back by hand, so that the second key has the same job to remove.
    state.jobs.job(slot) = JobRecord{1, home, 2, "06-01-87", pad("Fix the tap", 55)};
  }
  EXPECT_SCREEN_IS(snap("asked"), {{3, "Removing..."},
                                   {4, spaces(6) + "Home - Fix the tap"},
                                   {5,
                                    "    Hit H to save in history, D to delete (other keys "
                                    "will abort):"}});
  EXPECT_ATTRIBUTES(snap("asked"), 3, 1, 11, makeAttribute(6, 0));
  // Columns 7 to 24 are the 18 characters of "Home - Fix the tap", behind the six blanks.
  EXPECT_ATTRIBUTES(snap("asked"), 4, 7, 24, makeAttribute(3, 0));
  EXPECT_SCREEN_READS(page(), {{6, kAfterQuestion + "Recorded in History file"}});
  EXPECT_EQ(state.console.cursorRow(), 7);  // the confirmation ends its line
  // 8 characters of date, 55 of description and 6 of function name make 69 bytes. The date is
  // today's, the day of removal, not the day the job was entered.
  std::string record = std::string(kTodayText) + pad("Fix the tap", 55) + "Home  ";
  // Both passes of the loop appended to one file, so the number went from 1 for the header alone
  // to 3.
  EXPECT_EQ(dir.read("HISTORY.OVT"), header(3) + record + record);
  // Out of the current jobs on disk in the same step as it entered the history.
  EXPECT_FALSE(state.jobs.unsavedChanges);
  EXPECT_EQ(loadCurrentJobs(dir.file("CURDAT.OVT")).count, 0);
}

// A removal decided in the journal but not made in full (the store cannot be
// replaced: a directory with a file in it stands in its place): the job counts
// as removed, the screen says the next start finishes it and waits for a key,
// and the next start does.
TEST_F(JobsTest, ARemovalLeftInTheJournalIsSaidAndFinishedAtTheNextStart) {
  int slot = addLiveJob("Fix the tap", kNoFunction, 2);
  // A directory that is not empty cannot be replaced by a file, so the job store cannot be written
  // while the history still can.
  std::filesystem::create_directory(dir.file("CURDAT.OVT"));
  dir.write("CURDAT.OVT/in the way", "");
  // The blank after the snapshot is the key that "Hit any key to continue" waits for.
  keys("H<snap:pending> ");
  EXPECT_EQ(removeJob(state, slot), Next::ReorderUpOne);
  // In memory the job is gone at once, even though the store on disk is not yet written.
  expectRemovedRecord(state.jobs.job(slot));
  EXPECT_SCREEN_CONTAINS(snap("pending"), "ORVANTE.JNL and is made in full the");
  EXPECT_SCREEN_CONTAINS(snap("pending"), "The job is recorded in the history.");
  EXPECT_SCREEN_CONTAINS(snap("pending"), "Hit any key to continue");
  EXPECT_EQ(backend.keysLeft(), 0);
  EXPECT_TRUE(dir.exists("ORVANTE.JNL"));
  EXPECT_NE(dir.read("HISTORY.OVT").find("Fix the tap"), std::string::npos);

  // With the obstacle gone, the recovery finds the journal, writes the store and takes the journal
  // away.
  std::filesystem::remove_all(dir.file("CURDAT.OVT"));
  recoverDataDirectory(dir.prefix());
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
  EXPECT_EQ(loadCurrentJobs(dir.file("CURDAT.OVT")).count, 0);
  // 138 bytes are the header and one record: the recovery did not append the job a second time.
  EXPECT_EQ(dir.read("HISTORY.OVT").size(), 138u) << "recorded once";
}

TEST_F(JobsTest, FirstRemovalIntoHistoryMakesTheFileOf138Bytes) {
  int slot = addLiveJob("No function job", kNoFunction, 5);
  keys("H");
  EXPECT_EQ(removeJob(state, slot), Next::ReorderUpOne);
  std::string bytes = dir.read("HISTORY.OVT");
  ASSERT_EQ(bytes.size(), 138u);
  // A job without a function gets six blanks in place of the name, so the record keeps its length.
  EXPECT_EQ(bytes, header(2) + kTodayText + pad("No function job", 55) + spaces(6));
}

TEST_F(JobsTest, DeleteRemovesWithoutHistoryRecord) {
  int slot = addLiveJob("Throw away", kNoFunction, 1);
  int other = addLiveJob("Keep", kNoFunction, 1);
  for (const char* key : {"D", "d"}) {
    keys(key);
    EXPECT_EQ(removeJob(state, slot), Next::ReorderUpOne);
    EXPECT_SCREEN_READS(page(), {{6, kAfterQuestion + "Removed"}});
    expectRemovedRecord(state.jobs.job(slot));
    // Marking the slot active is enough for the second key to be accepted; the other fields stay
    // cleared.
    state.jobs.job(slot).active = 1;
  }
  EXPECT_EQ(state.jobs.job(other).active, 1);
  EXPECT_EQ(dir.read("HISTORY.OVT"), kNewHeader);  // opened, nothing appended
}

TEST_F(JobsTest, OtherKeysAbortTheRemoval) {
  int slot = addLiveJob("Stay", kNoFunction, 3);
  JobRecord before = state.jobs.job(slot);
  // <Del> is an extended key and must not be taken for the letter D.
  for (const char* key : {"<Enter>", "<Esc>", "x", "<Del>", " "}) {
    SCOPED_TRACE(key);
    int bells = backend.bells();
    // The "z" answers the wait after the abort message, and the screen is cleared after it.
    keys(std::string(key) + "<snap:aborted>z");
    EXPECT_EQ(removeJob(state, slot), Next::RedrawSameRows);
    EXPECT_EQ(backend.bells(), bells + 1);
    EXPECT_SCREEN_READS(snap("aborted"),
                        {{6, kAfterQuestion + "Aborted.  Hit any key to continue"}});
    EXPECT_SCREEN_IS(page(), {});
    EXPECT_EQ(state.jobs.job(slot).active, 1);
    EXPECT_EQ(state.jobs.job(slot).description, before.description);
    EXPECT_EQ(backend.keysLeft(), 0);
  }
  EXPECT_FALSE(state.jobs.unsavedChanges) << "an aborted removal changes nothing to save";
  EXPECT_EQ(dir.read("HISTORY.OVT"), kNewHeader);
}

TEST_F(JobsTest, InactiveSlotIsRefusedByRemoveAndEdit) {
  int slot = addLiveJob("Gone", kNoFunction, 3);
  clearRemovedRecord(state.jobs.job(slot));
  // Both commands have the same signature, so one loop can check that they refuse an inactive slot
  // in the same way: same message, two bells and no change to the slot.
  for (auto command : {removeJob, editJob}) {
    int bells = backend.bells();
    keys("<snap:refused>k");
    EXPECT_EQ(command(state, slot), Next::RedrawSameRows);
    EXPECT_EQ(backend.bells(), bells + 2);
    EXPECT_SCREEN_IS(snap("refused"), {{1, "NO SUCH JOB EXISTS. " + kAborted}});
    EXPECT_SCREEN_IS(page(), {});
    expectRemovedRecord(state.jobs.job(slot));
  }
  EXPECT_FALSE(state.jobs.unsavedChanges);
}

TEST_F(JobsTest, FullHistoryRefusesTheAppendAndKeepsTheJob) {
  // 32767 is the largest signed 16-bit number, and at this record number the append is refused.
  std::string full = header(32767) + blankRecordsUpTo(32767);
  dir.write("HISTORY.OVT", full);
  int slot = addLiveJob("Still current", kNoFunction, 2);
  int bells = backend.bells();
  keys("H<snap:refused>z");
  EXPECT_EQ(removeJob(state, slot), Next::RedrawSameRows);
  // At least one bell is required here; the exact number is left open.
  EXPECT_GE(backend.bells(), bells + 1);
  EXPECT_SCREEN_READS(
      snap("refused"),
      {{6, "The HISTORY.OVT file is full: the job stays a current job."}, {7, kAborted}});
  EXPECT_EQ(state.jobs.job(slot).active, 1);
  EXPECT_EQ(state.jobs.job(slot).description, pad("Still current", 55));
  // The refused append left the file as it was, header number included.
  EXPECT_EQ(dir.read("HISTORY.OVT"), full);
}

TEST_F(JobsTest, EditWithoutChangesRedrawsSameRows) {
  int home = addFunction("Home");
  int slot = addLiveJob("Paint fence", home, 1, " 6- 1-87");
  JobRecord before = state.jobs.job(slot);
  // Enter keeps the description, "y" the function and the second Enter the priority.
  keys("<snap:editing><Enter><snap:function>y<snap:priority><Enter>");
  EXPECT_EQ(editJob(state, slot), Next::RedrawSameRows);
  EXPECT_SCREEN_IS(snap("editing"), {{2, " Edit Job Entered  6- 1-87"},
                                     {3, " Make any corrections, then hit Enter."},
                                     {4, spaces(55) + "↓Max."},
                                     {5, " Paint fence"}});
  EXPECT_SCREEN_READS(snap("function"), {{7, " Function is Home.  OK?"}});
  EXPECT_ATTRIBUTES(snap("function"), 7, 14, 17, makeAttribute(3, 0));
  EXPECT_SCREEN_READS(snap("priority"),
                      {{7, " Function is Home.  OK? y"},
                       {8, " Priority is AAAA"},
                       {9, "     Hit Enter to keep, or hit new priority letter (A-E):"}});
  // " Priority is " takes 13 columns, so the colour starts on the blank before the four letters in
  // columns 14 to 17. It is read from the table in the state, at the index of the priority.
  EXPECT_ATTRIBUTES(snap("priority"), 8, 13, 17, makeAttribute(state.jobs.priorityColors[1], 0));
  EXPECT_SCREEN_IS(page(), {});
  const JobRecord& job = state.jobs.job(slot);
  EXPECT_EQ(job.description, before.description);
  EXPECT_EQ(job.functionSlot, home);
  EXPECT_EQ(job.priority, 1);
  EXPECT_EQ(job.enteredDate, " 6- 1-87");
  // Going through the edit sets the mark even when all fields kept their values.
  EXPECT_TRUE(state.jobs.unsavedChanges);
}

TEST_F(JobsTest, EditChangingDescriptionOnlyStillRedrawsSameRows) {
  int slot = addLiveJob("abc", kNoFunction, 3);
  // Three <Del> empty "abc". While adding, a blank description cancels the entry; here it is
  // stored. The "x" at the function question keeps the function, as "y" does.
  keys("<Del><Del><Del><Enter><snap:function>x<Enter>");
  EXPECT_EQ(editJob(state, slot), Next::RedrawSameRows);
  EXPECT_SCREEN_READS(snap("function"), {{7, " Function is  .  OK?"}});
  EXPECT_EQ(state.jobs.job(slot).description, spaces(55));  // kept, blank
  EXPECT_EQ(state.jobs.job(slot).active, 1);
}

TEST_F(JobsTest, EditChangingFunctionOrPriorityReordersKeepTop) {
  int home = addFunction("Home");
  int work = addFunction("Work");
  int slot = addLiveJob("Report", home, 1);
  // The cases share one job, and each starts from what the one before left: Home 1, Work 1, Home
  // 2, Home 5, Home 3. Each changes the function or the priority, which is what asks for a new
  // order. "Z" is no priority letter and gives 5, whereas Enter keeps the old value.
  const struct {
    const char* keys;
    int function;
    int priority;
  } cases[] = {{"<Enter>nw<Enter>", work, 1},  // "n" opens the choice, Enter keeps priority
               {"<Enter>Nh2", home, 2},
               {"<Enter>yZ", home, 5},
               {"<Enter><Esc>c", home, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    EXPECT_EQ(editJob(state, slot), Next::ReorderKeepTop);
    EXPECT_EQ(state.jobs.job(slot).functionSlot, c.function);
    EXPECT_EQ(state.jobs.job(slot).priority, c.priority);
    EXPECT_EQ(backend.keysLeft(), 0);
  }
}

TEST_F(JobsTest, EditShowsTheFunctionChoiceAndNewMark) {
  addFunction("Home");
  int work = addFunction("Work");
  int slot = addLiveJob("Report", kNoFunction, 1);
  keys("<Enter>n<snap:choice>w<snap:priority>b<snap:end>z");
  editJob(state, slot);
  EXPECT_SCREEN_READS(snap("choice"), {{7, " Function is  .  OK? n"},
                                       {8, " Current Functions are:"},
                                       {9, " Home    Work"},
                                       {10, " Enter first letter of desired Function="}});
  // The function choice takes rows 8 to 10, so the priority question moves from row 8 to row 11.
  EXPECT_SCREEN_READS(snap("priority"), {{10, " Enter first letter of desired Function= Work"},
                                         {11, " Priority is AAAA"}});
  EXPECT_EQ(state.jobs.job(slot).functionSlot, work);
  EXPECT_EQ(state.jobs.job(slot).priority, 2);
}

}  // namespace
}  // namespace orvante::test

namespace orvante::test {
namespace {

// One job's road: added with a new function, corrected, removed into the
// history; the history file is opened once and kept for the run.
TEST_F(JobsTest, AddedJobRemovedIntoHistoryWithItsFunction) {
  // The second Enter, at the function question, leads to the offer of a new function, "y" accepts
  // it, and the "a" after "garden" is the priority.
  keys("Water plants<Enter><Enter>ygardena");  // six letters end the name
  EXPECT_EQ(addJob(state), Next::ClearAndMenu);
  ASSERT_EQ(state.jobs.count, 1);
  EXPECT_EQ(state.jobs.functionName(1), "Garden");
  EXPECT_EQ(state.jobs.job(1).priority, 1);
  // <End> goes behind the last character, so " daily" is appended. Function and priority are kept,
  // which is why the rows are redrawn without a new order.
  keys("<End> daily<Enter>y<Enter>");
  EXPECT_EQ(editJob(state, 1), Next::RedrawSameRows);
  keys("h");
  EXPECT_EQ(removeJob(state, 1), Next::ReorderUpOne);
  // The history is an optional that the removal has filled; the test must stop here if it is
  // empty, because the next line reads through it.
  ASSERT_TRUE(state.history.has_value());
  EXPECT_EQ(state.history->lastRecord(), 2);
  // "Garden" fills the six characters of the function field, so no blanks follow it.
  EXPECT_EQ(dir.read("HISTORY.OVT"),
            header(2) + kTodayText + pad("Water plants daily", 55) + "Garden");
  expectRemovedRecord(state.jobs.job(1));
  EXPECT_EQ(state.jobs.count, 1);  // the slot stays counted until the next load
}

}  // namespace
}  // namespace orvante::test
