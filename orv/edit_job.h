#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Corrects the job in slot: description, function, priority.
Next editJob(OrvState& state, int slot);

}  // namespace orvante
