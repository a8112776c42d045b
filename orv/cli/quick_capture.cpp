#include "orv/cli/quick_capture.h"

#include <functional>
#include <optional>

#include "orv/cli/session_handover.h"
#include "orv/functions.h"
#include "orv/job_changes.h"
#include "orv/job_entry.h"
#include "orv/orv_tables.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/future_file.h"
#include "shared/store/job_ids.h"
#include "shared/store/undo_log.h"
#include "shared/text/cp437.h"
#include "shared/text/shown_value.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr int kDefaultPriority = kPriorityCount;  // E, as Enter gives at the priority question
const char* const kPriorityLetters = "ABCDE";
const char* const kPriorityKeys = "ABCDEabcde12345";

std::string functionList(const CurrentJobs& jobs) {
  std::string list;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) continue;
    if (!list.empty()) list += ", ";
    list += textFromCodePage437(trimRight(jobs.functionName(slot)));
  }
  return list;
}

struct NewJob {
  std::string description;  // 55 characters, code page 437
  bool descriptionCut = false;
  int functionSlot = kNoFunction;
  int priority = kDefaultPriority;
};

struct AddRequest {
  NewJob job;
  std::optional<CalendarDate> due;
  bool future = false;  // a due date after today: a one-time future job
  Today today;
};

// The description as the files hold it: code page 437, 55 characters. A
// longer one is cut (the warning comes once the job is added).
void takeDescription(NewJob& job, const std::string& utf8) {
  StoredDescription stored = storedDescription("--add", utf8);
  job.description = stored.text;
  job.descriptionCut = stored.cut;
}

// Said only once the job is in the files: a refusal after the cut keeps
// nothing.
void warnOfCut(const NewJob& job, CommandContext& context) {
  if (!job.descriptionCut) return;
  context.err << "orv: the description is longer than 55 characters; kept: \""
              << textFromCodePage437(trimRight(job.description)) << "\"\n";
}

std::string priorityText(int priority) {
  return std::string(1, kPriorityLetters[priority - 1]);
}

std::string functionText(const CurrentJobs& jobs, int slot) {
  std::string name(trimRight(textFromCodePage437(jobs.functionName(slot))));
  return name.empty() ? "none" : name;
}

// The new file is in place, but its directory could not be flushed after
// it: the job is added (a second add would make it twice), and may yet be
// lost should the system go down before the disk catches up.
void warnNotFlushed(const NotFlushedError& error, const std::string& path,
                    CommandContext& context) {
  context.err << "orv: the job is in " << shownValue(path) << ", but " << error.what()
              << ". Should the system go down before the disk has caught up, it could still be "
                 "lost.\n";
}

void refuseFullTable(const CurrentJobs& jobs) {
  if (jobs.count >= kMaxJobs) {
    throw FatalError(
        "No room for another current job: 50 is the most (complete or defer one in "
        "orv, then leave it, to make room). Nothing was added.");
  }
}

void refuseFullFutureFile(const FutureFile& file, const std::string& path) {
  if (file.isFull()) {
    throw FatalError(shownValue(path) +
                     ": the future-jobs file is full (100 records; deleted ones count until "
                     "orv squeezes them out). Nothing was added.");
  }
}

std::string addedCurrentText(const CurrentJobs& jobs, const NewJob& job) {
  return "Added a current job, priority " + priorityText(job.priority) + ", function " +
         functionText(jobs, job.functionSlot) + ": " +
         textFromCodePage437(trimRight(job.description));
}

std::string addedFutureText(const CurrentJobs& jobs, const NewJob& job, const CalendarDate& due) {
  return "Added a one-time future job for " + isoDate(due) + ", function " +
         functionText(jobs, job.functionSlot) + ": " +
         textFromCodePage437(trimRight(job.description));
}

FutureJobRecord futureRecordOf(const NewJob& job, const CalendarDate& due, const Today& today) {
  return FutureJobRecord{formatDateText(storedParts(due)), job.functionSlot, today.text,
                         job.description, kOneTime};
}

// before: the file's bytes as they were loaded into jobs.
void addCurrentJob(CurrentJobs& jobs, const std::string& before, const NewJob& job,
                   const Today& today, CommandContext& context) {
  const std::string path = dataPath(context.dataPrefix, kCurrentFileName);
  refuseFullTable(jobs);
  JobRecord& record = jobs.job(++jobs.count);
  record = JobRecord{kActiveJob, job.functionSlot, job.priority, today.text, job.description};
  jobs.unsavedChanges = true;
  try {
    replaceDataFileRecorded(context.dataPrefix, kCurrentFileName,
                            currentFileBytes(jobs, context.systemDate, context.systemTime),
                            &before);
  } catch (const NotFlushedError& error) {
    warnNotFlushed(error, path, context);
  } catch (const SaveError& error) {
    throw FatalError(std::string("The job could not be added: ") + error.what() +
                     ". The file holds what it held before.");
  }
  context.changedFiles = true;
  warnOfCut(job, context);
  context.out << addedCurrentText(jobs, job) << '\n';
}

// A one-time future job entered today, as the future-jobs screen appends it;
// then the header is brought up to date as at orv's exit.
void addFutureJob(const CurrentJobs& jobs, const NewJob& job, const CalendarDate& due,
                  const Today& today, FutureFile& file, CommandContext& context) {
  const std::string& path = file.path();
  refuseFullFutureFile(file, path);
  FutureJobRecord record = futureRecordOf(job, due, today);
  if (dateKeyOf(record.effectiveDate) < file.nextDueKey()) file.setFutureChanged();
  // The new record gets its identity at its first change or merge; the
  // others keep theirs, also when the squeeze below renumbers them.
  file.append(record);
  JobIds ids = readJobIds(dataPath(context.dataPrefix, kJobIdsFileName)).ids;
  try {
    maintainFutureFile(file, &ids);  // squeezing out deleted records replaces the file whole
  } catch (const NotFlushedError& error) {
    warnNotFlushed(error, path, context);
  }
  context.changedFiles = true;
  warnOfCut(job, context);
  context.out << addedFutureText(jobs, job, due) << '\n';
}

// Every refusal comes before anything is written but the recovery: the
// files are read as the recovery left them, the current jobs as loaded for
// the change. The function named is looked up there, among the refusals.
void refuseBeforeWriting(const CurrentJobs& jobs, NewJob& job, const ParsedOptions& options,
                         bool future, const std::string& prefix) {
  if (options.has("function"))
    job.functionSlot = functionSlotNamed(jobs, options.value("function"));
  if (future) {
    std::string futurePath = dataPath(prefix, kFutureFileName);
    FutureFile file = FutureFile::openForReading(futurePath);
    takeCheckedHeader(file);
    refuseFullFutureFile(file, futurePath);
  } else {
    refuseFullTable(jobs);
  }
}

}  // namespace

StoredDescription storedDescription(const std::string& option, const std::string& utf8) {
  std::string text;
  try {
    text = textToCodePage437(utf8);
  } catch (const TextConversionError& error) {
    throw UsageError(option + ": " + error.what());
  }
  StoredDescription stored;
  std::string_view typed = trimRight(text);
  if (typed.empty()) throw UsageError(option + ": the description is blank");
  if (typed.size() > static_cast<std::size_t>(kDescriptionLength)) {
    std::string kept(trimRight(typed.substr(0, kDescriptionLength)));
    text = kept;
    stored.cut = true;
  }
  stored.text = fitDescription(text);
  return stored;
}

std::optional<CalendarDate> dueFrom(const ParsedOptions& options) {
  if (!options.has("due")) return std::nullopt;
  std::string value = options.value("due");
  std::optional<CalendarDate> due = parseIsoDate(value);
  if (std::optional<std::string> missing = missingDayOf(value)) {
    throw UsageError("--due " + value + ": " + *missing);
  }
  if (!due) throw UsageError("--due '" + value + "' is not a date of the form YYYY-MM-DD");
  if (due->year < kFirstYear || due->year > kLastStoredYear) {
    throw UsageError("--due " + value + ": the job files hold dates from 1985 to 2084 only");
  }
  return due;
}

int priorityNamed(const std::string& value) {
  // The keys the priority question takes for A to E; it takes every other
  // key as E, which an option must not do silently.
  if (value.size() == 1 && std::string_view(kPriorityKeys).find(value[0]) != std::string::npos) {
    return priorityFromKey(static_cast<std::uint8_t>(value[0]));
  }
  throw UsageError("--priority '" + value + "': give A to E or 1 to 5");
}

int functionSlotNamed(const CurrentJobs& jobs, const std::string& name) {
  std::string wanted;
  try {
    wanted = textToCodePage437(name);
  } catch (const TextConversionError& error) {
    throw UsageError(std::string("--function: ") + error.what());
  }
  // A name fills its 6 columns: blanks after it are no part of it, as for
  // the screen's own search by name.
  std::string_view typed = trimRight(wanted);
  int caseMatch = 0;
  int caseMatches = 0;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) continue;
    std::string_view known = trimRight(jobs.functionName(slot));
    if (known == typed) return slot;
    if (sameIgnoringCase(known, typed)) {
      caseMatch = slot;
      ++caseMatches;
    }
  }
  if (caseMatches == 1) return caseMatch;
  if (typed.size() == 1) {
    char letter = static_cast<char>(raisedLetter(static_cast<std::uint8_t>(wanted[0])));
    for (int slot = 1; slot <= kStoredFunctions; ++slot) {
      if (!jobs.isFunctionFree(slot) && functionBeginsWith(jobs, slot, letter)) return slot;
    }
  }
  std::string known = functionList(jobs);
  throw UsageError("--function: there is no function '" + name + "'; " +
                   (known.empty() ? std::string("no function has been named yet (orv "
                                                "--new-function NAME names one)")
                                  : "the functions are: " + known));
}

namespace {

// The job as the options give it, with every refusal that needs no file.
AddRequest addRequestFrom(const ParsedOptions& options, const CommandContext& context) {
  AddRequest add;
  // The job is entered today.
  add.today = todayForChange(context, "Nothing was added.");
  takeDescription(add.job, options.value("add"));
  add.due = dueFrom(options);
  add.future = add.due && *add.due > calendarDateOf(add.today);
  if (add.future && options.has("priority")) {
    throw UsageError(
        "--priority does not go with a --due date after today: a future job's priority is "
        "asked when it becomes a current job");
  }
  if (options.has("priority")) add.job.priority = priorityNamed(options.value("priority"));
  return add;
}

// The commit of a change made in the session; a failure that made nothing
// undoes the change in memory too.
void commitInSession(SessionRun& run, const ChangeSet& change, const std::function<void()>& undo) {
  try {
    run.commit(change, run.state.ids);
  } catch (const ChangeNotMade& error) {
    undo();
    throw FatalError(std::string("The job could not be added: ") + error.what() +
                     ". Nothing was added.");
  }
}

void addCurrentJobInSession(SessionRun& run, const NewJob& job, const Today& today) {
  CurrentJobs& jobs = run.state.jobs;
  refuseFullTable(jobs);
  CurrentJobs before = jobs;
  jobs.job(++jobs.count) =
      JobRecord{kActiveJob, job.functionSlot, job.priority, today.text, job.description};
  jobs.unsavedChanges = true;
  ChangeSet change;
  addCurrentJobsTo(run.state, change);
  warnOfCut(job, run.context);
  run.context.out << addedCurrentText(jobs, job) << kHandedToSession << '\n';
  commitInSession(run, change, [&] { jobs = before; });
}

void addFutureJobInSession(SessionRun& run, const NewJob& job, const CalendarDate& due,
                           const Today& today) {
  OrvState& state = run.state;
  if (!state.future)
    throw FatalError("the orv session has no future file open. Nothing was added.");
  FutureFile& file = *state.future;
  refuseFullFutureFile(file, file.path());
  const int n = file.lastRecord() + 1;
  ChangeSet change;
  file.prepareWrite(n, futureRecordOf(job, due, today), change);
  warnOfCut(job, run.context);
  run.context.out << addedFutureText(state.jobs, job, due) << kHandedToSession << '\n';
  commitInSession(run, change, [] {});
  file.noteWritten(n, FutureFile::Counted::NoDeletion);  // the header follows at the exit
  state.futureList.loaded = false;
}

}  // namespace

int addJobInSession(SessionRun& run) {
  AddRequest add = addRequestFrom(run.options, run.context);
  if (run.options.has("function")) {
    add.job.functionSlot = functionSlotNamed(run.state.jobs, run.options.value("function"));
  }
  if (add.future) {
    addFutureJobInSession(run, add.job, *add.due, add.today);
  } else {
    addCurrentJobInSession(run, add.job, add.today);
  }
  return kExitOk;
}

int addJobFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  AddRequest add = addRequestFrom(options, context);
  NewJob& job = add.job;
  const std::optional<CalendarDate>& due = add.due;
  const bool future = add.future;
  const Today& today = add.today;

  const std::string& prefix = context.dataPrefix;
  DataSetNeed need = future ? DataSetNeed::CurrentAndFutureJobs : DataSetNeed::CurrentJobs;
  requireDataSet(prefix, need);
  // The changes a journal holds, and a save of both job files that a crash
  // cut off, are finished before a file is read: a crash can have left a file
  // empty that the journal holds whole, and the next start would otherwise
  // put the journal's bytes, or the save's copies, over the job added here.
  // While orv is open on the directory, its session adds the job instead.
  return changeHereOrInSession(context, "add", options, {}, [&] {
    std::optional<DataDirLock> lock;
    DataSetForChange set = openDataSetForChange(
        prefix, lock, {.need = need, .checkJobs = [&](const CurrentJobs& jobs) {
                         refuseBeforeWriting(jobs, job, options, future, prefix);
                       }});
    if (future) {
      addFutureJob(set.jobs, job, *due, today, *set.future, context);
    } else {
      addCurrentJob(set.jobs, set.currentBytes, job, today, context);
    }
    return kExitOk;
  });
}

}  // namespace orvante
