// Adding a job: the typed entry, the full table, the entry slot and the
// activation of a due future job.
#include <gtest/gtest.h>

#include "orv/job_entry.h"
#include "tests/orv_jobs/jobs_fixture.h"
#include "tests/support/orv_fixture.h"

namespace orvante::test {
namespace {

// Feeds scripted keys to the functions that add a job and compares what they return, what they
// leave in the job table and what they print. The JobsTest cases call addJob, jobEntry or
// activateFutureJob directly on a state built in memory, and a <snap:name> mark in a script keeps
// the page as it stood before the next key was read. The last test plays its keys through the
// whole program loop instead, because the place of the refusal depends on the screen it was called
// from.
TEST(PriorityFromKey, KeysGivePriorities) {
  const struct {
    std::uint8_t key;
    int priority;
  } cases[] = {{'A', 1},     {'a', 1}, {'1', 1}, {'B', 2}, {'b', 2}, {'2', 2}, {'C', 3},
               {'c', 3},     {'3', 3}, {'D', 4}, {'d', 4}, {'4', 4}, {'E', 5}, {'e', 5},
               {'5', 5},     {'0', 5}, {'6', 5}, {'9', 5}, {'F', 5}, {'z', 5}, {kEnter, 5},
               {kEscape, 5}, {'!', 5}, {'@', 5}, {0, 5},   {200, 5}};
  for (const auto& c : cases) {
    // The cast prints the code as a number; a std::uint8_t would be streamed as a character and
    // leave keys such as 0 or Enter unreadable.
    EXPECT_EQ(priorityFromKey(c.key), c.priority) << "key " << int(c.key);
  }
}

TEST_F(JobsTest, AddFromMenuStoresTheJobAndClearsToTheMenu) {
  int home = addFunction("Home");
  addFunction("Work");
  // The description runs to Enter, then "h" answers the function question and "b" the priority
  // question.
  keys("Buy milk<snap:typed><Enter><snap:function>h<snap:priority>b");
  EXPECT_EQ(addJob(state), Next::ClearAndMenu);

  // The marker stands over the last column of the field: 24 characters of prompt and 31 blanks
  // fill 55 columns, so the arrow is in column 56, and a 55-character field from column 2 ends
  // there.
  EXPECT_SCREEN_IS(snap("typed"),
                   {{1, "   Enter Job description" + spaces(31) + "↓Max."}, {2, " Buy milk"}});
  EXPECT_SCREEN_READS(snap("function"), {{3, ""},
                                         {4, " Current Functions are:"},
                                         {5, " Home    Work"},
                                         {6, " Enter first letter of desired Function="}});
  EXPECT_SCREEN_READS(snap("priority"), {{6, " Enter first letter of desired Function= Home"},
                                         {7, " Priority (A to E):"}});
  EXPECT_SCREEN_READS(page(), {{7, " Priority (A to E): BBB"}});
  EXPECT_ATTRIBUTES(snap("typed"), 2, 2, 9, makeAttribute(3, 0));

  // ASSERT stops the test here if nothing was added, before slot 1 is read.
  ASSERT_EQ(state.jobs.count, 1);
  const JobRecord& job = state.jobs.job(1);
  EXPECT_EQ(job.active, 1);
  EXPECT_EQ(job.description, pad("Buy milk", 55));
  EXPECT_EQ(job.functionSlot, home);
  EXPECT_EQ(job.priority, 2);
  EXPECT_EQ(job.enteredDate, kTodayText);
  EXPECT_TRUE(state.jobs.unsavedChanges);
}

TEST_F(JobsTest, AddFromListReordersFromTopAndEnterGivesPriorityE) {
  // The returned step depends on the screen the add was asked from: the list has to be put in
  // order again.
  state.screen = ScreenState::List;
  addLiveJob("old", kNoFunction, 1);
  // Escape answers the function question with no function, and Enter, which is no priority letter,
  // gives 5.
  keys("Call Bob<Enter><Esc><Enter>");
  EXPECT_EQ(addJob(state), Next::ReorderFromTop);
  ASSERT_EQ(state.jobs.count, 2);
  EXPECT_EQ(state.jobs.job(2).priority, 5);
  EXPECT_EQ(state.jobs.job(2).functionSlot, kNoFunction);
  EXPECT_SCREEN_READS(
      page(), {{6, " Enter first letter of desired Function="}, {7, " Priority (A to E):"}});
}

TEST_F(JobsTest, BlankDescriptionCancelsAndTheSlotIsReused) {
  // Blanks alone count as no description, so the entry ends at Enter without asking for function
  // or priority.
  keys("   <Enter>");
  EXPECT_EQ(addJob(state), Next::ClearAndMenu);
  EXPECT_EQ(state.jobs.count, 0);
  EXPECT_FALSE(state.jobs.unsavedChanges);
  EXPECT_EQ(backend.keysLeft(), 0);

  keys("Next<Enter><Esc>c");
  addJob(state);
  // A count of 1 shows that the cancelled entry gave slot 1 back.
  EXPECT_EQ(state.jobs.count, 1);
  EXPECT_EQ(state.jobs.job(1).description, pad("Next", 55));
}

TEST_F(JobsTest, FortyNineCountedSlotsTakeOneMore) {
  for (int i = 0; i < 49; ++i) addLiveJob("job", kNoFunction, 3);
  keys("Fiftieth<Enter><Esc>a");
  EXPECT_EQ(addJob(state), Next::ClearAndMenu);
  EXPECT_EQ(state.jobs.count, 50);
  EXPECT_EQ(state.jobs.job(50).description, pad("Fiftieth", 55));
  EXPECT_EQ(state.jobs.job(50).active, 1);
}

TEST_F(JobsTest, FullTableRefusesEvenWithRemovedSlots) {
  for (int i = 0; i < 50; ++i) addLiveJob("job", kNoFunction, 3);
  clearRemovedRecord(state.jobs.job(7));  // removed in this run: still counted
  // The table is refused at a count of 50 although slot 7 is inactive; just the returned step
  // differs between the two screens.
  const struct {
    ScreenState screen;
    Next next;
  } cases[] = {{ScreenState::Menu, Next::SavedOrderFromTop},
               {ScreenState::List, Next::RedrawSameRows}};
  for (const auto& c : cases) {
    state.screen = c.screen;
    console.clearScreen();
    // The bell count runs on through both cases, so each one compares with the count before its
    // own call.
    int bells = backend.bells();
    // The "x" answers "Hit any key to proceed"; it would stay in the queue if the refusal did not
    // wait.
    keys("<snap:refused>x");
    EXPECT_EQ(addJob(state), c.next);
    EXPECT_EQ(backend.bells(), bells + 1);
    EXPECT_SCREEN_IS(snap("refused"),
                     {{1, spaces(14) + " NO MORE ROOM. MAX=50  GO DO ONE!"},
                      {2, "After Removing/Deferring a job, eXit and restart program"},
                      {3, "Hit any key to proceed"}});
    EXPECT_SCREEN_IS(page(), {});
    EXPECT_EQ(state.jobs.count, 50);
    EXPECT_EQ(state.jobs.job(7).active, 0);
    EXPECT_EQ(backend.keysLeft(), 0);
  }
  EXPECT_FALSE(state.jobs.unsavedChanges);
}

TEST_F(JobsTest, EntrySlotTakesDescriptionAndFunctionOnly) {
  int work = addFunction("Work");
  // No priority key follows "w": the entry slot is filled without that question, and the slot
  // stays inactive and uncounted.
  keys("Renew licence<Enter>w");
  EXPECT_EQ(jobEntry(state, kEntrySlot), EntryOutcome::Added);
  const JobRecord& entry = state.jobs.job(kEntrySlot);
  EXPECT_EQ(entry.description, pad("Renew licence", 55));
  EXPECT_EQ(entry.functionSlot, work);
  EXPECT_EQ(entry.active, 0);
  EXPECT_EQ(entry.priority, 0);
  EXPECT_EQ(state.jobs.count, 0);
  EXPECT_FALSE(state.jobs.unsavedChanges);
  EXPECT_EQ(backend.keysLeft(), 0);

  // The slot still holds the first entry when this call starts, so Cancelled on a bare Enter shows
  // that the old text is not taken as the new description.
  keys("<Enter>");
  EXPECT_EQ(jobEntry(state, kEntrySlot), EntryOutcome::Cancelled);
}

TEST_F(JobsTest, EntrySlotIgnoresAFullTable) {
  for (int i = 0; i < 50; ++i) addLiveJob("job", kNoFunction, 3);
  // The limit of 50 belongs to the counted slots; the entry slot lies outside them and can still
  // be filled.
  keys("Later<Enter><Esc>");
  EXPECT_EQ(jobEntry(state, kEntrySlot), EntryOutcome::Added);
  EXPECT_EQ(state.jobs.count, 50);
}

TEST_F(JobsTest, ActivatedFutureJobAsksOnlyThePriority) {
  int home = addFunction("Home");
  keys("<snap:asked>d");
  // Description, function and date come with the fields, so "d" for priority 4 is the one key
  // needed, and the entered date stays as given instead of becoming today's.
  FutureJobFields fields{"Pay rent", home, " 3- 1-87"};
  EXPECT_EQ(activateFutureJob(state, fields), EntryOutcome::Added);
  EXPECT_SCREEN_IS(snap("asked"), {{1, " Priority (A to E):"}});
  ASSERT_EQ(state.jobs.count, 1);
  const JobRecord& job = state.jobs.job(1);
  EXPECT_EQ(job.description, pad("Pay rent", 55));
  EXPECT_EQ(job.functionSlot, home);
  EXPECT_EQ(job.enteredDate, " 3- 1-87");
  EXPECT_EQ(job.priority, 4);
  EXPECT_EQ(job.active, 1);
  EXPECT_TRUE(state.jobs.unsavedChanges);
}

// Over the job list the cursor has no room to run below (row 25, or the job
// rows under a short list): the refusal gets a cleared screen of its own and
// is read from row 1, wherever on the list the add was asked for.
TEST(FullTableOverTheList, TheRefusalIsShownOnAClearScreenFromRowOne) {
  const struct {
    const char* name;
    const char* keys;
  } cases[] = {{"command line", "<Enter>2"},
               {"after paging", "<Enter><End><Down>2"},
               {"highlight bar", "<Enter>4<Down>a"},
               {"a short list", "1J2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 49 numbered jobs and this one fill the table to 50. The added job is the only one under
    // Jobs, which gives the last case its short list.
    std::vector<FixtureJob> jobs = numberedJobs(49);
    jobs.push_back({2, 1, "The only job of Jobs"});
    OrvFixture run(storeWith({"Home", "Jobs"}, jobs));
    run.runLoop(std::string(c.keys) + "<snap:refused>x");
    EXPECT_SCREEN_IS(run.snapshot("refused"),
                     {{1, std::string(14, ' ') + " NO MORE ROOM. MAX=50  GO DO ONE!"},
                      {2, "After Removing/Deferring a job, eXit and restart program"},
                      {3, "Hit any key to proceed"}});
    EXPECT_EQ(run.state.jobs.count, 50);
  }
}

}  // namespace
}  // namespace orvante::test
