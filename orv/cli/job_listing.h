// orv --list: the current jobs in the saved list order, or the future jobs
// by date, on standard output as text, CSV or JSON, for scripts, status bars
// and cron mails. Reading takes no reservation: every save replaces the
// current-jobs file whole, and the future-jobs file is only read.
//
// Each row begins with its number, the row it is in the listing (a column
// of its own in the text, "id" in CSV and JSON): the current jobs'
// numbers are those of job_numbers.h; the future jobs are numbered apart,
// by their rows in date order; with --days, by their rows among the jobs
// shown, soonest first (the first rows of the whole future listing, so with
// the numbers it gives them).
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "shared/command_line.h"
#include "shared/store/current_jobs.h"
#include "shared/text/text_export.h"

namespace orvante {

// The rows of a listing, UTF-8, dates in ISO 8601.
ExportTable currentJobsTable(const CurrentJobs& jobs);
ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future);
// The future jobs of the records given, in that order, numbered 1 up in it.
ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future,
                            const std::vector<int>& order);

// The command: --list [--future [--days N]] [--format text|csv|json]; with
// --days only the future jobs due within N days (jobs_due.h), soonest first.
int listJobsFromCommandLine(const ParsedOptions& options, CommandContext& context);

// The command --functions: the names of the functions, one a line, in
// UTF-8, in the order of their slots.
int listFunctionsFromCommandLine(const ParsedOptions& options, CommandContext& context);

// The fields as the listings show them, for the commands that list jobs too.
enum class ListFormat { Text, Csv, Json };
// --format: text when not given; UsageError for another name.
ListFormat listFormatFrom(const ParsedOptions& options);
// The day a future job comes due (a "February 31" on February 28 or 29), and
// a date as it is; nothing for a date that is none.
std::optional<std::string> dueDateOf(std::string_view dateText);
std::optional<std::string> enteredDateOf(std::string_view dateText);
// The function's name for CSV and JSON, and in its 6 columns for the text.
std::string functionText(const CurrentJobs& jobs, int slot);
std::string functionColumn(const CurrentJobs& jobs, int slot);
// A description or a name as the files hold it, in UTF-8, trailing blanks cut.
std::string descriptionText(std::string_view description);
// The date, or the blanks of its column.
std::string dateColumn(const std::optional<std::string>& date);
// The text's column of the recurrence ("Semi-annual").
inline constexpr std::size_t kRecurrenceColumnWidth = 11;
void writeTable(std::ostream& out, const ExportTable& table, ListFormat format);

}  // namespace orvante
