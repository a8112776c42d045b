/*
 * Holds the steps both printouts run around their own lines: saveBeforePrintout first, then
 * printerReady, and endPrintout after the last line. When printerReady gives false, the lines and
 * endPrintout are skipped. A failed save or printer is reported through showFailure, which holds
 * the message on the screen until a key is hit.
 */
#include "orv/printing.h"

#include <algorithm>

#include "orv/exit_paths.h"
#include "orv/orv_tables.h"
#include "shared/console/ending_message.h"
#include "shared/store/data_dir.h"

namespace orvante {
namespace {

constexpr int kDayWidth = 2;

// The bell, the message as whole-word lines, and a key wait.
void showFailure(Console& console, const std::string& message) {
  console.beep();
  printWrapped(console, message);
  console.print(kContinuePrompt);
  console.endLine();
  console.waitKey();
}

}  // namespace

bool saveBeforePrintout(OrvState& state, PrintoutKind kind) {
  const bool wasUnsaved = state.jobs.unsavedChanges;
  bool compacted = false;
  try {
    compacted = saveChanges(state).compacted;
  } catch (const FatalError& error) {
    state.console.setColor(kWhite, kBlack);
    state.console.clearScreen();
    showFailure(state.console, error.what());
  }
  if (kind == PrintoutKind::FutureJobs) state.jobs.unsavedChanges = wasUnsaved;
  return compacted;
}

bool printerReady(Console& console) {
  console.setColor(kRed);
  console.print(kPrinterQuestion);
  std::uint8_t key = console.waitKey();
  if (key == kEscape) return false;
  console.print(glyph(key));
  console.print(glyph(kEnter));
  console.print(kPrintingText);
  console.endLine();
  return true;
}

std::string printoutTitleLine(const Today& today) {
  std::string day = std::to_string(today.parts.day);
  // A one-digit day gets 2 - 1 = 1 blank in front and a two-digit day none; max keeps the count
  // from going below zero.
  return glyph(kDoubleWidth) + "  " + kProductTitle + " - " + monthName(today.parts.month) + " " +
         repeated(std::max(kDayWidth - static_cast<int>(day.size()), 0), ' ') + day + ", " +
         std::to_string(today.fullYear);
}

bool endPrintout(Console& console, PrintoutKind kind) {
  console.printerLine(glyph(kFormFeed));
  // An empty string from printerFinish means success; any other text is the message to show.
  std::string failure = console.printerFinish(kind == PrintoutKind::CurrentJobs ? kCurrentJobsTitle
                                                                                : kFutureJobsTitle);
  if (failure.empty()) return true;
  showFailure(console, failure);
  return false;
}

}  // namespace orvante
