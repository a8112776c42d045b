#include "orv/cli/job_import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <set>

#include "orv/cli/session_handover.h"
#include "shared/dates/calendar_dates.h"
#include "shared/held_signals.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/job_ids.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr const char* kNothingImported = "Nothing was imported.";

// ---- what is there already ------------------------------------------------

// A job or history record as an entry without an identity is matched
// against it: by its date (entry date, completion date), description and
// function, each at most once.
struct KnownContent {
  DateKey date = kNoDateKey;
  std::string description;  // code page 437, no trailing blanks
  std::string function;     // empty for none
  bool matched = false;
};

std::string functionNameOf(const CurrentJobs& jobs, int slot) {
  if (slot < 1 || slot > kStoredFunctions || jobs.isFunctionFree(slot)) return "";
  return std::string(trimRight(jobs.functionName(slot)));
}

std::string quoted(std::string_view cp437) {
  return "\"" + textFromCodePage437(cp437) + "\"";
}

int liveJobsOf(const CurrentJobs& jobs) {
  int live = 0;
  for (int slot = 1; slot <= jobs.count; ++slot) {
    if (jobs.job(slot).active == kActiveJob) ++live;
  }
  return live;
}

DateKey keyOf(const CalendarDate& day) {
  return dateKeyOf(formatDateText(storedParts(day)));
}

class Import {
 public:
  Import(const ImportSource& source, const ImportInput& input) : source_(source), in_(input) {
    plan_.jobs = input.jobs;
    for (int slot = 1; slot <= input.jobs.count; ++slot) {
      const JobRecord& job = input.jobs.job(slot);
      if (job.active != kActiveJob) continue;
      know(job.id, jobs_, job.enteredDate, job.description,
           functionNameOf(input.jobs, job.functionSlot));
    }
    for (std::size_t n = kFirstFutureJobRecord; n < input.future.size(); ++n) {
      const FutureJobRecord& record = input.future[n];
      if (record.isDeleted()) continue;
      know(record.id, jobs_, record.enteredDate, record.description,
           functionNameOf(input.jobs, record.functionSlot));
    }
    for (const HistoryRecord& record : input.history) {
      know(record.id, history_, record.date, record.description,
           std::string(trimRight(record.function)));
    }
  }

  ImportPlan run() {
    for (const ImportEntry& entry : source_.entries) take(entry);
    placeNewJobs();
    std::stable_sort(plan_.historyAppends.begin(), plan_.historyAppends.end(),
                     [](const HistoryRecord& a, const HistoryRecord& b) {
                       return dateKeyOf(a.date) < dateKeyOf(b.date);
                     });
    if (plan_.counts.occurrences > 0) {
      line("skipped: " + std::to_string(plan_.counts.occurrences) +
           " pending occurrences of recurring tasks: each comes back with its recurring "
           "future job");
    }
    return plan_;
  }

 private:
  void know(const std::string& id, std::vector<KnownContent>& contents, const DateText& date,
            const std::string& description, const std::string& function) {
    if (!id.empty()) ids_.insert(id);
    contents.push_back({dateKeyOf(date), std::string(trimRight(description)), function, false});
  }

  void line(const std::string& text) { plan_.lines.push_back(text); }

  void skip(const VdirItem& item, const std::string& why) {
    ++plan_.counts.skipped;
    line("skipped: " + item.fileName + ": " + why);
  }

  void warn(const Incoming& in) {
    for (const std::string& warning : in.warnings) line("warning: " + warning);
  }

  void take(const ImportEntry& entry) {
    if (entry.occurrence) {
      ++plan_.counts.occurrences;
      ++plan_.counts.skipped;
    } else if (!entry.skipped.empty()) {
      skip(entry.item, entry.skipped);
    } else if (entry.item.status == ItemStatus::Completed) {
      takeCompleted(entry.item);
    } else {
      takeOpen(entry.item);
    }
  }

  // An identity seen (a UID twice in one file, a recurrence's overrides)
  // is there from then on.
  bool knownById(const std::string& id) { return !ids_.insert(id).second; }

  // Whether a content of the list matches (and is then taken).
  static bool matchContent(std::vector<KnownContent>& contents, std::optional<DateKey> date,
                           const std::string& description,
                           const std::optional<std::string>& function) {
    for (KnownContent& known : contents) {
      if (known.matched || known.description != description) continue;
      if ((date && known.date != *date) || (function && known.function != *function)) continue;
      known.matched = true;
      return true;
    }
    return false;
  }

  // An open to-do is there as a job (or, by its identity, as one completed
  // since): by its identity; else as a current or future job of its
  // description and function, and its entry date where the file gives one
  // (a file without entry dates is imported on other days too). A record of
  // the history is no match by content: a job done often (watering the
  // plants) is open again.
  bool openOneThere(const VdirItem& item, const SyncedJob& job) {
    if (!item.uid.empty()) return knownById(item.uid);
    std::optional<DateKey> entered;
    if (item.created) entered = dateKeyOf(job.entered);
    return matchContent(jobs_, entered, job.description, job.function);
  }

  // A completed to-do is in the history (or, brought in open before, still
  // a job): by its identity; else by its description, and its completion
  // date where the file gives one.
  bool completedOneThere(const VdirItem& item, const SyncedJob& job, const CalendarDate& day) {
    if (!item.uid.empty()) return knownById(item.uid);
    std::optional<DateKey> completed;
    if (item.completedDay) completed = keyOf(day);
    return matchContent(history_, completed, job.description, std::nullopt);
  }

  void takeOpen(const VdirItem& item) {
    Incoming in = incomingJob(item, in_.today, source_.words);
    if (!in.job) {
      skip(item, in.refusal);
      return;
    }
    if (openOneThere(item, *in.job)) {
      ++plan_.counts.alreadyThere;
      return;
    }
    warn(in);
    const SyncedJob& job = *in.job;
    int slot = slotFor(job.function);
    if (job.kind == JobKind::Current) {
      newCurrent_.push_back(JobRecord{kActiveJob, slot, job.priority, job.entered,
                                      fitDescription(job.description), item.uid});
      ++plan_.counts.current;
    } else {
      plan_.appended.push_back(FutureJobRecord{job.effective, slot, job.entered,
                                               fitDescription(job.description), job.recurrence,
                                               item.uid});
      ++plan_.counts.future;
    }
  }

  void takeCompleted(const VdirItem& item) {
    // Its dates and recurrence are of no account once it is done.
    VdirItem done = item;
    done.due.reset();
    done.rule.clear();
    done.ruleKind = 0;
    done.hasDates = false;
    Incoming in = incomingJob(done, in_.today, source_.words);
    if (!in.job) {
      skip(item, in.refusal);
      return;
    }
    CalendarDate day = item.completedDay && withinStoredYears(*item.completedDay)
                           ? *item.completedDay
                           : calendarDateOf(in_.today);
    if (completedOneThere(item, *in.job, day)) {
      ++plan_.counts.alreadyThere;
      return;
    }
    warn(in);
    const std::string& function = in.job->function;
    plan_.historyAppends.push_back(
        HistoryRecord{formatDateText(storedParts(day)), fitDescription(in.job->description),
                      padRight(function.empty() ? std::string(kNoFunctionName) : function,
                               kHistoryFunctionLength),
                      item.uid});
    ++plan_.counts.history;
  }

  int slotFor(const std::string& name) {
    if (name.empty()) return kNoFunction;
    FunctionSlot found = functionSlotFor(plan_.jobs, name);
    if (found.named) {
      plan_.jobsChanged = true;
      line("new function: " + quoted(name) + " (a " + source_.words.category + " of the file)");
    } else if (found.slot == kNoFunction) {
      line("warning: no function slot is free for " + quoted(name) +
           "; its jobs come in without a function");
    }
    return found.slot;
  }

  // The new current jobs after the live ones, when they all have room (the
  // import is refused otherwise, before anything is written).
  void placeNewJobs() {
    if (newCurrent_.empty()) return;
    CurrentJobs& jobs = plan_.jobs;
    if (liveJobsOf(jobs) + static_cast<int>(newCurrent_.size()) > kMaxJobs) return;
    int kept = 0;
    for (int slot = 1; slot <= jobs.count; ++slot) {
      if (jobs.job(slot).active == kActiveJob) jobs.job(++kept) = jobs.job(slot);
    }
    for (const JobRecord& record : newCurrent_) jobs.job(++kept) = record;
    for (int slot = kept + 1; slot <= jobs.count; ++slot) jobs.job(slot) = JobRecord{};
    jobs.count = kept;
    plan_.jobsChanged = true;
  }

  const ImportSource& source_;
  const ImportInput& in_;
  ImportPlan plan_;
  std::set<std::string> ids_;
  std::vector<KnownContent> jobs_;     // the current and future jobs
  std::vector<KnownContent> history_;  // the history's records
  std::vector<JobRecord> newCurrent_;
};

// ---- reading and writing ----------------------------------------------------

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ImportInput readImportInput(const std::string& prefix, const CurrentJobs& jobs, const JobIds& ids,
                            FutureFile& future, const Today& today) {
  ImportInput input;
  input.jobs = jobs;
  input.today = today;
  input.futureLast = future.lastRecord();
  input.future.resize(static_cast<std::size_t>(future.lastRecord()) + 1);
  for (int n = kFirstFutureJobRecord; n <= future.lastRecord(); ++n) {
    FutureJobRecord& record = input.future[static_cast<std::size_t>(n)];
    record = future.readRecord(n);
    record.id = futureIdOf(ids, n, record);
  }
  std::string historyPath = dataPath(prefix, kHistoryFileName);
  if (!isFile(historyPath)) return input;
  HistoryFile history = HistoryFile::openForViewing(historyPath);
  input.historyLast = std::max(history.lastRecord(), 1);
  int count = input.historyLast - 1;
  std::string block = count > 0 ? history.readRecordBlock(2, count) : "";
  for (int i = 0; i < count; ++i) {
    HistoryRecord record = decodeHistoryRecord(std::string_view(block).substr(
        static_cast<std::size_t>(i) * kHistoryRecordSize, kHistoryRecordSize));
    record.id = historyIdOf(ids, i + 2, record);
    input.history.push_back(std::move(record));
  }
  return input;
}

std::string overText(int over, const char* what, const std::string& most) {
  return std::to_string(over) + " " + what + " would not fit (" + most + ")";
}

// The writes of an import, as one change of the journal.
struct ImportChange {
  ChangeSet change;          // ORVJOBS.IDS is not among them
  JobIds ids;                // the identities as the change leaves them
  std::vector<int> written;  // the future records it writes
};

// The plan's writes: its future records after the last, its history
// records appended (history opens the file at the first one), and
// CURDAT.OVT whole when its jobs changed. Throws FatalError for a full
// history.
ImportChange importChange(ImportPlan& plan, const JobIds& ids, FutureFile& future,
                          const std::function<HistoryFile&()>& history,
                          const CommandContext& context) {
  ImportChange made{{}, ids, {}};
  int n = future.lastRecord();
  for (FutureJobRecord& record : plan.appended) {
    future.prepareWrite(++n, record, made.change);
    noteFutureId(made.ids, n, record);
    made.written.push_back(n);
  }
  if (!plan.historyAppends.empty()) {
    HistoryFile& file = history();
    for (std::size_t i = 0; i < plan.historyAppends.size(); ++i) {
      const HistoryRecord& record = plan.historyAppends[i];
      noteHistoryId(made.ids, file.lastRecord() + 1 + static_cast<int>(i), record, record.id);
    }
    if (!file.prepareAppend(plan.historyAppends, made.change)) {
      throw FatalError(file.path() + ": the history is full. Nothing was imported.");
    }
  }
  if (plan.jobsChanged) {
    made.change.replaceWhole(kCurrentFileName,
                             currentFileBytes(plan.jobs, context.systemDate, context.systemTime));
    noteCurrentIds(made.ids, plan.jobs);
  }
  return made;
}

// The plan as one change of the journal; then the future file's header
// brought up to date, as after every change of its records.
void writeImport(ImportPlan& plan, DataSetForChange& set, CommandContext& context) {
  const std::string& prefix = context.dataPrefix;
  FutureFile& future = *set.future;
  std::optional<HistoryFile> history;  // counts the records appended once they are decided
  ImportChange made = importChange(
      plan, set.ids, future,
      [&]() -> HistoryFile& {
        return history.emplace(HistoryFile::OpenHistory(dataPath(prefix, kHistoryFileName)));
      },
      context);
  ChangeSet& change = made.change;
  if (made.ids != set.ids) change.replaceWhole(kJobIdsFileName, jobIdsBytes(made.ids));
  if (change.empty()) return;
  try {
    commitChanges(prefix, change);
  } catch (const ChangeNotMade& error) {
    throw FatalError(std::string("The import could not be written: ") + error.what() +
                     ". Nothing was imported.");
  } catch (const ChangePending& error) {
    context.changedFiles = true;  // decided: the next start of a program of the suite makes it
    throw FatalError(std::string("The import is in the journal but not yet in the data files: ") +
                     error.what() + ". The next start of a program of the suite finishes it.");
  }
  context.changedFiles = true;
  for (int record : made.written) future.noteWritten(record, FutureFile::Counted::NoDeletion);
  if (future.futureChanged()) maintainFutureFile(future, &made.ids);
}

// The plan, refused before anything is written when it does not fit.
ImportPlan plannedImport(const ImportSource& source, const ImportInput& input,
                         const std::string& path) {
  ImportPlan plan = planImport(source, input);
  std::string refusal = roomRefusal(plan, input);
  if (!refusal.empty()) {
    throw FatalError("--import " + path + ": " + refusal + ". Nothing was imported.");
  }
  return plan;
}

// The options as handed to an open session: the file by its full name, as
// the session's working directory is not the command's.
ParsedOptions withFullPath(const ParsedOptions& options, const std::string& path) {
  ParsedOptions handed;
  for (const auto& [name, values] : options.all()) {
    for (const std::string& value : values) handed.add(name, name == "import" ? path : value);
  }
  return handed;
}

std::string fullPathOf(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string directory(PATH_MAX, '\0');
  if (::getcwd(directory.data(), directory.size()) == nullptr) return path;
  directory.resize(std::char_traits<char>::length(directory.c_str()));
  return directory + "/" + path;
}

std::string counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ImportPlan planImport(const ImportSource& source, const ImportInput& input) {
  return Import(source, input).run();
}

std::string roomRefusal(const ImportPlan& plan, const ImportInput& input) {
  std::vector<std::string> over;
  int current = liveJobsOf(input.jobs) + plan.counts.current;
  if (current > kMaxJobs) {
    over.push_back(overText(current - kMaxJobs,
                            current - kMaxJobs == 1 ? "current job" : "current jobs",
                            std::to_string(kMaxJobs) + " current jobs are the most"));
  }
  int futureRecords = input.futureLast + static_cast<int>(plan.appended.size());
  if (futureRecords > kMaxFutureRecords) {
    over.push_back(overText(futureRecords - kMaxFutureRecords,
                            futureRecords - kMaxFutureRecords == 1 ? "future job" : "future jobs",
                            std::to_string(kMaxFutureRecords - 1) +
                                " future records are the most; deleted ones count until orv "
                                "squeezes them out"));
  }
  int historyRecords = input.historyLast + static_cast<int>(plan.historyAppends.size());
  if (historyRecords > kMaxHistoryRecord) {
    over.push_back(
        overText(historyRecords - kMaxHistoryRecord,
                 historyRecords - kMaxHistoryRecord == 1 ? "completed job" : "completed jobs",
                 "the history holds " + std::to_string(kMaxHistoryRecord - 1) + " at the most"));
  }
  std::string text;
  for (const std::string& part : over) text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::string importSummary(const ImportPlan& plan, const ImportSource& source,
                          const std::string& path) {
  const ImportCounts& c = plan.counts;
  return "Imported from " + path + " (" + source.kind +
         "): " + counted(c.current, "current job", "current jobs") + ", " +
         counted(c.future, "future job", "future jobs") + ", " + std::to_string(c.history) +
         " into the history; " + std::to_string(c.alreadyThere) + " already there, " +
         std::to_string(c.skipped) + " skipped.";
}

int importFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const std::string path = options.value("import");
  const Today today = todayForChange(context, kNothingImported);
  ImportSource source = readImportSource(path);  // a file that is none is refused first
  const std::string& prefix = context.dataPrefix;
  requireDataSet(prefix, DataSetNeed::CurrentAndFutureJobs);
  // While orv is open on the directory, its session imports the file.
  return changeHereOrInSession(context, "import", withFullPath(options, fullPathOf(path)), {}, [&] {
    std::optional<DataDirLock> lock;
    DataSetForChange set = openDataSetForChange(prefix, lock);
    ImportInput input = readImportInput(prefix, set.jobs, set.ids, *set.future, today);
    ImportPlan plan = plannedImport(source, input, path);
    {
      // A TERM or a hang-up waits until the change is made whole (or not at all).
      HeldSignals held;
      writeImport(plan, set, context);
    }
    for (const std::string& text : plan.lines) context.out << text << '\n';
    context.out << importSummary(plan, source, path) << '\n';
    return kExitOk;
  });
}

int importInSession(SessionRun& run) {
  OrvState& state = run.state;
  CommandContext& context = run.context;
  const std::string path = run.options.value("import");
  const Today today = todayForChange(context, kNothingImported);
  ImportSource source = readImportSource(path);
  if (!state.future) {
    throw FatalError("the orv session has no future file open. Nothing was imported.");
  }
  FutureFile& future = *state.future;
  ImportInput input = readImportInput(state.dataPrefix, state.jobs, state.ids, future, today);
  ImportPlan plan = plannedImport(source, input, path);
  ImportChange made = importChange(
      plan, state.ids, future,
      [&]() -> HistoryFile& {
        if (!state.history) {
          state.history.emplace(HistoryFile::OpenHistory(state.path(kHistoryFileName)));
        }
        return *state.history;
      },
      context);
  for (const std::string& text : plan.lines) context.out << text << '\n';
  context.out << importSummary(plan, source, path) << kHandedToSession << '\n';
  // Nothing new: nothing to save, nor to record (a second import adds
  // nothing either).
  if (made.change.empty()) return kExitOk;
  CurrentJobs before = state.jobs;
  if (plan.jobsChanged) {
    state.jobs = plan.jobs;
    state.jobs.unsavedChanges = true;
  }
  try {
    run.commit(made.change, made.ids);
  } catch (const ChangeNotMade& error) {
    state.jobs = before;
    throw FatalError(std::string("The import could not be written: ") + error.what() +
                     ". Nothing was imported.");
  }
  // The header follows at the session's exit.
  for (int record : made.written) future.noteWritten(record, FutureFile::Counted::NoDeletion);
  state.futureList.loaded = false;
  return kExitOk;
}

}  // namespace orvante
