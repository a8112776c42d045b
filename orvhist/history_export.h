// orvhist --export: the history for a spreadsheet or a script, as CSV or
// JSON on standard output, in file order, chosen by month and function as
// the viewer's listing chooses them.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/command_line.h"
#include "shared/program_main.h"
#include "shared/store/history_file.h"
#include "shared/text/text_export.h"

namespace orvante {

extern const char* const kOrvhistCommandLineHelp;

// The period of an export: months counted as 12 x year + month, both ends
// included.
struct ExportPeriod {
  int firstMonth = 0;
  int lastMonth = 0;
};
inline constexpr int kEarliestMonth = 0;
inline constexpr int kLatestMonth = 12 * 9999 + 12;

// The month of a history record as the listing counts it: the numbers of
// date characters 1-2 and 7-8, the year through the date window.
int historyMonth(const HistoryRecord& record);

// Gives each record of the history file to take, in file order, as it is
// read (a block of records at a time, whatever the file's size); a missing
// file holds none. Writes a warning to warnings when the header names more
// records than the file holds. Throws FatalError naming the file when it
// cannot be read; a header that cannot be used is refused before any record
// is given.
void readHistoryRecords(const std::string& path, std::ostream& warnings,
                        const std::function<void(const HistoryRecord&)>& take);

// The export's row for a record in the chosen period and functions (code page
// 437, 6 characters each; none given: every function), nothing for another.
std::optional<ExportRow> historyRow(const HistoryRecord& record, const ExportPeriod& period,
                                    const std::vector<std::string>& functions);
// The export's columns.
std::vector<std::string> historyColumns();

// Runs the arguments (without the program name); kNotACommandLineRun for
// --help and --version alone.
int runOrvhistCommandLine(std::span<const std::string> arguments, CommandContext& context);
int orvhistCommandLine(int argc, char** argv);

}  // namespace orvante
