// Removing a current job: recorded in the history file, or simply deleted.
// The record keeps its slot, cleared, until the next load drops it.
#include "orv/remove_job.h"

#include "orv/history_access.h"
#include "orv/job_changes.h"
#include "orv/orv_tables.h"

namespace orvante {
namespace {

constexpr int kConfirmIndent = 20;
constexpr int kJobIndent = 6;

// Bell, the abort message and a key wait; then the list as it was.
Next abortRemoval(Console& console) {
  console.beep();
  console.printSpaces(kConfirmIndent);
  console.print("Aborted.  Hit any key to continue");
  console.endLine();
  console.waitKey();
  console.clearScreen();
  return Next::RedrawSameRows;
}

// The job into the history and out of the current jobs, as one change. The
// record stays as it was when the change is not made.
bool recordAndClear(OrvState& state, JobRecord& job) {
  const JobRecord removed = job;
  const bool unsavedBefore = state.jobs.unsavedChanges;
  clearRemovedRecord(job);
  state.jobs.unsavedChanges = true;
  ChangeSet leaving;
  addCurrentJobsTo(state, leaving);
  if (recordInHistory(state, removed, leaving, RemovedFrom::CurrentJobs, state.ids)) return true;
  job = removed;
  state.jobs.unsavedChanges = unsavedBefore;
  return false;
}

}  // namespace

void showRemoving(Console& console, const std::string& functionName,
                  const std::string& description) {
  console.setColor(kBrown);
  console.endLine();
  console.endLine();
  console.print("Removing...");
  console.endLine();
  console.setColor(kCyan);
  console.printSpaces(kJobIndent);
  console.print(functionName + " - " + description);
  console.endLine();
}

Next refuseInactiveSlot(OrvState& state) {
  state.console.beep();
  state.console.print("NO SUCH JOB EXISTS. ");
  return abortRemoval(state.console);
}

Next removeJob(OrvState& state, int slot) {
  Console& console = state.console;
  openHistoryAhead(state);
  console.clearScreen();
  JobRecord& job = state.jobs.job(slot);
  if (job.active == 0) return refuseInactiveSlot(state);
  showRemoving(state.console, state.jobs.functionName(job.functionSlot), job.description);
  console.setColor(kWhite);
  console.print(kRemovalPrompt);
  switch (console.waitKey()) {
    case 'D':
    case 'd':
      console.printSpaces(kConfirmIndent);
      console.print("Removed");
      console.endLine();
      break;
    case 'H':
    case 'h':
      if (!recordAndClear(state, job)) return abortRemoval(console);
      return Next::ReorderUpOne;
    default:
      return abortRemoval(console);
  }
  clearRemovedRecord(job);
  state.jobs.unsavedChanges = true;
  return Next::ReorderUpOne;
}

}  // namespace orvante
