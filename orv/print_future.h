// The Future Reminders: the future jobs printed in date order, started from
// the future-jobs screen (7/P on its menu and in its list's command mode).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "orv/orv_state.h"
#include "shared/console/console.h"
#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"

namespace orvante {

// The first page holds this many reminders; the rest go on the second page.
inline constexpr int kRemindersOnFirstPage = 49;
inline constexpr const char* kNoFutureJobsText = "No Future Jobs";

// The future jobs as the printout reads them: records[n] is record n of
// FUTDAT.OVT (2..lastRecord); order[1..count] are the record numbers of the
// live jobs in the order they are printed (earliest effective date first).
struct FutureReminderList {
  std::array<FutureJobRecord, kMaxFutureRecords + 1> records{};
  std::array<int, kMaxFutureRecords + 1> order{};
  int count = 0;
};

using FunctionNames = std::array<std::string, kNoFunction + 1>;  // slots 1..16

// What the printout needs from the future-jobs screen.
struct FuturePrintout {
  Console& console;
  const Today& today;
  const FunctionNames& functionNames;
  // The saving step as at exit; true when its maintenance pass compacted the
  // future file (the list's record numbers no longer match the file).
  std::function<bool()> save;
  // After a compaction: the list loaded again from the file, its order built
  // again.
  std::function<FutureReminderList()> reload;
};

enum class FuturePrintEnd {
  // "No Future Jobs" written and the line ended; nothing saved or printed.
  // The future menu waits for its next key without writing "Command=" again.
  NoFutureJobs,
  // Printed, cancelled at the printer question, or the printer failed (and
  // said so): the screen is cleared; the future menu is shown next.
  Done,
};

// The future screen's list (state.futureList in state.futureOrder) as the
// printout reads it.
FutureReminderList reminderListOf(const OrvState& state);

// The printout of ORV's future screen: its console, today, the function names
// and the saving step of a future printout (saveBeforePrintout), with the
// screen's own way of loading and ordering the list again.
FuturePrintout futurePrintoutFor(OrvState& state, std::function<FutureReminderList()> reload);

// Saves, asks whether the printer is ready and prints the list. An empty list
// gives "No Future Jobs" and nothing else.
FuturePrintEnd printFutureJobs(const FuturePrintout& printout, FutureReminderList list);

// The printed lines of the list, without the closing form feed; each is sent
// with printerLine.
std::vector<std::string> futureReminderLines(const Today& today, const FunctionNames& names,
                                             const FutureReminderList& list);

}  // namespace orvante
