#include "orv/orv.h"

#include <string>

#include "orv/activation.h"
#include "orv/command_loop.h"
#include "orv/exit_paths.h"
#include "orv/orv_state.h"
#include "orv/startup.h"
#include "orv/sync_module.h"
#include "shared/console/ending_message.h"
#include "shared/store/data_dir.h"

namespace orvante {

namespace {

// A message that ends ORV, on a cleared screen.
void endWithMessage(Console& console, const std::string& message) {
  console.setColor(7, 0);
  console.clearScreen();
  showEndingMessage(console, message);
}

// From the loaded store and the open future file to the way out.
int runLoaded(OrvState& state) {
  // What other devices did is on the first screen, their due jobs activated.
  syncWithVdirInSession(state);
  const int jobsBefore = state.jobs.count;
  Next first = activateDueJobs(state);
  // The jobs just brought in, and their records moved on, go out at once.
  if (state.jobs.count > jobsBefore) syncWithVdirInSession(state);
  return leaveOrv(state, runCommandLoop(state, first));
}

}  // namespace

int runOrv(Console& console) {
  OrvState state(console);
  try {
    if (startUp(state) == StartOutcome::NeedsRepair) {
      closeDataFiles(state);
      return handOver(state, kRepairProgram);
    }
    try {
      return runLoaded(state);
    } catch (const HangUpRequested&) {
      return saveAfterHangUp(state);
    }
  } catch (const FatalError& error) {
    std::string message = saveBeforeEnding(state, error);
    closeDataFiles(state);
    endWithMessage(console, message);
    return kExitFailure;
  }
}

}  // namespace orvante
