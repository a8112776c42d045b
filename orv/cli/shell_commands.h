// The commands that change current jobs named by their numbers from a shell
// prompt, and the one that names a function: orv --done N..., --delete N...,
// --edit N, --defer N --due DATE and --new-function NAME. Each takes the data
// directory's reservation as --add does, refuses before anything is written,
// makes its change (shell_changes.h) as one change of the journal and
// confirms it with a line for each job.
//
// A number is the job's row in the list orv --list showed last (kept by
// listed_numbers.h), refused once another job stands there; without a
// listing kept, the row in the list as it stands now.
//
// While orv is open on the data directory, each goes to its session
// (session_handover.h), which makes it through the ...InSession function:
// the same change on what the session holds, with the numbers checked
// against the listing the command read, the same refusals, and the same
// confirmation, saved by the session.
#pragma once

#include "orv/session_requests.h"
#include "shared/command_line.h"

namespace orvante {

int doneJobsFromCommandLine(const ParsedOptions& options, CommandContext& context);
int deleteJobsFromCommandLine(const ParsedOptions& options, CommandContext& context);
// --edit N [--text TEXT] [--priority P] [--function NAME], one of them at least.
int editJobFromCommandLine(const ParsedOptions& options, CommandContext& context);
// --defer N --due YYYY-MM-DD, a day after today.
int deferJobFromCommandLine(const ParsedOptions& options, CommandContext& context);
int newFunctionFromCommandLine(const ParsedOptions& options, CommandContext& context);

int doneJobsInSession(SessionRun& run);
int deleteJobsInSession(SessionRun& run);
int editJobInSession(SessionRun& run);
int deferJobInSession(SessionRun& run);
int newFunctionInSession(SessionRun& run);

}  // namespace orvante
