// orv --list: the current jobs in the saved list order, or the future jobs
// by date, on standard output as text, CSV or JSON, for scripts, status bars
// and cron mails. Reading takes no reservation: every save replaces the
// current-jobs file whole, and the future-jobs file is only read.
#pragma once

#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "shared/command_line.h"
#include "shared/store/current_jobs.h"
#include "shared/text/text_export.h"

namespace orvante {

// The rows of a listing, UTF-8, dates in ISO 8601.
ExportTable currentJobsTable(const CurrentJobs& jobs);
ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future);
// The future jobs of the records given, in that order.
ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future,
                            const std::vector<int>& order);

// The command: --list [--future [--days N]] [--format text|csv|json]; with
// --days only the future jobs due within N days (jobs_due.h), soonest first.
int listJobsFromCommandLine(const ParsedOptions& options, CommandContext& context);

// The command --functions: the names of the functions, one a line, in
// UTF-8, in the order of their slots.
int listFunctionsFromCommandLine(const ParsedOptions& options, CommandContext& context);

}  // namespace orvante
