// orv --remind: the future jobs that come due today (and the overdue ones
// orv has not brought in yet) reach the user without orv open, as one
// desktop notification, or as lines on standard output where there is no
// session bus (a server, cron, whose mail carries them). Each job once a
// day, however often it runs (reminded_jobs.h). It only reads the data
// files and takes no reservation.
#pragma once

#include <vector>

#include "orv/cli/desktop_notification.h"
#include "orv/cli/future_jobs_reading.h"
#include "orv/cli/jobs_due.h"
#include "shared/command_line.h"

namespace orvante {

inline constexpr const char* kReminderAppName = "ORVANTE";

// The notification of the jobs: "3 jobs come due today", each description
// a line (an overdue one with its day: "Pay the rent (due 2027-01-31)"),
// critical when one of them is overdue.
Notification reminderOf(const FutureJobsRead& future, const std::vector<JobDue>& jobs);

// The command --remind: exit 0 when reminded (or nothing was due), 1 when
// the notification could not be shown or what it reminded of not kept.
int remindFromCommandLine(const ParsedOptions& options, CommandContext& context);

}  // namespace orvante
