// Deferring a current job to the future file, with the date picker.
#include "orv/defer_job.h"

#include "orv/future_entry.h"
#include "orv/orv_tables.h"
#include "orv/remove_job.h"

namespace orvante {
namespace {

constexpr int kJobIndent = 5;

void showJob(OrvState& state, const JobRecord& job) {
  Console& console = state.console;
  console.setColor(kBrown);
  console.endLine();
  console.print("Defering the following job to Future Orvante");
  console.endLine();
  console.endLine();
  console.setColor(kWhite);
  console.printSpaces(kJobIndent);
  console.print(state.jobs.functionName(job.functionSlot) + " - " + job.description);
  console.endLine();
}

}  // namespace

Next deferJob(OrvState& state, int slot) {
  Console& console = state.console;
  console.clearScreen();
  JobRecord& job = state.jobs.job(slot);
  if (job.active != kActiveJob) return refuseInactiveSlot(state);
  showJob(state, job);
  state.jobs.job(kEntrySlot).description = job.description;
  FutureJobDraft draft{job.description, job.functionSlot, job.enteredDate};
  switch (enterFutureJob(state, draft, slot)) {
    case FutureEntryOutcome::Stored:
      break;  // the job left the current jobs as its record was written
    case FutureEntryOutcome::FileFull:
      // The list drawn next would wipe the refusal out before it is read.
      console.print("Hit any key to proceed");
      console.waitKey();
      break;
    case FutureEntryOutcome::Abandoned:
    case FutureEntryOutcome::NotStored:  // said, and waited for a key
      break;
  }
  return Next::ReorderUpOne;
}

}  // namespace orvante
