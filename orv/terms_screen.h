// The terms screen with the priority colours (F10).
#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Shows the title, version and available colours and lets the user give
// priorities A to E new colours until an empty answer; then clears the screen.
// Returns the list in the saved order from its first row.
Next showTermsAndColors(OrvState& state);

}  // namespace orvante
