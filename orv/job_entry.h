#pragma once

#include "console/key.h"
#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Priority 1..5 for a key (anything not A-E or 1-5 is E).
int priorityFromKey(std::uint8_t key);
// " Priority (A to E): ", one key, its mark; stores it in the slot.
void enterPriority(OrvState& state, int slot);
// Command 2/A: a new current job typed in. Returns the return point.
Next addJob(OrvState& state);

}  // namespace orvante
