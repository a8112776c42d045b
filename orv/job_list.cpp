#include "orv/job_list.h"

#include <algorithm>
#include <string>

#include "orv/functions.h"
#include "orv/job_entry.h"
#include "orv/job_order.h"

namespace orvante {
namespace {

constexpr int kTitleColumn = 11;
constexpr int kRightBorderColumn = 79;
constexpr int kUpBoxColumn = 54;    // columns 54-65 of rows 1-3
constexpr int kDownBoxColumn = 68;  // columns 68-79 of rows 1-3
constexpr int kBoxInnerWidth = 10;
constexpr int kIndicatorsWidth = 26;  // columns 54-79
constexpr int kActionLineColumn = 9;
constexpr int kCommandLineWidth = 79;
constexpr int kFunctionColorCycle = 6;  // ByFunction rows: colours 6, 7, 2, 3, 4, 5 ...
constexpr int kFunctionColorShift = 3;
constexpr int kFunctionColorBase = 2;
constexpr int kPromptColumn = 11;
// The rectangle a one-line scroll moves: columns 2-77 of the window's rows,
// freed cells white on black.
constexpr int kScrollFirstColumn = 2;
constexpr int kScrollLastColumn = 77;
constexpr std::uint8_t kScrollBlank = makeAttribute(kWhite, kBlack);

// ---- Window ----

// One page indicator over columns 54-65 or 68-79 of rows 1-3: a box naming
// the key, or blanks and the plain top line under them.
struct PageIndicator {
  int column;
  unsigned char arrow;
  const char* keyName;
  unsigned char boxBottomLeft;
  unsigned char boxBottomRight;
  std::string plainTopLine;  // row 3 without the box
};

void drawIndicator(Console& console, const PageIndicator& indicator, bool shown) {
  console.setColor(kWhite, kBlack);
  const int width = kBoxInnerWidth + 2;
  console.moveCursor(1, indicator.column);
  if (shown) {
    console.print(glyph(218) + repeated(kBoxInnerWidth, 196) + glyph(191));
    console.moveCursor(2, indicator.column);
    console.print(glyph(179) + " " + glyph(indicator.arrow) + indicator.keyName + glyph(179));
    console.moveCursor(3, indicator.column);
    console.print(glyph(indicator.boxBottomLeft) + repeated(kBoxInnerWidth, 196) +
                  glyph(indicator.boxBottomRight));
  } else {
    console.printSpaces(width);
    console.moveCursor(2, indicator.column);
    console.printSpaces(width);
    console.moveCursor(3, indicator.column);
    console.print(indicator.plainTopLine);
  }
}

const PageIndicator& upIndicator() {
  static const PageIndicator indicator{kUpBoxColumn, 24,  " & PgUp ",
                                       193,          193, repeated(kBoxInnerWidth + 2, 196)};
  return indicator;
}

const PageIndicator& downIndicator() {
  static const PageIndicator indicator{
      kDownBoxColumn, 25, " & PgDn ", 193, 180, repeated(kBoxInnerWidth + 1, 196) + glyph(191)};
  return indicator;
}

void drawRowAt(Console& console, const ListRows& rows, int position, int screenRow) {
  console.moveCursor(screenRow, 1);
  rows.drawRow(position);
}

// Reprints the window's rows; a window shorter than the rectangle also gets
// its bottom line and blanks below it, so nothing of an earlier page stays.
void reprintRows(Console& console, const ListWindow& window, const ListRows& rows) {
  drawWindowRows(console, window, rows);
  console.setColor(kWhite, kBlack);
  for (int row = kFirstListRow + window.shownRows() + 1; row <= kLastListRow + 1; ++row) {
    console.moveCursor(row, 1);
    console.printSpaces(kRightBorderColumn);
  }
}

// Moves the window's rectangle one line in the direction given.
void scrollRectangle(Console& console, ScrollDirection direction) {
  console.scrollWindow(direction, 1, kScrollBlank, kFirstListRow, kScrollFirstColumn, kLastListRow,
                       kScrollLastColumn);
}

// ---- Current jobs ----

void drawJobRow(OrvState& state, int position) {
  Console& console = state.console;
  const JobRecord& job = state.jobs.job(state.view.slots[position]);
  int color = rowColor(state, state.view.slots[position]);
  auto border = [&] {
    console.setColor(kWhite, kBlack);
    console.print(glyph(179));
    console.setColor(color, kBlack);
  };
  border();
  console.print("   " + padRight(priorityMark(job.priority), 4) + "   ");
  border();
  console.print(" " + padRight(state.jobs.functionName(job.functionSlot), kFunctionNameLength) +
                " ");
  border();
  console.print(" " + padRight(job.description, kDescriptionLength));
  console.printTab(kRightBorderColumn);
  console.setColor(kWhite, kBlack);
  console.print(glyph(179));
  console.endLine();
}

void drawListHeader(Console& console) {
  console.setColor(kWhite, kBlack);
  console.moveCursor(1, kTitleColumn, false);
  console.print(std::string("****CURRENT ") + kProductTitle + "****");
  console.moveCursor(2, 1);
  console.print("  Priority  Function" + std::string(10, ' ') + "Job Description");
  console.moveCursor(3, 1);
  console.print(listTopLine());
}

}  // namespace

// ---- Highlight bar ----

void drawActionLine(OrvState& state, JobAction action, int blankFromColumn) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.moveCursor(kScreenRows, blankFromColumn);
  console.printSpaces(kCommandLineWidth - blankFromColumn + 1);
  console.moveCursor(kScreenRows, kActionLineColumn);
  console.setColor(kBlack, actionColor(state, action));
  console.print("  Hit Enter for ");
  console.print(kActionWords[static_cast<int>(action)]);
  console.setColor(kWhite, kBlack);
  console.print(kActionTrailer);
}

int actionColor(const OrvState& state, JobAction action) {
  static constexpr int kColorIndex[] = {kEditColorIndex, kRemoveColorIndex, kDeferColorIndex};
  return state.jobs.priorityColors[kColorIndex[static_cast<int>(action)]];
}

void paintBar(Console& console, int screenRow, std::uint8_t attribute) {
  for (int column = kBarFirstColumn; column <= kBarLastColumn; ++column) {
    console.setCellAttribute(screenRow, column, attribute);
  }
}

// ---- Window ----

ListWindow placeWindow(const ListWindow& previous, PositionRequest request, int count) {
  ListWindow window;
  switch (request) {
    case PositionRequest::FromTop:
      window.top = 1;
      break;
    case PositionRequest::KeepTop:
      window.top = previous.top;
      break;
    case PositionRequest::UpOne:
      window.top = previous.top - 1;
      break;
  }
  window.top = std::max(1, std::min(window.top, count));
  window.last = std::min(window.top + kListRows - 1, count);
  return window;
}

int screenRowOf(const ListWindow& window, int position) {
  return position - window.top + kFirstListRow;
}

void drawWindowRows(Console& console, const ListWindow& window, const ListRows& rows) {
  for (int position = window.top; position <= window.last; ++position) {
    drawRowAt(console, rows, position, screenRowOf(window, position));
  }
  console.setColor(kWhite, kBlack);
  console.moveCursor(kFirstListRow + std::max(window.shownRows(), 0), 1);
  console.print(listBottomLine());
}

void drawPageIndicators(Console& console, const ListWindow& window, int count) {
  drawIndicator(console, upIndicator(), window.top > 1);
  drawIndicator(console, downIndicator(), count > window.last);
}

void hidePageIndicators(Console& console) {
  console.setColor(kWhite, kBlack);
  console.moveCursor(1, kUpBoxColumn);
  console.printSpaces(kIndicatorsWidth);
  console.moveCursor(2, kUpBoxColumn);
  console.printSpaces(kIndicatorsWidth);
  console.moveCursor(3, 1);
  console.print(listTopLine());
}

bool scrollOneLine(Console& console, ListWindow& window, const ListRows& rows,
                   ScrollDirection direction) {
  if (direction == ScrollDirection::Up) {
    // One more position below: a window that does not reach the end is full.
    if (window.last >= rows.count) return false;
    ++window.top;
    ++window.last;
    scrollRectangle(console, ScrollDirection::Up);
    drawRowAt(console, rows, window.last, kLastListRow);
  } else {
    if (window.top <= 1) return false;
    --window.top;
    if (window.shownRows() > kListRows) {
      --window.last;
      scrollRectangle(console, ScrollDirection::Down);
      drawRowAt(console, rows, window.top, kFirstListRow);
    } else {
      // A window cut short by a shrunken view grows by the row instead.
      reprintRows(console, window, rows);
    }
  }
  drawPageIndicators(console, window, rows.count);
  return true;
}

void applyPagingKey(Console& console, ListWindow& window, const ListRows& rows, Key key) {
  if (!key.isExtended()) return;
  const int count = rows.count;
  switch (key.scan) {
    case kScanPgDn:
      window.last = std::min(window.last + kListRows, count);
      window.top = std::max(window.last - kListRows + 1, 1);
      break;
    case kScanPgUp:
      window.top = std::max(window.top - kListRows, 1);
      window.last = std::min(window.top + kListRows - 1, count);
      break;
    case kScanHome:
      window.top = 1;
      window.last = std::min(kListRows, count);
      break;
    case kScanEnd:
      window.last = count;
      window.top = std::max(count - kListRows + 1, 1);
      break;
    case kScanDown:
      scrollOneLine(console, window, rows, ScrollDirection::Up);
      return;
    case kScanUp:
      scrollOneLine(console, window, rows, ScrollDirection::Down);
      return;
    default:
      return;
  }
  reprintRows(console, window, rows);
  drawPageIndicators(console, window, count);
}

// ---- Current jobs ----

void orderView(OrvState& state) {
  state.view = orderedJobs(state.jobs, state.currentOrder, state.selectedLetter);
}

int rowColor(const OrvState& state, int slot) {
  const JobRecord& job = state.jobs.job(slot);
  if (state.currentOrder == ListOrder::ByFunction) {
    return (job.functionSlot + kFunctionColorShift) % kFunctionColorCycle + kFunctionColorBase;
  }
  return state.jobs.priorityColors[job.priority];
}

ListRows currentJobRows(OrvState& state) {
  return ListRows{state.view.count, [&state](int position) { drawJobRow(state, position); }};
}

void drawJobList(OrvState& state, ListFrame frame) {
  Console& console = state.console;
  state.window = placeWindow(state.window, state.position, state.view.count);
  state.position = PositionRequest::FromTop;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  drawListHeader(console);
  drawWindowRows(console, state.window, currentJobRows(state));
  if (frame == ListFrame::WithCommandLine) {
    drawPageIndicators(console, state.window, state.view.count);
    drawCommandLine(console);
  }
  state.screen = ScreenState::List;
}

void drawCommandLine(Console& console) {
  console.moveCursor(kScreenRows, 1);
  console.setColor(kWhite, kBlack);
  console.print("1-List  2-Add  3-Edit  4-Remove  5-Defer  6-eXit");
  console.setColor(kBrown, kBlack);
  console.print("  F-Future  H-History  ?-help");
  console.setColor(kWhite, kBlack);
}

void pageJobList(OrvState& state, Key key) {
  applyPagingKey(state.console, state.window, currentJobRows(state), key);
}

// ---- Highlight bar ----

Next selectStep(OrvState& state, JobAction action, JobCommand onEnter) {
  if (state.view.count == 0) return Next::WaitForKey;
  Console& console = state.console;
  hidePageIndicators(console);
  drawActionLine(state, action, 1);
  const std::uint8_t barAttribute = makeAttribute(kBlack, actionColor(state, action));
  const int shown = state.window.shownRows();
  int bar = 1;
  for (;;) {
    const int screenRow = kFirstListRow + bar - 1;
    const int slot = state.view.slots[state.window.top + bar - 1];
    paintBar(console, screenRow, barAttribute);
    Key key = console.readKeyWithCursorAt(screenRow, kBarFirstColumn);
    paintBar(console, screenRow, makeAttribute(rowColor(state, slot), kBlack));
    if (key.isExtended(kScanDown)) {
      bar = bar % shown + 1;
    } else if (key.isExtended(kScanUp)) {
      bar = bar == 1 ? shown : bar - 1;
    } else if (key.is(kEnter)) {
      return onEnter(state, slot);
    } else if (key.upper() == '2' || key.upper() == 'A') {
      return addJob(state);
    } else if (key.upper() == '6' || key.upper() == 'X') {
      return Next::Exit;
    } else if (key.is(kEscape)) {
      drawPageIndicators(console, state.window, state.view.count);
      drawCommandLine(console);
      return Next::SelectStepEscaped;
    }
  }
}

// ---- One function ----

void askOneFunction(OrvState& state) {
  Console& console = state.console;
  state.currentOrder = ListOrder::OneFunction;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  console.moveCursor(2, 1);
  listFunctions(state);
  console.endLine();
  console.printTab(kPromptColumn);
  console.print("Type first letter, or " + glyph(17) + glyph(217) + " for all: ");
  Key key = console.readKey();
  if (key.is(kEnter)) {
    state.selectedLetter = kAllFunctions;
    state.currentOrder = state.jobs.sortOption;
    console.print("All");
  } else {
    state.selectedLetter = static_cast<char>(raisedLetter(key.ch));
    console.print(std::string(1, state.selectedLetter));
  }
  console.endLine();
}

Next listOneFunction(OrvState& state) {
  askOneFunction(state);
  return Next::ReorderFromTop;
}

}  // namespace orvante
