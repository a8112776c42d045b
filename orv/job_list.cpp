/*
 * Shows the current jobs as a coloured table and lets a bar pick one for a command. orderView
 * fills state.view with slot numbers in list order, and the drawing code goes from a list position
 * through that view to a job. state.window holds which positions are on the screen: drawJobList
 * places it, and paging and selectStep work on it. So after the jobs or their order change,
 * orderView has to run before the list is drawn or a bar is moved over it. The Next values
 * returned tell the caller how to go on.
 */
#include "orv/job_list.h"

#include <string>

#include "orv/functions.h"
#include "orv/job_entry.h"
#include "orv/job_order.h"

namespace orvante {
namespace {

constexpr int kTitleColumn = 11;
constexpr int kRightBorderColumn = 79;
constexpr int kActionLineColumn = 9;
constexpr int kCommandLineWidth = 79;
constexpr int kFunctionColorCycle = 6;  // ByFunction rows: colours 6, 7, 2, 3, 4, 5 ...
constexpr int kFunctionColorShift = 3;
constexpr int kFunctionColorBase = 2;
constexpr int kPromptColumn = 11;

// ---- Current jobs ----

void drawJobRow(OrvState& state, int position) {
  Console& console = state.console;
  const JobRecord& job = state.jobs.job(state.view.slots[position]);
  int color = rowColor(state, state.view.slots[position]);
  // Each border is white and then switches back to the row's colour, so the text after it needs no
  // setColor of its own.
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
  // Blanks from the given column up to column 79: from column 1 that is 79 - 1 + 1 = 79 spaces.
  // The action text then always starts at column 9.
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
  // Indexed by the numeric value of the action, so the order here must follow the enumerators of
  // JobAction, as must that of kActionWords.
  static constexpr int kColorIndex[] = {kEditColorIndex, kRemoveColorIndex, kDeferColorIndex};
  return state.jobs.priorityColors[kColorIndex[static_cast<int>(action)]];
}

// Changes only the colours of the cells, not their characters, so the bar can move without a row
// being printed again.
void paintBar(Console& console, int screenRow, std::uint8_t attribute) {
  for (int column = kBarFirstColumn; column <= kBarLastColumn; ++column) {
    console.setCellAttribute(screenRow, column, attribute);
  }
}

// ---- Current jobs ----

void orderView(OrvState& state) {
  state.view = orderedJobs(state.jobs, state.currentOrder, state.selectedLetter);
}

int rowColor(const OrvState& state, int slot) {
  const JobRecord& job = state.jobs.job(slot);
  if (state.currentOrder == ListOrder::ByFunction) {
    // Function slot 1 gives (1 + 3) % 6 + 2 = 6, slot 2 gives 7, and slot 3 wraps round to 2.
    // These slots stay within colours 2 to 7.
    return (job.functionSlot + kFunctionColorShift) % kFunctionColorCycle + kFunctionColorBase;
  }
  return state.jobs.priorityColors[job.priority];
}

// The row count is taken at this call while the jobs are read through state at drawing time, so
// rows made before orderView must not be used after it.
ListRows currentJobRows(OrvState& state) {
  return ListRows{kListWindowRows, state.view.count,
                  [&state](int position) { drawJobRow(state, position); }};
}

void drawJobList(OrvState& state, ListFrame frame) {
  Console& console = state.console;
  const ListRows rows = currentJobRows(state);
  state.window = placeWindow(state.window, state.position, rows);
  // A position request holds for one drawing only; a caller that wants other rows than the first
  // has to set it again before the next drawing.
  state.position = PositionRequest::FromTop;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  drawListHeader(console);
  drawWindowRows(console, state.window, rows);
  if (frame == ListFrame::WithCommandLine) {
    drawPageIndicators(console, state.window, rows);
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
  // An empty list has no row for the bar, and the wrap-round below would divide by a shown count
  // of zero.
  if (state.view.count == 0) return Next::WaitForKey;
  Console& console = state.console;
  hidePageIndicators(console, kListWindowRows);
  drawActionLine(state, action, 1);
  const std::uint8_t barAttribute = makeAttribute(kBlack, actionColor(state, action));
  const int shown = state.window.shownRows();
  int bar = 1;
  for (;;) {
    const int screenRow = kFirstListRow + bar - 1;
    // The bar counts from 1 within the window: with window.top at 11 and the bar on 3, the job is
    // at list position 13.
    const int slot = state.view.slots[state.window.top + bar - 1];
    paintBar(console, screenRow, barAttribute);
    Key key = console.readKeyWithCursorAt(screenRow, kBarFirstColumn);
    // The row gets its own colours back before the key is looked at, so every way out of the loop
    // leaves no bar behind.
    paintBar(console, screenRow, makeAttribute(rowColor(state, slot), kBlack));
    if (key.isExtended(kScanDown)) {
      // Wraps at both ends: with 5 rows shown, Down goes from 4 to 4 % 5 + 1 = 5 and from 5 to 1,
      // and Up goes from 1 to 5. The bar never pages the window.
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
      // Puts back what was hidden or overwritten when the bar started; the job rows are intact, so
      // the list need not be drawn again.
      drawPageIndicators(console, state.window, currentJobRows(state));
      drawCommandLine(console);
      return Next::SelectStepEscaped;
    }
  }
}

// ---- One function ----

void askOneFunction(OrvState& state) {
  Console& console = state.console;
  // Set before the key is known; Enter replaces it below with the saved sort option, while a
  // letter leaves it in force.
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
  // This only stores the choice in state; the view still holds the former selection until the list
  // is ordered again, which the return value asks for.
  askOneFunction(state);
  return Next::ReorderFromTop;
}

}  // namespace orvante
