#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Runs the current-jobs screen from the first drawing of the main menu until
// an exit key; returns which way ORV ends.
ExitPath runCommandLoop(OrvState& state);
// As above, starting with the return point first instead of the menu (start-up
// that met a full store starts with SavedOrderFromTop).
ExitPath runCommandLoop(OrvState& state, Next first);

}  // namespace orvante
