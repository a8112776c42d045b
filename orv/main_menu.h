// The main menu: the box of commands and the "Command=" prompt.
#pragma once

#include "orv/orv_state.h"

namespace orvante {

// Draws the menu from the cursor on (it starts with a new line), in white on
// black with the brown line of the other screens. From now on added jobs are
// typed in.
void drawMainMenu(OrvState& state);

}  // namespace orvante
