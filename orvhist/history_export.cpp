#include "orvhist/history_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "calendar_dates.h"
#include "current_file.h"
#include "current_jobs.h"
#include "data_dir.h"
#include "program_main.h"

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

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int monthNumber(int year, int month) {
  return kMonthsPerYear * year + month;
}

int monthOption(const ParsedOptions& options, const char* name, int missing) {
  if (!options.has(name)) return missing;
  std::string value = options.value(name);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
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

// The functions asked for, as the records hold them. A name no record has
// is refused, with the names the history holds.
std::vector<std::string> functionsFrom(const ParsedOptions& options,
                                       const std::vector<HistoryRecord>& records) {
  std::vector<std::string> wanted;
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
    std::string stored = padRight(typed, kHistoryFunctionLength);
    bool found = fits && std::any_of(records.begin(), records.end(),
                                     [&](const HistoryRecord& r) { return r.function == stored; });
    // "" (jobs without a function) is always a known choice, even with none
    // such in the history; any other unknown name is a typing mistake.
    bool noFunction = trimRight(stored).empty();
    if (!found && !noFunction && !records.empty()) {
      std::vector<std::string> names;
      for (const HistoryRecord& r : records) {
        std::string shown = shownName(r.function);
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
  // No history file yet is an empty history, once the data set is there.
  if (!fileExists(path)) requireDataSet(context.dataPrefix, DataSetNeed::CurrentJobs);
  std::vector<HistoryRecord> records = readHistoryRecords(path, context.err);
  ExportTable table = historyTable(records, period, functionsFrom(options, records));
  if (format == "csv") {
    writeCsv(context.out, table);
  } else {
    writeJson(context.out, table);
  }
  return kCommandOk;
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

int historyMonth(const HistoryRecord& record) {
  DateParts date = parseDateText(record.date);
  return monthNumber(fullYear(date.year), date.month);
}

std::vector<HistoryRecord> readHistoryRecords(const std::string& path, std::ostream& warnings) {
  std::vector<HistoryRecord> records;
  if (!fileExists(path)) return records;
  std::string bytes = readWholeFile(path);
  if (bytes.size() < static_cast<std::size_t>(kHistoryRecordSize)) return records;
  int last = decodeHistoryHeader(bytes).lastRecord;
  if (last < 0) {
    throw FatalError(path + ", record 1: the last record number is " + std::to_string(last) +
                     "; it must be 1 to 32767.");
  }
  // A last record cut short still counts, padded with spaces, as the viewer
  // reads it.
  int held = static_cast<int>((bytes.size() + kHistoryRecordSize - 1) / kHistoryRecordSize);
  bytes.resize(static_cast<std::size_t>(held) * kHistoryRecordSize, ' ');
  if (last > held) {
    warnings << "orvhist: " << path << ": the header names " << last
             << " records but the file holds " << held << "; the " << held - 1
             << " jobs it holds are exported.\n";
    last = held;
  }
  for (int n = 2; n <= last; ++n) {
    std::size_t at = static_cast<std::size_t>(n - 1) * kHistoryRecordSize;
    records.push_back(decodeHistoryRecord(std::string_view(bytes).substr(at, kHistoryRecordSize)));
  }
  return records;
}

ExportTable historyTable(const std::vector<HistoryRecord>& records, const ExportPeriod& period,
                         const std::vector<std::string>& functions) {
  ExportTable table{{"completed", "function", "description"}, {}};
  for (const HistoryRecord& record : records) {
    // A date without a digit lies in no month: exported, without a date,
    // only when no period is asked for.
    if (hasNoDigit(record.date)) {
      if (period.firstMonth != kEarliestMonth || period.lastMonth != kLatestMonth) continue;
    } else {
      int month = historyMonth(record);
      if (month < period.firstMonth || month > period.lastMonth) continue;
    }
    if (!functions.empty() &&
        std::find(functions.begin(), functions.end(), record.function) == functions.end()) {
      continue;
    }
    std::optional<CalendarDate> date = realDate(record.date);
    table.rows.push_back({date ? std::optional<std::string>(isoDate(*date)) : std::nullopt,
                          textFromCodePage437(trimRight(record.function)),
                          textFromCodePage437(trimRight(record.description))});
  }
  return table;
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
