#include "orv/history_access.h"

#include "console/ending_message.h"
#include "data_dir.h"

namespace orvante {
namespace {

// The history file, opened now if this is its first use in the run.
HistoryFile& openHistory(OrvState& state) {
  if (!state.history) state.history.emplace(HistoryFile::OpenHistory(state.path(kHistoryFileName)));
  return *state.history;
}

// The bell, then why the operation was not carried out and, on a line of
// its own, what that means.
void explainRefusal(OrvState& state, std::string why, const std::string& outcome) {
  if (!why.empty() && why.back() != '.') why += '.';
  state.console.beep();
  state.console.endLine();
  printWrapped(state.console, why);
  state.console.printLine(outcome);
}

// The file is opened afresh at its next use: it may have been mended by then.
void reportHistoryFault(OrvState& state, const FatalError& fault, const std::string& outcome) {
  state.history.reset();
  explainRefusal(state, fault.what(), outcome);
}

}  // namespace

void openHistoryAhead(OrvState& state) {
  try {
    openHistory(state);
  } catch (const FatalError&) {
    // Reported by the operation that needs the file, when it opens it again.
  }
}

bool recordInHistory(OrvState& state, const JobRecord& job) {
  AppendOutcome outcome;
  try {
    outcome = openHistory(state).AppendHistory(state.console, state.today.text, job.description,
                                               state.jobs.functionName(job.functionSlot));
  } catch (const FatalError& fault) {
    reportHistoryFault(state, fault, "The job stays a current job.");
    return false;
  }
  if (outcome == AppendOutcome::Recorded) return true;
  state.console.beep();
  state.console.endLine();
  state.console.print(kHistoryFullText);
  state.console.endLine();
  return false;
}

bool markHistoryArchiveStale(OrvState& state, const std::string& function) {
  try {
    openHistory(state).markArchiveStale();
  } catch (const FatalError& fault) {
    reportHistoryFault(state, fault, "The function " + function + " stays.");
    return false;
  }
  return true;
}

}  // namespace orvante
