// The ways ORV ends: saving what changed, bringing the future file up to
// date, closing the files, and ending or handing over to another program.
#pragma once

#include <string>

#include "orv/commands.h"
#include "orv/orv_state.h"
#include "shared/exit_status.h"

namespace orvante {

inline constexpr int kUpdatingRow = 23;
inline constexpr int kUpdatingColumn = 3;
inline constexpr const char* kUpdatingText = "File updating...";
inline constexpr const char* kCompletedText = "completed";

// The save of CURDAT.OVT failed: the file holds what it held before the run.
struct CurrentJobsNotSaved : SaveError {
  using SaveError::SaveError;
};

// Writes CURDAT.OVT when something changed (unsavedChanges is cleared then)
// and runs the future file's maintenance pass. Throws SaveError naming the
// file and the cause; a failed CURDAT.OVT save leaves the old file and still
// runs the maintenance pass. Returns what the maintenance pass did (whether it
// compacted the future file).
MaintenanceResult saveChanges(OrvState& state);
// Writes CURDAT.OVT when something changed, and only that. Throws SaveError
// as saveChanges does.
void saveCurrentJobsNow(OrvState& state);

// A fault that ends ORV: the current jobs are saved first when they hold
// changes, unless their own save is what failed. Returns the message to end
// with: the fault, and what became of the changes.
std::string saveBeforeEnding(OrvState& state, const FatalError& fault);

// Closes every data file ORV holds open.
void closeDataFiles(OrvState& state);

// Carries out an exit path chosen in the command loop; returns the status.
int leaveOrv(OrvState& state, ExitPath path);

// Ends ORV by starting another program of the suite, which inherits the
// reservation of the data directory. Files must be closed already. Throws
// FatalError naming the program when it cannot be started.
int handOver(OrvState& state, const std::string& program);

// The save at a hang-up: as at exit, with nothing shown. Returns
// kExitHangUp (on a terminal the status becomes 128 + the number of the
// signal that ended the run, a termination request's too).
int saveAfterHangUp(OrvState& state);

}  // namespace orvante
