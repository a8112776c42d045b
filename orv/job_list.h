// The job list screen: the three orders of the current jobs, the 18-row
// window with its page indicators, paging and one-line scrolling, the job
// rows, the command line, the highlight bar that picks a job for a command,
// and the question that lists the jobs of one function.
//
// The window part (ListRows, placeWindow, drawWindowRows, drawPageIndicators,
// applyPagingKey, scrollOneLine) knows nothing about current jobs: any list
// of rows drawn into rows 4..21 can use it with its own row-drawing callback.
#pragma once

#include <cstdint>
#include <functional>

#include "orv/commands.h"
#include "orv/orv_state.h"
#include "orv/orv_tables.h"
#include "shared/console/console.h"
#include "shared/console/key.h"

namespace orvante {

// ---- The list window, for any kind of rows ----

// The rows a window shows: positions 1..count, and how one is drawn. drawRow
// writes the row of a position from column 1 of the cursor's row (the window
// has put the cursor there) and ends the line.
struct ListRows {
  int count = 0;
  std::function<void(int position)> drawRow;
};

// The window for the next drawing: FromTop starts at 1, KeepTop keeps top,
// UpOne starts one row earlier; top stays within 1..count, last = top + 17 but
// at most count.
ListWindow placeWindow(const ListWindow& previous, PositionRequest request, int count);
// Screen row of a view position in the window.
int screenRowOf(const ListWindow& window, int position);
// The shown positions on rows 4.., then the list bottom line on the next row
// (on row 4 when nothing is shown).
void drawWindowRows(Console& console, const ListWindow& window, const ListRows& rows);
// The " & PgUp " box over columns 54-65 when the window does not start at
// the first position, the " & PgDn " box over columns 68-79 when positions
// follow the last shown one; blanks and the plain top line otherwise.
void drawPageIndicators(Console& console, const ListWindow& window, int count);
// Blanks rows 1 and 2 from column 54 and redraws the list top line.
void hidePageIndicators(Console& console);

// The extended keys of a list of 18 positions or more: PgDn, PgUp, Home and
// End reprint the rows and the indicators; Down and Up move the window by one
// position (scrollOneLine). Other keys change nothing.
void applyPagingKey(Console& console, ListWindow& window, const ListRows& rows, Key key);
// Moves the window one position down (the rectangle scrolls up) or up, with
// the window scroll of the video page, prints the one new row and redraws
// the indicators. Returns false (nothing changed) at the end of the list.
bool scrollOneLine(Console& console, ListWindow& window, const ListRows& rows,
                   ScrollDirection direction);

// ---- The current jobs ----

// Builds state.view from the live records in state.currentOrder.
void orderView(OrvState& state);
// The colour a job's row is drawn in, in the current order.
int rowColor(const OrvState& state, int slot);
// The current jobs of state.view as window rows.
ListRows currentJobRows(OrvState& state);

// Whether the list screen gets its page indicators and row 25's command line
// (not on the way from the main menu to the highlight bar).
enum class ListFrame { WithCommandLine, Bare };

// Clears the screen and draws the list screen for state.view, the window
// placed by state.position (which then returns to FromTop). Sets the screen
// state to List.
void drawJobList(OrvState& state, ListFrame frame = ListFrame::WithCommandLine);
// Row 25: "1-List  2-Add ..." and the brown "  F-Future  H-History  ?-help".
void drawCommandLine(Console& console);
// A paging key on the current-jobs list.
void pageJobList(OrvState& state, Key key);

// The colour of an action's bar and line (the action colours of the store).
int actionColor(const OrvState& state, JobAction action);
// Row 25 blanked from a column to column 79, then from column 9 the action
// in black on its colour ("  Hit Enter for  EDIT  ") and "    6-eXit    <Esc>-back up".
void drawActionLine(OrvState& state, JobAction action, int blankFromColumn);
// The columns of a list row the highlight bar covers.
inline constexpr int kBarFirstColumn = 22;
inline constexpr int kBarLastColumn = 78;

// Sets the attribute of columns 22-78 of a list row: the highlight bar when
// it is the action colour as background, the row's own colour to remove it.
void paintBar(Console& console, int screenRow, std::uint8_t attribute);

// What Enter in the highlight bar does with the chosen job's slot.
using JobCommand = Next (*)(OrvState& state, int slot);

// Picks a job of the shown rows with the highlight bar for an action and
// carries out onEnter with its slot. 2/A adds a job, 6/X exits, Esc redraws
// the indicators and the command line. Nothing happens with an empty view.
Next selectStep(OrvState& state, JobAction action, JobCommand onEnter);

// The question of key 1/L on a cleared screen: the functions, then a first
// letter (Enter for all, the space bar for the jobs without a function). Sets
// the current order to OneFunction with that letter, or for Enter to the
// saved order; the answer is written and the line ended. The printout of the
// current jobs asks it too, and prints the view instead of showing it.
void askOneFunction(OrvState& state);

// Key 1/L: asks for a first letter (Enter for all, the space bar for the jobs
// without a function), then shows the list of those jobs from its first row.
Next listOneFunction(OrvState& state);

}  // namespace orvante
