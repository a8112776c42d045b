// Activation of due future jobs at start-up: the header names the earliest
// job; it is shown, entered through the entry routine with only its priority
// asked, saved with the current jobs, and then deleted from the future file
// (one-time) or moved on by its step (recurring); the maintenance pass finds
// the next one.
#include "orv/activation.h"

#include "orv/exit_paths.h"
#include "orv/job_entry.h"
#include "orv/orv_tables.h"
#include "orv/recurrence.h"

namespace orvante {
namespace {

constexpr int kJobIndent = 7;

// "    Entering Weekly Job from Future file:", the job and its dates; the
// effective date is the day it comes due (a "February 31" as February 28).
void showDueJob(OrvState& state, const FutureJobRecord& record) {
  Console& console = state.console;
  console.setColor(kBrown, kBlack);
  console.beep();
  console.endLine();
  console.print("    Entering ");
  if (isRecurringKind(record.recurrence)) {
    const RecurrenceName& name = RecurrenceNames[static_cast<std::size_t>(record.recurrence - 1)];
    console.print(std::string(name.first) + name.rest);
    console.print(glyph(kCursorLeft));  // one space before what follows
  }
  console.print("Job from Future file:");
  console.endLine();
  console.setColor(kCyan);
  console.printSpaces(kJobIndent);
  console.print(state.jobs.functionName(knownFunctionSlot(record.functionSlot)) + " - " +
                record.description);
  console.endLine();
  console.setColor(kWhite);
  console.print("       Effective " + dueDateText(record.effectiveDate) + "   (Job entered " +
                record.enteredDate + ")");
  console.endLine();
  console.endLine();
}

FutureJobFields fieldsOf(const FutureJobRecord& record) {
  return FutureJobFields{record.description, knownFunctionSlot(record.functionSlot),
                         record.enteredDate};
}

// The entry routine for the due job. A hang-up at its priority question
// takes the half-made job out again: its future record is untouched, so it is
// offered again at the next start and must not be saved as well.
EntryOutcome enterDueJob(OrvState& state, const FutureJobRecord& record) {
  CurrentJobs& jobs = state.jobs;
  const int countBefore = jobs.count;
  try {
    return activateFutureJob(state, fieldsOf(record));
  } catch (const HangUpRequested&) {
    for (int slot = countBefore + 1; slot <= jobs.count; ++slot) jobs.job(slot) = JobRecord{};
    jobs.count = countBefore;
    throw;
  }
}

// The record after its job was entered: deleted when one-time, else its next
// date. A step past the last year leaves it deleted with its description,
// not counted, as the maintenance pass does with a date it cannot read.
void rescheduleRecord(FutureFile& file, int n, FutureJobRecord record, const DateParts& due) {
  if (!isRecurringKind(record.recurrence)) {
    file.markDeleted(n);
    return;
  }
  std::optional<DateParts> next = nextEffectiveDate(due, record.recurrence);
  record.effectiveDate = next ? formatDateText(*next) : kNoDateText;
  file.writeRecord(n, record);
  file.setFutureChanged();
}

}  // namespace

Next activateDueJobs(OrvState& state) {
  FutureFile& file = *state.future;
  state.jobSource = JobSource::FutureRecord;
  // A run cut off before its maintenance pass leaves a header older than the
  // records (a job added, moved, removed or stepped on): a full pass first.
  if (!headerNamesTheNextDueJob(file)) {
    file.setFutureChanged();
    maintainFutureFile(file);
  }
  for (;;) {
    FutureFileHeader header = file.readHeader();
    // A job is due from the day it comes due: "02-31-27" on February 28.
    if (nextDueKeyOf(header) == kNoLiveJobKey || dueDateKey(header.nextDueDate) > state.today.key) {
      return Next::Menu;
    }
    FutureJobRecord record = file.readRecord(header.nextDueRecord);
    showDueJob(state, record);
    if (enterDueJob(state, record) == EntryOutcome::TableFull) return Next::SavedOrderFromTop;
    saveCurrentJobsNow(state);
    rescheduleRecord(file, header.nextDueRecord, record, parseDateText(header.nextDueDate));
    maintainFutureFile(file);
  }
}

}  // namespace orvante
