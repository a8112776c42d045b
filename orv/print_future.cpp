/*
 * Turns the future jobs into a printed list and runs the dialogue around it. reminderListOf copies
 * the screen's records and order into a FutureReminderList, and futurePrintoutFor supplies the
 * save and reload steps that printFutureJobs calls. There an empty list returns before anything is
 * saved; otherwise the save comes first, since it can renumber the records, and the printer
 * question follows. futureReminderLines only builds text; printFutureJobs sends it to the printer.
 */
#include "orv/print_future.h"

#include "orv/future_list.h"
#include "orv/orv_tables.h"
#include "orv/printing.h"

namespace orvante {
namespace {

constexpr int kHeadingIndent = 10;  // before the expanded "Future Reminders"
constexpr int kHeadingHyphens = 54;

// "Effective" over "Date", and the hyphen line under the headings.
void addColumnHeadings(std::vector<std::string>& lines) {
  lines.push_back("  Date    Function        Description");
  lines.push_back(repeated(9, '-') + " " + repeated(8, '-') + "  " +
                  repeated(kHeadingHyphens, '-'));
}

// The expanded heading ends with character 13, which starts the next line
// ("Effective") and ends the double width.
void addFirstPageHeading(std::vector<std::string>& lines) {
  lines.push_back(glyph(kDoubleWidth) + repeated(kHeadingIndent, ' ') + "Future Reminders" +
                  glyph(kEnter) + "Effective");
  addColumnHeadings(lines);
}

void addSecondPageHeading(std::vector<std::string>& lines) {
  lines.push_back(glyph(kFormFeed) + "Page two of Future Reminders");
  lines.push_back("Effective");
  addColumnHeadings(lines);
}

// A slot outside 1..kNoFunction, 0 included, gives an empty name instead of a read past the array;
// reminderLine pads it, so the description still starts in its column.
std::string functionNameOf(const FunctionNames& names, int slot) {
  return slot >= 1 && slot <= kNoFunction ? names[slot] : std::string();
}

std::string reminderLine(const FunctionNames& names, const FutureJobRecord& record) {
  // The day the job comes due, as on the screen.
  return padRight(dueDateText(record.effectiveDate), kDateTextLength) + " " + "  " +
         padRight(functionNameOf(names, record.functionSlot), kFunctionNameLength) + "   " +
         padRight(record.description, kDescriptionLength);
}

FuturePrintEnd noFutureJobs(Console& console) {
  console.print(kNoFutureJobsText);
  console.endLine();
  return FuturePrintEnd::NoFutureJobs;
}

}  // namespace

std::vector<std::string> futureReminderLines(const Today& today, const FunctionNames& names,
                                             const FutureReminderList& list) {
  std::vector<std::string> lines;
  lines.push_back(printoutTitleLine(today));
  addFirstPageHeading(lines);
  for (int position = 1; position <= list.count; ++position) {
    // order holds record numbers, not jobs: with order[1] = 5 the first reminder comes from
    // records[5].
    lines.push_back(reminderLine(names, list.records[list.order[position]]));
    if (position == kRemindersOnFirstPage) addSecondPageHeading(lines);
  }
  return lines;
}

FutureReminderList reminderListOf(const OrvState& state) {
  FutureReminderList list;
  // state.future must be set even when the list is empty, because its last record number bounds
  // this copy. Records keep their file numbers as indexes, so the order below can be copied
  // unchanged.
  for (int n = kFirstFutureJobRecord; n <= state.future->lastRecord(); ++n) {
    const FutureListEntry& entry = state.futureList.records[static_cast<std::size_t>(n)];
    FutureJobRecord& record = list.records[static_cast<std::size_t>(n)];
    record.effectiveDate = entry.effectiveDate;
    record.functionSlot = entry.functionSlot;
    record.description = entry.description;
    record.recurrence = entry.recurrence;
  }
  list.count = state.futureOrder.count;
  for (int position = 1; position <= list.count; ++position) {
    list.order[static_cast<std::size_t>(position)] =
        state.futureOrder.records[static_cast<std::size_t>(position)];
  }
  return list;
}

// The result refers to state's console, date and function names, and its save step captures state
// by reference, so it must not outlive state.
FuturePrintout futurePrintoutFor(OrvState& state, std::function<FutureReminderList()> reload) {
  return FuturePrintout{state.console, state.today, state.jobs.functions,
                        [&state] { return saveBeforePrintout(state, PrintoutKind::FutureJobs); },
                        std::move(reload)};
}

FuturePrintEnd printFutureJobs(const FuturePrintout& printout, FutureReminderList list) {
  Console& console = printout.console;
  if (list.count == 0) return noFutureJobs(console);
  if (printout.save()) list = printout.reload();
  // The reloaded list can be empty although the first was not, so the count is tested again before
  // the printer question.
  if (list.count == 0) return noFutureJobs(console);
  if (printerReady(console)) {
    for (const std::string& line :
         futureReminderLines(printout.today, printout.functionNames, list)) {
      console.printerLine(line);
    }
    endPrintout(console, PrintoutKind::FutureJobs);
  }
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  return FuturePrintEnd::Done;
}

}  // namespace orvante
