#include "orv/history_access.h"

namespace orvante {

HistoryFile& openHistory(OrvState& state) {
  if (!state.history) state.history.emplace(HistoryFile::OpenHistory(state.path(kHistoryFileName)));
  return *state.history;
}

bool recordInHistory(OrvState& state, const JobRecord& job) {
  AppendOutcome outcome = openHistory(state).AppendHistory(
      state.console, state.today.text, job.description, state.jobs.functionName(job.functionSlot));
  if (outcome == AppendOutcome::Recorded) return true;
  state.console.beep();
  state.console.endLine();
  state.console.print(kHistoryFullText);
  state.console.endLine();
  return false;
}

void markHistoryArchiveStale(HistoryFile& history) {
  history.markArchiveStale();
}

}  // namespace orvante
