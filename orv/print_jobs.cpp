#include "orv/print_jobs.h"

#include <algorithm>

#include "orv/job_list.h"
#include "orv/orv_tables.h"
#include "orv/printing.h"

namespace orvante {
namespace {

constexpr int kGroupLineIndent = 75;  // the group line's "__" in columns 76-77
constexpr int kMarkWidth = 4;
constexpr int kHeadingHyphens = 54;

std::string groupLine() {
  return repeated(kGroupLineIndent, ' ') + "__";
}

std::string jobLine(const CurrentJobs& jobs, const JobRecord& job) {
  return "  " + padRight(priorityMark(job.priority), kMarkWidth) + "  " + "   " +
         padRight(jobs.functionName(job.functionSlot), kFunctionNameLength) + "  " +
         padRight(job.description, kDescriptionLength) + "|__|";
}

std::string emptyEntryLine() {
  return "  ____    " + repeated(7, '_') + "  " + repeated(53, '_') + "  |__|";
}

// Jobs are boxed in groups: a new group at each change of function in
// function order, at each change of priority otherwise.
int groupKey(const OrvState& state, const JobRecord& job) {
  return state.currentOrder == ListOrder::ByFunction ? job.functionSlot : job.priority;
}

}  // namespace

// Ten entries below 32 lines, then one less for every two lines more:
// 10 - (L - 32) / 2 rounded, none when that is 0 or less. An exact half (odd
// L) is rounded up, giving the smaller number of entries: 33 lines give 9.
// The four heading lines, the job and group lines and the entries then never
// pass the 56 lines of the sheet of 32 lines (rounding down would give 57).
int emptyEntryCount(int printedLines) {
  if (printedLines < kFullEntriesUpToLines) return kEmptyEntries;
  int over = printedLines - kFullEntriesUpToLines;
  int fewer = (over + 1) / kLinesPerEntryLess;  // the half rounded up
  return std::max(kEmptyEntries - fewer, 0);
}

std::vector<std::string> jobSheetLines(const OrvState& state) {
  std::vector<std::string> lines;
  lines.push_back(printoutTitleLine(state.today));
  lines.push_back("");
  lines.push_back("Priority  Function" + repeated(8, ' ') + "Description" + repeated(37, ' ') +
                  "Done?");
  lines.push_back(repeated(8, '-') + "  " + repeated(8, '-') + " " +
                  repeated(kHeadingHyphens, '-'));
  int printedLines = 0;
  bool first = true;
  int previousKey = 0;
  for (int position = 1; position <= state.view.count; ++position) {
    const JobRecord& job = state.jobs.job(state.view.slots[position]);
    int key = groupKey(state, job);
    if (first || key != previousKey) {
      lines.push_back(groupLine());
      ++printedLines;
    }
    first = false;
    previousKey = key;
    lines.push_back(jobLine(state.jobs, job));
    ++printedLines;
  }
  for (int entry = 0; entry < emptyEntryCount(printedLines); ++entry) {
    lines.push_back(groupLine());
    lines.push_back(emptyEntryLine());
  }
  return lines;
}

Next printJobs(OrvState& state) {
  saveBeforePrintout(state, PrintoutKind::CurrentJobs);
  askOneFunction(state);
  orderView(state);
  if (printerReady(state.console)) {
    for (const std::string& line : jobSheetLines(state)) state.console.printerLine(line);
    endPrintout(state.console, PrintoutKind::CurrentJobs);
  }
  return Next::SavedOrderFromTop;
}

}  // namespace orvante
