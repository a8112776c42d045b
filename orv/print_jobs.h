// The to-do sheet of the current jobs (key 7/P on the main screen): each job
// with a check box, then empty entries to write new jobs on.
#pragma once

#include <string>
#include <vector>

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

inline constexpr int kEmptyEntries = 10;          // under fewer than 32 job and group lines
inline constexpr int kFullEntriesUpToLines = 32;  // from here on, fewer entries
inline constexpr int kLinesPerEntryLess = 2;      // one entry less per two lines more

// Key 7/P: saves as at exit, asks which jobs (the question of key 1/L),
// asks whether the printer is ready and prints the sheet. Ends with the list
// in the saved order from its first row, also after Escape or a failed
// printer.
Next printJobs(OrvState& state);

// The number of empty entries under a sheet of printedLines job and group
// lines.
int emptyEntryCount(int printedLines);

// The lines of the sheet for state.view in state.currentOrder, without the
// closing form feed; each is sent with printerLine.
std::vector<std::string> jobSheetLines(const OrvState& state);

}  // namespace orvante
