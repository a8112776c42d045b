#include "orv/history_access.h"

#include "orv/job_changes.h"
#include "shared/console/ending_message.h"
#include "shared/store/data_dir.h"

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

bool recordInHistory(OrvState& state, const JobRecord& job, const ChangeSet& together,
                     RemovedFrom from, JobIds ids) {
  const std::string stays = from == RemovedFrom::CurrentJobs ? "The job stays a current job."
                                                             : "The job stays a future job.";
  ChangeSet change;
  try {
    HistoryRecord record{state.today.text, job.description,
                         state.jobs.functionName(job.functionSlot), job.id};
    HistoryFile& history = openHistory(state);
    noteHistoryId(ids, history.lastRecord() + 1, record, job.id);
    if (!history.prepareAppend({record}, change)) {
      state.console.beep();
      state.console.endLine();
      state.console.print(from == RemovedFrom::CurrentJobs ? kHistoryFullText
                                                           : kHistoryFullFutureText);
      state.console.endLine();
      return false;
    }
  } catch (const FatalError& fault) {
    reportHistoryFault(state, fault, stays);
    return false;
  }
  change.add(together);
  try {
    commitChange(state, change, std::move(ids));
  } catch (const ChangePending& pending) {
    // Decided: the next start finishes it. The job counts as recorded, and
    // the message stays until a key is pressed.
    explainRefusal(state, pending.what(), "The job is recorded in the history.");
    state.console.print("Hit any key to continue");
    state.console.waitKey();
    return true;
  } catch (const SaveError& error) {
    reportHistoryFault(state, error, stays);
    return false;
  }
  state.console.printSpaces(kRecordedIndent);
  state.console.print(kRecordedText);
  state.console.endLine();
  return true;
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
