// The help window over the list, whose closing key is the next command, and
// the terms screen that changes the priority colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "orv/help_screen.h"
#include "orv/terms_screen.h"
#include "shared/store/current_file.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// The high hex digit is the background and the low one the text colour: 0x17 is background 1
// (blue) with colour 7 (white).
constexpr std::uint8_t kWhiteOnBlue = 0x17;
constexpr std::uint8_t kCyanOnBlue = 0x13;
constexpr std::uint8_t kBrownOnBlue = 0x16;

// Twenty jobs are two more than the 18 rows of the list, so paging has somewhere to go: the last
// possible first row is job 3. The jobs cover the rows that the help window lies on.
CurrentJobs store(ListOrder order = ListOrder::ByPriority) {
  CurrentJobs jobs = storeWith({"Home", "Work"}, numberedJobs(20));
  jobs.sortOption = order;
  return jobs;
}

// Columns 7..73 of a help row: the side bars and (ASCII) texts at their
// columns.
std::string helpRow(std::initializer_list<std::pair<int, std::string>> texts) {
  // The string stands for columns 8 to 72, so a text for column 9 goes to index 1. Each text
  // replaces as many bytes as it has, which keeps the width at 65 only for single-byte characters
  // and texts that end by column 72.
  std::string inside(65, ' ');
  for (const auto& [column, text] : texts) inside.replace(column - 8, text.size(), text);
  return "║" + inside + "║";
}

TEST(HelpWindow, IsFramedInBlueOverTheList) {
  OrvFixture run(store());
  run.runLoop("<Enter>?<snap:help>");
  const TextPage& help = run.snapshot("help");
  const std::map<int, std::string> rows = {
      {12, "╔" + times(65, "═") + "╗"},
      {13, helpRow({{29, "COMMAND OPTIONS"}})},
      {14, helpRow({{9, "Commands may be entered by hitting either the number key or"}})},
      {15, helpRow({{9, "   the letter that is in Upper case for the command"}})},
      {16, helpRow({})},
      {18, helpRow({{12, "2=Add a job"}, {44, "7=Print to printer"}})},
      {19, helpRow({{12, "3=Edit a job"}, {44, "8=Option sort selection"}})},
      {20, helpRow({{12, "4=Remove a job"}, {44, "9=remove a function"}})},
      {21, helpRow({{12, "5=Defer a job"}, {40, "F10=change priority colors"}})},
      {22, helpRow({})},
      {23, helpRow({{12, "6=eXit     F=Future     H=History     S=Sequence functions"}})},
      {24, "╚" + times(65, "═") + "╝"},
  };
  for (const auto& [row, text] : rows) {
    if (row == 17) continue;  // the Enter-key picture is no ASCII
    EXPECT_TEXT_AT(help, row, 7, text);
  }
  // This row holds the two-character picture of the Enter key, whose bytes outnumber its columns,
  // so it is compared directly and its right bar is checked on its own.
  EXPECT_TEXT_AT(help, 17, 7, "║    1=List 1 Function's jobs       ◄┘ List all jobs");
  EXPECT_TEXT_AT(help, 17, 73, "║");
  // The list stays around the window.
  EXPECT_ROW(help, 11, jobRowText("AAAA", "Home", "Job 08"));
  // The window begins at column 7 and ends at column 73, so the six columns on either side must
  // still show the job row beneath: its left border with the start of the priority label, and its
  // right border.
  EXPECT_TEXT_AT(help, 12, 1, "│   AA");
  EXPECT_TEXT_AT(help, 12, 74, "     │");
  EXPECT_ROW(help, 25, kCommandLine);
  EXPECT_ATTRIBUTES(help, 12, 7, 73, kCyanOnBlue);
  EXPECT_ATTRIBUTES(help, 16, 8, 72, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(help, 13, 29, 43, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(help, 14, 9, 67, kBrownOnBlue);
  EXPECT_ATTRIBUTES(help, 24, 7, 73, kCyanOnBlue);
  // 0x0C is 12, the colour of priority A in this store. The strip beside the window keeps it, so
  // drawing the frame did not repaint the whole row.
  EXPECT_ATTRIBUTES(help, 18, 74, 78, 0x0C);
}

TEST(HelpWindow, HasNoColourLineInFunctionOrder) {
  OrvFixture run(store(ListOrder::ByFunction));
  run.runLoop("<Enter>?<snap:help>");
  // The text takes 17 cells and the 48 blanks fill up the 65 inside the frame, so the F10 entry is
  // gone and nothing stands in its place. Priority colours do not colour the rows in this order.
  EXPECT_TEXT_AT(run.snapshot("help"), 21, 7, "║    5=Defer a job" + std::string(48, ' ') + "║");
}

TEST(HelpWindow, TheClosingKeyIsCarriedOutOverTheRedrawnList) {
  struct Case {
    const char* name;
    const char* keys;
    std::function<void(OrvFixture&)> check;
  };
  const Case cases[] = {
      {"a key of no command leaves the list as it was", "<Enter><PgDn>?z",
       [](OrvFixture& run) {
         EXPECT_ROW(run.page(), 4, jobRowText("AAAA", "Home", "Job 03"));
         EXPECT_ROW(run.page(), 12, jobRowText("AAAA", "Home", "Job 11"));
         EXPECT_ROW(run.page(), 25, kCommandLine);
         EXPECT_EQ(run.state.screen, ScreenState::List);
       }},
      {"2 closes the help and starts an add", "<Enter>?2",
       [](OrvFixture& run) { EXPECT_TEXT_AT(run.page(), 1, 1, "   Enter Job description"); }},
      {"L asks for the function", "<Enter>?l",
       [](OrvFixture& run) {
         EXPECT_SCREEN_CONTAINS(run.page(), "Type first letter, or ◄┘ for all: ");
       }},
      {"a paging key pages", "<Enter>?<End>",
       [](OrvFixture& run) { EXPECT_EQ(run.state.window.top, 3); }},
      {"? closes the help and is not taken again", "<Enter>?<snap:help>?",
       [](OrvFixture& run) {
         EXPECT_ROW(run.page(), 12, jobRowText("AAAA", "Home", "Job 09"));
         EXPECT_EQ(run.state.screen, ScreenState::List);
       }},
      {"the next ? opens the help again",
       "<Enter>?"
       "?"
       "?"
       "<snap:help>",
       [](OrvFixture& run) { EXPECT_TEXT_AT(run.snapshot("help"), 13, 29, "COMMAND OPTIONS"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrvFixture run(store());
    // Running out of keys gives an empty result, which shows that the closing key was not taken as
    // an exit.
    EXPECT_FALSE(run.runLoop(c.keys).has_value());
    c.check(run);
  }
  // The exit key is tested apart, since here the loop must return a path: one press both closes
  // the help and leaves.
  OrvFixture exiting(store());
  EXPECT_EQ(exiting.runLoop("<Enter>?x"), ExitPath::Exit);
}

// ---- Terms and colours ----

TEST(TermsScreen, ShowsTitleAndColoursThenAsksForAPriority) {
  OrvFixture run(store());
  run.runLoop("<F10>");
  const TextPage& page = run.page();
  EXPECT_SCREEN_IS(
      page, {{3, std::string(19, ' ') + "ORVANTE LIST   Version 4.06 (7/22/87)"},
             {5, "Available Priority Colors:"},
             {6, "    1=Blue    2=Green    3=Cyan    4=Red     5=Pink    6=Mustard    7=White"},
             {8, std::string(43, ' ') + "(Hit Enter to return to program)"},
             {9, "  Enter Priority for color change (A to E):"}});
  // Each colour's name is shown in that colour, and the attribute equals the number to be typed: 1
  // for columns 1 to 10, 2 for columns 11 to 21.
  EXPECT_ATTRIBUTES(page, 6, 1, 10, 0x01);
  EXPECT_ATTRIBUTES(page, 6, 11, 21, 0x02);
  EXPECT_ATTRIBUTES(page, 6, 67, 76, 0x07);
}

// For a refused entry, color is the value the priority had from the start, such as 12 for A or 11
// for C; changed also tells whether a file must exist afterwards.
struct ColourCase {
  const char* name;
  const char* keys;
  int priority;
  int color;  // that priority's colour afterwards
  bool changed;
};

TEST(TermsScreen, ChangesAPriorityColourAndRefusesTheOthers) {
  // After an accepted number the priority question comes back, which is why those cases end with
  // one more Enter to leave. A refused number repeats only the number question, so b with 0, 8, 32
  // and then 5 still changes B.
  const ColourCase cases[] = {
      {"c chooses C, 15 accepted", "c<Enter>15<Enter><Enter>", 3, 15, true},
      {"capital letter", "E<Enter>9<Enter><Enter>", 5, 9, true},
      {"blinking colour", "a<Enter>31<Enter><Enter>", 1, 31, true},
      {"0 and 8 and 32 refused, asked again", "b<Enter>0<Enter>8<Enter>32<Enter>5<Enter><Enter>", 2,
       5, true},
      {"text is no number: asked again", "d<Enter>red<Enter>4<Enter><Enter>", 4, 4, true},
      {"3 at the priority question is refused", "3<Enter><Enter>", 3, 11, false},
      {"f is no priority", "f<Enter><Enter>", 1, 12, false},
      {"Enter alone leaves at once", "<Enter>", 1, 12, false},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvFixture run(store());
    run.runLoop(std::string("<F10>") + c.keys);
    // The colours are indexed by priority number, with A at 1 and E at 5.
    EXPECT_EQ(run.state.jobs.priorityColors[c.priority], c.color);
    // A changed colour is on disk before the next key; nothing else is written.
    EXPECT_FALSE(run.state.jobs.unsavedChanges);
    const std::string path = run.dir.file(kCurrentFileName);
    // The fixture starts with no file on disk, so the file's mere existence shows that something
    // was saved.
    ASSERT_EQ(std::filesystem::exists(path), c.changed);
    if (c.changed) {
      EXPECT_EQ(readCurrentFileHead(path).priorityColors[c.priority], c.color);
    }
    // Leaving shows the list in the saved order from its first row.
    EXPECT_EQ(run.state.screen, ScreenState::List);
    // F10 was pressed from the menu here, yet leaving the screen leads to the list and not back to
    // the menu.
    EXPECT_ROW(run.page(), 4, jobRowText("AAAA", "Home", "Job 01"));
    EXPECT_ROW(run.page(), 25, kCommandLine);
  }
}

TEST(TermsScreen, ShowsTheCurrentColourInItselfAndAsksAgainAfterARefusal) {
  OrvFixture run(store());
  // The 8 is refused on row 11 and asked again on row 12. Then 14 is accepted, a blank row
  // follows, and the priority question on row 14 refuses the 3 and returns on row 16. Each
  // question scrolls nothing away, so the rows can be read afterwards.
  run.runLoop("<F10>b<Enter>8<Enter><snap:again>14<Enter>3<Enter><snap:refused>");
  const TextPage& again = run.snapshot("again");
  EXPECT_SCREEN_READS(again, {{9, "  Enter Priority for color change (A to E): b"},
                              {10, "     CURRENT color is  14"},
                              {11, "     NEW color to be 8"},
                              {12, "     NEW color to be"}});
  EXPECT_ATTRIBUTES(again, 10, 1, 25, 14);
  // The repeated number question still uses the colour being changed, 14.
  EXPECT_ATTRIBUTES(again, 12, 1, 21, 14);
  const TextPage& refused = run.snapshot("refused");
  EXPECT_SCREEN_READS(refused, {{13, ""},
                                {14, "  Enter Priority for color change (A to E): 3"},
                                {15, ""},
                                {16, "  Enter Priority for color change (A to E):"}});
  // Once the colour is settled, the priority question must be back in plain white, not in the
  // colour just entered.
  EXPECT_ATTRIBUTES(refused, 16, 1, 44, 0x07);
  EXPECT_EQ(run.state.jobs.priorityColors[2], 14);
}

TEST(TermsScreen, IsReachedFromTheMenuAsFromTheList) {
  OrvFixture run(store());
  run.runLoop("<F10><snap:terms>");
  EXPECT_TEXT_AT(run.snapshot("terms"), 3, 20, "ORVANTE LIST");
}

}  // namespace
}  // namespace orvante::test
