// Correcting a current job: its description in place, then, if asked, its
// function and its priority. The entry date never changes.
#include "orv/edit_job.h"

#include "orv/functions.h"
#include "orv/job_entry.h"
#include "orv/line_editor.h"
#include "orv/orv_tables.h"
#include "orv/remove_job.h"

namespace orvante {
namespace {

constexpr int kDescriptionRow = 5;
constexpr int kFunctionRow = 7;

// "Function is ..  OK? ": true when the user asks for another function.
bool askFunctionChange(OrvState& state, int slot) {
  Console& console = state.console;
  console.setColor(kWhite);
  console.moveCursor(kFunctionRow, 2);
  console.print("Function is ");
  console.setColor(kCyan);
  console.print(state.jobs.functionName(state.jobs.job(slot).functionSlot));
  console.setColor(kWhite);
  console.print(".  OK? ");
  std::uint8_t answer = console.waitKey();
  console.print(std::string(1, static_cast<char>(answer)));
  console.endLine();
  if (answer != 'N' && answer != 'n') return false;
  // The chosen slot is written straight into the job's record. The answer is true even when the
  // same function is picked again, so the list is re-ordered in that case too.
  chooseFunction(state, slot);
  return true;
}

// The priority question: true when a new priority was given.
bool askPriorityChange(OrvState& state, int slot) {
  Console& console = state.console;
  JobRecord& job = state.jobs.job(slot);
  console.print(" Priority is");
  console.setColor(state.jobs.priorityColors[job.priority]);
  console.print(std::string(" ") + priorityMark(job.priority));
  console.endLine();
  console.setColor(kWhite);
  console.print("     Hit Enter to keep, or hit new priority letter (A-E): ");
  std::uint8_t answer = console.waitKey();
  // Enter alone keeps the priority. Any other key, Escape included, goes through priorityFromKey
  // and counts as a change, even if the priority comes out the same.
  if (answer == kEnter) {
    console.endLine();
    return false;
  }
  job.priority = priorityFromKey(answer);
  console.print(priorityMark(job.priority));
  console.endLine();
  return true;
}

}  // namespace

// Works on the record itself, not on a copy: each answer takes effect at once, and no step here
// takes an earlier one back.
Next editJob(OrvState& state, int slot) {
  Console& console = state.console;
  console.clearScreen();
  JobRecord& job = state.jobs.job(slot);
  if (job.active == 0) return refuseInactiveSlot(state);
  console.moveCursor(2, 2);
  console.print("Edit Job Entered " + job.enteredDate);
  console.endLine();
  // Set before the first edit and whatever the answers are; without it the save at exit would skip
  // CURDAT.OVT and the corrections would be lost.
  state.jobs.unsavedChanges = true;
  console.moveCursor(3, 1);
  console.print(" Make any corrections, then hit Enter.");
  console.endLine();
  console.setColor(kCyan);
  console.moveCursor(kDescriptionRow, 2);
  console.print(job.description);
  job.description = lineEditor(console, kDescriptionRow, job.description);
  // Both answers are fetched before they are combined: calling the questions inside the || below
  // would skip the priority question whenever the function had changed.
  bool functionChanged = askFunctionChange(state, slot);
  bool priorityChanged = askPriorityChange(state, slot);
  console.clearScreen();
  // A corrected description alone does not re-order the list; the same rows are drawn again.
  return functionChanged || priorityChanged ? Next::ReorderKeepTop : Next::RedrawSameRows;
}

}  // namespace orvante
