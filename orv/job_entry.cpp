// Placeholder until this command is built.
#include "orv/job_entry.h"

namespace orvante {

int priorityFromKey(std::uint8_t) {
  return kPriorityCount;
}
void enterPriority(OrvState& state, int slot) {
  state.jobs.job(slot).priority = kPriorityCount;
}
Next addJob(OrvState&) {
  return Next::ReorderFromTop;
}

}  // namespace orvante
