// The future-jobs screen: the menu, making the list ready, the list in date
// order with its kind letters and legend, paging, and the choosing bar that
// scrolls at the window's ends; the ways back to the current jobs.
#include <gtest/gtest.h>

#include "tests/orv_list/list_test_support.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Puts the left edge of the menu box in column 10; the column numbers in the menu's attribute
// checks are counted from there.
const std::string kMenuLeft = std::string(9, ' ');
const std::string kFutureCommandLine =
    "   2=Add     3=Edit    4=Remove     6=eXit      7=Print     <Esc> or C=Current";
constexpr std::uint8_t kRemoveBar = 0x20;  // black on green
constexpr std::uint8_t kEditBar = 0x30;    // black on cyan
constexpr std::uint8_t kWhiteOnBlack = 0x07;

// A future row as the list shows it (79 columns).
std::string futureRowText(const std::string& kind, const std::string& date,
                          const std::string& function, const std::string& text) {
  // Widths fix the columns the attribute checks use: kind letter in column 2, date in 3-10,
  // function in 14-19, description in 23-77, borders in 1, 12, 21 and 79. The choosing bar's 22-78
  // is therefore the description with the blank on each side of it.
  return "│" + kind + padded(date, 8) + " │ " + padded(function, 6) + " │ " + padded(text, 55) +
         " │";
}

// Each test scripts whole runs: the keys drive the program, a snap mark keeps the page as it
// stands at that point, and the checks read those pages after the run. Screen rows and columns
// count from 1.
class FutureScreen : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    // Home and Work are functions 1 and 2, the numbers the future records use; the one current job
    // gives the ways back something to show.
    writeStore(storeWith({"Home", "Work"}, {{1, 2, "Fix the roof"}}));
    // A test that needs future jobs writes its own file over this one before it calls run.
    writeFuture(emptyFutureFile());
  }
};

TEST_F(FutureScreen, FOpensTheFutureMenuOnAClearedScreen) {
  // The first Enter lists the current jobs, so the menu has a filled screen to clear.
  run("<Enter>F<snap:menu>X");
  const TextPage& menu = snap("menu");
  EXPECT_SCREEN_IS(menu,
                   {{2, std::string(29, ' ') + "FUTURE ORVANTE"},
                    {3, kMenuLeft + "╔" + times(25, "═") + "COMMANDS" + times(24, "═") + "╗"},
                    {4, kMenuLeft + "║ ◄┘ List jobs         2-Add a job       3-Edit a job     ║"},
                    {5, kMenuLeft + "║ 4-Remove a job    6-eXit    7-Print    C-Current jobs   ║"},
                    {6, kMenuLeft + "╚" + times(57, "═") + "╝"},
                    {8, "        Command="}});
  EXPECT_ATTRIBUTES(menu, 2, 30, 43, makeAttribute(6, 0));
  // Of this row only "C-Current jobs", columns 51-64, has its own colour; the entries before it
  // and the border after it stay white.
  EXPECT_ATTRIBUTES(menu, 5, 10, 50, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(menu, 5, 51, 64, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(menu, 5, 65, 68, kWhiteOnBlack);
  EXPECT_FALSE(menu.cursor.visible);
}

TEST_F(FutureScreen, OtherKeysPromptAgainAndAnEmptyListSaysSo) {
  // An unknown key is echoed after its prompt and a new prompt comes two rows lower: 1 on row 8, #
  // on row 10, then Enter at the prompt on row 12 puts its message on row 13.
  run("F1<snap:again>#<Enter><snap:none>L<snap:still>X");
  EXPECT_SCREEN_READS(snap("again"), {{8, "        Command=1"}, {9, ""}, {10, "        Command="}});
  EXPECT_SCREEN_READS(snap("none"), {{10, "        Command=#"},
                                     {12, "        Command="},
                                     {13, " Reading file...No Future Jobs"},
                                     {14, ""}});
  // The missing "Reading file..." is the proof: the L is echoed and the message follows at once,
  // within the same visit.
  EXPECT_ROW(snap("still"), 14, "LNo Future Jobs") << "read once, then kept";
}

TEST_F(FutureScreen, TheListIsInDateOrderWithKindLettersAndTheLegend) {
  // Five records give three rows: the deleted one and the one dated 13-45-87 are left out. The two
  // jobs of 7-30-87 keep their order in the file, and function 16 shows as blank. The last number
  // of a record picks the letter: 1 none, 2 W, 4 M.
  writeFuture(futureFile(" 7-30-87", 5, 1,
                         {futureRecord({" 8-15-87", 1, " 7- 1-87", "Pay the rent", 4}),
                          futureRecord({" 7-30-87", 16, " 7- 2-87", "Added first", 1}),
                          deletedFutureRecord({"", 16, " 7- 3-87", "", 7}),
                          futureRecord({" 7-30-87", 2, " 7- 4-87", "Added second", 2}),
                          futureRecord({"13-45-87", 16, " 7- 5-87", "No real date", 1})}));
  RunOutcome outcome = run("F<Enter><snap:list>X");
  EXPECT_FALSE(outcome.scriptEnded);
  const TextPage& list = snap("list");
  EXPECT_SCREEN_IS(list, {{1, "  Effective             ****FUTURE ORVANTE****"},
                          {2, "    Date    Function          Job Description"},
                          {3, kListTop},
                          {4, futureRowText(" ", " 7-30-87", "", "Added first")},
                          {5, futureRowText("W", " 7-30-87", "Work", "Added second")},
                          {6, futureRowText("M", " 8-15-87", "Home", "Pay the rent")},
                          {7, kListBottom},
                          {8, "   Weekly  Monthly  Annual"},
                          {25, kFutureCommandLine}});
  EXPECT_ATTRIBUTES(list, 4, 1, 79, kWhiteOnBlack);
  // Only the kind letter is coloured, here and in the legend, where the W stands in column 4 and
  // the M in column 12. Row 4 has no kind and is white throughout.
  EXPECT_ATTRIBUTES(list, 5, 2, 2, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(list, 5, 3, 79, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(list, 8, 4, 4, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(list, 8, 5, 11, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(list, 8, 12, 12, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(list, 25, 4, 78, makeAttribute(6, 0));
  EXPECT_FALSE(list.cursor.visible);
}

// A day a month step kept past the month's end shows as the day the job
// comes due; the record keeps its own day for the next step.
TEST_F(FutureScreen, ADayPastTheMonthsEndShowsAsTheMonthsLastDay) {
  // April comes first in the file, so the expected rows also prove the sorting. 2027 is not a leap
  // year, which makes 2-31 show as 2-28.
  const std::string file = futureFile(" 2-31-27", 3, 0,
                                      {futureRecord({" 4-31-27", 1, " 1- 1-27", "April", 4}),
                                       futureRecord({" 2-31-27", 1, " 1- 1-27", "February", 4})});
  writeFuture(file);
  run("F<Enter><snap:list>X", "01-05-2027");
  EXPECT_SCREEN_READS(snap("list"), {{4, futureRowText("M", " 2-28-27", "Home", "February")},
                                     {5, futureRowText("M", " 4-30-27", "Home", "April")}});
  // The file must stay the same byte for byte: the shortened day is for display and the stored 31
  // is not overwritten.
  EXPECT_EQ(future(), file);
}

TEST_F(FutureScreen, NineteenJobsPageAndTheBarScrollsAtTheWindowsEnds) {
  // The window holds 18 jobs, rows 4 to 21, so 19 jobs are the fewest that scroll. Job n is dated
  // 8-n, which makes a row's text tell which job it is.
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(19)));
  const std::string down17 = times(17, "<Down>");
  // Home brings the window back to Job 01 before the bar starts. 17 Downs take the bar from row 4
  // to row 21, the next scrolls to jobs 2-19 and the one after goes round to row 4. Up then
  // scrolls back to Job 01, and another Up goes round to row 21.
  run("F<Enter><snap:list><PgDn><snap:paged><Home>4<snap:bar>" + down17 + "<snap:last><Down>" +
      "<snap:scrolled><Down><snap:wrapped><Up><snap:back><Up><snap:bottom><Esc><snap:command>X");
  const TextPage& list = snap("list");
  EXPECT_EQ(cells(list, 2, 68, 79), "│" + std::string(1, ' ') + "↓ & PgDn │");
  EXPECT_ROW(list, 21, futureRowText(" ", " 8-18-87", "", "Job 18"));
  EXPECT_ROW(list, 23, "") << "no kinds seen, no legend";
  EXPECT_ROW(snap("paged"), 4, futureRowText(" ", " 8- 2-87", "", "Job 02"));
  EXPECT_ROW(snap("paged"), 21, futureRowText(" ", " 8-19-87", "", "Job 19"));

  const TextPage& bar = snap("bar");
  EXPECT_EQ(cells(bar, 1, 54, 79), std::string(26, ' ')) << "the indicators go";
  EXPECT_ROW(bar, 25,
             "        " + std::string("  Hit Enter for  REMOVE      6-eXit    <Esc>-back up"));
  EXPECT_ATTRIBUTES(bar, 25, 9, 33, kRemoveBar);
  EXPECT_ATTRIBUTES(bar, 4, 22, 78, kRemoveBar);
  EXPECT_ATTRIBUTES(bar, 4, 1, 21, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(snap("last"), 21, 22, 78, kRemoveBar);
  const TextPage& scrolled = snap("scrolled");
  EXPECT_ROW(scrolled, 4, futureRowText(" ", " 8- 2-87", "", "Job 02"));
  EXPECT_ROW(scrolled, 21, futureRowText(" ", " 8-19-87", "", "Job 19"));
  EXPECT_ATTRIBUTES(scrolled, 21, 22, 78, kRemoveBar);
  // The row above must be white again, or the scroll would have left a second bar behind.
  EXPECT_ATTRIBUTES(scrolled, 20, 22, 78, kWhiteOnBlack);
  EXPECT_ATTRIBUTES(snap("wrapped"), 4, 22, 78, kRemoveBar) << "the last job shown: round";
  // Going round moves the bar but not the window: row 4 still holds Job 02, not Job 01.
  EXPECT_ROW(snap("wrapped"), 4, futureRowText(" ", " 8- 2-87", "", "Job 02"));
  const TextPage& back = snap("back");
  EXPECT_ROW(back, 4, futureRowText(" ", " 8- 1-87", "", "Job 01"));
  EXPECT_ATTRIBUTES(back, 4, 22, 78, kRemoveBar);
  EXPECT_ATTRIBUTES(snap("bottom"), 21, 22, 78, kRemoveBar);
  EXPECT_ROW(snap("command"), 25, kFutureCommandLine);
}

TEST_F(FutureScreen, EighteenJobsTheBarWrapsWithoutScrolling) {
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(18)));
  // 18 jobs just fill the window. Up goes round from row 4 to row 21; of the 18 Downs the first
  // goes round to row 4 and the other 17 reach row 21 again. Job 01 stays on row 4 throughout,
  // also after PgDn.
  run("F3<snap:bar><Up><snap:up>" + times(18, "<Down>") + "<snap:down><Esc><PgDn><snap:paged>X");
  EXPECT_ATTRIBUTES(snap("bar"), 4, 22, 78, kEditBar);
  EXPECT_ATTRIBUTES(snap("up"), 21, 22, 78, kEditBar);
  EXPECT_ROW(snap("up"), 4, futureRowText(" ", " 8- 1-87", "", "Job 01"));
  EXPECT_ATTRIBUTES(snap("down"), 21, 22, 78, kEditBar);
  EXPECT_ROW(snap("down"), 4, futureRowText(" ", " 8- 1-87", "", "Job 01"));
  EXPECT_ROW(snap("paged"), 4, futureRowText(" ", " 8- 1-87", "", "Job 01"));
  EXPECT_EQ(cells(snap("paged"), 2, 54, 79), std::string(26, ' ')) << "no indicators";
}

TEST_F(FutureScreen, EscapeAndCGoBackAndTheListIsReadAgainAtTheNextVisit) {
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(1)));
  // Escape leads to the current jobs' menu, from the future menu and from the future list alike,
  // while C leads straight to the current jobs' list.
  run("F<Esc><snap:menu>F<Enter>C<snap:list>F<Enter><Esc><snap:again>X");
  EXPECT_ROW(snap("menu"), 2, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_EQ(cells(snap("list"), 1, 11, 33), "****CURRENT ORVANTE****");
  EXPECT_EQ(cells(snap("list"), 4, 23, 34), "Fix the roof");
  EXPECT_ROW(snap("again"), 2, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_EQ(backend.keysLeft(), 0);
}

// Each key of the menu and of the list's command line, its letter and the
// letter in lower case as well, and where it leads.
TEST_F(FutureScreen, EveryKeyOfTheMenuAndOfTheListsCommandLine) {
  // The list must not be empty, since with no jobs the print key gives a message instead of the
  // printer question.
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(3)));
  enum class Leads { List, Entry, EditBar, RemoveBar, Printer, End, CurrentMenu, CurrentList };
  const struct {
    const char* keys;
    Leads leads;
  } cases[] = {
      {"<Enter>", Leads::List},
      {"L", Leads::List},
      {"l", Leads::List},
      {"2", Leads::Entry},
      {"A", Leads::Entry},
      {"a", Leads::Entry},
      {"3", Leads::EditBar},
      {"E", Leads::EditBar},
      {"e", Leads::EditBar},
      {"4", Leads::RemoveBar},
      {"R", Leads::RemoveBar},
      {"r", Leads::RemoveBar},
      {"7", Leads::Printer},
      {"P", Leads::Printer},
      {"p", Leads::Printer},
      {"6", Leads::End},
      {"X", Leads::End},
      {"x", Leads::End},
      {"<Esc>", Leads::CurrentMenu},
      {"C", Leads::CurrentList},
      {"c", Leads::CurrentList},
  };
  // Every case runs from the menu and again from the list's command line, each time as a new run.
  for (const char* screen : {"F", "F<Enter>"}) {
    for (const auto& c : cases) {
      const bool fromList = std::string_view(screen) == "F<Enter>";
      if (fromList && c.leads == Leads::List) continue;  // the menu's keys alone
      SCOPED_TRACE(std::string(screen) + " then " + c.keys);
      RunOutcome outcome = run(std::string(screen) + c.keys + "<snap:next>X");
      if (c.leads == Leads::End) {
        EXPECT_FALSE(outcome.scriptEnded);
        // The X that closes the script is the key left over. A key that failed to end the run
        // would let the X end it, leaving 0, and scriptEnded would be false either way.
        EXPECT_EQ(backend.keysLeft(), 1) << "ended at the key";
        continue;
      }
      // An assertion that stops the test, because the checks below need the page.
      ASSERT_TRUE(backend.hasSnapshot("next")) << "the run went on to the next key";
      const TextPage& next = snap("next");
      switch (c.leads) {
        case Leads::List:
          EXPECT_ROW(next, 25, kFutureCommandLine);
          EXPECT_ROW(next, 4, futureRowText(" ", " 8- 1-87", "", "Job 01"));
          break;
        case Leads::Entry:
          EXPECT_SCREEN_CONTAINS(next, "Enter Job description");
          break;
        case Leads::EditBar:
          // The edit and remove bars cover the same cells, so the colour is what tells them apart.
          EXPECT_ATTRIBUTES(next, 4, 22, 78, kEditBar);
          break;
        case Leads::RemoveBar:
          EXPECT_ATTRIBUTES(next, 4, 22, 78, kRemoveBar);
          break;
        case Leads::Printer:
          EXPECT_SCREEN_CONTAINS(next, "Printer ready?");
          break;
        case Leads::CurrentMenu:
          EXPECT_ROW(next, 2, std::string(29, ' ') + "CURRENT ORVANTE");
          break;
        case Leads::CurrentList:
          EXPECT_EQ(cells(next, 1, 11, 33), "****CURRENT ORVANTE****");
          break;
        // Handled before the switch; the case is here so that every value of the enum is named.
        case Leads::End:
          break;
      }
    }
  }
}

// The list's command line passes over keys it does not know, leaving the
// screen as it was.
TEST_F(FutureScreen, TheListsCommandLinePassesOverOtherKeys) {
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(3)));
  run("F<Enter><snap:list>1Lz#<F1><snap:after>X");
  // Compares the raw bytes of the page, so a change of colour shows up as well as a change of
  // text.
  auto cellsAndAttributes = [](const TextPage& page) {
    std::string bytes;
    for (int offset = 0; offset < kPageBytes; ++offset) {
      bytes += static_cast<char>(page.byteAt(offset));
    }
    return bytes;
  };
  EXPECT_EQ(cellsAndAttributes(snap("after")), cellsAndAttributes(snap("list")))
      << dump(snap("after"));
  EXPECT_EQ(backend.keysLeft(), 0);
}

TEST_F(FutureScreen, TheFileIsReadAgainAtEachVisit) {
  run("F<Enter><snap:first>C<Enter>F<Enter><snap:second>X");
  // Row 9 is the line below the menu's first prompt. The second visit must show "Reading file..."
  // again, which a list kept from the first visit would not.
  EXPECT_ROW(snap("first"), 9, " Reading file...No Future Jobs");
  EXPECT_ROW(snap("second"), 9, " Reading file...No Future Jobs");
}

}  // namespace
}  // namespace orvante::test
