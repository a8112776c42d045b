// What the two printouts (the to-do sheet of the current jobs and the Future
// Reminders) share: the saving step before them, the printer question, the
// title line, and the end of a printout with its closing form feed and the
// report of a printer that failed.
#pragma once

#include <string>

#include "orv/orv_state.h"
#include "shared/console/console.h"
#include "shared/dates/dates.h"

namespace orvante {

enum class PrintoutKind { CurrentJobs, FutureJobs };

inline constexpr const char* kPrinterQuestion =
    " Printer ready?...Hit <Esc> to cancel, <Enter> to continue";
inline constexpr const char* kPrintingText = " Printing...";
inline constexpr const char* kContinuePrompt = "Hit any key to continue";
// The print spooler's job titles of the two printouts.
inline constexpr const char* kCurrentJobsTitle = "ORVANTE to-do sheet";
inline constexpr const char* kFutureJobsTitle = "ORVANTE future reminders";

// The saving step, as at exit and with nothing shown: CURDAT.OVT when
// something changed, then the future file's maintenance pass. The current-jobs
// printout leaves the store marked saved; the future printout leaves
// unsavedChanges as it was. A save that fails is reported (bell, the message
// naming the file and the cause, a key wait, on a cleared screen) and the
// printout goes on: it is made from what is held in memory, and the files are
// as the last completed write left them. Returns true when the maintenance
// pass compacted the future file (its record numbers changed).
bool saveBeforePrintout(OrvState& state, PrintoutKind kind);

// In red: the printer question and one key. Escape gives false, nothing
// more written. Any other key is written, then character 13 and
// " Printing...", and the line ended; true.
bool printerReady(Console& console);

// Character 14, two blanks, "ORVANTE - ", the month's name, the day in two
// columns, ", " and the full year: "\x0e  ORVANTE - July 22, 1987".
std::string printoutTitleLine(const Today& today);

// The closing form feed and the end of the printout, titled for its kind. When the printer failed,
// the bell, the message (the cause and the file the printout is kept in) and
// a key wait. Returns true when the printout reached the printer.
bool endPrintout(Console& console, PrintoutKind kind);

}  // namespace orvante
