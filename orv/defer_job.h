#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Turns the job in slot into a one-time future job on a date the user picks.
// The job leaves the current list only once its future record is written; a
// full future file or Escape in the picker leaves it current. The list is
// shown re-ordered, one row up, whichever way it ends.
Next deferJob(OrvState& state, int slot);

}  // namespace orvante
