/*
 * Carries changes from memory to disk and moves the in-memory state on only when the disk change
 * is decided. A caller collects its writes in a ChangeSet, and commitChange adds the identities to
 * a copy of it and hands that to commitChanges. saveAfterCommand is the step after a command, and
 * it turns a failed save into a message instead of letting the error out.
 */
#include "orv/job_changes.h"

#include "orv/exit_paths.h"
#include "orv/orv_tables.h"
#include "orv/sync_module.h"
#include "shared/console/ending_message.h"
#include "shared/store/current_file.h"

namespace orvante {

namespace {

bool replacesCurrentJobs(const ChangeSet& change) {
  for (const FileWrite& write : change.writes()) {
    if (write.whole && write.fileName == kCurrentFileName) return true;
  }
  return false;
}

void showSaveFailure(OrvState& state, const SaveError& error) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  console.beep();
  printWrapped(console, error.what());
  console.endLine();
  printWrapped(console,
               "The changes are kept: they are saved again after the next command and when "
               "you leave ORV.");
  console.print("Hit any key to continue");
  console.waitKey();
}

}  // namespace

void addCurrentJobsTo(OrvState& state, ChangeSet& change) {
  change.replaceWhole(kCurrentFileName, currentFileBytes(state.jobs, state.console.systemDate(),
                                                         state.console.systemTime()));
}

void commitChange(OrvState& state, const ChangeSet& change, JobIds next, Checkpoint checkpoint) {
  const bool current = replacesCurrentJobs(change);
  // Must come before the comparison with state.ids below, or changed lines of the current jobs
  // would not get the identity file written.
  if (current) noteCurrentIds(next, state.jobs);
  ChangeSet whole = change;
  if (next != state.ids) whole.replaceWhole(kJobIdsFileName, jobIdsBytes(next));
  // Runs once, as it moves next away. An error other than ChangePending bypasses it, so
  // unsavedChanges stays set and the jobs are saved again later.
  auto saved = [&] {
    state.ids = std::move(next);
    if (!current) return;
    state.jobs.unsavedChanges = false;
    state.currentJobsSaved = true;
  };
  try {
    commitChanges(state.dataPrefix, whole, checkpoint);
  } catch (const ChangePending&) {
    saved();  // decided: the next start makes it
    throw;
  }
  saved();
}

void commitChange(OrvState& state, const ChangeSet& change, Checkpoint checkpoint) {
  commitChange(state, change, state.ids, checkpoint);
}

bool saveAfterCommand(OrvState& state) {
  // With nothing unsaved the merge with the vdir is skipped too.
  if (!state.jobs.unsavedChanges) return false;
  try {
    saveCurrentJobsNow(state);
  } catch (const SaveError& error) {
    showSaveFailure(state, error);
    return true;
  }
  // The vdir gets the change at once; what it brings in is on the screen
  // drawn next.
  return syncWithVdirInSession(state, SessionMessage::WaitForKey);
}

}  // namespace orvante
