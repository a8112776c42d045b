// Adding, correcting and removing future jobs. Every change is written to
// FUTDAT.OVT at once and the in-memory list, when loaded, follows it; the
// file's header follows at the next maintenance pass.
#include "orv/future_entry.h"

#include <cstdint>

#include "orv/date_picker.h"
#include "orv/functions.h"
#include "orv/history_access.h"
#include "orv/job_changes.h"
#include "orv/job_entry.h"
#include "orv/line_editor.h"
#include "orv/orv_tables.h"
#include "orv/remove_job.h"
#include "shared/console/ending_message.h"

namespace orvante {
namespace {

constexpr int kEditTitleRow = 5;
constexpr int kEditDescriptionRow = 8;
constexpr int kEditFunctionRow = 10;
constexpr int kTypeColumn = 8;
constexpr int kKindCover = 4;  // spaces after a kind's name, over a longer one
constexpr int kConfirmIndent = 20;

bool isNo(std::uint8_t c) {
  return c == 'N' || c == 'n';
}

std::uint8_t echoedKey(Console& console) {
  std::uint8_t c = console.waitKey();
  console.print(std::string(1, static_cast<char>(c)));
  console.endLine();
  return c;
}

// A record that was deleted under the list.
FutureNext refuseDeletedRecord(Console& console) {
  console.beep();
  console.print(" No such job exists.");
  return FutureNext::ShowMenu;
}

void keepListEntry(OrvState& state, int n, const FutureJobRecord& record) {
  if (state.futureList.loaded)
    state.futureList.records[static_cast<std::size_t>(n)] = entryOf(record);
}

void forgetListEntry(OrvState& state, int n) {
  if (state.futureList.loaded) {
    state.futureList.records[static_cast<std::size_t>(n)].effectiveDate = kNoDateText;
  }
}

void printKind(Console& console, int kind) {
  const RecurrenceName& name = RecurrenceNames[static_cast<std::size_t>(kind - 1)];
  console.setColor(kBrightWhite);
  console.print(name.first);
  console.setColor(kCyan);
  console.print(name.rest);
}

// The seven kinds in a row and "Type: " two rows above them, the selected
// kind shown after it; its first letter selects a kind, Enter takes it.
int chooseKind(Console& console, int kind) {
  console.endLine();
  console.endLine();
  console.printSpaces(2);
  for (int k = 1; k <= kRecurrenceKinds; ++k) printKind(console, k);
  const int kindsRow = console.cursorRow();
  const int typeRow = kindsRow - 2;
  console.setColor(kWhite);
  console.moveCursor(typeRow, 2);
  console.print("Type: ");
  for (;;) {
    console.moveCursor(typeRow, kTypeColumn);
    printKind(console, kind);
    console.printSpaces(kKindCover);
    console.moveCursor(typeRow, kTypeColumn, true);
    Key key = console.readKey();
    if (key.is(kEnter)) break;
    for (int k = 1; k <= kRecurrenceKinds; ++k) {
      if (key.upper() ==
          static_cast<std::uint8_t>(RecurrenceNames[static_cast<std::size_t>(k - 1)].first[0])) {
        kind = k;
      }
    }
  }
  console.showCursor(false);
  console.setColor(kWhite);
  console.moveCursor(kindsRow, 1);
  console.endLine();
  return kind;
}

// " Effective Date is July 29, 1987 ...OK? ", the day the job comes due.
void showEffectiveDate(Console& console, const DateText& date) {
  DateParts parts = dueParts(parseDateText(date));
  console.print(" Effective Date is " + monthName(parts.month));
  console.printFormatted(" ##_,", parts.day);
  console.printFormatted(" #### ...OK? ", fullYear(parts.year));
}

// The job into the history file as completed today, and its record deleted,
// as one change. A full history or a fault of the file says so and records
// nothing: the future job stays.
bool recordFutureJobInHistory(OrvState& state, int n, const FutureJobRecord& record) {
  JobRecord job;
  job.functionSlot = knownFunctionSlot(record.functionSlot);
  job.description = record.description;
  job.id = futureIdOf(state.ids, n, record);
  FutureFile& file = *state.future;
  FutureJobRecord deleted = deletedVersionOf(record);
  ChangeSet leaving;
  file.prepareWrite(n, deleted, leaving);
  JobIds ids = state.ids;
  noteFutureId(ids, n, deleted);
  if (!recordInHistory(state, job, leaving, RemovedFrom::FutureJobs, std::move(ids))) return false;
  file.noteWritten(n, FutureFile::Counted::Deletion);
  return true;
}

// Why a deferral's change could not be made as asked, and what became of
// the job; the list drawn next would cover it before it is read.
void showDeferralOutcome(Console& console, std::string why, const char* outcome) {
  if (!why.empty() && why.back() != '.') why += '.';
  console.beep();
  console.endLine();
  printWrapped(console, why);
  console.printLine(outcome);
  console.print("Hit any key to continue");
  console.waitKey();
}

// The record corrected in place; with its identity in the same change when
// the line that names it changes too (its text edited).
void writeEditedRecord(OrvState& state, int n, FutureJobRecord record) {
  JobIds ids = state.ids;
  noteFutureId(ids, n, record);
  if (ids == state.ids) {
    state.future->writeRecord(n, record);
    return;
  }
  ChangeSet change;
  state.future->prepareWrite(n, record, change);
  commitChange(state, change, std::move(ids));
}

// The new record appended, and the deferred job (if any) cleared from the
// current jobs with it, as one change.
void storeFutureRecord(OrvState& state, int n, FutureJobRecord record, int leavingSlot) {
  FutureFile& file = *state.future;
  JobIds ids = state.ids;
  if (leavingSlot != kNoLeavingSlot) record.id = state.jobs.job(leavingSlot).id;
  noteFutureId(ids, n, record);
  if (leavingSlot == kNoLeavingSlot) {
    // The new record and its identity, as one change.
    finishJournal(state.dataPrefix);
    ChangeSet change;
    file.prepareWrite(n, record, change);
    try {
      commitChange(state, change, std::move(ids));
    } catch (const ChangePending&) {
      file.noteWritten(n, FutureFile::Counted::NoDeletion);  // decided: the next start makes it
      throw;
    }
    file.noteWritten(n, FutureFile::Counted::NoDeletion);
    return;
  }
  JobRecord& job = state.jobs.job(leavingSlot);
  const JobRecord before = job;
  const bool unsavedBefore = state.jobs.unsavedChanges;
  job.active = 0;
  state.jobs.unsavedChanges = true;
  ChangeSet change;
  file.prepareWrite(n, record, change);
  addCurrentJobsTo(state, change);
  try {
    commitChange(state, change, std::move(ids));
  } catch (const ChangeNotMade&) {
    job = before;
    state.jobs.unsavedChanges = unsavedBefore;
    throw;
  } catch (const ChangePending&) {
    file.noteWritten(n, FutureFile::Counted::NoDeletion);  // decided: the next start makes it
    throw;
  }
  file.noteWritten(n, FutureFile::Counted::NoDeletion);
}

}  // namespace

FutureEntryOutcome enterFutureJob(OrvState& state, const FutureJobDraft& draft, int leavingSlot) {
  Console& console = state.console;
  FutureFile& file = *state.future;
  if (file.isFull()) {
    console.beep();
    console.print("  FUTURE FILE FULL.  MAX.=100");
    console.endLine();
    return FutureEntryOutcome::FileFull;
  }
  std::optional<PickedDate> picked = pickEffectiveDate(state);
  if (!picked) return FutureEntryOutcome::Abandoned;
  FutureJobRecord record{picked->text, draft.functionSlot, draft.enteredDate,
                         fitDescription(draft.description), kOneTime};
  int n = file.lastRecord() + 1;
  // A deferral's failure is said here and the session goes on; a new future
  // job's goes up as any other change's.
  const bool deferral = leavingSlot != kNoLeavingSlot;
  try {
    storeFutureRecord(state, n, record, leavingSlot);
  } catch (const ChangeNotMade& error) {  // the journal not written (a full disk): nothing is
    if (!deferral) throw;
    showDeferralOutcome(console, error.what(), "The job stays a current job.");
    return FutureEntryOutcome::NotStored;
  } catch (const ChangePending& pending) {  // decided: the next start makes it
    if (!deferral) throw;
    keepListEntry(state, n, record);
    showDeferralOutcome(console, pending.what(), "The job is deferred.");
    return FutureEntryOutcome::Stored;
  }
  keepListEntry(state, n, record);
  return FutureEntryOutcome::Stored;
}

FutureNext addFutureJob(OrvState& state) {
  try {
    if (jobEntry(state, kEntrySlot) != EntryOutcome::Added) return FutureNext::ShowMenu;
    const JobRecord& entry = state.jobs.job(kEntrySlot);
    // No key is read after the record is appended: a hang-up caught here
    // always comes before the job is in the file.
    enterFutureJob(state, FutureJobDraft{entry.description, entry.functionSlot, state.today.text});
  } catch (const HangUpRequested&) {
    keepFutureJobBeingTyped(state);
    throw;
  }
  return FutureNext::ShowMenuFromRow17;
}

FutureNext editFutureJob(OrvState& state, int n) {
  Console& console = state.console;
  FutureFile& file = *state.future;
  FutureJobRecord record = file.readRecord(n);
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  if (record.isDeleted()) return refuseDeletedRecord(console);
  console.moveCursor(kEditTitleRow, 2);
  console.print("Edit Future Job Entered " + record.enteredDate);
  console.endLine();
  console.print(" Make corrections, then hit Enter");

  console.setColor(kCyan);
  console.moveCursor(kEditDescriptionRow, 2);
  console.print(record.description);
  std::string description =
      lineEditor(console, kEditDescriptionRow, fitDescription(record.description));

  int slot = knownFunctionSlot(record.functionSlot);
  console.setColor(kWhite);
  console.moveCursor(kEditFunctionRow, 2);
  console.print("Function is ");
  console.setColor(kCyan);
  console.print(state.jobs.functionName(slot));
  console.setColor(kWhite);
  console.print(".  OK? ");
  if (isNo(echoedKey(console))) {
    chooseFunction(state, kEntrySlot);
    slot = state.jobs.job(kEntrySlot).functionSlot;
  }

  console.endLine();
  showEffectiveDate(console, record.effectiveDate);
  DateText date = record.effectiveDate;
  if (isNo(echoedKey(console))) {
    std::optional<PickedDate> picked = pickEffectiveDate(state);
    if (!picked) return FutureNext::ShowMenuFromRow17;  // nothing changed
    date = picked->text;
  }
  int kind = chooseKind(console, knownKind(record.recurrence));

  record.id = futureIdOf(state.ids, n, record);
  record.description = description;
  record.functionSlot = slot;
  record.effectiveDate = date;
  record.recurrence = kind;
  finishJournal(state.dataPrefix);
  writeEditedRecord(state, n, record);
  noteKindSeen(state.kindsSeen, kind);
  file.setFutureChanged();
  keepListEntry(state, n, record);
  return FutureNext::ShowMenu;
}

FutureNext removeFutureJob(OrvState& state, int n) {
  Console& console = state.console;
  FutureFile& file = *state.future;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  FutureJobRecord record = file.readRecord(n);
  if (record.isDeleted()) return refuseDeletedRecord(console);
  showRemoving(console, state.jobs.functionName(knownFunctionSlot(record.functionSlot)),
               record.description);
  console.setColor(kWhite);
  console.endLine();
  console.print(kRemovalPrompt);
  switch (console.waitKey()) {
    case 'D':
    case 'd':
      console.printSpaces(kConfirmIndent);
      console.print("Deleted");
      console.endLine();
      break;
    case 'H':
    case 'h':
      if (!recordFutureJobInHistory(state, n, record)) return FutureNext::ShowMenu;
      forgetListEntry(state, n);
      return FutureNext::ShowMenu;
    default:
      console.setColor(kRed);
      console.beep();
      console.printSpaces(kConfirmIndent);
      console.print("Aborted");
      console.endLine();
      return FutureNext::ShowMenu;
  }
  finishJournal(state.dataPrefix);
  file.markDeleted(n);
  forgetListEntry(state, n);
  return FutureNext::ShowMenu;
}

}  // namespace orvante
