/*
 * Runs a search over three stores of jobs and writes the hits as one list. The wanted text is
 * turned into code page 437 and wrapped in a DescriptionMatch, which the three find functions
 * share; they append to one vector of FoundJob, so the order of those calls is the order of the
 * rows. Only then is the vector written, as aligned text or as an ExportTable. Current and future
 * jobs need the loaded CurrentJobs for their function names, so it is read first.
 */
#include "orv/cli/job_finding.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "orv/cli/job_listing.h"
#include "orv/cli/job_numbers.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/history_stream.h"
#include "shared/store/recovery.h"
#include "shared/text/cp437.h"
#include "shared/text/shown_value.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// A longer kind would be cut to this width by writeFoundText.
constexpr std::size_t kKindWidth = 7;  // "current", "history"
constexpr const char* kCurrentKind = "current";
constexpr const char* kFutureKind = "future";
constexpr const char* kHistoryKind = "history";

// A job found, its fields as the listings show them (UTF-8, ISO dates).
struct FoundJob {
  const char* kind = kCurrentKind;
  std::string function;        // for CSV and JSON: empty for none
  std::string functionColumn;  // in its 6 columns, for the text
  // The entry date of a current job, the due date of a future one, the record's own date for
  // history; nothing where the stored text gives no date.
  std::optional<std::string> date;
  std::optional<std::string> recurrence;  // future jobs only
  std::string description;
};

// Both a text that code page 437 cannot hold and an empty one end as a UsageError. The empty one
// has to be refused, since an empty string is found at the start of every description and all jobs
// would match.
std::string searchedText(const ParsedOptions& options) {
  std::string text;
  try {
    text = textToCodePage437(options.value("find"));
  } catch (const TextConversionError& error) {
    throw UsageError(std::string("--find: ") + error.what());
  }
  if (text.empty()) throw UsageError("--find: give the text to look for");
  return text;
}

void findCurrentJobs(const CurrentJobs& jobs, const DescriptionMatch& match,
                     std::vector<FoundJob>& found) {
  for (const ListedJob& row : listedCurrentJobs(jobs)) {
    const JobRecord& job = jobs.job(row.slot);
    if (!match(job.description)) continue;
    found.push_back({kCurrentKind, functionText(jobs, job.functionSlot),
                     functionColumn(jobs, job.functionSlot), enteredDateOf(job.enteredDate),
                     std::nullopt, descriptionText(job.description)});
  }
}

void findFutureJobs(const CurrentJobs& jobs, const FutureJobsRead& future,
                    const DescriptionMatch& match, std::vector<FoundJob>& found) {
  // The order gives record numbers, which index future.records directly.
  for (int n : futureDateOrder(future)) {
    const FutureJobRecord& record = future.records[static_cast<std::size_t>(n)];
    if (!match(record.description)) continue;
    found.push_back({kFutureKind, functionText(jobs, record.functionSlot),
                     functionColumn(jobs, record.functionSlot), dueDateOf(record.effectiveDate),
                     recurrenceName(record.recurrence), descriptionText(record.description)});
  }
}

// The history's jobs found, newest first.
void findHistoryJobs(const std::string& path, const DescriptionMatch& match,
                     std::vector<FoundJob>& found, CommandContext& context) {
  // The stream runs from the oldest end of the file, so the hits are gathered apart and turned
  // round at the end; found already holds the other jobs and cannot be reversed itself.
  std::vector<FoundJob> inFileOrder;
  streamHistoryRecords(
      path,
      [&](const HistoryRecord& record) {
        if (!match(record.description)) return;
        // A history record carries the function's name itself, not a slot, so no CurrentJobs is
        // needed here.
        inFileOrder.push_back(
            {kHistoryKind, textFromCodePage437(trimRight(record.function)),
             textFromCodePage437(padRight(record.function, kHistoryFunctionLength)),
             enteredDateOf(record.date), std::nullopt, descriptionText(record.description)});
      },
      [&](int named, int held) {
        // The count held includes the header record: with 5 held, 4 jobs are searched. The message
        // goes to err, which keeps CSV and JSON output parseable.
        context.err << "orv: " << shownValue(path) << ": the header names " << named
                    << " records but the file holds " << held << "; the " << held - 1
                    << " jobs it holds are searched.\n";
      });
  found.insert(found.end(), std::make_move_iterator(inFileOrder.rbegin()),
               std::make_move_iterator(inFileOrder.rend()));
}

// Kind, function, date, recurrence, description; two spaces between.
void writeFoundText(std::ostream& out, const std::vector<FoundJob>& found) {
  for (const FoundJob& job : found) {
    std::string kind = job.kind;
    kind.resize(kKindWidth, ' ');
    std::string recurrence = job.recurrence.value_or("");
    // The max keeps a name longer than the column whole; a plain resize would cut it.
    recurrence.resize(std::max(recurrence.size(), kRecurrenceColumnWidth), ' ');
    out << kind << "  " << job.functionColumn << "  " << dateColumn(job.date) << "  " << recurrence
        << "  " << job.description << '\n';
  }
}

// The optional date and recurrence are passed on as they are, where the text form fills them with
// blanks.
ExportTable foundTable(const std::vector<FoundJob>& found) {
  ExportTable table{{"kind", "function", "date", "recurrence", "description"}, {}};
  for (const FoundJob& job : found) {
    table.rows.push_back({job.kind, job.function, job.date, job.recurrence, job.description});
  }
  return table;
}

}  // namespace

// The wanted text is lowered once here, so each call has only the description to lower.
DescriptionMatch::DescriptionMatch(std::string_view text) : lowered_(cp437LowerCase(text)) {}

bool DescriptionMatch::operator()(std::string_view description) const {
  // Without the trim, a text ending in a blank would match mere padding: "pay " is not found in
  // "Pay   ", but is in "Pay rent".
  return cp437LowerCase(trimRight(description)).find(lowered_) != std::string::npos;
}

// Bad options are refused before the data directory is looked at, and recovery comes before the
// loads so that they read the files as it leaves them. Finding nothing is no error: the result is
// kExitOk, and CSV and JSON then print nothing at all, not even a header.
int findJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  ListFormat format = listFormatFrom(options);
  DescriptionMatch match(searchedText(options));
  requireDataSet(context.dataPrefix, DataSetNeed::CurrentAndFutureJobs);
  recoverIfUnreserved(context.dataPrefix);
  CurrentJobs jobs = loadCurrentJobs(jobFileToRead(context.dataPrefix, kCurrentFileName));
  FutureJobsRead future = readFutureJobs(jobFileToRead(context.dataPrefix, kFutureFileName));
  // Everything is found before anything is written: a history that cannot
  // be read leaves the output empty.
  std::vector<FoundJob> found;
  findCurrentJobs(jobs, match, found);
  findFutureJobs(jobs, future, match, found);
  findHistoryJobs(dataPath(context.dataPrefix, kHistoryFileName), match, found, context);
  if (format == ListFormat::Text) {
    writeFoundText(context.out, found);
  } else if (!found.empty()) {
    writeTable(context.out, foundTable(found), format);
  }
  return kExitOk;
}

}  // namespace orvante
