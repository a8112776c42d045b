// ORV's use of the history file: opened at the first need, then kept open
// for the rest of the run. A fault of the file (it cannot be opened, read or
// written, or its header is damaged) ends only the operation that met it.
#pragma once

#include "orv/orv_state.h"
#include "shared/store/history_file.h"

namespace orvante {

inline constexpr int kRecordedIndent = 20;
inline constexpr const char* kRecordedText = "Recorded in History file";
inline constexpr const char* kHistoryFullText =
    "The HISTORY.OVT file is full: the job stays a current job.";
inline constexpr const char* kHistoryFullFutureText =
    "The HISTORY.OVT file is full: the job stays a future job.";

// Opens the history file at the start of a command that may need it, as it
// has always been opened (creating it when there is none). A fault of the
// file is left for the moment it is used, where it is reported: a command
// that does not need it (a deletion) works without it.
void openHistoryAhead(OrvState& state);
// Where a job recorded in the history leaves from, for the message of a
// refusal.
enum class RemovedFrom { CurrentJobs, FutureJobs };

// Appends the job as completed today under its function's present name,
// together with the writes of together (the job leaving the current jobs or
// the future file), as one change: both happen, or neither. The screen shows
// the confirmation. False when nothing is recorded: the history has no room
// left, its file is at fault, or the change could not be saved. The bell
// sounds and the screen says why and that the job stays where it was. The
// record keeps the job's identity; ids are the identities as together
// leaves them.
bool recordInHistory(OrvState& state, const JobRecord& job, const ChangeSet& together,
                     RemovedFrom from, JobIds ids);
// Makes the history viewer rebuild its list of archived functions. False
// when the history file is at fault: the bell sounds and the screen says why
// and that the function named stays.
bool markHistoryArchiveStale(OrvState& state, const std::string& function);

}  // namespace orvante
