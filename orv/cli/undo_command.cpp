/*
 * Turns the before and after bytes of a change taken back into one line of text, and runs the undo
 * either from the shell or inside an open session. The description decodes both sides of the
 * current, future and history files, pairs up their jobs, and then claims each difference for one
 * event through the used flags, so a job that moved between files is told once. The current jobs
 * are therefore explained first, the future jobs next, and whatever history records are left come
 * last. In a session the files are read again after the undo, because the state held in memory no
 * longer matches them.
 */
#include "orv/cli/undo_command.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "orv/cli/session_handover.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "shared/text/shown_value.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// A job as the description of a change compares it: its text and entry date
// tell it, the rest is what an edit changes.
struct JobSeen {
  std::string entered;
  std::string text;  // UTF-8, trailing blanks gone
  std::string detail;
  std::string function;  // its name
  int priority = 0;
  bool used = false;  // accounted for by an event
};

// Priority, function and detail are left out on purpose: a difference in those makes an edited
// job, not another one.
bool sameJob(const JobSeen& a, const JobSeen& b) {
  return a.entered == b.entered && a.text == b.text;
}

std::string textOf(std::string_view description) {
  return textFromCodePage437(trimRight(description));
}

std::string quotedText(const std::string& text) {
  return "'" + text + "'";
}

// Null means the change has no image for the name; a pointer to an empty optional means it has one
// without bytes. The pointer goes into the map, so it holds only as long as the map does.
const std::optional<std::string>* imageOf(
    const std::map<std::string, std::optional<std::string>>& images, const char* name) {
  auto found = images.find(name);
  return found == images.end() ? nullptr : &found->second;
}

// The two sides of the change for one file: its bytes before and after (the
// same bytes on both sides when the change left it alone, nothing for a file
// it did not touch).
struct Sides {
  std::optional<std::string> before, after;
  bool touched = false;
};

Sides sidesOf(const TakenBack& change, const char* name) {
  const std::optional<std::string>* before = imageOf(change.before, name);
  const std::optional<std::string>* after = imageOf(change.after, name);
  // Both images are needed to compare; with one of them missing the file counts as untouched.
  if (before == nullptr || after == nullptr) return {};
  return Sides{*before, *after, true};
}

struct CurrentSide {
  std::vector<JobSeen> jobs;
  std::vector<std::string> functions;
};

// A side without bytes is an empty one, with no jobs and no functions. Nothing is returned only
// when the bytes do not decode, and describeChange then falls back to naming the files.
std::optional<CurrentSide> currentSide(const std::optional<std::string>& bytes) {
  if (!bytes) return CurrentSide{};
  try {
    CurrentJobs jobs = decodeCurrentJobs(*bytes, kCurrentFileName);
    CurrentSide side;
    for (int slot = 1; slot <= jobs.count; ++slot) {
      const JobRecord& job = jobs.job(slot);
      side.jobs.push_back(JobSeen{job.enteredDate, textOf(job.description), "",
                                  std::string(trimRight(jobs.functionName(job.functionSlot))),
                                  job.priority});
    }
    // Slots count from 1 and the vector from 0, so the name of slot 3 ends up at index 2;
    // functionOf subtracts the 1 again.
    for (int slot = 1; slot <= kStoredFunctions; ++slot)
      side.functions.push_back(jobs.functions[slot]);
    return side;
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

// The function of a slot by its name (functions 1..15 of that side of the
// change), so that a job whose function only moved to another slot is the
// same; by its number when the side's names are not known.
std::string functionOf(int slot, const std::vector<std::string>& functions) {
  if (slot >= 1 && static_cast<std::size_t>(slot) <= functions.size()) {
    return std::string(trimRight(functions[static_cast<std::size_t>(slot - 1)]));
  }
  // With the current file untouched by the change both sides have no names, so slot 4 reads "#4"
  // before and after and still compares equal.
  return slot == kNoFunction ? "" : "#" + std::to_string(slot);
}

// The live future jobs the bytes hold; the detail is the date, recurrence
// and function, which an edit changes.
std::vector<JobSeen> futureSide(const std::optional<std::string>& bytes,
                                const std::vector<std::string>& functions) {
  std::vector<JobSeen> jobs;
  // Bytes shorter than one record cannot hold the header that gives the last record's number, so
  // they count as no jobs.
  if (!bytes || bytes->size() < static_cast<std::size_t>(kFutureRecordSize)) return jobs;
  FutureFileHeader header =
      decodeFutureHeader(std::string_view(*bytes).substr(0, kFutureRecordSize));
  for (int n = kFirstFutureJobRecord; n <= header.lastRecord; ++n) {
    // Records are numbered from 1 and the header is record 1, so record n starts n - 1 record
    // lengths into the file.
    std::size_t at = static_cast<std::size_t>(n - 1) * kFutureRecordSize;
    // The header may count further than the bytes reach; reading stops at the first record that is
    // not there whole.
    if (at + kFutureRecordSize > bytes->size()) break;
    FutureJobRecord record =
        decodeFutureRecord(std::string_view(*bytes).substr(at, kFutureRecordSize));
    if (record.isDeleted()) continue;
    jobs.push_back(JobSeen{record.enteredDate, textOf(record.description),
                           record.effectiveDate + std::to_string(record.recurrence) + "/" +
                               functionOf(record.functionSlot, functions),
                           "", 0});
  }
  return jobs;
}

std::vector<std::string> historySide(const std::optional<std::string>& bytes) {
  std::vector<std::string> records;
  if (!bytes) return records;
  // Starts one record length in, passing over the first record, and leaves out an incomplete one
  // at the end. The records stay raw bytes so that describeChange can compare them by position.
  for (std::size_t at = kHistoryRecordSize; at + kHistoryRecordSize <= bytes->size();
       at += kHistoryRecordSize) {
    records.push_back(std::string(bytes->substr(at, kHistoryRecordSize)));
  }
  return records;
}

// Skipping used entries pairs duplicates one for one: two equal jobs before and one after give one
// kept and one gone.
JobSeen* findUnused(std::vector<JobSeen>& jobs, const JobSeen& like) {
  for (JobSeen& job : jobs) {
    if (!job.used && sameJob(job, like)) return &job;
  }
  return nullptr;
}

// Matches by text alone, for finding a job again in another file: an entry made from a history
// record carries that record's own date in the entered field, which need not equal the job's entry
// date.
JobSeen* findByText(std::vector<JobSeen>& jobs, const std::string& text) {
  for (JobSeen& job : jobs) {
    if (!job.used && job.text == text) return &job;
  }
  return nullptr;
}

// The jobs of one side not on the other (matched by text and entry date),
// and those on both whose detail differs.
struct Compared {
  std::vector<JobSeen> gone, added;
  std::vector<std::pair<JobSeen, JobSeen>> kept;  // before, after
};

// Takes its lists by value because it marks the after side as it matches. The before jobs are
// copied out unmarked, which leaves their flags free for currentEvents and futureEvents to claim
// them.
Compared compared(std::vector<JobSeen> before, std::vector<JobSeen> after) {
  Compared result;
  for (JobSeen& job : before) {
    JobSeen* match = findUnused(after, job);
    if (match == nullptr) {
      result.gone.push_back(job);
      continue;
    }
    match->used = true;
    result.kept.emplace_back(job, *match);
  }
  for (const JobSeen& job : after) {
    if (!job.used) result.added.push_back(job);
  }
  return result;
}

// At least one of the three must differ, as parts.front() needs an entry. Pairs from gone and
// added always differ in text, since an equal date and text would have matched them in compared;
// kept pairs are tested by the caller.
std::string editedParts(const JobSeen& before, const JobSeen& after) {
  std::vector<std::string> parts;
  if (before.text != after.text) parts.push_back("text");
  if (before.priority != after.priority) parts.push_back("priority");
  if (before.function != after.function) parts.push_back("function");
  std::string text = "its " + parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // The last part gets " and ", those between a comma: three parts give "its text, priority and
    // function", two give "its text and priority".
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

// Every event the change made, in the order a reader looks for them.
class Events {
 public:
  void add(std::string event) { events_.push_back(std::move(event)); }
  bool empty() const { return events_.empty(); }
  std::size_t count() const { return events_.size(); }
  // The first, and how many more.
  std::string line() const {
    // Needs at least one event; describeChange asks empty() first. Three events give the first one
    // followed by " and 2 more changes".
    std::string text = events_.front();
    std::size_t more = events_.size() - 1;
    if (more == 1) text += " and 1 more change";
    if (more > 1) text += " and " + std::to_string(more) + " more changes";
    return text;
  }

 private:
  std::vector<std::string> events_;
};

// Explains each current job that went or came, in three passes whose order matters: edits pair
// gone with added first, then the gone jobs left over are looked up in the history and future
// lists, then the added ones. What is claimed in the other lists is marked used, so futureEvents
// and the history pass do not tell it again.
void currentEvents(Compared& current, Compared& future, std::vector<JobSeen>& newHistory,
                   Events& events) {
  // A job whose text was edited keeps its entry date.
  for (JobSeen& gone : current.gone) {
    for (JobSeen& added : current.added) {
      if (gone.used || added.used || gone.entered != added.entered) continue;
      // A gone job whose text turns up in the new history or among the added future jobs was
      // removed or deferred, so it must not be paired with an unrelated job entered on the same
      // date.
      if (findByText(newHistory, gone.text) || findByText(future.added, gone.text)) continue;
      gone.used = added.used = true;
      events.add(quotedText(added.text) + " edited (" + editedParts(gone, added) + ")");
    }
  }
  for (JobSeen& gone : current.gone) {
    if (gone.used) continue;
    if (JobSeen* record = findByText(newHistory, gone.text)) {
      record->used = true;
      events.add(quotedText(gone.text) + " removed into the history");
    } else if (JobSeen* deferred = findByText(future.added, gone.text)) {
      deferred->used = true;
      events.add(quotedText(gone.text) + " deferred");
    } else {
      events.add(quotedText(gone.text) + " deleted");
    }
  }
  for (JobSeen& added : current.added) {
    if (added.used) continue;
    JobSeen* from = findByText(future.gone, added.text);
    // A future job can be the source and still stay in its file with a changed date, recurrence or
    // function. Only the first such match is taken, and marking it used keeps futureEvents from
    // reporting it as edited too.
    for (auto& [before, after] : future.kept) {
      if (from == nullptr && !before.used && before.text == added.text &&
          before.detail != after.detail) {
        before.used = true;
        from = &before;
      }
    }
    if (from != nullptr) {
      from->used = true;
      events.add(quotedText(added.text) + " brought in from the future jobs");
    } else {
      events.add(quotedText(added.text) + " added");
    }
  }
  for (const auto& [before, after] : current.kept) {
    if (before.priority != after.priority || before.function != after.function) {
      events.add(quotedText(after.text) + " edited (" + editedParts(before, after) + ")");
    }
  }
}

// Runs after currentEvents and tells only what that left unclaimed: a deferred job, for one, is
// already marked in future.added and is passed over here.
void futureEvents(Compared& future, std::vector<JobSeen>& newHistory, Events& events) {
  for (JobSeen& gone : future.gone) {
    if (gone.used) continue;
    if (JobSeen* record = findByText(newHistory, gone.text)) {
      record->used = true;
      events.add("the future job " + quotedText(gone.text) + " removed into the history");
    } else {
      events.add("the future job " + quotedText(gone.text) + " removed");
    }
  }
  for (const JobSeen& added : future.added) {
    if (!added.used) events.add("the future job " + quotedText(added.text) + " added");
  }
  for (const auto& [before, after] : future.kept) {
    if (!before.used && before.detail != after.detail) {
      events.add("the future job " + quotedText(after.text) + " edited");
    }
  }
}

// The fallback when the contents give nothing to tell: the names of the files in the change, in
// the map's sorted order.
std::string filesTouched(const TakenBack& change) {
  std::string names;
  for (const auto& [name, image] : change.before) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return "a change of " + names;
}

}  // namespace

std::string describeChange(const TakenBack& change) {
  const Sides current = sidesOf(change, kCurrentFileName);
  const Sides futureFile = sidesOf(change, kFutureFileName);
  const Sides historyFile = sidesOf(change, kHistoryFileName);
  std::optional<CurrentSide> currentBefore =
      current.touched ? currentSide(current.before) : CurrentSide{};
  std::optional<CurrentSide> currentAfter =
      current.touched ? currentSide(current.after) : CurrentSide{};
  // Without both sides of the current jobs, a move between files could not be told from a
  // deletion, so no events are attempted.
  if (!currentBefore || !currentAfter) return filesTouched(change);
  Compared jobs = compared(currentBefore->jobs, currentAfter->jobs);
  Compared future = compared(futureSide(futureFile.before, currentBefore->functions),
                             futureSide(futureFile.after, currentAfter->functions));

  std::vector<std::string> historyBefore = historySide(historyFile.before);
  std::vector<std::string> historyAfter = historySide(historyFile.after);
  std::vector<JobSeen> newHistory;
  int historyEdits = 0;
  // Records are compared by position: with 5 before and 7 after, the first 5 count as edited where
  // their bytes differ, and the last 2 are new.
  for (std::size_t i = 0; i < historyAfter.size(); ++i) {
    HistoryRecord record = decodeHistoryRecord(historyAfter[i]);
    if (i >= historyBefore.size()) {
      newHistory.push_back(JobSeen{record.date, textOf(record.description), "", "", 0});
    } else if (historyBefore[i] != historyAfter[i]) {
      ++historyEdits;
    }
  }

  Events events;
  // Compares slot by slot, so names that only changed places count as a change here, although no
  // job is reported as edited for it: jobs carry their function by name.
  const bool functionsChanged = currentBefore->functions != currentAfter->functions;
  currentEvents(jobs, future, newHistory, events);
  futureEvents(future, newHistory, events);
  for (const JobSeen& record : newHistory) {
    if (!record.used) events.add(quotedText(record.text) + " recorded in the history");
  }
  for (int i = 0; i < historyEdits; ++i) events.add("a job of the history edited");

  // A merge is summed up by the number of its events instead of by the first of them.
  if (change.label == kMergeUndoLabel) {
    std::size_t n = events.count();
    return "a merge with the vdir (" + std::to_string(n) + (n == 1 ? " change)" : " changes)");
  }
  if (functionsChanged && events.empty()) return "the functions renamed or re-sequenced";
  if (functionsChanged) events.add("the functions changed");
  return events.empty() ? filesTouched(change) : events.line();
}

namespace {

// The last argument is added to the end of the line: empty from the shell, the session's own note
// when the request was handed over.
void sayNothingToUndo(const std::string& prefix, CommandContext& context, const char* handed) {
  context.out << "Nothing to undo: " << shownValue(dataPath(prefix, kUndoLogFileName))
              << " keeps no change." << handed << '\n';
}

// A log that could not be cut does not fail the undo; it is only a warning on the error stream,
// and the callers still return kExitOk.
void sayLogNotCut(const TakenBack& taken, CommandContext& context) {
  if (taken.logNotCut.empty()) return;
  context.err << "orv: " << taken.logNotCut
              << "; the change stays in the log, marked as taken back.\n";
}

// The session's state as the undo left the files: the current jobs and
// their identities read again, the future file opened again (an undo may
// have replaced it whole; a header owed at the exit stays owed), the
// history opened again at its next use.
void followUndo(OrvState& state) {
  // Everything is read into locals before the state is assigned, so a file that fails to load
  // leaves the session's jobs, identities and future file as they were.
  CurrentJobs jobs = loadCurrentJobs(state.path(kCurrentFileName));
  JobIds ids = readJobIds(state.path(kJobIdsFileName)).ids;
  takeCurrentIds(ids, jobs);
  if (state.future) {
    // The flag belongs to the open file object about to be replaced, so it is read first and set
    // on the new one; otherwise the owed header would be forgotten.
    const bool headerOwed = state.future->futureChanged();
    FutureFile future = FutureFile::open(state.path(kFutureFileName));
    takeCheckedHeader(future);
    if (headerOwed) future.setFutureChanged();
    state.future.emplace(std::move(future));
  }
  state.jobs = std::move(jobs);
  state.ids = std::move(ids);
  state.history.reset();
  // Makes the future list load again instead of showing rows from before the undo.
  state.futureList.loaded = false;
}

}  // namespace

int undoFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const std::string& prefix = context.dataPrefix;
  requireDataSet(prefix, DataSetNeed::CurrentJobs);
  // While orv is open on the directory, its session takes the change back.
  return changeHereOrInSession(context, "undo", options, {}, [&] {
    // Declared outside the opening call so that the reservation lasts until the change is taken
    // back and described.
    std::optional<DataDirLock> lock;
    openDataSetForChange(prefix, lock, {.need = DataSetNeed::CurrentJobs});
    std::optional<TakenBack> taken = takeBackLastChange(prefix);
    if (!taken) {
      sayNothingToUndo(prefix, context, "");
      return kExitOk;
    }
    context.changedFiles = true;
    context.out << "took back: " << describeChange(*taken) << '\n';
    sayLogNotCut(*taken, context);
    return kExitOk;
  });
}

int undoInSession(SessionRun& run) {
  OrvState& state = run.state;
  CommandContext& context = run.context;
  // followUndo replaces the jobs in memory with those on disk, which would lose an unsaved change,
  // so the request is refused before anything is touched.
  if (state.jobs.unsavedChanges) {
    throw FatalError(
        "the orv session holds a change of the current jobs it could not save yet: leave orv "
        "(which saves it), and give the command again. Nothing was taken back.");
  }
  std::optional<TakenBack> taken;
  try {
    // The callback supplies the record of this request as a ChangeSet, to be written together with
    // the undo. The confirmation is printed in it as well, which is why neither path below prints
    // one after a change was taken back.
    taken = takeBackLastChange(state.dataPrefix, [&](const TakenBack& change) {
      context.out << "took back: " << describeChange(change) << kHandedToSession << '\n';
      ChangeSet record;
      run.recordInto(record);
      return record;
    });
  } catch (const ChangePending&) {
    // Decided: the next start makes it; the session goes by the files as
    // they stand once the journal is finished.
    run.noteMade();
    // Must come before followUndo, which would otherwise read files the pending change has not
    // reached yet.
    finishJournal(state.dataPrefix);
    followUndo(state);
    return kExitOk;
  }
  if (!taken) {
    sayNothingToUndo(state.dataPrefix, context, kHandedToSession);
    return kExitOk;
  }
  sayLogNotCut(*taken, context);
  run.noteMade();
  followUndo(state);
  return kExitOk;
}

}  // namespace orvante
