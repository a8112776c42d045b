// The job list screen driven through the command loop: the three orders,
// colours, page indicators, paging and scrolling, the highlight bar and the
// one-function question.
#include "orv/job_list.h"

#include <gtest/gtest.h>

#include "tests/orv_list/list_test_support.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

constexpr std::uint8_t kWhiteOnBlack = 0x07;

// Three named functions, one emptied slot (4) and jobs of every kind.
CurrentJobs mixedStore() {
  // A record gives function slot, priority and description. Slot order, priority order and
  // function order all differ here, so a list in the wrong order cannot pass. The orphan job still
  // points at slot 4, whose name "xxxxxx" marks it as emptied.
  return storeWith({"Home", "Work", "Garden", "xxxxxx"},
                   {
                       {2, 3, "Write report"},        // slot 1: Work C
                       {1, 1, "Fix the roof"},        // slot 2: Home A
                       {kNoFunction, 2, "Call Bob"},  // slot 3: no function B
                       {4, 1, "Orphan job"},          // slot 4: emptied function A
                       {3, 5, "Plant tulips"},        // slot 5: Garden E
                       {1, 2, "Paint the door"},      // slot 6: Home B
                   });
}

// Reads the description column from row 4 down and cuts the trailing blanks. A blank row gives an
// empty string, because npos + 1 wraps to 0. The caller chooses the count, so extra rows go
// unnoticed unless the bottom line is checked too.
std::vector<std::string> descriptionsOnRows(const TextPage& page, int count) {
  std::vector<std::string> found;
  for (int row = 4; row < 4 + count; ++row) {
    std::string text = cells(page, row, 23, 77);
    found.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return found;
}

TEST(JobListOrders, ByPriorityListsEachPriorityInSlotOrderWithPriorityColours) {
  OrvFixture run(mixedStore());
  run.runLoop("<Enter>");
  const TextPage& page = run.page();
  EXPECT_SCREEN_IS(page, {{1, kListTitle},
                          {2, kListHeading},
                          {3, kListTop},
                          {4, jobRowText("AAAA", "Home", "Fix the roof")},
                          {5, jobRowText("AAAA", "xxxxxx", "Orphan job")},
                          {6, jobRowText("BBB", " ", "Call Bob")},
                          {7, jobRowText("BBB", "Home", "Paint the door")},
                          {8, jobRowText("CC", "Work", "Write report")},
                          {9, jobRowText(" ", "Garden", "Plant tulips")},
                          {10, kListBottom},
                          {25, kCommandLine}});
  const auto& colors = run.state.jobs.priorityColors;
  // One row is taken for each priority in the store. The label, function and description take the
  // priority's colour, while the borders at columns 1, 12 and 79 stay white on black. Priority E
  // has a blank label but still a colour of its own.
  for (auto [row, priority] : {std::pair{4, 1}, {6, 2}, {8, 3}, {9, 5}}) {
    SCOPED_TRACE(row);
    EXPECT_ATTRIBUTES(page, row, 1, 1, kWhiteOnBlack);
    EXPECT_ATTRIBUTES(page, row, 2, 11, colors[priority]);
    EXPECT_ATTRIBUTES(page, row, 12, 12, kWhiteOnBlack);
    EXPECT_ATTRIBUTES(page, row, 13, 20, colors[priority]);
    EXPECT_ATTRIBUTES(page, row, 22, 77, colors[priority]);
    EXPECT_ATTRIBUTES(page, row, 79, 79, kWhiteOnBlack);
  }
  // The command line has two colours, changing at column 49.
  EXPECT_ATTRIBUTES(page, 25, 1, 48, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(page, 25, 49, 77, 0x06);
  EXPECT_FALSE(page.cursor.visible);
}

// Within a function the jobs keep slot order, so job 2 comes before job 6 under Home. The orphan
// job is last in spite of its priority A: in this order the state of its function slot counts
// first.
TEST(JobListOrders, ByFunctionPutsNoFunctionThenEmptiedSlotsLastColouredBySlot) {
  CurrentJobs store = mixedStore();
  store.sortOption = ListOrder::ByFunction;
  OrvFixture run(store);
  run.runLoop("<Enter>");
  const TextPage& page = run.page();
  EXPECT_EQ(descriptionsOnRows(page, 6),
            (std::vector<std::string>{"Fix the roof", "Paint the door", "Write report",
                                      "Plant tulips", "Call Bob", "Orphan job"}));
  // The label still shows the priority, blank for E; only the colours follow the function.
  EXPECT_ROW(page, 7, jobRowText(" ", "Garden", "Plant tulips"));
  EXPECT_ROW(page, 10, kListBottom);
  // Function slots 1, 2, 3, 16 and the emptied 4 cycle through 6, 7, 2, 3, 3.
  for (auto [row, color] : {std::pair{4, 6}, {5, 6}, {6, 7}, {7, 2}, {8, 3}, {9, 3}}) {
    SCOPED_TRACE(row);
    EXPECT_ATTRIBUTES(page, row, 2, 11, color);
    EXPECT_ATTRIBUTES(page, row, 22, 77, color);
  }
}

TEST(JobListOrders, RemovedRecordsAreSkippedInTheTrailingPassOfFunctionOrder) {
  // A removed record in an emptied slot's place is not listed; the live one is.
  CurrentJobs store =
      storeWith({"Home", "xxxxxx"}, {{1, 1, "Kept"}, {2, 1, "Gone"}, {2, 4, "Late"}});
  // The record is cleared before the list is built. The bottom line on row 6 then proves that just
  // two rows were listed and that the cleared one left no gap.
  clearRemovedRecord(store.job(2));
  store.sortOption = ListOrder::ByFunction;
  OrvFixture run(store);
  run.runLoop("<Enter>");
  EXPECT_EQ(descriptionsOnRows(run.page(), 2), (std::vector<std::string>{"Kept", "Late"}));
  EXPECT_ROW(run.page(), 6, kListBottom);
}

// The first key must be a single character, since the test inserts a snapshot right after it;
// listed holds the descriptions expected from row 4 down.
struct LetterCase {
  const char* name;
  const char* keys;
  std::vector<std::string> listed;
};

TEST(JobListOrders, OneFunctionListsTheJobsWhoseFunctionBeginsWithTheLetter) {
  const LetterCase cases[] = {
      {"lower-case letter", "1h", {"Fix the roof", "Paint the door"}},
      {"capital letter", "LW", {"Write report"}},
      {"space bar gives no function", "1 ", {"Call Bob"}},
      {"no function begins so", "1q", {}},
      {"the free slots' x never matches", "1x", {}},
      {"Enter lists all in the saved order",
       "1<Enter>",
       {"Fix the roof", "Orphan job", "Call Bob", "Paint the door", "Write report",
        "Plant tulips"}},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvFixture run(mixedStore());
    // For "1h" this builds "1<snap:question>h<snap:list>": the first snapshot catches the question
    // while it waits for the letter.
    run.runLoop(std::string(c.keys).insert(1, "<snap:question>").append("<snap:list>"));
    const TextPage& question = run.snapshot("question");
    EXPECT_SCREEN_CONTAINS(question, "          Type first letter, or ◄┘ for all: ");
    const TextPage& list = run.page();
    EXPECT_EQ(descriptionsOnRows(list, static_cast<int>(c.listed.size())), c.listed);
    // The bottom line must follow the last expected row directly, which rules out any further job.
    // It also gives the empty cases a real check, as their bottom line has to be on row 4.
    EXPECT_ROW(list, 4 + static_cast<int>(c.listed.size()), kListBottom);
    EXPECT_ROW(list, 25, kCommandLine);
  }
}

TEST(JobListOrders, AnEmptyOneFunctionListShowsHeaderAndBottomLineOnly) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(30)));
  run.runLoop("1q");
  EXPECT_SCREEN_IS(
      run.page(),
      {{1, kListTitle}, {2, kListHeading}, {3, kListTop}, {4, kListBottom}, {25, kCommandLine}});
  // An empty result is still a one-function list; it does not fall back to another order.
  EXPECT_EQ(run.state.currentOrder, ListOrder::OneFunction);
}

TEST(JobListOrders, TheLetterIsUpperCasedBeforeTheSearch) {
  OrvFixture run(mixedStore());
  run.runLoop("1g");
  // The letter is kept in the state as a capital, so it can be compared with the capital that
  // begins a function name.
  EXPECT_EQ(run.state.selectedLetter, 'G');
  EXPECT_EQ(descriptionsOnRows(run.page(), 1), (std::vector<std::string>{"Plant tulips"}));
}

// ---- Indicators, paging and scrolling ----

const std::string kUpBoxRow1 = "┌" + times(10, "─") + "┐";
// The up box takes columns 54 to 65 and the down box columns 68 to 79, so the arrows stand in
// columns 56 and 70.
const std::string kUpBoxRow2 = "│ ↑ & PgUp │";
const std::string kDownBoxRow2 = "│ ↓ & PgDn │";

// Descriptions start at column 23, so the two digits of "Job 01" stand in columns 27 and 28. This
// works for numberedJobs up to 99; std::stoi throws if no number is there.
int firstJobShown(const TextPage& page) {
  return std::stoi(cells(page, 4, 27, 28));
}

// The list has 18 rows, 4 to 21. Job 18 fills the last of them, and the bottom line stays on row
// 22 in both runs, so the box at the top is the only sign of a nineteenth job.
TEST(JobListWindow, EighteenJobsShowNoIndicatorsNineteenShowTheDownBox) {
  {
    OrvFixture run(storeWith({"Home"}, numberedJobs(18)));
    run.runLoop("<Enter>");
    EXPECT_ROW(run.page(), 1, kListTitle);
    EXPECT_ROW(run.page(), 2, kListHeading);
    EXPECT_ROW(run.page(), 3, kListTop);
    EXPECT_ROW(run.page(), 21, jobRowText("AAAA", "Home", "Job 18"));
    EXPECT_ROW(run.page(), 22, kListBottom);
  }
  OrvFixture run(storeWith({"Home"}, numberedJobs(19)));
  run.runLoop("<Enter>");
  const TextPage& page = run.page();
  EXPECT_TEXT_AT(page, 1, 54, std::string(12, ' ') + "  " + kUpBoxRow1);
  EXPECT_TEXT_AT(page, 2, 54, std::string(12, ' ') + "  " + kDownBoxRow2);
  EXPECT_TEXT_AT(page, 3, 54, times(14, "─") + "┴" + times(10, "─") + "┤");
  EXPECT_ROW(page, 21, jobRowText("AAAA", "Home", "Job 18"));
  EXPECT_ROW(page, 22, kListBottom);
}

TEST(JobListWindow, DownArrowScrollsTheRectangleAndPrintsOnlyTheNewRow) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(19)));
  // Marks planted before the Down arrow: one inside the scrolled rectangle
  // (moves up with it), one in column 78 outside it (stays unless the row is
  // printed again).
  run.backend.plant(2, 10, 40, '#');
  // The first argument counts key waits: 2 is the wait that the Down arrow answers, after Enter
  // has drawn the list. Marks planted earlier would be overwritten by that drawing.
  run.backend.plant(2, 10, 78, '@');
  run.runLoop("<Enter><Down><snap:down><Up>");
  const TextPage& down = run.snapshot("down");
  // The entry at index n holds what the nth key caused, and snapshots do not count as keys. Index
  // 2 is therefore the Down arrow and index 3 the Up arrow.
  const PageChanges& changes = run.backend.changes()[2];
  EXPECT_FALSE(changes.cleared);
  ASSERT_EQ(changes.scrolls.size(), 1u);
  const ScrollEvent& scroll = changes.scrolls[0];
  EXPECT_EQ(scroll.direction, ScrollDirection::Up);
  EXPECT_EQ(scroll.lines, 1);
  EXPECT_EQ(scroll.attribute, kWhiteOnBlack);
  // The rectangle leaves out the borders and the frame: rows 4 to 21 and columns 2 to 77. That is
  // why the mark in column 40 moves from row 10 to row 9, while the one in column 78 stays.
  EXPECT_EQ(std::tuple(scroll.top, scroll.left, scroll.bottom, scroll.right),
            std::tuple(4, 2, 21, 77));
  EXPECT_EQ(down.character(9, 40), '#');
  EXPECT_EQ(down.character(10, 78), '@');
  EXPECT_ROW(down, 4, jobRowText("AAAA", "Home", "Job 02"));
  EXPECT_ROW(down, 21, jobRowText("AAAA", "Home", "Job 19"));
  EXPECT_ROW(down, 22, kListBottom);
  // The up box replaces the down box.
  EXPECT_TEXT_AT(down, 1, 54, kUpBoxRow1 + "  " + std::string(12, ' '));
  EXPECT_TEXT_AT(down, 2, 54, kUpBoxRow2 + "  " + std::string(12, ' '));
  // The frame's top line has to change with the boxes, as its joints sit under the sides of the
  // box shown.
  EXPECT_TEXT_AT(down, 3, 54, "┴" + times(10, "─") + "┴" + times(13, "─") + "┐");

  // The Up arrow is the mirror image: the same rows scroll down by one, and job 1 is printed on
  // row 4.
  const PageChanges& back = run.backend.changes()[3];
  ASSERT_EQ(back.scrolls.size(), 1u);
  EXPECT_EQ(back.scrolls[0].direction, ScrollDirection::Down);
  EXPECT_EQ(std::tuple(back.scrolls[0].top, back.scrolls[0].bottom), std::tuple(4, 21));
  EXPECT_ROW(run.page(), 4, jobRowText("AAAA", "Home", "Job 01"));
  EXPECT_ROW(run.page(), 21, jobRowText("AAAA", "Home", "Job 18"));
  EXPECT_EQ(run.state.window.top, 1);
}

TEST(JobListWindow, ArrowsAtEitherEndOfTheListChangeNothing) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(19)));
  run.runLoop("<Enter><Up><Down><Down>");
  // With 19 jobs the window can start at 1 or 2 only. The first Down uses up that one step, so the
  // second finds job 19 already shown and must not scroll.
  EXPECT_TRUE(run.backend.changes()[2].scrolls.empty());  // Up at the top
  EXPECT_TRUE(run.backend.changes()[4].scrolls.empty());  // the second Down at the end
  EXPECT_EQ(run.state.window.top, 2);
  EXPECT_EQ(run.state.window.last, 19);
}

// The numbers are places in the view, counted from 1 and both included, so a full window has last
// = top + 17.
struct PagingCase {
  const char* keys;
  int top;
  int last;
};

TEST(JobListWindow, PagingKeysMoveTheWindowAndReprintOnlyTheRows) {
  // With 40 jobs the greatest first row is 40 - 17 = 23. PgDn goes from 1 to 19, and the next
  // would reach 37 but is held at 23. From there PgUp gives 23 - 18 = 5, and from row 3 it is held
  // at 1. F1 is no paging key and moves nothing.
  const PagingCase cases[] = {
      {"<PgDn>", 19, 36},
      {"<PgDn><PgDn>", 23, 40},
      {"<End>", 23, 40},
      {"<End><PgUp>", 5, 22},
      {"<End><Home>", 1, 18},
      {"<PgDn><PgUp>", 1, 18},
      {"<Down><Down><PgUp>", 1, 18},
      {"<F1>", 1, 18},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.keys);
    OrvFixture run(storeWith({"Home"}, numberedJobs(40)));
    run.runLoop(std::string("<Enter>") + c.keys);
    EXPECT_EQ(run.state.window.top, c.top);
    EXPECT_EQ(run.state.window.last, c.last);
    EXPECT_EQ(firstJobShown(run.page()), c.top);
    EXPECT_ROW(run.page(), 21, jobRowText("AAAA", "Home", numberedDescription(c.last)));
    // An arrow is shown exactly when jobs lie beyond that end of the window: up when top is past
    // 1, down when last is short of 40.
    EXPECT_EQ(cells(run.page(), 2, 56, 56), c.top > 1 ? "↑" : " ");
    EXPECT_EQ(cells(run.page(), 2, 70, 70), c.last < 40 ? "↓" : " ");
    // Index 1 is the first drawing of the list after Enter; from index 2 on only paging happens,
    // which must not clear the screen.
    for (std::size_t wait = 2; wait < run.backend.changes().size(); ++wait) {
      EXPECT_FALSE(run.backend.changes()[wait].cleared);
    }
    EXPECT_TEXT_AT(run.page(), 1, 1, kListTitle);
    EXPECT_ROW(run.page(), 25, kCommandLine);
  }
}

TEST(JobListWindow, PagingKeysAreTakenFromEighteenJobsOnAndIgnoredBelow) {
  // A mark planted on row 4 before PgDn survives only when nothing is reprinted.
  for (auto [jobs, reprinted] : {std::pair{17, false}, {18, true}}) {
    SCOPED_TRACE(jobs);
    OrvFixture run(storeWith({"Home"}, numberedJobs(jobs)));
    // Column 30 is a blank cell just after "Job 01", so a reprinted row wipes the mark out. With
    // 18 jobs PgDn has nowhere to go, and top stays 1 in both runs; only the mark tells that the
    // key was taken.
    run.backend.plant(2, 4, 30, '#');
    run.runLoop("<Enter><PgDn>");
    EXPECT_EQ(run.page().character(4, 30) == '#', !reprinted);
    EXPECT_EQ(run.state.window.top, 1);
  }
}

TEST(JobListWindow, PagingKeysAreIgnoredWhileTheMenuShows) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(30)));
  // Thirty jobs in the view would be enough for paging, so only the menu being on the screen can
  // be what stops the key.
  run.state.view.count = 30;  // a view left from an earlier list
  run.runLoop("<PgDn>");
  EXPECT_EQ(run.state.screen, ScreenState::Menu);
  EXPECT_TRUE(run.backend.changes()[1].scrolls.empty());
  EXPECT_SCREEN_CONTAINS(run.page(), "Command=");
}

// topBefore is the window's first row when the return point is taken, top the one expected
// afterwards.
struct PlacementCase {
  const char* name;
  Next next;
  int topBefore;
  int top;
};

TEST(JobListWindow, ReturnPointsPlaceTheWindow) {
  const PlacementCase cases[] = {
      {"UpOne from the top stays at 1", Next::ReorderUpOne, 1, 1},
      {"UpOne goes one row earlier", Next::ReorderUpOne, 3, 2},
      {"KeepTop keeps the first row", Next::ReorderKeepTop, 3, 3},
      {"same rows", Next::RedrawSameRows, 5, 5},
      {"FromTop", Next::ReorderFromTop, 5, 1},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvFixture run(storeWith({"Home"}, numberedJobs(25)));
    // No key has listed anything in this run, so the window is set and the view built by hand.
    // With 25 jobs the greatest first row is 8; the values used, up to 5, are not cut by the end
    // of the list.
    run.state.window = {c.topBefore, c.topBefore + 17};
    orderView(run.state);
    run.runLoop("", c.next);
    EXPECT_EQ(run.state.window.top, c.top);
    EXPECT_EQ(firstJobShown(run.page()), c.top);
    EXPECT_EQ(run.state.screen, ScreenState::List);
  }
}

// End shows jobs 3 to 20. With job 20 gone, keeping the first row would leave only 17 rows; going
// one row earlier gives 2 to 19, a full window.
TEST(JobListWindow, ARemovalOnTheLastPageKeepsTheWindowFull) {
  CurrentJobs store = storeWith({"Home"}, numberedJobs(20));
  OrvFixture run(store);
  run.runLoop("<Enter><End>");
  // The record is cleared directly in the state, in place of the remove dialogue. The second
  // runLoop goes on with the same state, starting from the return point given to it.
  clearRemovedRecord(run.state.jobs.job(20));
  run.runLoop("", Next::ReorderUpOne);
  EXPECT_EQ(run.state.window.top, 2);
  EXPECT_EQ(run.state.window.last, 19);
  EXPECT_ROW(run.page(), 21, jobRowText("AAAA", "Home", "Job 19"));
}

TEST(JobListWindow, AWindowCutShortByAShrunkenViewGrowsBackOnUpArrow) {
  CurrentJobs store = storeWith({"Home", "Work"}, numberedJobs(20));
  OrvFixture run(store);
  run.runLoop("1h<End>");
  // The window was 3 to 20. The job now belongs to Work and drops out of the H list, so keeping
  // the first row leaves 3 to 19, one row short. The Up arrow then has to fill the window again,
  // to 2 to 19, with the bottom line back on row 22.
  run.state.jobs.job(20).functionSlot = 2;  // an edit moved the last job away
  run.runLoop("<Up>", Next::ReorderKeepTop);
  EXPECT_EQ(run.state.window.top, 2);
  EXPECT_EQ(run.state.window.last, 19);
  EXPECT_ROW(run.page(), 4, jobRowText("AAAA", "Home", "Job 02"));
  EXPECT_ROW(run.page(), 21, jobRowText("AAAA", "Home", "Job 19"));
  EXPECT_ROW(run.page(), 22, kListBottom);
}

// ---- Highlight bar ----

std::uint8_t barAttribute(int color) {
  // Moves a colour into the background bits and leaves the text black: colour 3 gives 0x30. It
  // fits colours 0 to 7, as 8 would reach the top bit, which is not part of the background.
  return static_cast<std::uint8_t>(color << 4);
}

TEST(JobListSelect, TheBarWrapsWithinTheShownRowsAndEscRestoresTheCommandLine) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(19)));
  run.runLoop(
      "<Enter>3<snap:first><Down><snap:second><Up><Up><snap:wrappedUp><Down><snap:wrappedDown>"
      "z<snap:other><Esc><snap:escaped>");
  const int cyan = 3;
  const TextPage& first = run.snapshot("first");
  // Only the description, columns 22 to 78, is turned into the bar; the label and the function
  // name keep the priority colour.
  EXPECT_ATTRIBUTES(first, 4, 22, 78, barAttribute(cyan));
  EXPECT_ATTRIBUTES(first, 4, 2, 11, 0x0C);
  EXPECT_ATTRIBUTES(first, 4, 13, 20, 0x0C);
  EXPECT_ROW(first, 4, jobRowText("AAAA", "Home", "Job 01"));  // characters untouched
  // The down box is blanked while the bar is shown, although job 19 lies below: the arrows now
  // move the bar within the shown rows and do not scroll the list.
  EXPECT_TEXT_AT(first, 1, 54, std::string(26, ' '));
  EXPECT_TEXT_AT(first, 2, 54, std::string(26, ' '));
  EXPECT_ROW(first, 3, kListTop);
  EXPECT_ROW(first, 25, "          Hit Enter for  EDIT      6-eXit    <Esc>-back up");
  // The highlighted part is "Hit Enter for  EDIT", columns 11 to 29, with two cells of margin on
  // either side.
  EXPECT_ATTRIBUTES(first, 25, 9, 31, barAttribute(cyan));
  EXPECT_ATTRIBUTES(first, 25, 32, 58, kWhiteOnBlack);

  const TextPage& second = run.snapshot("second");
  EXPECT_ATTRIBUTES(second, 4, 22, 78, 0x0C);
  EXPECT_ATTRIBUTES(second, 5, 22, 78, barAttribute(cyan));
  // From the first row Up goes to the last shown row, not past it.
  const TextPage& wrappedUp = run.snapshot("wrappedUp");
  // Row 21 holds job 18. Job 19 is outside the window, so wrapping must neither reach it nor
  // scroll, and row 4 still shows job 1.
  EXPECT_ATTRIBUTES(wrappedUp, 21, 22, 78, barAttribute(cyan));
  EXPECT_ATTRIBUTES(wrappedUp, 4, 22, 78, 0x0C);
  EXPECT_ROW(wrappedUp, 4, jobRowText("AAAA", "Home", "Job 01"));
  EXPECT_ATTRIBUTES(run.snapshot("wrappedDown"), 4, 22, 78, barAttribute(cyan));
  EXPECT_ATTRIBUTES(run.snapshot("other"), 4, 22, 78, barAttribute(cyan));

  const TextPage& escaped = run.snapshot("escaped");
  EXPECT_ATTRIBUTES(escaped, 4, 22, 78, 0x0C);
  EXPECT_ROW(escaped, 25, kCommandLine);
  // Leaving the bar brings the paging box back along with the command line, since the arrows
  // scroll the list again.
  EXPECT_TEXT_AT(escaped, 2, 68, kDownBoxRow2);
  EXPECT_TRUE(run.backend.changes().back().scrolls.empty());
}

TEST(JobListSelect, RowsReturnToTheirOwnColoursInFunctionOrder) {
  CurrentJobs store = mixedStore();
  store.sortOption = ListOrder::ByFunction;
  OrvFixture run(store);
  run.runLoop("<Enter>4<snap:bar><Down><snap:moved>");
  EXPECT_ROW(run.snapshot("bar"), 25,
             "          Hit Enter for  REMOVE      6-eXit    <Esc>-back up");
  EXPECT_ATTRIBUTES(run.snapshot("bar"), 4, 22, 78, barAttribute(2));
  // The row the bar has left must get its function's colour back. Restoring by priority would give
  // the colour of priority A here.
  EXPECT_ATTRIBUTES(run.snapshot("moved"), 4, 22, 78, 0x06);  // Home: colour 6
}

// The return value of recordChoice is the next step for the loop, so the slot has to be passed out
// through this variable. It is reset before use, so that a stale value cannot pass for a choice.
int chosenSlot = 0;
Next recordChoice(OrvState&, int slot) {
  chosenSlot = slot;
  return Next::RedrawSameRows;
}

TEST(JobListSelect, EnterHandsTheHighlightedJobsSlotToTheCommand) {
  OrvFixture run(mixedStore());
  // selectStep is called without the command loop, so the view must first be built and then drawn
  // before the bar can stand on a row.
  orderView(run.state);
  drawJobList(run.state);
  run.backend.keys("<Down><Down><Enter>");
  chosenSlot = 0;
  // The step returned by the command comes back unchanged from selectStep. In priority order the
  // first three rows hold slots 2, 4 and 3, so two Downs and Enter choose slot 3.
  EXPECT_EQ(selectStep(run.state, JobAction::Edit, recordChoice), Next::RedrawSameRows);
  EXPECT_EQ(chosenSlot, 3);  // third row in priority order: "Call Bob"
}

TEST(JobListSelect, ExitKeysLeaveAndAnEmptyViewDoesNothing) {
  // The exit keys work while the bar is shown, in letter and digit form, also after the bar has
  // moved.
  for (const char* keys : {"<Enter>3x", "<Enter>4<Down>6"}) {
    SCOPED_TRACE(keys);
    OrvFixture run(mixedStore());
    EXPECT_EQ(run.runLoop(keys), ExitPath::Exit);
  }
  OrvFixture empty(storeWith({"Home"}, {}));
  empty.runLoop("<Enter><snap:list>3<snap:after>");
  EXPECT_ROW(empty.snapshot("after"), 25, kCommandLine);
  // Three waits are the two keys and the one at which the keys ran out. With no job to choose
  // from, the 3 returns straight to the command line, with no wait for a bar.
  EXPECT_EQ(empty.backend.keyWaits(), 3);
}

TEST(JobListSelect, FromTheMenuTheListIsDrawnBareBeforeTheBar) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(19)));
  // The bar is reached from the menu with no list on the screen, so the key has to draw the list
  // first and switch the screen state to it.
  run.runLoop("e<snap:bar>");
  const TextPage& bar = run.snapshot("bar");
  EXPECT_ROW(bar, 1, kListTitle);
  EXPECT_ROW(bar, 3, kListTop);  // no down box, though a job follows
  EXPECT_ROW(bar, 25, "          Hit Enter for  EDIT      6-eXit    <Esc>-back up");
  EXPECT_ATTRIBUTES(bar, 4, 22, 78, barAttribute(3));
  EXPECT_EQ(run.state.screen, ScreenState::List);
}

TEST(JobListSelect, FromTheMenuWithNoJobsTheMenuStays) {
  OrvFixture run(storeWith({"Home"}, {}));
  // Neither command may draw an empty list over the menu: the 25 rows are compared with the
  // snapshot taken before both keys.
  run.runLoop("<snap:menu>3r");
  EXPECT_EQ(run.state.screen, ScreenState::Menu);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowOf(run.page(), row), rowOf(run.snapshot("menu"), row));
  }
}

}  // namespace
}  // namespace orvante::test
