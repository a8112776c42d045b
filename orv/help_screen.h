// The help window drawn over the job list.
#pragma once

#include "orv/orv_state.h"
#include "shared/console/key.h"

namespace orvante {

// Draws the framed window of commands over rows 12-24, waits for one key and
// sets the background back to black. Returns that key: the caller carries it
// out as the next command. While the window waits, the changes a shell hands
// over are taken (changesTaken is then set: the list is to be ordered again).
Key showHelp(OrvState& state, bool& changesTaken);

}  // namespace orvante
