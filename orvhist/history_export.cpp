/*
 * Exports the completed jobs as CSV or JSON without opening the screen. The arguments are checked
 * first, then the data directory is looked at, then the history is read record by record, each one
 * turned into a row or left out by month and function. When a function is asked for, the history
 * is read twice: once to collect the names it holds, once to write. Functions are compared as
 * stored code page 437 bytes; text is converted only on its way into a row or a message.
 */
#include "orvhist/history_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <sstream>

#include "shared/dates/calendar_dates.h"
#include "shared/program_main.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/history_stream.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr int kMonthsPerYear = 12;
constexpr std::size_t kYearMonthLength = 7;  // YYYY-MM
constexpr std::size_t kYearLength = 4;

constexpr std::array<OptionSpec, 4> kOrvhistOptions = {{
    {"export", true},
    {"from", true},
    {"to", true},
    {"function", true, true},
}};

// Answers false for whatever stat cannot reach, not just for a missing file: a link that leads
// nowhere counts as no file too.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Numbers months without gaps across the turn of a year, so a period is tested with two plain
// comparisons: December 2023 gives 12 x 2023 + 12 = 24288 and January 2024 gives 24289.
int monthNumber(int year, int month) {
  return kMonthsPerYear * year + month;
}

// Gives missing when the option was left out, so an open end of the period needs no case of its
// own later. A value that is given must be a full YYYY-MM.
int monthOption(const ParsedOptions& options, const char* name, int missing) {
  if (!options.has(name)) return missing;
  std::string value = options.value(name);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The length is tested first, which keeps the index and the iterator ranges inside the text.
  // Digits alone in both parts also mean that std::stoi below cannot throw: "2024-3" and "2024-+3"
  // both stop here.
  bool shaped = value.size() == kYearMonthLength && value[kYearLength] == '-' &&
                std::all_of(value.begin(), value.begin() + kYearLength, isDigit) &&
                std::all_of(value.begin() + kYearLength + 1, value.end(), isDigit);
  int month = shaped ? std::stoi(value.substr(kYearLength + 1)) : 0;
  if (!shaped || month < 1 || month > kMonthsPerYear) {
    throw UsageError(std::string("--") + name + " '" + value + "' is not a month YYYY-MM");
  }
  return monthNumber(std::stoi(value.substr(0, kYearLength)), month);
}

ExportPeriod periodFrom(const ParsedOptions& options) {
  ExportPeriod period{monthOption(options, "from", kEarliestMonth),
                      monthOption(options, "to", kLatestMonth)};
  // Both options were given when this is true: a missing --from counts as 0 and a missing --to as
  // 120000, and no typed month lies outside those two. Equal months are allowed and select that
  // one month.
  if (period.firstMonth > period.lastMonth) {
    throw UsageError("--from " + options.value("from") + " comes after --to " +
                     options.value("to"));
  }
  return period;
}

std::string shownName(std::string_view function) {
  std::string name = textFromCodePage437(trimRight(function));
  return name.empty() ? "(none)" : name;
}

// The distinct function names of the history, in the order they first come.
std::vector<std::string> functionsHeld(const std::string& path) {
  std::vector<std::string> names;
  std::ostringstream ignored;  // the export's own read says it
  readHistoryRecords(path, ignored, [&](const HistoryRecord& r) {
    if (std::find(names.begin(), names.end(), r.function) == names.end()) {
      names.push_back(r.function);
    }
  });
  return names;
}

// The functions asked for, as the records hold them. A name no record has
// is refused, with the names the history holds. Reads the history once
// through when any is asked for.
std::vector<std::string> functionsFrom(const ParsedOptions& options, const std::string& path) {
  std::vector<std::string> wanted;
  if (options.values("function").empty()) return wanted;
  std::vector<std::string> held = functionsHeld(path);
  for (const std::string& name : options.values("function")) {
    std::string typed;
    try {
      typed = textToCodePage437(name);
    } catch (const TextConversionError& error) {
      throw UsageError(std::string("--function: ") + error.what());
    }
    // A name longer than a record's 6 characters is no record's name (cut to
    // 6 it would pass for a shorter one).
    bool fits = typed.size() <= static_cast<std::size_t>(kHistoryFunctionLength);
    // Records hold the name padded with blanks, so "AB" is looked up as "AB" and four blanks.
    std::string stored = padRight(typed, kHistoryFunctionLength);
    bool found = fits && std::find(held.begin(), held.end(), stored) != held.end();
    // "" (jobs without a function) is always a known choice, even with none
    // such in the history; any other unknown name is a typing mistake.
    bool noFunction = trimRight(stored).empty();
    // With no names held there is nothing to compare with or to suggest, so the name is accepted
    // and the export comes out without rows.
    if (!found && !noFunction && !held.empty()) {
      std::vector<std::string> names;
      for (const std::string& function : held) {
        std::string shown = shownName(function);
        // Different stored names can read alike once shown: a function stored as "(none)" and a
        // blank one give the same text, which is listed once.
        if (std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
      }
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      throw UsageError("--function: no job in the history has the function '" + name +
                       "'; the history has: " + list + " (give \"\" for jobs without one)");
    }
    wanted.push_back(stored);
  }
  return wanted;
}

int exportHistory(const ParsedOptions& options, CommandContext& context) {
  if (!options.has("export")) throw UsageError("give --export csv or --export json");
  std::string format = options.value("export");
  if (format != "csv" && format != "json") {
    throw UsageError("--export '" + format + "': give csv or json");
  }
  ExportPeriod period = periodFrom(options);
  std::string path = dataPath(context.dataPrefix, kHistoryFileName);
  recoverIfUnreserved(context.dataPrefix);
  // No history file yet is an empty history, once the data set is there.
  if (!fileExists(path)) requireDataSet(context.dataPrefix, DataSetNeed::CurrentJobs);
  std::vector<std::string> functions = functionsFrom(options, path);
  ExportFormat shape = format == "csv" ? ExportFormat::Csv : ExportFormat::Json;
  // The text starts with the first record, once the header has been taken:
  // a refused header leaves the output empty.
  std::optional<ExportWriter> writer;
  auto start = [&] {
    if (!writer) writer.emplace(context.out, shape, historyColumns());
  };
  readHistoryRecords(path, context.err, [&](const HistoryRecord& record) {
    start();
    if (std::optional<ExportRow> row = historyRow(record, period, functions)) writer->row(*row);
  });
  // When the history gave no record, start has not run yet, so the writer is built here and finish
  // has something to work on.
  start();
  writer->finish();
  return kExitOk;
}

}  // namespace

const char* const kOrvhistCommandLineHelp =
    "Without the screen (for a spreadsheet or a script):\n"
    "  orvhist --export csv|json [--from YYYY-MM] [--to YYYY-MM] [--function NAME ...]\n"
    "\n"
    "  --export F          the history on standard output as csv or json, in the\n"
    "                      order it was recorded: completion date, function,\n"
    "                      description\n"
    "  --from YYYY-MM      only jobs completed in this month or later\n"
    "  --to YYYY-MM        only jobs completed in this month or earlier\n"
    "  --function NAME     only jobs of this function (exact name; \"\" for jobs\n"
    "                      without one); may be given more than once\n"
    "\n"
    "Dates are YYYY-MM-DD; text is UTF-8. The history is only read: the export\n"
    "can run while another program of the suite works on the data directory.\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// The year is widened before the month is numbered, so that the result can be compared with the
// months typed as YYYY-MM.
int historyMonth(const HistoryRecord& record) {
  DateParts date = parseDateText(record.date);
  return monthNumber(fullYear(date.year), date.month);
}

void readHistoryRecords(const std::string& path, std::ostream& warnings,
                        const std::function<void(const HistoryRecord&)>& take) {
  streamHistoryRecords(path, take, [&](int named, int held) {
    // Record 1 is the header, so a file that holds 10 records has 9 jobs to export; hence the one
    // subtracted below.
    warnings << "orvhist: " << shownValue(path) << ": the header names " << named
             << " records but the file holds " << held << "; the " << held - 1
             << " jobs it holds are exported.\n";
  });
}

std::vector<std::string> historyColumns() {
  return {"completed", "function", "description"};
}

std::optional<ExportRow> historyRow(const HistoryRecord& record, const ExportPeriod& period,
                                    const std::vector<std::string>& functions) {
  // A date without a digit lies in no month: exported, without a date, only
  // when no period is asked for.
  if (hasNoDigit(record.date)) {
    // --from 0000-01 counts as 1, not 0, and so as a period; --to 9999-12 gives 120000, the same
    // as leaving --to out.
    if (period.firstMonth != kEarliestMonth || period.lastMonth != kLatestMonth) {
      return std::nullopt;
    }
  } else {
    int month = historyMonth(record);
    if (month < period.firstMonth || month > period.lastMonth) return std::nullopt;
  }
  if (!functions.empty() &&
      std::find(functions.begin(), functions.end(), record.function) == functions.end()) {
    return std::nullopt;
  }
  // The month test reads only the date's month and year, so a record can pass it and still have no
  // real calendar date; it is then exported with that field unset.
  std::optional<CalendarDate> date = realDate(record.date);
  return ExportRow{date ? std::optional<std::string>(isoDate(*date)) : std::nullopt,
                   textFromCodePage437(trimRight(record.function)),
                   textFromCodePage437(trimRight(record.description))};
}

int runOrvhistCommandLine(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty() || isHelpOrVersion(arguments)) return kNotACommandLineRun;
  return runCommand("orvhist", arguments, kOrvhistOptions, exportHistory, context);
}

int orvhistCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments = argumentsOf(argc, argv);
  CommandContext context = systemCommandContext();
  return runOrvhistCommandLine(arguments, context);
}

}  // namespace orvante
