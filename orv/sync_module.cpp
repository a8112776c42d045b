/*
 * Passes orv's calls for the vdir merge and the import on to the function table that syncModule()
 * gives. The command-line and handed-over calls let a FatalError from the loading reach their
 * caller. The call within a session catches it, shows it through showSyncFailure and reports the
 * jobs as unchanged.
 */
#include "orv/sync_module.h"

#include <exception>
#include <optional>

#include "shared/console/ending_message.h"
#include "shared/console/pc_colors.h"
#include "shared/settings/user_settings.h"

namespace orvante {

int syncFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  return syncModule().fromCommandLine(options, context);
}

int syncHandedToSession(SessionRun& run) {
  return syncModule().handedToSession(run);
}

int importThroughModule(const ParsedOptions& options, CommandContext& context) {
  return syncModule().importFromCommandLine(options, context);
}

int importHandedToSession(SessionRun& run) {
  return syncModule().importHandedToSession(run);
}

bool syncWithVdirInSession(OrvState& state, SessionMessage message) {
  Console& console = state.console;
  std::optional<std::string> vdir =
      vdirSetting([&](const std::string& name) { return console.lookupEnvironment(name); });
  // Tested before syncModule() is called, so a session without a vdir or an open future file does
  // not load the module here.
  if (!vdir || !state.future) return false;
  const SyncModule* module = nullptr;
  try {
    module = &syncModule();
  } catch (const std::exception& error) {
    showSyncFailure(state, error.what(), message);
    return false;
  }
  return module->inSession(state, message);
}

void showSyncFailure(OrvState& state, const std::string& what, SessionMessage message) {
  Console& console = state.console;
  // With NoWait the screen is kept and the message printed where the cursor stands.
  if (message == SessionMessage::WaitForKey) {
    console.setColor(kWhite, kBlack);
    console.clearScreen();
    console.beep();
  }
  printWrapped(console, "Sync with the vdir failed: " + what);
  if (message == SessionMessage::WaitForKey) {
    console.print("Hit any key to continue");
    console.waitKey();
  }
}

}  // namespace orvante
