// The viewer's start and end: the current functions from CURDAT.OVT, the
// history opened, the archived functions brought up to date, the history's
// first and last months with the default period; and the way out, back to
// orv or to the shell.
#pragma once

#include "orvhist/viewer_state.h"

namespace orvante::viewer {

inline constexpr const char* kNoJobsText = "There are no jobs in the HISTORY.OVT file";
inline constexpr int kDefaultPeriodMonths = 6;

// Start-up up to the search screen: SearchScreen, or EndOfListPrompt after
// the no-jobs report. Throws FatalError (DirectoryInUse among them) naming
// the file and the cause.
Next startUp(ViewerState& state);

// The span of a history from the dates of its records 2 and L, and the
// default period: the last six calendar months of it, or all of it.
HistorySpan spanOf(const DateText& first, const DateText& last);
ListPeriod defaultPeriod(const HistorySpan& span);

// Clears the screen, closes every file and ends: at the shell for
// LeaveForShell, otherwise by starting orv. Returns the exit status.
int leaveViewer(ViewerState& state, Next how);

}  // namespace orvante::viewer
