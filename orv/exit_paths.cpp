#include "orv/exit_paths.h"

#include <exception>

#include "orv/job_changes.h"
#include "orv/orv_tables.h"
#include "orv/startup.h"
#include "orv/sync_module.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/undo_log.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

// What CURDAT.OVT holds when its save failed.
std::string whatTheFileHolds(const OrvState& state) {
  return state.currentJobsSaved ? "The file holds the current jobs as they were last saved."
                                : "The file holds what it held before this run.";
}

void saveCurrentJobsIfChanged(OrvState& state) {
  if (!state.jobs.unsavedChanges) return;
  std::string path = state.path(kCurrentFileName);
  try {
    // A change left in the journal comes first: made again after this save,
    // it would undo it.
    finishJournal(state.dataPrefix);
    JobIds next = state.ids;
    noteCurrentIds(next, state.jobs);
    if (next == state.ids) {
      replaceDataFileRecorded(
          state.dataPrefix, kCurrentFileName,
          currentFileBytes(state.jobs, state.console.systemDate(), state.console.systemTime()));
    } else {
      // A job added, removed or given another text: its identity goes with
      // the file in one change.
      ChangeSet change;
      addCurrentJobsTo(state, change);
      commitChange(state, change, std::move(next));
    }
  } catch (const ChangePending& pending) {
    throw NotFlushedError(pending.what());  // decided: the next start makes it
  } catch (const NotFlushedError& error) {
    state.jobs.unsavedChanges = false;
    state.currentJobsSaved = true;
    throw NotFlushedError(shownValue(path) + " holds the latest changes, but " + error.what() +
                          ". Should the system go down before the disk has caught up, the file "
                          "could come back as it was before them.");
  } catch (const FatalError& error) {
    throw CurrentJobsNotSaved("The current jobs could not be saved to " + shownValue(path) + ": " +
                              error.what() + ". " + whatTheFileHolds(state));
  }
  state.jobs.unsavedChanges = false;
  state.currentJobsSaved = true;
}

MaintenanceResult runFutureMaintenance(OrvState& state) {
  return state.future ? maintainFutureFile(*state.future, &state.ids) : MaintenanceResult{};
}

void showUpdatingOnFreshScreen(Console& console) {
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  console.print(kUpdatingText);
}

void showUpdatingOverScreen(Console& console) {
  console.moveCursor(kUpdatingRow, kUpdatingColumn);
  console.print(kUpdatingText);
}

// The vdir gets what the session did once it is saved (the merge never
// throws; its changes are saved by it).
void syncAfterSave(OrvState& state) {
  syncWithVdirInSession(state, SessionMessage::NoWait);
}

const char* programFor(ExitPath path) {
  return path == ExitPath::History ? kHistoryProgram : kSequencerProgram;
}

}  // namespace

void saveCurrentJobsNow(OrvState& state) {
  saveCurrentJobsIfChanged(state);
}

MaintenanceResult saveChanges(OrvState& state) {
  std::exception_ptr storeFailure;  // thrown again as it was, of its own kind
  try {
    saveCurrentJobsNow(state);
    finishJournal(state.dataPrefix);  // before the future file's own writes
  } catch (const FatalError&) {
    storeFailure = std::current_exception();
  }
  MaintenanceResult maintenance = runFutureMaintenance(state);
  if (storeFailure) std::rethrow_exception(storeFailure);
  return maintenance;
}

std::string saveBeforeEnding(OrvState& state, const FatalError& fault) {
  std::string message = fault.what();
  if (!state.jobs.unsavedChanges || dynamic_cast<const CurrentJobsNotSaved*>(&fault) != nullptr) {
    return message;
  }
  try {
    saveCurrentJobsNow(state);
  } catch (const SaveError& error) {
    return message + " " + error.what();
  }
  return message + " The changes to the current jobs were saved to " +
         state.path(kCurrentFileName) + ".";
}

void closeDataFiles(OrvState& state) {
  state.future.reset();
  state.history.reset();
}

int leaveOrv(OrvState& state, ExitPath path) {
  Console& console = state.console;
  if (path == ExitPath::Exit) {
    showUpdatingOnFreshScreen(console);
  } else {
    showUpdatingOverScreen(console);
  }
  try {
    saveChanges(state);
  } catch (...) {
    closeDataFiles(state);
    throw;
  }
  syncAfterSave(state);
  closeDataFiles(state);
  if (path != ExitPath::Exit) return handOver(state, programFor(path));
  console.print(kCompletedText);
  console.present();
  console.setClosingLine(std::string(kUpdatingText) + kCompletedText);
  return kExitOk;
}

int handOver(OrvState& state, const std::string& program) {
  if (state.lock) state.lock->prepareHandOver();
  std::string failure = state.console.startProgram(program);
  if (!failure.empty()) {
    throw FatalError("The program " + program + " could not be started: " + failure + ".");
  }
  return kExitOk;
}

int saveAfterHangUp(OrvState& state) {
  try {
    saveChanges(state);
    syncAfterSave(state);
  } catch (const FatalError& error) {
    // Printed once the terminal is given back: after a closed terminal
    // nobody reads it, but after SIGTERM, or Ctrl-C on the too-small screen,
    // the user is there and must not believe the changes saved.
    state.console.setExitMessage(error.what());
  }
  closeDataFiles(state);
  return kExitHangUp;
}

}  // namespace orvante
