// The period picker: the grid and its markers written into the text page,
// every key and its limits, the year 2000 and a history of forty years.
#include <gtest/gtest.h>

#include <optional>

#include "tests/orvhist/viewer_fixture.h"
#include "tests/support/orv_fixture.h"

namespace orvante::test {
namespace {

constexpr std::uint8_t kInPeriod = 0x1F;      // bright white on blue
constexpr std::uint8_t kOutside = 0x05;       // magenta on black
// The value is 0x1F with the blink bit 0x80 set, so the active and the other marker differ in that
// bit alone.
constexpr std::uint8_t kActiveMarker = 0x9F;  // blinking bright white on blue
// The same value as kInPeriod: the attribute cannot tell the inactive marker from the period
// around it, so the tests find markers by their glyph.
constexpr std::uint8_t kOtherMarker = 0x1F;

struct Marker {
  int row = 0;
  int column = 0;
  std::uint8_t attribute = 0;
};

// Searches the grid's twelve rows, top to bottom, for the glyph: 16 is the start marker and 17 the
// end marker. The result is empty when the marker's year is scrolled out of view, which the
// forty-year test relies on.
std::optional<Marker> findMarker(const TextPage& page, std::uint8_t glyph) {
  for (int row = 7; row <= 18; ++row) {
    for (int column = 7; column <= 78; ++column) {
      if (page.character(row, column) == glyph) {
        return Marker{row, column, page.attribute(row, column)};
      }
    }
  }
  return std::nullopt;
}

// The history month of a marker (the grid's first row being the first year
// shown).
int monthAt(const Marker& marker) {
  // The integer division drops the place within the six-column cell, so both markers give their
  // own month. The end marker at row 8, column 18 gives 12 * 1 + 11 / 6 + 1 = 14, February of the
  // second year.
  return 12 * (marker.row - 7) + (marker.column - 7) / 6 + 1;
}

// Cells of a row that the grid left alone: blank, in neither grid colour.
bool notDrawn(const TextPage& page, int row, int from, int to) {
  for (int column = from; column <= to; ++column) {
    std::uint8_t attribute = page.attribute(row, column);
    // A space alone proves nothing, because months inside the period are spaces too, in the
    // period's colour. The attribute has to be looked at as well.
    if (page.character(row, column) != ' ' || attribute == kInPeriod || attribute == kOutside) {
      return false;
    }
  }
  return true;
}

std::string gridCells(const TextPage& page, int row, int from, int to) {
  return cells(page, row, from, to);
}

class Picker : public ViewerRun {
 protected:
  // Two years, January 1987 to December 1988: default period 19..24.
  void writeTwoYears() {
    write({"CALLS"}, {{"01-02-87", "First", "CALLS"}, {"12-30-88", "Last", "CALLS"}});
  }
};

TEST_F(Picker, NovemberToFebruaryLayout) {
  // November to February is history months 11 to 14. Four months are fewer than the default six,
  // so the period starts out covering the whole history.
  write({"CALLS"}, {{"11-03-87", "First", "CALLS"}, {"02-20-88", "Last", "CALLS"}});
  // C chooses the current functions and the first Enter lists to the screen. The second Enter
  // accepts the period and brings up the order question.
  run("C<Enter><snap:picker><Enter><snap:order>");
  const TextPage& picker = snap("picker");
  // Row 7 has five characters and 61 spaces before its marker, which puts it in column 67 = 7 + 6
  // * 10, November's first column. Row 8 has 5 + 12, so the end stands in column 18, February's
  // sixth.
  EXPECT_SCREEN_READS(
      picker,
      {{2, "         List to Screen-S, Printer-P, or File-F (default=S)? Screen"},
       {3, "═══════════════════════════════════════════════════════════════════════════════"},
       {4, "       First date in file: November 1987      Last date: February 1988"},
       {5, "═══════════════════════════════════════════════════════════════════════════════"},
       {6, "       Jan   Feb   Mar   Apr   May   Jun   Jul   Aug   Sep   Oct   Nov   Dec"},
       {7, " 1987" + std::string(61, ' ') + "►"},
       {8, " 1988" + std::string(12, ' ') + "◄"},
       {9, ""},
       {10, "    Use cursor to move ►Start and End◄ of time period for list"},
       {11, "        Hit Spacebar to toggle from ► to ◄ and back"},
       {12, "        Hit Enter key when time period is correct"}});
  EXPECT_ATTRIBUTES(picker, 7, 1, 6, 0x02);
  EXPECT_TRUE(notDrawn(picker, 7, 7, 66)) << "months before November";
  EXPECT_ATTRIBUTES(picker, 7, 67, 67, kActiveMarker);
  EXPECT_ATTRIBUTES(picker, 7, 68, 78, kInPeriod);
  EXPECT_ATTRIBUTES(picker, 8, 7, 17, kInPeriod);
  EXPECT_ATTRIBUTES(picker, 8, 18, 18, kOtherMarker);
  EXPECT_TRUE(notDrawn(picker, 8, 19, 78)) << "months after February";
  EXPECT_ATTRIBUTES(picker, 10, 24, 38, 0x17) << "the marker names on blue";
  EXPECT_FALSE(picker.cursor.visible);
  EXPECT_TEXT_AT(snap("order"), 15, 7, " Most recent items first? (Y/N, default=Yes): ");
  // The prompt is 46 characters long with its leading and trailing space, so its colour runs from
  // column 7 to column 52.
  EXPECT_ATTRIBUTES(snap("order"), 15, 7, 52, 0x60);
}

TEST_F(Picker, FifteenCurrentFunctionsLeaveNothingOfTheSearchScreenBehind) {
  std::vector<std::string> functions;
  for (int i = 1; i <= 15; ++i) functions.push_back("FUNC" + std::to_string(10 + i));
  // Fifteen names and the blank one make 16 entries. The option prompt then stands on row 16 + 5 =
  // 21 and the output question four rows below it, on row 25, the last of the page.
  write(functions, {{"11-03-87", "First", "FUNC11"}, {"02-20-88", "Last", "FUNC11"}});
  run("C<snap:output><Enter><snap:picker>");
  EXPECT_TEXT_AT(snap("output"), 25, 4,
                 "      List to Screen-S, Printer-P, or File-F (default=S)? ");
  const TextPage& picker = snap("picker");
  EXPECT_ROW(picker, 4, "       First date in file: November 1987      Last date: February 1988");
  // The names had filled rows 4 to 18, well below what a two-year picker draws itself, so
  // leftovers are looked for down the page and not just in the grid.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(rowOf(picker, row).find("FUNC"), std::string::npos) << dump(picker);
  }
  EXPECT_ROW(picker, 10, "    Use cursor to move ►Start and End◄ of time period for list");
}

TEST_F(Picker, MonthsOutsideThePeriodAreShaded) {
  write({"CALLS"}, {{"11-03-87", "First", "CALLS"}, {"02-20-88", "Last", "CALLS"}});
  run("C<Enter><Right><snap:picker>");
  const TextPage& picker = snap("picker");
  // November is columns 67 to 72. It belongs to the history but no longer to the period, so it is
  // shaded, while months before the history's first stay undrawn.
  EXPECT_EQ(gridCells(picker, 7, 67, 72), "▒▒▒▒▒▒");
  EXPECT_ATTRIBUTES(picker, 7, 67, 72, kOutside);
  EXPECT_EQ(gridCells(picker, 7, 73, 78), "►     ");
  EXPECT_ATTRIBUTES(picker, 7, 73, 73, kActiveMarker);
}

TEST_F(Picker, UpFromTheLastMonthOfAShortHistoryStopsAtTheFirst) {
  write({"CALLS"}, {{"11-03-87", "First", "CALLS"}, {"02-20-88", "Last", "CALLS"}});
  // Three steps take the start from 11 to 14, onto the end. Twelve months back from there would be
  // month 2, before the history begins.
  run("C<Enter><Right><Right><Right><snap:atEnd><Up><snap:up>");
  EXPECT_EQ(monthAt(*findMarker(snap("atEnd"), 16)), 14);
  EXPECT_EQ(monthAt(*findMarker(snap("up"), 16)), 11) << "onto firstMonth, not month 2";
}

TEST_F(Picker, KeysMoveTheActiveEndWithinItsNeighbours) {
  struct Case {
    const char* name;
    const char* keys;
    // History months, counted from January of the first year: 13 is January 1988.
    int start, end;
    bool endActive;
  };
  // A move past a limit lands on the limit. From 19, Up gives 7, and a second Up would give -5 and
  // stops at 1. From 17, Down would give 29 and stops at the end, 24. With the end active, Up from
  // 24 would give 12 and stops at the start, 19. Home and End move their own marker whichever one
  // is active, and leave the active one as it was.
  const Case cases[] = {
      {"Default", "", 19, 24, false},
      {"UpByTwelve", "<Up>", 7, 24, false},
      {"UpOntoTheFirstMonth", "<Up><Up>", 1, 24, false},
      {"DownByTwelve", "<Up><Up><Down>", 13, 24, false},
      {"DownOntoTheEndSevenAhead", "<Left><Left><Down>", 24, 24, false},
      {"LeftAndRight", "<Left><Left><Left><Right>", 17, 24, false},
      {"StartStopsAtTheEnd", "<Right><Right><Right><Right><Right><Right><Right>", 24, 24, false},
      {"LeftAtTheFirstMonth", "<Home><Left>", 1, 24, false},
      {"SpaceMakesTheEndActive", " ", 19, 24, true},
      {"EndStopsAtTheStart", " <Left><Left><Left><Left><Left><Left><Left>", 19, 19, true},
      {"EndUpOntoTheStart", " <Up>", 19, 19, true},
      {"EndDownAtTheLastMonth", " <Down><Right>", 19, 24, true},
      {"EndUpByTwelve", "<Up><Up> <Up>", 1, 12, true},
      {"HomeMovesTheStartWhileTheEndIsActive", " <Home>", 1, 24, true},
      {"EndMovesTheEndWhileTheStartIsActive", " <Up> <End>", 19, 24, false},
      {"SpaceTwice", "  ", 19, 24, false},
      {"OtherKeysDoNothing", "a<PgUp><F1>", 19, 24, false},
  };
  writeTwoYears();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(std::string("C<Enter>") + c.keys + "<snap:picker>");
    const TextPage& picker = snap("picker");
    auto start = findMarker(picker, 16);
    auto end = findMarker(picker, 17);
    // The markers are dereferenced below, so a missing one has to end the test here, with the page
    // in the message.
    ASSERT_TRUE(start && end) << dump(picker);
    EXPECT_EQ(monthAt(*start), c.start);
    EXPECT_EQ(monthAt(*end), c.end);
    // Cells begin at column 7 + 6k, which leaves 1 when divided by 6, and end at 12 + 6k, which
    // leaves 0. A period of one month therefore has room for both markers: month 24 has them in
    // columns 73 and 78.
    EXPECT_EQ(start->column % 6, 1) << "the start in a cell's first column";
    EXPECT_EQ(end->column % 6, 0) << "the end in a cell's sixth column";
    EXPECT_EQ(start->attribute, c.endActive ? kOtherMarker : kActiveMarker);
    EXPECT_EQ(end->attribute, c.endActive ? kActiveMarker : kOtherMarker);
    for (int month = 1; month <= 24; ++month) {
      int row = 7 + (month - 1) / 12;
      // The added 2 picks the third column of the cell, which no marker occupies, so the attribute
      // read is the month's own. Month 14 is read at row 8, column 15.
      int column = 7 + 6 * ((month - 1) % 12) + 2;
      EXPECT_EQ(picker.attribute(row, column),
                month >= c.start && month <= c.end ? kInPeriod : kOutside)
          << "month " << month;
    }
  }
}

// A key at a limit changes nothing, not even the page: a character planted
// in the grid before it is still there after it.
TEST_F(Picker, AKeyAtItsLimitDoesNotRedraw) {
  writeTwoYears();
  struct Case {
    const char* keys;
    int waitOfLastKey;  // search screen 1, output 2, the picker's keys from 3
    bool redraws;
  };
  // The third case is the control: Right after Home does move the start, to month 2, and the
  // redraw must wipe the planted character. Without it the first two cases could pass on a cell
  // that the grid never writes.
  for (const Case& c : {Case{"<Home><Left>", 4, false}, Case{" <End><Right>", 5, false},
                        Case{"<Home><Right>", 4, true}}) {
    SCOPED_TRACE(c.keys);
    ::unsetenv(kLockFdVariable);
    RecordingBackend recording;
    recording.setEnv("CAL", dir.prefix());
    recording.keys(std::string("C<Enter>") + c.keys + "<snap:after>");
    // The character goes in at the wait for the last key, because the redraw of an earlier key
    // would wipe it. Row 8, column 70 lies inside the cell of November 1988, clear of both marker
    // columns.
    recording.plant(c.waitOfLastKey, 8, 70, 'Z');
    runProgram(runOrvhist, recording);
    EXPECT_EQ(recording.snapshot("after").character(8, 70) == 'Z', !c.redraws)
        << dump(recording.snapshot("after"));
  }
}

TEST_F(Picker, AHistoryFrom1999Into2000) {
  // The year 00 has to follow 99, and the last date has a blank in place of the month's leading
  // zero.
  std::vector<HistoryEntry> entries = {{"10-01-99", "October", "CALLS"},
                                       {"12-31-99", "December", "CALLS"},
                                       {"01-01-00", "January", "CALLS"},
                                       {" 3-15-00", "March", "CALLS"}};
  write({"CALLS"}, entries);
  run("C<Enter><snap:picker>");
  const TextPage& picker = snap("picker");
  EXPECT_ROW(picker, 4, "       First date in file: October 1999      Last date: March 2000");
  EXPECT_TEXT_AT(picker, 7, 1, " 1999 ");
  EXPECT_TEXT_AT(picker, 8, 1, " 2000 ");
  EXPECT_EQ(monthAt(*findMarker(picker, 16)), 10);
  // March 2000 is 12 + 3 = 15. The default six months, 10 to 15, are exactly the whole history.
  EXPECT_EQ(monthAt(*findMarker(picker, 17)), 15);

  struct Case {
    const char* name;
    const char* periodKeys;
    const char* order;
    std::vector<std::string> listed;
  };
  // Three steps right move the start from 10 to 13, January 2000. Three steps left move the end
  // from 15 to 12, December 1999.
  const std::vector<Case> cases = {
      {"WholeNewestFirst", "", "<Enter>", {"March", "January", "December", "October"}},
      {"WholeOldestFirst", "", "N", {"October", "December", "January", "March"}},
      {"Only2000NewestFirst", "<Right><Right><Right>", "y", {"March", "January"}},
      {"Only1999OldestFirst", " <Left><Left><Left>", "N", {"October", "December"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After C the f chooses File, and list.txt up to Enter is the file name. The later Enter
    // accepts the period, and X ends the viewer.
    run(std::string("Cflist.txt<Enter>") + c.periodKeys + "<Enter>" + c.order + "X");
    std::string list = dir.read("list.txt");
    std::size_t at = 0;
    int found = 0;
    for (const HistoryEntry& entry : entries) {
      // Counts the entries present whether expected or not, so that a record from outside the
      // period fails the test. The loop below looks just for the expected ones.
      if (list.find(padRight(entry.description, 55)) != std::string::npos) ++found;
    }
    EXPECT_EQ(found, static_cast<int>(c.listed.size()));
    for (const std::string& name : c.listed) {
      // The search starts from the top each time, so a name that stands before its predecessor is
      // found at a smaller position and fails the comparison with it.
      std::size_t next = list.find("- " + padRight(name, 55));
      ASSERT_NE(next, std::string::npos) << name;
      EXPECT_GE(next, at) << name << " in order";
      at = next;
    }
  }
}

TEST_F(Picker, FortyYearsScrollToKeepTheActiveMarkerInView) {
  std::vector<HistoryEntry> entries;
  for (int year = 1987; year <= 2026; ++year) {
    entries.push_back({dateText(1, 2, year), "New year " + std::to_string(year), "CALLS"});
  }
  entries.push_back({"12-31-26", "Year end", "CALLS"});
  write({"CALLS"}, entries);
  // The start begins at July 2026. One Up reaches July 2025, and the eleven after it reach July
  // 2014, one year above the first window.
  run("C<Enter><snap:picker><Up><snap:up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><snap:"
      "scrolled>"
      "<Home><snap:home> <snap:endActive><Enter><snap:order>");

  const TextPage& picker = snap("picker");
  EXPECT_ROW(picker, 4, "       First date in file: January 1987      Last date: December 2026");
  for (int row = 7; row <= 18; ++row) {
    // Twelve of the forty years fit. The window begins at its lowest position, 2015 to 2026, where
    // the active start marker is in view.
    EXPECT_TEXT_AT(picker, row, 1, " " + std::to_string(2015 + row - 7) + " ");
  }
  // Characters 24 and 25 are the up and down arrows of code page 437. They stand above and below
  // the year column when years are hidden on that side.
  EXPECT_EQ(picker.character(6, 1), 24) << "earlier years are hidden";
  EXPECT_EQ(picker.character(19, 1), ' ') << "no later years";
  EXPECT_ROW(picker, 20, "    Use cursor to move ►Start and End◄ of time period for list");
  EXPECT_ROW(picker, 22, "        Hit Enter key when time period is correct");
  auto start = findMarker(picker, 16);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->row, 18);
  EXPECT_EQ(start->column, 7 + 6 * 6) << "July 2026";

  EXPECT_EQ(findMarker(snap("up"), 16)->row, 17) << "July 2025, no scroll";

  const TextPage& scrolled = snap("scrolled");
  EXPECT_TEXT_AT(scrolled, 7, 1, " 2014 ");
  EXPECT_TEXT_AT(scrolled, 18, 1, " 2025 ");
  // The last Up leaves the top row, so the window moves by one year and the marker stays on row 7.
  EXPECT_EQ(findMarker(scrolled, 16)->row, 7);
  EXPECT_EQ(scrolled.character(19, 1), 25) << "2026 is hidden below";
  EXPECT_FALSE(findMarker(scrolled, 17)) << "the end marker's year is hidden";
  EXPECT_ATTRIBUTES(scrolled, 7, 7, 42, kOutside) << "January to June 2014";
  // The period's colour does not depend on the end marker being in view.
  EXPECT_ATTRIBUTES(scrolled, 18, 7, 78, kInPeriod) << "all of 2025";

  const TextPage& home = snap("home");
  EXPECT_TEXT_AT(home, 7, 1, " 1987 ");
  EXPECT_TEXT_AT(home, 18, 1, " 1998 ");
  EXPECT_EQ(home.character(6, 1), ' ');
  EXPECT_EQ(home.character(19, 1), 25);
  auto first = findMarker(home, 16);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->row, 7);
  EXPECT_EQ(first->column, 7);
  // Starts at column 8 because column 7 holds the active marker, which has its own attribute.
  EXPECT_ATTRIBUTES(home, 7, 8, 78, kInPeriod);

  const TextPage& endActive = snap("endActive");
  // The space moves neither end of the period, but the window jumps from 1987 to 1998 down to 2015
  // to 2026, since the marker to keep in view is now the end.
  EXPECT_TEXT_AT(endActive, 18, 1, " 2026 ");
  auto end = findMarker(endActive, 17);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, 18);
  EXPECT_EQ(end->column, 78);
  EXPECT_EQ(end->attribute, kActiveMarker);

  // The question comes three rows below the last line of instructions: row 25 for a full grid of
  // twelve years, row 15 for two years.
  EXPECT_TEXT_AT(snap("order"), 25, 7, " Most recent items first? (Y/N, default=Yes): ");
}

}  // namespace
}  // namespace orvante::test
