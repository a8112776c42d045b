// ORV's use of the history file: opened at the first need, then kept open
// for the rest of the run.
#pragma once

#include "history_file.h"
#include "orv/orv_state.h"

namespace orvante {

// The history file, opened now if this is its first use in the run.
HistoryFile& openHistory(OrvState& state);
// Appends the job as completed today under its function's present name; the
// screen shows the confirmation. False when the history has no room left:
// nothing is written, the bell sounds and the screen says so.
bool recordInHistory(OrvState& state, const JobRecord& job);
// Makes the history viewer rebuild its list of archived functions.
void markHistoryArchiveStale(HistoryFile& history);

}  // namespace orvante
