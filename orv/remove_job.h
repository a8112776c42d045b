#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Takes the job in slot off the list: into the history (H) or deleted (D).
Next removeJob(OrvState& state, int slot);

}  // namespace orvante
