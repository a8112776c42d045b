// The job list screen: the three orders of the current jobs, their rows in
// the list window (orv/list_window.h), the command line, the highlight bar
// that picks a job for a command, and the question that lists the jobs of
// one function.
#pragma once

#include <cstdint>

#include "orv/commands.h"
#include "orv/list_window.h"
#include "orv/orv_state.h"
#include "orv/orv_tables.h"
#include "shared/console/console.h"
#include "shared/console/key.h"

namespace orvante {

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
