#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Runs the current-jobs screen from the first drawing of the main menu until
// an exit key; returns which way ORV ends.
ExitPath runCommandLoop(OrvState& state);

}  // namespace orvante
