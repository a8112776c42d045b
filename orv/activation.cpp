// Activation of due future jobs at start-up: the header names the earliest
// job; it is shown, entered through the entry routine with only its priority
// asked, saved with the current jobs, and then deleted from the future file
// (one-time) or moved on by its step (recurring); the maintenance pass finds
// the next one.
#include "orv/activation.h"

#include "orv/exit_paths.h"
#include "orv/job_changes.h"
#include "orv/job_entry.h"
#include "orv/orv_tables.h"
#include "orv/recurrence.h"
#include "shared/store/current_file.h"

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

// Takes the jobs entered after the first count out of the table again.
void takeOutJobsAfter(CurrentJobs& jobs, int count) {
  for (int slot = count + 1; slot <= jobs.count; ++slot) jobs.job(slot) = JobRecord{};
  jobs.count = count;
}

// The entry routine for the due job. A hang-up at its priority question
// takes the half-made job out again: its future record is untouched, so it is
// offered again at the next start and must not be saved as well.
EntryOutcome enterDueJob(OrvState& state, const FutureJobRecord& record) {
  const int countBefore = state.jobs.count;
  try {
    return activateFutureJob(state, fieldsOf(record));
  } catch (const HangUpRequested&) {
    takeOutJobsAfter(state.jobs, countBefore);
    throw;
  }
}

// The record after its job was entered: deleted when one-time, else its next
// date. A step past the last year leaves it deleted with its description,
// not counted, as the maintenance pass does with a date it cannot read.
FutureJobRecord rescheduled(FutureJobRecord record, const DateParts& due) {
  if (!isRecurringKind(record.recurrence)) return deletedVersionOf(record);
  std::optional<DateParts> next = nextEffectiveDate(due, record.recurrence);
  record.effectiveDate = next ? formatDateText(*next) : kNoDateText;
  return record;
}

// The record to bring in next: the earliest live date, the later record on
// equal dates (as the maintenance pass names it in the header), when it has
// come due by today ("02-31-27" on February 28); 0 for none.
int nextDueRecord(const std::vector<FutureJobRecord>& records, DateKey today) {
  int earliest = 0;
  DateKey earliestKey = kNoLiveJobKey;
  for (int n = kFirstFutureJobRecord; n < static_cast<int>(records.size()); ++n) {
    const FutureJobRecord& record = records[static_cast<std::size_t>(n)];
    if (record.isDeleted()) continue;
    DateKey key = dateKeyOf(record.effectiveDate);
    if (key != kNoDateKey && key <= earliestKey) {
      earliest = n;
      earliestKey = key;
    }
  }
  if (earliest == 0) return 0;
  return dueDateKey(records[static_cast<std::size_t>(earliest)].effectiveDate) <= today ? earliest
                                                                                        : 0;
}

// The job entered and its record moved on (or deleted), as one change of the
// journal: a crash anywhere leaves the job either entered and moved on, or
// neither. The files themselves are written and flushed once, after the last
// job; each change is safe from its commit on.
// When the change cannot be made, the job is taken out again (its record is
// untouched, so it comes again at the next start) and the run ends saying
// what the files hold.
void saveBroughtIn(OrvState& state, int n, const FutureJobRecord& next, int countBefore) {
  // A one-time job's record is deleted and counted as such; a recurring job
  // stepped past the last year keeps its description and is not counted.
  const FutureFile::Counted counted = isRecurringKind(next.recurrence)
                                          ? FutureFile::Counted::NoDeletion
                                          : FutureFile::Counted::Deletion;
  ChangeSet change;
  addCurrentJobsTo(state, change);
  state.future->prepareWrite(n, next, change);
  JobIds ids = state.ids;
  FutureJobRecord written = next;
  noteFutureId(ids, n, written);
  try {
    commitChange(state, change, std::move(ids), Checkpoint::Later);
  } catch (const ChangeNotMade& error) {
    takeOutJobsAfter(state.jobs, countBefore);
    state.jobs.unsavedChanges = false;
    throw CurrentJobsNotSaved(
        "The job from the future file could not be saved to " + state.path(kCurrentFileName) +
        ": " + error.what() + ". It was not entered, and stays due in " +
        state.path(kFutureFileName) + ": it is offered again at the next start" +
        (state.currentJobsSaved ? ", and the jobs entered before it are saved." : "."));
  } catch (const ChangePending&) {
    state.future->noteWritten(n, counted);
    throw;
  }
  state.future->noteWritten(n, counted);
}

// Whether the header names a job due today or earlier.
bool anyJobDue(FutureFile& file, DateKey today) {
  FutureFileHeader header = file.readHeader();
  return nextDueKeyOf(header) != kNoLiveJobKey && dueDateKey(header.nextDueDate) <= today;
}

}  // namespace

Next activateDueJobs(OrvState& state) {
  FutureFile& file = *state.future;
  state.jobSource = JobSource::FutureRecord;
  // A run cut off before its maintenance pass leaves a header older than the
  // records (a job added, moved, removed or stepped on): a full pass first.
  if (!headerNamesTheNextDueJob(file)) {
    file.setFutureChanged();
    maintainFutureFile(file, &state.ids);
  }
  if (!anyJobDue(file, state.today.key)) return Next::Menu;
  std::vector<FutureJobRecord> records = file.readAllRecords();
  Next next = Next::Menu;
  while (int n = nextDueRecord(records, state.today.key)) {
    FutureJobRecord& record = records[static_cast<std::size_t>(n)];
    showDueJob(state, record);
    const int countBefore = state.jobs.count;
    if (enterDueJob(state, record) == EntryOutcome::TableFull) {
      next = Next::SavedOrderFromTop;
      break;
    }
    // A one-time job is the same job, now current; a recurring one stays
    // in the future file, and what it brings in is a job of its own.
    record.id = futureIdOf(state.ids, n, record);
    if (!isRecurringKind(record.recurrence) && state.jobs.count > countBefore) {
      state.jobs.job(state.jobs.count).id = record.id;
    }
    record = rescheduled(record, parseDateText(record.effectiveDate));
    saveBroughtIn(state, n, record, countBefore);
  }
  finishJournal(state.dataPrefix);  // the jobs into the files, then flushed
  maintainFutureFile(file, &state.ids);
  return next;
}

}  // namespace orvante
