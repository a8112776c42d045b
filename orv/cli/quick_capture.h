// orv --add: a job added from a shell prompt, without the screen. A current
// job, or with a due date after today a one-time future job, written as the
// screens write them, under the data directory's reservation.
#pragma once

#include <optional>
#include <string>

#include "orv/session_requests.h"
#include "shared/command_line.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/current_jobs.h"

namespace orvante {

// A description given in UTF-8, as the files hold it: code page 437, 55
// characters, a longer one cut (cut set: the command warns of it once its
// change is made). Throws UsageError naming option for a blank text or a
// character code page 437 lacks.
struct StoredDescription {
  std::string text;
  bool cut = false;
};
StoredDescription storedDescription(const std::string& option, const std::string& utf8);

// The date --due gives, nothing when it is not given. Throws UsageError for a
// date that is none or that the job files cannot hold.
std::optional<CalendarDate> dueFrom(const ParsedOptions& options);

// The function slot a --function value names: the name itself, the name in
// other letter case when only one function has it, or, for one character,
// the function the screen's first-letter question would choose. Throws
// UsageError listing the functions when none matches.
int functionSlotNamed(const CurrentJobs& jobs, const std::string& name);

// Priority 1..5 for "A".."E", "a".."e" or "1".."5"; UsageError otherwise.
int priorityNamed(const std::string& value);

// The command: --add TEXT [--priority P] [--function NAME] [--due DATE].
// While orv is open on the data directory, the job goes to its session
// (session_handover.h), which adds it through addJobInSession: the same job,
// the same refusals and the same answer, saved by the session.
int addJobFromCommandLine(const ParsedOptions& options, CommandContext& context);
int addJobInSession(SessionRun& run);

}  // namespace orvante
