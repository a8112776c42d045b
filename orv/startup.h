// ORV's start: the data directory, its reservation, the current jobs, the
// title line and the future-jobs file, up to the first drawing of the menu.
#pragma once

#include <string>

#include "orv/orv_state.h"

namespace orvante {

// The programs ORV hands over to, by their file names.
inline constexpr const char* kRepairProgram = "orvfix";
inline constexpr const char* kHistoryProgram = "orvhist";
inline constexpr const char* kSequencerProgram = "orvseq";

inline constexpr int kTitleRow = 25;
inline constexpr int kTitleColumn = 2;

enum class StartOutcome {
  Ready,        // the store is loaded and the future file open
  NeedsRepair,  // a data file is missing or of another version: orvfix takes over
};

// The notice on the title line.
std::string titleLine();

// Start-up up to the future file: reads CAL, fixes today, opens the data set
// for a change (the reservation of the data directory, CURDAT.OVT loaded,
// FUTDAT.OVT opened) and shows the title line, leaving the cursor where the
// main menu, which begins with a new line, is drawn from row 3 above the
// title line. Throws FatalError (DirectoryInUse among them) with the message
// for the user; nothing is written then.
StartOutcome startUp(OrvState& state);

}  // namespace orvante
