#include "orv/history_access.h"

namespace orvante {

HistoryFile& openHistory(OrvState& state) {
  if (!state.history) state.history.emplace(HistoryFile::open(state.path(kHistoryFileName)));
  return *state.history;
}

bool recordInHistory(OrvState& state, const JobRecord& job) {
  HistoryRecord record{state.today.text, job.description,
                       state.jobs.functionName(job.functionSlot)};
  return openHistory(state).append(state.console, record);
}

void markHistoryArchiveStale(HistoryFile& history) {
  history.markArchiveStale();
}

}  // namespace orvante
