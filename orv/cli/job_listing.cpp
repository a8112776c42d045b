/*
 * Lists current jobs, future jobs and function names for the command line, and supplies the field
 * formatters that other listings share. A listing checks its options, requires the data set, lets
 * recovery run, loads the files and then writes either aligned text or an ExportTable passed to
 * the CSV or JSON writer. Both forms number their rows alike, so an id means the same job in each.
 * After a listing of current jobs the numbers are recorded, for later commands that name a job by
 * its number.
 */
#include "orv/cli/job_listing.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "orv/cli/job_numbers.h"
#include "orv/cli/jobs_due.h"
#include "orv/cli/listed_numbers.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/recovery.h"

namespace orvante {
namespace {

// A missing date is filled with this many blanks, so the columns after it stay in line.
constexpr std::size_t kIsoDateWidth = 10;  // YYYY-MM-DD
const char* const kPriorityLetters = "ABCDE";
const char* const kNumberColumn = "id";

// Priority 1 gives "A" and 5 gives "E". Anything out of range shows "?" instead of indexing
// outside the letters, so kPriorityCount must not grow beyond the letters in kPriorityLetters.
std::string priorityText(int priority) {
  if (priority < 1 || priority > kPriorityCount) return "?";
  return std::string(1, kPriorityLetters[priority - 1]);
}

std::string recurrenceColumn(int kind) {
  std::string name = recurrenceName(kind);
  // Short names are padded and a longer one is kept whole, as resize to the bare width would cut
  // it.
  name.resize(std::max(name.size(), kRecurrenceColumnWidth), ' ');
  return name;
}

// The row numbers of a text listing of count rows: right-aligned to the
// widest, then the columns' gap.
class NumberColumn {
 public:
  // For 120 rows the width is 3, so number 7 comes out as two blanks, "7" and the two blanks of
  // the gap.
  explicit NumberColumn(std::size_t count) : width_(std::to_string(count).size()) {}
  std::string operator()(std::size_t number) const {
    std::string text = std::to_string(number);
    // The sizes are unsigned: without the min, a number wider than the column would wrap round to
    // a huge count of blanks.
    return std::string(width_ - std::min(width_, text.size()), ' ') + text + "  ";
  }

 private:
  std::size_t width_;
};

// --days N: a whole number from 0 to kMaxDaysAhead; nothing when not given.
std::optional<int> daysFrom(const ParsedOptions& options) {
  if (!options.has("days")) return std::nullopt;
  std::string text = options.value("days");
  int days = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  // from_chars stops at the first character that is no digit, so "12x" is caught by end falling
  // short of the text's end. A number too large for an int comes back as an error, "-1" parses and
  // fails the range check, and "+5" is refused because from_chars takes no plus sign.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < 0 ||
      days > kMaxDaysAhead) {
    throw UsageError("--days '" + text + "': give a number of days from 0 to " +
                     std::to_string(kMaxDaysAhead));
  }
  return days;
}

// Today comes from the context's system date and not from the clock, so the whole command works
// with one day.
CalendarDate todayOf(const CommandContext& context) {
  return calendarDateOf(todayFromSystemDate(context.systemDate));
}

// The numbers just listed, for the commands that take a job by its number.
// Where they cannot be kept, no older listing may stand in for them: the
// numbers are then the rows as the list stands when one is given.
void keepListedNumbers(const CurrentJobs& jobs, CommandContext& context) {
  const std::string& directory = context.runStateDirectory;
  // Without a directory for run state nothing is recorded, and nothing is reported either.
  if (directory.empty()) return;
  try {
    // The rows come from the same listedCurrentJobs call that the text and table forms use, so the
    // numbers kept are those shown.
    recordListing(directory, context.dataPrefix, listedCurrentJobs(jobs));
  } catch (const SaveError& error) {
    ::unlink(listingRecordPath(directory, context.dataPrefix).c_str());
    // The listing is already written at this point, so a failure here is only a message on err and
    // the command still succeeds.
    context.err << "orv: the job numbers could not be kept (" << error.what()
                << "); a number given to --done and the like is the job's row in the list as "
                   "it stands then\n";
  }
}

}  // namespace

// Text is the default. The names are compared exactly, so "CSV" is refused.
ListFormat listFormatFrom(const ParsedOptions& options) {
  if (!options.has("format")) return ListFormat::Text;
  std::string format = options.value("format");
  if (format == "text") return ListFormat::Text;
  if (format == "csv") return ListFormat::Csv;
  if (format == "json") return ListFormat::Json;
  throw UsageError("--format '" + format + "': give text, csv or json");
}

// Reads the text through dayDue, where enteredDateOf uses realDate; the two are not
// interchangeable. Text that yields no day gives nothing, which callers show as a blank or missing
// date.
std::optional<std::string> dueDateOf(std::string_view dateText) {
  std::optional<CalendarDate> date = dayDue(dateText);
  if (!date) return std::nullopt;
  return isoDate(*date);
}

std::optional<std::string> enteredDateOf(std::string_view dateText) {
  std::optional<CalendarDate> date = realDate(dateText);
  if (!date) return std::nullopt;
  return isoDate(*date);
}

// The function's name, trailing blanks cut, for CSV and JSON: empty for a
// job without function and for one whose function was removed (the screens
// and the text listing show "xxxxxx" there, a name no other program knows).
std::string functionText(const CurrentJobs& jobs, int slot) {
  if (slot < 1 || slot > kNoFunction) return "";
  // Only stored slots can be free, so kNoFunction skips this test and takes its name from
  // functionName below.
  if (slot <= kStoredFunctions && jobs.isFunctionFree(slot)) return "";
  return textFromCodePage437(trimRight(jobs.functionName(slot)));
}

// For a job without function blanks, and "xxxxxx" for one whose function
// was removed, as the screens show it.
std::string functionColumn(const CurrentJobs& jobs, int slot) {
  // A slot outside the valid range is treated as an empty name, which the padding turns into a
  // full column of blanks.
  std::string name = slot >= 1 && slot <= kNoFunction ? jobs.functionName(slot) : "";
  // Padding comes before the conversion because a code page 437 character is one byte. In UTF-8
  // "é" takes two, so padding afterwards would leave the column one character short.
  return textFromCodePage437(padRight(name, kFunctionNameLength));
}

std::string descriptionText(std::string_view description) {
  return textFromCodePage437(trimRight(description));
}

std::string dateColumn(const std::optional<std::string>& date) {
  return date ? *date : std::string(kIsoDateWidth, ' ');
}

// Whatever is not Csv is written as JSON, so callers must deal with ListFormat::Text themselves
// first.
void writeTable(std::ostream& out, const ExportTable& table, ListFormat format) {
  if (format == ListFormat::Csv) {
    writeCsv(out, table);
  } else {
    writeJson(out, table);
  }
}

namespace {

// Columns separated by two spaces, the description last.
void writeCurrentText(std::ostream& out, const CurrentJobs& jobs) {
  std::vector<ListedJob> rows = listedCurrentJobs(jobs);
  NumberColumn number(rows.size());
  for (const ListedJob& row : rows) {
    const JobRecord& job = jobs.job(row.slot);
    out << number(static_cast<std::size_t>(row.number)) << priorityText(job.priority) << "  "
        << functionColumn(jobs, job.functionSlot) << "  "
        << dateColumn(enteredDateOf(job.enteredDate)) << "  " << descriptionText(job.description)
        << '\n';
  }
}

// The future jobs of the records given, numbered by their rows here.
void writeFutureText(std::ostream& out, const CurrentJobs& jobs, const FutureJobsRead& future,
                     const std::vector<int>& order) {
  // The column is as wide as the largest row number, which is the count of records in the order
  // given.
  NumberColumn number(order.size());
  for (std::size_t row = 0; row < order.size(); ++row) {
    const FutureJobRecord& record = future.records[static_cast<std::size_t>(order[row])];
    // The number shown is the place in this order, not the record number: for records 9 and 4 the
    // rows are 1 and 2. With --days the count therefore starts at 1 among the jobs due.
    out << number(row + 1) << dateColumn(dueDateOf(record.effectiveDate)) << "  "
        << recurrenceColumn(record.recurrence) << "  " << functionColumn(jobs, record.functionSlot)
        << "  " << dateColumn(enteredDateOf(record.enteredDate)) << "  "
        << descriptionText(record.description) << '\n';
  }
}

}  // namespace

ExportTable currentJobsTable(const CurrentJobs& jobs) {
  ExportTable table{
      {kNumberColumn, "priority", "function", "description", "entered"}, {}, {kNumberColumn}};
  const std::vector<ListedJob> listed = listedCurrentJobs(jobs);
  table.rows.reserve(listed.size());
  for (const ListedJob& row : listed) {
    const JobRecord& job = jobs.job(row.slot);
    table.rows.push_back({std::to_string(row.number), priorityText(job.priority),
                          functionText(jobs, job.functionSlot), descriptionText(job.description),
                          enteredDateOf(job.enteredDate)});
  }
  return table;
}

// Without an order of its own, the table takes all that futureDateOrder gives.
ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future) {
  return futureJobsTable(jobs, future, futureDateOrder(future));
}

ExportTable futureJobsTable(const CurrentJobs& jobs, const FutureJobsRead& future,
                            const std::vector<int>& order) {
  ExportTable table{
      {kNumberColumn, "effective", "recurrence", "function", "description", "entered"},
      {},
      {kNumberColumn}};
  table.rows.reserve(order.size());
  for (std::size_t row = 0; row < order.size(); ++row) {
    const FutureJobRecord& record = future.records[static_cast<std::size_t>(order[row])];
    // Numbered by position, as writeFutureText does, so the same order gives the same ids in every
    // format.
    table.rows.push_back({std::to_string(row + 1), dueDateOf(record.effectiveDate),
                          recurrenceName(record.recurrence),
                          functionText(jobs, record.functionSlot),
                          descriptionText(record.description), enteredDateOf(record.enteredDate)});
  }
  return table;
}

int listJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  ListFormat format = listFormatFrom(options);
  // The days are used only in the future branch below, so --days is tied to --future.
  requireWith(options, "future", {"days"});
  std::optional<int> days = daysFrom(options);
  // The future file is asked for only when it will be read.
  requireDataSet(context.dataPrefix, options.has("future") ? DataSetNeed::CurrentAndFutureJobs
                                                           : DataSetNeed::CurrentJobs);
  recoverIfUnreserved(context.dataPrefix);
  CurrentJobs jobs = loadCurrentJobs(jobFileToRead(context.dataPrefix, kCurrentFileName));
  if (options.has("future")) {
    FutureJobsRead future = readFutureJobs(jobFileToRead(context.dataPrefix, kFutureFileName));
    // Both choices yield record numbers, so the writers need not know whether --days narrowed the
    // list.
    std::vector<int> order =
        days ? recordsOf(jobsDueWithin(future, todayOf(context), *days)) : futureDateOrder(future);
    // Nothing due: no output at all, not even a header, for a status line.
    if (days && order.empty()) return kExitOk;
    // An empty order can reach this point only without --days; a CSV or JSON listing then still
    // goes through its writer.
    if (format == ListFormat::Text) {
      writeFutureText(context.out, jobs, future, order);
    } else {
      writeTable(context.out, futureJobsTable(jobs, future, order), format);
    }
  } else {
    if (format == ListFormat::Text) {
      writeCurrentText(context.out, jobs);
    } else {
      writeTable(context.out, currentJobsTable(jobs), format);
    }
    // Done for every format, and for current jobs only: the row numbers of a future listing are
    // not recorded and leave the kept ones as they were.
    keepListedNumbers(jobs, context);
  }
  return kExitOk;
}

int listFunctionsFromCommandLine(const ParsedOptions&, CommandContext& context) {
  requireDataSet(context.dataPrefix, DataSetNeed::CurrentJobs);
  recoverIfUnreserved(context.dataPrefix);
  CurrentJobs jobs = loadCurrentJobs(jobFileToRead(context.dataPrefix, kCurrentFileName));
  // Names come out in slot order, one to a line, with free slots passed over. The line carries no
  // slot number, so a gap does not show.
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) continue;
    context.out << textFromCodePage437(trimRight(jobs.functionName(slot))) << '\n';
  }
  return kExitOk;
}

}  // namespace orvante
