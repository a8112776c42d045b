#pragma once

#include <string>

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// "Removing..." in brown after an empty line, then the job's function and
// description in cyan: the head of a removal, current or future.
void showRemoving(Console& console, const std::string& functionName,
                  const std::string& description);
// Takes the job in slot off the list: into the history (H) or deleted (D).
Next removeJob(OrvState& state, int slot);
// The guard of Remove, Defer and Edit against a slot with no live job:
// "NO SUCH JOB EXISTS. ", a key wait, and the list redrawn as it was.
Next refuseInactiveSlot(OrvState& state);

}  // namespace orvante
