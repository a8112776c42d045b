// The future jobs that have come due, entered as current jobs at start-up.
#pragma once

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Between opening the future file and the first drawing of the main menu:
// enters every future job whose effective date has come, earliest first,
// asking only its priority; deletes a one-time job's record and moves a
// recurring one to its next date. Each job reaches CURDAT.OVT before its
// future record changes. Returns where the command loop starts: the menu
// below the messages, or the list in the saved order when the current jobs
// are full (the due jobs then stay in the future file).
Next activateDueJobs(OrvState& state);

}  // namespace orvante
