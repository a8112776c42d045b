/*
 * Builds a job change as a ShellChange in memory and, in a separate step, commits it. The builders
 * copy the loaded jobs and identities, edit the copy, add a line of confirmation, and finish in
 * replaceCurrentJobs, which turns the edited copy into file contents. Completing and deferring
 * also put history or future-job writes into the same ChangeSet, so a job leaves one file and
 * enters the other together. The data set passed in is held by const reference and stays as
 * loaded, so a throw on the way leaves it untouched.
 */
#include "orv/cli/shell_changes.h"

#include <cstdint>
#include <string_view>

#include "shared/command_line.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/text/cp437.h"
#include "shared/text/shown_value.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// Indexed by priority minus 1: priority 1 shows as A, 5 as E.
const char* const kPriorityLetters = "ABCDE";
constexpr std::uint8_t kFirstPrintable = 32;
constexpr char kQuote = '"';
constexpr char kCaseDistance = 'a' - 'A';

std::string described(const JobRecord& job) {
  return textFromCodePage437(trimRight(job.description));
}

// A slot whose name is blank once trimmed reads "none", so the confirmation never ends in an empty
// name.
std::string functionShown(const CurrentJobs& jobs, int slot) {
  std::string name = textFromCodePage437(trimRight(jobs.functionName(slot)));
  return name.empty() ? "none" : name;
}

ShellChange startedFrom(const ShellDataSet& set) {
  ShellChange shell;
  shell.jobs = set.jobs;
  shell.ids = set.ids;
  return shell;
}

// CURDAT.OVT as the change leaves the jobs, and their identities with it: a
// live job without one is given one, as every save of the screen gives it.
void replaceCurrentJobs(ShellChange& shell, const ShellDataSet& set) {
  noteCurrentIds(shell.ids, shell.jobs);
  // The bytes are made from shell.jobs at this moment: an edit of the jobs after this call would
  // miss the file, so the builders call it last.
  shell.change.replaceWhole(kCurrentFileName,
                            currentFileBytes(shell.jobs, set.systemDate, set.systemTime));
}

// As the screen reads a new name: a control character or a double quote
// could not be read back from the current-jobs file; a lower-case first
// letter is raised, as the first-letter question looks for upper case.
std::string checkedFunctionName(const std::string& name) {
  // Trailing blanks go first, so they count neither towards the length nor as a name.
  std::string typed(trimRight(name));
  if (typed.empty()) throw UsageError("--new-function: the name is blank");
  if (typed.front() == ' ') throw UsageError("--new-function: a name does not begin with a blank");
  if (typed.size() > static_cast<std::size_t>(kFunctionNameLength)) {
    throw UsageError("--new-function: a name is at most 6 characters: '" +
                     textFromCodePage437(typed) + "' has " + std::to_string(typed.size()));
  }
  for (char c : typed) {
    // The cast matters where char is signed: byte 130 (é in code page 437) would compare as -126
    // and be refused as a control character.
    if (static_cast<std::uint8_t>(c) < kFirstPrintable || c == kQuote) {
      throw UsageError("--new-function: a name holds no control character and no double quote");
    }
  }
  // Only a to z are raised: 'h' (104) less 32 gives 'H' (72). An accented first letter stays as
  // typed.
  if (typed.front() >= 'a' && typed.front() <= 'z') typed.front() -= kCaseDistance;
  return typed;
}

// Slots count from 1, which leaves 0 free to mean that none was found.
int firstFreeFunctionSlot(const CurrentJobs& jobs) {
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) return slot;
  }
  return 0;
}

void refuseKnownName(const CurrentJobs& jobs, const std::string& name) {
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) continue;
    std::string_view known = trimRight(jobs.functionName(slot));
    if (sameIgnoringCase(known, name)) {
      throw UsageError("there is a function " + textFromCodePage437(known) + " already");
    }
  }
}

// Compares exactly, case included, so it needs the name after checkedFunctionName has raised it:
// "home" arrives as "Home" and clashes with "House".
void refuseSameFirstCharacter(const CurrentJobs& jobs, const std::string& name) {
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) continue;
    const std::string& known = jobs.functionName(slot);
    if (!known.empty() && known.front() == name.front()) {
      throw UsageError("the function " + textFromCodePage437(trimRight(known)) +
                       " begins with the same character; orv chooses a function by its first "
                       "character: give a name that begins with another");
    }
  }
}

}  // namespace

ShellChange jobsDone(const ShellDataSet& set, HistoryFile& history, const std::vector<int>& slots) {
  ShellChange shell = startedFrom(set);
  std::vector<HistoryRecord> records;
  for (int slot : slots) {
    JobRecord& job = shell.jobs.job(slot);
    HistoryRecord record{set.today.text, job.description, shell.jobs.functionName(job.functionSlot),
                         job.id};
    // The number this record will have once appended: with 120 records in the file and two
    // collected in this loop, the third job gets 120 + 1 + 2 = 123. The identity is noted under
    // that number, so records must be appended in the order collected.
    const int n = history.lastRecord() + 1 + static_cast<int>(records.size());
    noteHistoryId(shell.ids, n, record, job.id);
    records.push_back(record);
    shell.confirmation += "Into the history, completed " + isoDate(calendarDateOf(set.today)) +
                          ": " + described(job) + "\n";
    // Last in the loop, since the history record and the confirmation are both taken from the
    // job's fields.
    clearRemovedRecord(job);
  }
  if (!history.prepareAppend(records, shell.change)) {
    throw FatalError(shownValue(history.path()) +
                     ": the history is full (32,767 records); the jobs stay current jobs. "
                     "Nothing was written.");
  }
  replaceCurrentJobs(shell, set);
  return shell;
}

ShellChange jobsDeleted(const ShellDataSet& set, const std::vector<int>& slots) {
  ShellChange shell = startedFrom(set);
  for (int slot : slots) {
    // A reference into the copy in shell, not into the loaded jobs.
    JobRecord& job = shell.jobs.job(slot);
    shell.confirmation += "Deleted: " + described(job) + "\n";
    clearRemovedRecord(job);
  }
  replaceCurrentJobs(shell, set);
  return shell;
}

ShellChange jobCorrected(const ShellDataSet& set, int slot, const JobCorrection& correction) {
  ShellChange shell = startedFrom(set);
  JobRecord& job = shell.jobs.job(slot);
  // The optionals are tested for presence, not content, so an empty description that was given
  // still replaces the old one.
  if (correction.description) job.description = *correction.description;
  if (correction.priority) job.priority = *correction.priority;
  if (correction.functionSlot) job.functionSlot = *correction.functionSlot;
  // Read after the edits, so the line shows the job as it will be stored. The priority must lie in
  // 1..5, or the index leaves the letters.
  shell.confirmation += std::string("Edited a current job, priority ") +
                        kPriorityLetters[job.priority - 1] + ", function " +
                        functionShown(shell.jobs, job.functionSlot) + ": " + described(job) + "\n";
  replaceCurrentJobs(shell, set);
  return shell;
}

ShellChange jobDeferred(const ShellDataSet& set, FutureFile& future, int slot,
                        const CalendarDate& due) {
  // Today itself is refused: on 2027-01-31 the first day accepted is 2027-02-01.
  if (due <= calendarDateOf(set.today)) {
    throw UsageError("a job is deferred to a day after today, and " + isoDate(due) + " is not");
  }
  if (future.isFull()) {
    throw FatalError(shownValue(future.path()) +
                     ": the future-jobs file is full (100 records; deleted ones count until orv "
                     "squeezes them out); the job stays a current job. Nothing was written.");
  }
  ShellChange shell = startedFrom(set);
  JobRecord& job = shell.jobs.job(slot);
  FutureJobRecord record{formatDateText(storedParts(due)), job.functionSlot, job.enteredDate,
                         job.description, kOneTime};
  record.id = job.id;  // the deferred job keeps its identity
  const int n = future.lastRecord() + 1;
  noteFutureId(shell.ids, n, record);
  future.prepareWrite(n, record, shell.change);
  const DateKey dueKey = dateKeyOf(record.effectiveDate);
  // The in-memory count moves only when the change is decided, so a failed commit does not count a
  // record that was never written. The file is captured by reference and must outlive the change;
  // n and dueKey are copied because they are locals. A job due earlier than the file's next due
  // day marks the file as changed.
  shell.change.whenDecided([&future, n, dueKey] {
    future.noteWritten(n, FutureFile::Counted::NoDeletion);
    if (dueKey < future.nextDueKey()) future.setFutureChanged();
  });
  shell.confirmation += "Deferred to a one-time future job for " + isoDate(due) + ", function " +
                        functionShown(shell.jobs, job.functionSlot) + ": " + described(job) + "\n";
  // Only the active mark is dropped; the slot's other fields keep their values, unlike after a
  // completion or deletion.
  job.active = 0;
  replaceCurrentJobs(shell, set);
  return shell;
}

ShellChange functionNamed(const ShellDataSet& set, const std::string& name) {
  const std::string checked = checkedFunctionName(name);
  // Asked before the search for a slot, so a name already in use is reported as such even when all
  // slots are taken.
  refuseKnownName(set.jobs, checked);
  const int slot = firstFreeFunctionSlot(set.jobs);
  if (slot == 0) {
    throw FatalError(
        "no function slot is free: 15 functions is the most (remove one in orv, command 9). "
        "Nothing was written.");
  }
  refuseSameFirstCharacter(set.jobs, checked);
  ShellChange shell = startedFrom(set);
  shell.jobs.functions[static_cast<std::size_t>(slot)] = checked;
  shell.confirmation += "Named a new function: " + textFromCodePage437(checked) + "\n";
  replaceCurrentJobs(shell, set);
  return shell;
}

void commitShellChange(const std::string& prefix, const ShellChange& shell, const JobIds& before) {
  // A copy, because shell is const and the identities file may have to join its writes.
  ChangeSet whole = shell.change;
  // Added to the same change as the job files, so identities and jobs are committed together; when
  // they equal before, that file is not rewritten.
  if (shell.ids != before) whole.replaceWhole(kJobIdsFileName, jobIdsBytes(shell.ids));
  commitChanges(prefix, whole);
}

}  // namespace orvante
