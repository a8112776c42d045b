#include "orvhist/viewer_startup.h"

#include <algorithm>
#include <cstdint>

#include "orvhist/archived_functions.h"
#include "shared/console/ending_message.h"
#include "shared/exit_status.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/archive_file.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_set.h"

namespace orvante::viewer {
namespace {

void loadCurrentGroup(ViewerState& state) {
  CurrentFileHead head = readCurrentFileHead(state.path(kCurrentFileName));
  FunctionGroup& current = state.groups.current;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    const std::string& name = head.functions[slot];
    if (name == kEmptyFunctionName) continue;
    current.add(padRight(name, kFunctionNameLength));
  }
  current.add(kBlankFunction);
}

// A damaged date's month number brought into 1..12, so that every month of
// the viewer lies in the grid of its year.
int calendarMonth(int month) {
  return std::clamp(month, 1, kMonthsPerYear);
}

// Group 2 from HISTARK.OVT; a missing or unreadable file is rebuilt.
void loadArchivedGroup(ViewerState& state) {
  auto list = readArchivedFunctions(state.path(kArchiveFileName));
  if (!list) {
    rebuildArchive(state);
    return;
  }
  FunctionGroup& archived = state.groups.archived;
  archived.clear();
  for (int i = 1; i <= list->count; ++i) archived.add(list->names[i]);
}

// The date of the history's first (step 1) or last (step -1) record, from
// record 2 or L on: a damaged date there (no month, no day) gives way to the
// nearest record with a date, so that it cannot shrink the history to a
// month that holds none of it. Without any date, the record's own.
DateText endDate(ViewerState& state, int from, int step) {
  for (int n = from; n >= kFirstRecord && n <= state.lastRecord; n += step) {
    DateText date = state.history->record(n).date;
    if (dateKeyOf(date) != kNoDateKey) return date;
  }
  return state.history->record(from).date;
}

void closeFiles(ViewerState& state) {
  state.history.reset();
  state.archiveAppender.reset();
  state.listFile.reset();
}

}  // namespace

HistorySpan spanOf(const DateText& first, const DateText& last) {
  DateParts from = parseDateText(first);
  DateParts to = parseDateText(last);
  HistorySpan span{calendarMonth(from.month), fullYear(from.year), calendarMonth(to.month),
                   fullYear(to.year)};
  // A last date before the first (a clock set back) leaves a one-month history.
  if (kMonthsPerYear * (span.lastYear - span.firstYear) + span.lastMonth < span.firstMonth) {
    span.lastMonth = span.firstMonth;
    span.lastYear = span.firstYear;
  }
  return span;
}

ListPeriod defaultPeriod(const HistorySpan& span) {
  ListPeriod period;
  period.firstMonth = span.firstMonth;
  period.lastMonth = kMonthsPerYear * (span.lastYear - span.firstYear) + span.lastMonth;
  period.endMonth = period.lastMonth;
  period.startMonth = std::max(period.endMonth - (kDefaultPeriodMonths - 1), period.firstMonth);
  return period;
}

Next startUp(ViewerState& state) {
  Console& console = state.console;
  state.dataPrefix = dataPrefix(console.environmentLookup()).prefix;
  lockAndRecover(state.dataPrefix, state.lock);
  state.lock->announce(SuiteProgram::Orvhist);  // a shell's command says to leave orvhist
  console.setColor(7, 0);
  console.clearScreen();
  loadCurrentGroup(state);

  state.history.emplace(HistoryFile::openForViewing(state.path(kHistoryFileName)));
  state.lastRecord = std::min(state.history->lastRecord(), state.history->recordsHeld());
  if (!state.hasJobs()) {
    console.printLine(kNoJobsText);
    return Next::EndOfListPrompt;
  }
  HistoryHeader header = state.history->readHeader();
  if (header.archiveMarker != kArchiveCurrentMarker) {
    // The new list is on disk before the marker says so: an interruption
    // leaves the marker stale and the next start rebuilds again.
    rebuildArchive(state);
    state.history->markArchiveCurrent();
  } else {
    loadArchivedGroup(state);
  }
  state.span = spanOf(endDate(state, kFirstRecord, 1), endDate(state, state.lastRecord, -1));
  state.period = defaultPeriod(state.span);
  return Next::SearchScreen;
}

int leaveViewer(ViewerState& state, Next how) {
  Console& console = state.console;
  console.setColor(7, 0);
  console.clearScreen();
  closeFiles(state);
  if (how == Next::LeaveForShell) {
    console.present();
    return kExitOk;
  }
  if (state.lock) state.lock->prepareHandOver();
  std::string failure = console.startProgram(kMainProgram);
  if (failure.empty()) return kExitOk;
  if (state.lock) state.lock->release();
  showEndingMessage(console, "The program " + std::string(kMainProgram) +
                                 " could not be started: " + failure + ".");
  return kExitFailure;
}

}  // namespace orvante::viewer
