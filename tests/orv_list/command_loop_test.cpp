// The main menu and the command loop: the menu box, the key table with its
// lower-case letters, the sort-order flip and the hand-over keys.
#include "orv/command_loop.h"

#include <gtest/gtest.h>

#include "shared/store/current_file.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Text-mode attribute bytes keep the foreground colour in the low four bits and the background in
// the three bits above, so 0x07 is white on background 0.
constexpr std::uint8_t kWhiteOnBlack = 0x07;
constexpr std::uint8_t kBrownOnBlack = 0x06;

// A record gives function slot, priority and description. The two jobs are chosen so that the
// orders disagree: by priority the Work job (A) comes first, by function the Home job (slot 1)
// does. Row 4 alone therefore tells which order a list was drawn in.
CurrentJobs twoFunctionStore() {
  return storeWith({"Home", "Work"}, {{2, 1, "Write report"}, {1, 2, "Fix the roof"}});
}

TEST(MainMenu, IsDrawnFromTheRowAfterTheCursorExactlyAsLaidOut) {
  OrvFixture run(twoFunctionStore());
  // The menu has no fixed row: it is laid out from the cursor's row. With the cursor on row 2 the
  // title lands on row 3, the box on rows 4 to 11 and the prompt on row 13.
  run.console.moveCursor(2, 1);  // where start-up leaves it, over its title line
  run.runLoop("");
  const TextPage& page = run.page();
  const std::string left = std::string(9, ' ');
  EXPECT_SCREEN_IS(page,
                   {{3, std::string(29, ' ') + "CURRENT ORVANTE"},
                    {4, left + "╔" + times(25, "═") + "COMMANDS" + times(24, "═") + "╗"},
                    {5, left + "║ ◄┘-list all jobs      1-List jobs         2-Add a job   ║"},
                    {6, left + "║  3-Edit a job         4-Remove a job      5-Defer a job ║"},
                    {7, left + "║       6-eXit                 7-Print orvante            ║"},
                    {8, left + "║       8-change sort Order    9-remove function          ║"},
                    {9, left + "╟" + times(57, "─") + "╢"},
                    {10, left + "║  F-Future jobs   H-History file   S-Sequence functions  ║"},
                    {11, left + "╚" + times(57, "═") + "╝"},
                    {13, "        Command="}});
  // The box spans columns 10 to 68 (two borders and 57 cells between). Row 9 is the divider, so
  // its right end is a joint and not a plain side bar.
  for (int row = 5; row <= 10; ++row) EXPECT_EQ(cells(page, row, 68, 68), row == 9 ? "╢" : "║");
  EXPECT_ATTRIBUTES(page, 10, 10, 10, kWhiteOnBlack);
  // Only the inside of the row with the F, H and S keys is brown; the borders beside it stay white
  // like the rest of the box.
  EXPECT_ATTRIBUTES(page, 10, 11, 65, kBrownOnBlack);
  EXPECT_ATTRIBUTES(page, 10, 66, 68, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(page, 5, 10, 68, kWhiteOnBlack);
  EXPECT_EQ(page.cursor.row, 13);
  // The prompt is 8 blanks and the 8 characters of "Command=", so the next free column is 17.
  EXPECT_EQ(page.cursor.column, 17);
  EXPECT_EQ(run.state.screen, ScreenState::Menu);
  EXPECT_EQ(run.state.jobSource, JobSource::Typed);
}

TEST(MainMenu, QuestionMarkAndUnknownKeysLeaveTheMenuAlone) {
  OrvFixture run(twoFunctionStore());
  // The snapshot is taken before the first key, so the row-by-row comparison shows that none of
  // these keys printed, scrolled or cleared anything.
  run.runLoop("<snap:menu>?z#j<Down><F1>");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowOf(run.page(), row), rowOf(run.snapshot("menu"), row)) << row;
  }
  EXPECT_EQ(run.state.screen, ScreenState::Menu);
  EXPECT_FALSE(run.state.jobs.unsavedChanges);
}

// The cursor position is checked only where cursorOnRow23 is set; false makes no claim about where
// the cursor ends up.
struct ExitCase {
  const char* keys;
  ExitPath path;
  bool cursorOnRow23;
};

TEST(CommandLoop, ExitKeysInEitherCaseLeaveTheLoop) {
  const ExitCase cases[] = {
      {"6", ExitPath::Exit, false},
      {"x", ExitPath::Exit, false},
      {"X", ExitPath::Exit, false},
      {"h", ExitPath::History, true},
      {"H", ExitPath::History, true},
      {"s", ExitPath::Sequencer, true},
      {"<Enter>S", ExitPath::Sequencer, true},
      {"<Enter>x", ExitPath::Exit, false},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.keys);
    // A fresh fixture per case is needed because an exit key ends the loop, and the next case must
    // start from the menu again.
    OrvFixture run(twoFunctionStore());
    EXPECT_EQ(run.runLoop(c.keys), c.path);
    // The keys that hand over to the history and the sequencer leave the cursor at row 23, column
    // 3. The plain exit is not held to that.
    if (c.cursorOnRow23) {
      EXPECT_EQ(run.console.cursorRow(), 23);
      EXPECT_EQ(run.console.cursorColumn(), 3);
    }
  }
}

TEST(CommandLoop, EnterListsAllInTheSavedOrder) {
  CurrentJobs store = twoFunctionStore();
  // The saved order is set to the one that is not the default, so that the last listing can be
  // told from a fallback to priority order.
  store.sortOption = ListOrder::ByFunction;
  OrvFixture run(store);
  // The one-function list comes first and changes the current order. Its bottom line on row 5
  // proves a single job was listed. The following Enter must then go back to the saved order, not
  // repeat the letter.
  run.runLoop("1h<snap:one><Enter>");
  EXPECT_ROW(run.snapshot("one"), 5, kListBottom);
  EXPECT_ROW(run.page(), 4, jobRowText("BBB", "Home", "Fix the roof"));
  EXPECT_ROW(run.page(), 5, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_EQ(run.state.currentOrder, ListOrder::ByFunction);
  EXPECT_FALSE(run.state.jobs.unsavedChanges);
}

TEST(CommandLoop, SortOrderKeyFlipsTheSavedOrderAndMarksTheStoreChanged) {
  for (const char* key : {"8", "o", "O"}) {
    SCOPED_TRACE(key);
    OrvFixture run(twoFunctionStore());
    // The key is pressed twice with a snapshot between: the first press must bring the Home job to
    // row 4, and the second must undo it.
    run.runLoop(std::string("<Enter><snap:priority>") + key + "<snap:function>" + key);
    EXPECT_ROW(run.snapshot("priority"), 4, jobRowText("AAAA", "Work", "Write report"));
    EXPECT_ROW(run.snapshot("function"), 4, jobRowText("BBB", "Home", "Fix the roof"));
    EXPECT_EQ(run.state.jobs.sortOption, ListOrder::ByPriority);  // flipped twice
    EXPECT_FALSE(run.state.jobs.unsavedChanges) << "each flip saved before the next key";
    // The order is read back from the disk as well, because a cleared unsavedChanges flag alone
    // would not show that a file was written.
    EXPECT_EQ(readCurrentFileHead(run.dir.file(kCurrentFileName)).sortOption,
              ListOrder::ByPriority);
    EXPECT_ROW(run.page(), 25, kCommandLine);
  }
}

TEST(CommandLoop, LowerCaseLettersActAsCapitals) {
  // Each key gives the same screen in either case.
  for (auto [lower, upper] : {std::pair{"l", "L"}, {"e", "E"}, {"r", "R"}, {"o", "O"}}) {
    SCOPED_TRACE(upper);
    OrvFixture small(twoFunctionStore());
    OrvFixture capital(twoFunctionStore());
    // Both runs press Enter first, so the letter acts on the same list and any difference on the
    // screen comes from its case.
    small.runLoop(std::string("<Enter>") + lower);
    capital.runLoop(std::string("<Enter>") + upper);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(rowOf(small.page(), row), rowOf(capital.page(), row)) << row;
    }
    // Equal screens would also result if both letters were ignored. The third run stops at the
    // plain list, and the letter must lead to something different from it.
    OrvFixture listOnly(twoFunctionStore());
    listOnly.runLoop("<Enter>");
    EXPECT_NE(dump(small.page()), dump(listOnly.page())) << "the key did nothing";
  }
}

TEST(CommandLoop, TheFunctionRemovalKeyShowsTheListAgainWithItsCommandLine) {
  OrvFixture run(twoFunctionStore());
  // The key asks for a name, which is typed in full. The slot is not closed up: slot 2 takes the
  // name "xxxxxx", and its job keeps its slot, priority and place on row 4.
  run.runLoop("9Work<Enter>");
  EXPECT_EQ(run.state.screen, ScreenState::List);
  EXPECT_FALSE(run.state.jobs.unsavedChanges) << "saved before the next key";
  EXPECT_EQ(loadCurrentJobs(run.dir.file(kCurrentFileName)).functionName(2), "xxxxxx");
  EXPECT_ROW(run.page(), 4, jobRowText("AAAA", "xxxxxx", "Write report"));
  EXPECT_ROW(run.page(), 25, kCommandLine);
}

TEST(CommandLoop, AnAddFromTheMenuReturnsToAClearedMenuAndFromTheListToTheList) {
  OrvFixture menu(twoFunctionStore());
  menu.runLoop("2New job<Enter><Esc>c");
  EXPECT_EQ(menu.state.jobs.count, 3);
  EXPECT_EQ(menu.state.screen, ScreenState::Menu);
  // Title and prompt stand one row higher here (2 and 12) than in the drawing test (3 and 13),
  // since the menu now starts from the first row of a cleared screen.
  EXPECT_ROW(menu.page(), 2, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_ROW(menu.page(), 12, "        Command=");

  OrvFixture list(twoFunctionStore());
  list.runLoop("<Enter>a<Enter>");  // a blank description adds nothing
  EXPECT_EQ(list.state.jobs.count, 2);
  EXPECT_EQ(list.state.screen, ScreenState::List);
  EXPECT_ROW(list.page(), 25, kCommandLine);
}

TEST(CommandLoop, ReturnPointsFromTheMenuAndTheList) {
  OrvFixture menu(twoFunctionStore());
  // Text printed on row 1 beforehand makes the clearing visible: the row must be blank afterwards.
  // The second argument of runLoop is the return point that is carried out before any key is read.
  menu.console.print("left over");
  menu.runLoop("", Next::ClearAndMenu);
  EXPECT_ROW(menu.page(), 1, "");
  EXPECT_ROW(menu.page(), 2, std::string(29, ' ') + "CURRENT ORVANTE");

  OrvFixture saved(twoFunctionStore());
  // The current order is made to differ from the saved one, so the return point has to replace it
  // and rebuild the list, not merely redraw what was there.
  saved.state.currentOrder = ListOrder::ByFunction;
  saved.runLoop("", Next::SavedOrderFromTop);
  EXPECT_EQ(saved.state.currentOrder, ListOrder::ByPriority);
  EXPECT_ROW(saved.page(), 4, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_ROW(saved.page(), 25, kCommandLine);
}

}  // namespace
}  // namespace orvante::test
