#include "orvhist/period_picker.h"

#include <algorithm>
#include <string>

#include "shared/console/glyph_text.h"
#include "shared/dates/dates.h"

namespace orvante::viewer {
namespace {

constexpr int kRuleWidth = 79;
constexpr int kCellWidth = 6;
constexpr int kFirstCellColumn = 7;
constexpr int kEmptyLinesBefore = 21;
constexpr std::uint8_t kInPeriodCell = 32;
constexpr std::uint8_t kInPeriodAttribute = 31;  // bright white on blue
constexpr std::uint8_t kOutsideCell = 177;       // light shade
constexpr std::uint8_t kOutsideAttribute = 5;    // magenta on black
constexpr std::uint8_t kBlankAttribute = 7;
constexpr std::uint8_t kStartMarker = 16;
constexpr std::uint8_t kEndMarker = 17;
constexpr std::uint8_t kEarlierYearsMark = 24;  // arrows beside the year column
constexpr std::uint8_t kLaterYearsMark = 25;
constexpr int kActiveMarkerColor = 31;  // blinking bright white
constexpr int kOtherMarkerColor = 15;
constexpr int kMarkerBackground = 1;

enum class End { Start, Finish };

// The picker's own state: the active end and, for histories of more years
// than fit, the first year row shown (0 is the history's first year).
struct Picker {
  ViewerState& state;
  End active = End::Start;
  int topYear = 0;

  ListPeriod& period() { return state.period; }
  Console& console() { return state.console; }
  HistoryMonth& activeMonth() {
    return active == End::Start ? period().startMonth : period().endMonth;
  }
  int years() const { return state.span.years(); }
  int rowsShown() const { return std::min(years(), kYearRowsShown); }
  bool scrolls() const { return years() > kYearRowsShown; }
};

// Year (from 0) and calendar month (1..12) of a history month.
int yearIndexOf(HistoryMonth month) {
  return (month - 1) / kMonthsPerYear;
}
int calendarMonthOf(HistoryMonth month) {
  return (month - 1) % kMonthsPerYear + 1;
}
int cellColumn(HistoryMonth month) {
  return kFirstCellColumn + kCellWidth * (calendarMonthOf(month) - 1);
}

std::string rule() {
  return repeated(kRuleWidth, 205);
}

std::string monthAbbreviation(int month) {
  return monthName(month).substr(0, 3);
}

// Keeps the active marker's year among the rows shown.
void followActiveYear(Picker& picker) {
  int year = yearIndexOf(picker.activeMonth());
  if (year < picker.topYear) picker.topYear = year;
  if (year >= picker.topYear + kYearRowsShown) picker.topYear = year - kYearRowsShown + 1;
}

void drawHeading(Picker& picker) {
  Console& console = picker.console();
  const HistorySpan& span = picker.state.span;
  console.setColor(2);
  console.printLine(rule());
  console.setColor(7);
  console.printSpaces(7);
  console.print("First date in file: " + monthName(span.firstMonth));
  console.printNumber(span.firstYear);
  console.printSpaces(5);
  console.print("Last date: " + monthName(span.lastMonth));
  console.printNumber(span.lastYear);
  console.endLine();
  console.setColor(2);
  console.printLine(rule());
  console.printSpaces(4);
  for (int month = 1; month <= kMonthsPerYear; ++month) {
    console.printSpaces(3);
    console.print(monthAbbreviation(month));
  }
  console.endLine();
}

// The years of the rows shown, in columns 1 to 6 from row 7.
void drawYears(Picker& picker) {
  Console& console = picker.console();
  console.setColor(2, 0);
  for (int row = 0; row < picker.rowsShown(); ++row) {
    console.moveCursor(kFirstYearRow + row, 1);
    console.printNumber(picker.state.span.firstYear + picker.topYear + row);
  }
  console.moveCursor(kFirstYearRow + picker.rowsShown(), 1);
}

// With more years than rows, arrows left of the grid tell of hidden years.
void drawHiddenYearMarks(Picker& picker) {
  if (!picker.scrolls()) return;
  Console& console = picker.console();
  bool earlier = picker.topYear > 0;
  bool later = picker.topYear + kYearRowsShown < picker.years();
  console.setCellCharacter(kFirstYearRow - 1, 1, earlier ? kEarlierYearsMark : ' ');
  console.setCellAttribute(kFirstYearRow - 1, 1, kBlankAttribute);
  console.setCellCharacter(kFirstYearRow + kYearRowsShown, 1, later ? kLaterYearsMark : ' ');
  console.setCellAttribute(kFirstYearRow + kYearRowsShown, 1, kBlankAttribute);
}

void drawInstructions(Console& console) {
  console.setColor(7, 0);
  console.endLine();
  console.print("    Use cursor to move ");
  console.setBackground(1);
  console.print(glyph(kStartMarker) + "Start and End" + glyph(kEndMarker));
  console.setBackground(0);
  console.printLine(" of time period for list");
  console.printSpaces(8);
  console.printLine("Hit Spacebar to toggle from " + glyph(kStartMarker) + " to " +
                    glyph(kEndMarker) + " and back");
  console.printSpaces(8);
  console.printLine("Hit Enter key when time period is correct");
}

void writeCells(Console& console, int row, int column, std::uint8_t character,
                std::uint8_t attribute) {
  for (int i = 0; i < kCellWidth; ++i) {
    console.setCellCharacter(row, column + i, character);
    console.setCellAttribute(row, column + i, attribute);
  }
}

int rowOf(const Picker& picker, HistoryMonth month) {
  return kFirstYearRow + yearIndexOf(month) - picker.topYear;
}

// Every month of the rows shown; with more years than rows the cells before
// the first and after the last month are blanked, as a scroll may have left
// a month there.
void drawGrid(Picker& picker) {
  Console& console = picker.console();
  const ListPeriod& period = picker.state.period;
  for (int row = 0; row < picker.rowsShown(); ++row) {
    for (int month = 1; month <= kMonthsPerYear; ++month) {
      HistoryMonth i = kMonthsPerYear * (picker.topYear + row) + month;
      int screenRow = kFirstYearRow + row;
      int column = cellColumn(i);
      if (i < period.firstMonth || i > period.lastMonth) {
        if (picker.scrolls()) writeCells(console, screenRow, column, ' ', kBlankAttribute);
      } else if (i >= period.startMonth && i <= period.endMonth) {
        writeCells(console, screenRow, column, kInPeriodCell, kInPeriodAttribute);
      } else {
        writeCells(console, screenRow, column, kOutsideCell, kOutsideAttribute);
      }
    }
  }
}

void drawMarker(Picker& picker, End end) {
  Console& console = picker.console();
  HistoryMonth month = end == End::Start ? picker.period().startMonth : picker.period().endMonth;
  int row = rowOf(picker, month);
  if (row < kFirstYearRow || row >= kFirstYearRow + picker.rowsShown()) return;
  int column = cellColumn(month) + (end == End::Start ? 0 : kCellWidth - 1);
  console.setColor(end == picker.active ? kActiveMarkerColor : kOtherMarkerColor,
                   kMarkerBackground);
  console.moveCursor(row, column);
  console.print(glyph(end == End::Start ? kStartMarker : kEndMarker));
}

void redraw(Picker& picker) {
  if (picker.scrolls()) {
    int before = picker.topYear;
    followActiveYear(picker);
    if (picker.topYear != before) {
      drawYears(picker);
      drawHiddenYearMarks(picker);
    }
  }
  drawGrid(picker);
  drawMarker(picker, End::Start);
  drawMarker(picker, End::Finish);
}

// The active end's neighbours: the month it may not pass on either side.
HistoryMonth earlierLimit(Picker& picker) {
  return picker.active == End::Start ? picker.period().firstMonth : picker.period().startMonth;
}
HistoryMonth laterLimit(Picker& picker) {
  return picker.active == End::Start ? picker.period().endMonth : picker.period().lastMonth;
}

// A step of the active end towards a neighbour: onto it when it is nearer
// than the step. Returns false when the end already stands on it.
bool stepActive(Picker& picker, int months) {
  HistoryMonth& month = picker.activeMonth();
  HistoryMonth limit = months < 0 ? earlierLimit(picker) : laterLimit(picker);
  if (month == limit) return false;
  month = months < 0 ? std::max(month + months, limit) : std::min(month + months, limit);
  return true;
}

// Carries out a key; returns whether the grid needs drawing again.
bool applyKey(Picker& picker, Key key) {
  ListPeriod& period = picker.period();
  if (key.is(' ')) {
    picker.active = picker.active == End::Start ? End::Finish : End::Start;
    return true;
  }
  if (!key.isExtended()) return false;
  switch (key.scan) {
    case kScanHome:
      period.startMonth = period.firstMonth;
      return true;
    case kScanEnd:
      period.endMonth = period.lastMonth;
      return true;
    case kScanLeft:
      return stepActive(picker, -1);
    case kScanRight:
      return stepActive(picker, 1);
    case kScanUp:
      stepActive(picker, -kMonthsPerYear);
      return true;
    case kScanDown:
      stepActive(picker, kMonthsPerYear);
      return true;
    default:
      return false;
  }
}

}  // namespace

Next pickListPeriod(ViewerState& state) {
  Console& console = state.console;
  Picker picker{state};
  // Row 25 does not scroll: with 15 current functions the questions reach
  // it, and the rows above are cleared instead of scrolled away.
  if (console.cursorRow() == kScreenRows) {
    console.scrollWindow(ScrollDirection::Up, 0, console.currentAttribute(), 1, 1,
                         kLastScrollingRow, kScreenColumns);
  }
  for (int i = 0; i < kEmptyLinesBefore; ++i) console.endLine();
  console.moveCursor(3, 1, false);
  drawHeading(picker);
  picker.topYear =
      std::max(0, std::min(yearIndexOf(state.period.startMonth), picker.years() - kYearRowsShown));
  drawYears(picker);
  drawInstructions(console);
  state.orderRow = console.cursorRow();
  drawHiddenYearMarks(picker);
  redraw(picker);
  for (;;) {
    Key key = console.readKey();
    if (key.is(kEnter)) return Next::OrderQuestion;
    if (key.is(kEscape)) return Next::LeaveForOrv;
    if (applyKey(picker, key)) redraw(picker);
  }
}

}  // namespace orvante::viewer
