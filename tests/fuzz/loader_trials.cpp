/*
 * Damages well-formed data files at random and checks how the suite's own readers and writers cope
 * with them. runTrials takes the seeds in turn, mutates a copy and hands it to tryFile, which
 * empties the directory, writes the one file and calls the check for its format. A refused file
 * must still hold the bytes it was given. An accepted one is rewritten or put to use, and the
 * result is compared with what was read. A check answers with a TrialOutcome whose empty fault
 * text means that nothing was wrong; runTrials counts the outcomes and keeps the faults. Trials
 * share the directory named by prefix and one random generator, so their order matters.
 */
#include "tests/fuzz/loader_trials.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "orv/sync/vdir_item.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/settings/user_settings.h"
#include "shared/store/archive_file.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/suite_files.h"
#include "shared/store/sync_state.h"

namespace orvante::fuzz {
namespace {

constexpr std::size_t kLargestTrial = 100000;
// The dates, times and stamps are fixed instead of taken from the clock, so that the same damaged
// bytes lead to the same output whenever a trial is repeated.
constexpr const char* kSavedDate = "07-22-1987";
constexpr const char* kSavedTime = "12:00:00";
constexpr const char* kAppendedDate = " 7-22-87";
constexpr const char* kItemFileName = "fuzzed-item.ics";
constexpr const char* kConfigFile = "orvante/config";  // under XDG_CONFIG_HOME
constexpr const char* kUtcStamp = "19870722T120000Z";
constexpr CalendarDate kCompletionDay{1987, 7, 22};

// ---- Files ----

std::string readBack(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file; where the
  // difference matters, as in compareFiles, existence is tested separately.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces what the file held. The unnamed stream is destroyed at the end of the statement, which
// flushes and closes the file before a loader opens it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Deletes everything below prefix, subdirectories too, so prefix must name a directory used for
// nothing but trials. A directory that does not exist is simply passed over.
void emptyDirectory(const std::string& prefix) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(prefix, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// A refusal: the file must be as it was.
TrialOutcome refused(const std::string& path, const std::string& bytes, const char* fault) {
  // The fault is reported only when the bytes differ; an unchanged file gives an empty text, and
  // the trial counts as refused either way.
  return {false, readBack(path) == bytes ? "" : fault};
}

// An empty fault means the accepted file passed its checks, so the result of a compare function
// can be handed over as it is.
TrialOutcome accepted(std::string fault) {
  return {true, std::move(fault)};
}

// ---- The current-jobs file ----

std::string trimmedRight(std::string text) {
  // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased; "ab  " is erased from index 2.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The file's lines as a reader that knows nothing of the format sees them:
// ended by CR LF, CR or LF, trailing blanks dropped.
std::set<std::string> linesOf(const std::string& bytes) {
  std::set<std::string> lines;
  std::size_t start = 0;
  // The loop runs one step past the last byte so that a final line without an ending is taken too.
  // In "a\r\nb" the step at index 4 adds "b".
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.insert(trimmedRight(bytes.substr(start, i - start)));
    // CR LF is one ending: without this skip the LF would end a second, empty line that the file
    // does not have.
    if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

bool contains(const std::string& bytes, const std::string& part) {
  return bytes.find(part) != std::string::npos;
}

// What was loaded must stand in the file as it is: every description whole
// on a line of its own, every date and name between quotes.
std::string compareWithFileText(const CurrentJobs& jobs, const std::string& bytes) {
  // Both sides are trimmed before they are compared, so a description padded to its full width
  // matches the same text stored without the blanks.
  std::set<std::string> lines = linesOf(bytes);
  for (int slot = 1; slot <= jobs.count; ++slot) {
    const JobRecord& job = jobs.job(slot);
    std::string at = "job " + std::to_string(slot) + ": ";
    if (!lines.count(trimmedRight(job.description))) {
      return at + "its description is not a line of the file";
    }
    // The quotes are part of the search, so a date found inside a longer text does not count.
    if (!contains(bytes, "\"" + job.enteredDate + "\"")) return at + "its date is not in the file";
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    const std::string& name = jobs.functionName(slot);
    // An unused slot holds the placeholder name, which the file need not contain, so it is not
    // looked for.
    if (name != kEmptyFunctionName && !contains(bytes, "\"" + name + "\"")) {
      return "function " + std::to_string(slot) + " is not in the file";
    }
  }
  return "";
}

// Returns the first difference found, or an empty text. The counts are compared first because the
// loop over jobs then asks both stores for the same slots. Slots and priorities count from 1. The
// unsavedChanges flag is left out, since it is not part of what a file holds.
std::string compareStores(const CurrentJobs& a, const CurrentJobs& b) {
  if (a.count != b.count) return "the number of jobs changed";
  if (a.sortOption != b.sortOption) return "the list order changed";
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    if (a.priorityColors[priority] != b.priorityColors[priority]) return "a colour changed";
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (a.functions[slot] != b.functions[slot]) return "a function name changed";
  }
  for (int slot = 1; slot <= a.count; ++slot) {
    const JobRecord& x = a.job(slot);
    const JobRecord& y = b.job(slot);
    std::string at = "job " + std::to_string(slot) + ": ";
    if (x.active != y.active) return at + "its active flag changed";
    if (x.functionSlot != y.functionSlot) return at + "its function changed";
    if (x.priority != y.priority) return at + "its priority changed";
    if (x.enteredDate != y.enteredDate) return at + "its date changed";
    if (x.description != y.description) return at + "its description changed";
  }
  return "";
}

TrialOutcome tryCurrentJobs(const std::string& path, const std::string& bytes) {
  try {
    // Neither result nor refusal is used: the head is read only to see that damage gets no other
    // reaction than a FatalError. If this call altered the file, the comparisons with bytes
    // further down would show it.
    readCurrentFileHead(path);
  } catch (const FatalError&) {
  }
  // The sequencer's rewrite keeps every record as read, removed ones too.
  try {
    CurrentJobs stored = readCurrentFileAsStored(path);
    std::string copy = path + "-rewritten";
    // The copy gets its colours on one line whichever layout was read, so a file with one colour
    // to a line is also checked across the change of layout. Writing beside the file keeps the
    // original for the ordinary load below.
    writeCurrentFile(copy, stored, kSavedDate, kSavedTime, CurrentFileLayout::ColorsOnOneLine);
    std::string fault = compareStores(stored, readCurrentFileAsStored(copy));
    std::filesystem::remove(copy);
    if (!fault.empty()) return accepted("rewritten as stored, " + fault);
  } catch (const FatalError&) {
    // A FatalError here does not decide the trial. As long as the file is untouched,
    // loadCurrentJobs settles whether it counts as accepted or refused.
    if (readBack(path) != bytes) return refused(path, bytes, "reading as stored changed the file");
  }
  CurrentJobs loaded;
  try {
    loaded = loadCurrentJobs(path);
  } catch (const FatalError&) {
    return refused(path, bytes, "a refused store was changed");
  }
  // This and the comparison with the file's text must come before the save, which writes over the
  // same path.
  if (readBack(path) != bytes) return accepted("loading changed the file");
  if (std::string fault = compareWithFileText(loaded, bytes); !fault.empty()) {
    return accepted(fault);
  }
  // Nothing in the trial edits the jobs, so the flag is raised by hand for the save that follows.
  loaded.unsavedChanges = true;
  saveCurrentJobs(path, loaded, kSavedDate, kSavedTime);
  try {
    // A store that was accepted once must be accepted again after saving; a refusal at this point
    // is a fault of an accepted file, not a refused trial.
    return accepted(compareStores(loaded, loadCurrentJobs(path)));
  } catch (const FatalError& error) {
    return accepted(std::string("the saved store is refused: ") + error.what());
  }
}

// ---- The future-jobs file ----

// The records that hold a job: not deleted, with a date.
std::vector<std::string> liveRecords(FutureFile& file) {
  // Each job is kept in its encoded form, so that two lists can be compared byte for byte without
  // going through the fields.
  std::vector<std::string> live;
  for (int n = kFirstFutureJobRecord; n <= file.lastRecord(); ++n) {
    FutureJobRecord record = file.readRecord(n);
    if (record.isDeleted() || dateKeyOf(record.effectiveDate) == kNoDateKey) continue;
    live.push_back(encodeFutureRecord(record));
  }
  // Sorting leaves the records' places out of the comparison: maintenance may move jobs within the
  // file, but may not lose, alter or double one. Duplicates stay in the list and so still count.
  std::sort(live.begin(), live.end());
  return live;
}

TrialOutcome tryFutureJobs(const std::string& path, const std::string& bytes) {
  FutureFile file = FutureFile::open(path);
  // The version tag is tested before the header is taken; a file without it is a refusal and must
  // be left alone.
  if (!file.hasVersionTag()) {
    return refused(path, bytes, "a future file of another version was changed");
  }
  try {
    file.takeHeader();
  } catch (const FatalError&) {
    return refused(path, bytes, "a refused future file was changed");
  }
  // Taken before the maintenance, which works on the same file, as the list to compare the result
  // with.
  std::vector<std::string> before = liveRecords(file);
  file.setFutureChanged();
  try {
    maintainFutureFile(file);
    // The file is opened afresh so that the comparison sees what reached the disk and not what the
    // first object still holds in memory.
    FutureFile again = FutureFile::open(path);
    if (!again.hasVersionTag()) return accepted("the maintained file lost its version tag");
    again.takeHeader();
    if (liveRecords(again) != before) return accepted("the maintenance changed the future jobs");
  } catch (const FatalError& error) {
    return accepted(std::string("an accepted future file failed later: ") + error.what());
  }
  return accepted("");
}

// ---- The history file ----

int lastRecordOf(const std::string& bytes) {
  return decodeHistoryHeader(bytes.substr(0, kHistoryRecordSize)).lastRecord;
}

// After orv's opening has accepted the file: one append, committed through
// the journal of the directory named by prefix.
std::string checkAppend(HistoryFile& file, const std::string& path, const std::string& prefix,
                        const std::string& before) {
  // Remembered before the append, because all the places checked below are worked out from the old
  // last record.
  int last = file.lastRecord();
  bool recorded = false;
  try {
    ChangeSet change;
    // prepareAppend only collects the writes in change; commitChanges carries them out. When it
    // returns false the history is taken to be full, and the file must then equal its former
    // bytes.
    recorded = file.prepareAppend({{kAppendedDate, "fuzzed job", "FUZZ"}}, change);
    commitChanges(prefix, change);
  } catch (const FatalError& error) {
    return std::string("an accepted history failed later: ") + error.what();
  }
  std::string after = readBack(path);
  if (!recorded) {
    return after == before ? "" : "a full history was changed";
  }
  if (lastRecordOf(after) != last + 1) return "the last record number was not raised by one";
  // Offset 8 and length 61 are bytes 9 to 69 counted from 1. In historySeed they run from the "#"
  // to the "!" of "carry!", so a header rebuilt with blanks would be noticed.
  if (after.substr(8, 61) != before.substr(8, 61)) return "the header lost bytes 9 to 69";
  // Only bytes that existed before and lie within the old last record are compared. Bytes beyond
  // that record may be overwritten by the new one, and a file shorter than its header claims has
  // fewer to compare.
  std::size_t kept = std::min(before.size(), static_cast<std::size_t>(last) * kHistoryRecordSize);
  if (after.compare(kHistoryRecordSize, kept - kHistoryRecordSize, before, kHistoryRecordSize,
                    kept - kHistoryRecordSize) != 0) {
    return "an earlier record changed";
  }
  std::string appended = encodeHistoryRecord({kAppendedDate, "fuzzed job", "FUZZ"});
  // Records count from 1 with the header as the first, so record n starts at (n - 1) times the
  // record size. With a last record of 4 the new one is record 5, at four record sizes.
  if (after.compare(static_cast<std::size_t>(last) * kHistoryRecordSize, kHistoryRecordSize,
                    appended) != 0) {
    return "the new record is not where the header says";
  }
  return "";
}

TrialOutcome checkHistory(const std::string& path, const std::string& prefix,
                          const std::string& bytes) {
  {
    // The inner block closes the viewer's file before the bytes are compared and before the file
    // is opened the second time.
    HistoryFile view = HistoryFile::openForViewing(path);
    int records = static_cast<int>(bytes.size() / kHistoryRecordSize);
    view.readHeader();
    // Reads at most one record past the end of the file, so a wild number in the header cannot
    // make the loop long. With four whole records and a header claiming 32767, records 2 to 5 are
    // read.
    for (int n = 2; n <= std::min(view.lastRecord(), records + 1); ++n) view.readRecord(n);
  }
  if (readBack(path) != bytes) return refused(path, bytes, "the viewer's opening changed the file");
  // Held in an optional so that the object opened inside the try block is still there for the
  // append after it.
  std::optional<HistoryFile> file;
  try {
    file.emplace(HistoryFile::OpenHistory(path));
  } catch (const FatalError&) {
    return refused(path, bytes, "a refused history was changed");
  }
  // The bytes are read again after the opening, so that a change made by the opening itself is not
  // blamed on the append.
  return accepted(checkAppend(*file, path, prefix, readBack(path)));
}

TrialOutcome tryHistory(const std::string& path, const std::string& prefix,
                        const std::string& bytes) {
  return checkHistory(path, prefix, bytes);
}

// ---- The archive file ----

std::string compareArchives(const ArchivedFunctions& list,
                            const std::optional<ArchivedFunctions>& again) {
  // again is empty when the rewritten file was refused, which counts as a fault here because the
  // list written came from an accepted file.
  if (!again || again->count != list.count) return "the rewritten archive reads differently";
  for (int i = 1; i <= list.count; ++i) {
    if (again->names[i] != list.names[i]) return "an archived name changed";
  }
  return "";
}

TrialOutcome tryArchive(const std::string& path, const std::string& bytes) {
  // This reader reports a refusal by an empty optional instead of a FatalError.
  std::optional<ArchivedFunctions> list = readArchivedFunctions(path);
  if (!list) return refused(path, bytes, "a refused archive was changed");
  // Has to precede the rewrite, which goes to the same path.
  if (readBack(path) != bytes) return accepted("reading the archive changed it");
  writeArchivedFunctions(path, *list);
  return accepted(compareArchives(*list, readArchivedFunctions(path)));
}

// ---- A vdir's item ----

// A text as an item can hold it: control characters (but the tab), which an
// iCalendar text may not hold, are read from a damaged item as they stand
// and left out when it is written.
std::string asItemText(std::string text) {
  constexpr unsigned char kDelete = 0x7f;
  std::erase_if(text, [](char c) {
    // The cast is needed where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // compare below the blank and be dropped as a control character.
    auto byte = static_cast<unsigned char>(c);
    return (byte < ' ' && c != '\t') || byte == kDelete;
  });
  return text;
}

// The status and the print are not compared, since marking an item completed changes its text on
// purpose; tryVdirItem checks the status itself.
std::string compareItems(const VdirItem& a, const VdirItem& b) {
  if (a.type != b.type) return "the item's type changed";
  if (a.uid != b.uid) return "its UID changed";
  if (asItemText(a.summary) != asItemText(b.summary)) return "its summary changed";
  if (asItemText(a.category) != asItemText(b.category)) return "its category changed";
  if (a.priority != b.priority) return "its priority changed";
  if (a.due != b.due) return "its due day changed";
  if (a.created != b.created) return "its creation day changed";
  if (a.rule != b.rule || a.ruleKind != b.ruleKind || a.ruleDay != b.ruleDay) {
    return "its recurrence changed";
  }
  if (a.hasDates != b.hasDates) return "its dates changed";
  return "";
}

// An item is taken when it is a to-do with a UID; marked completed (as a
// merge marks it) and read again, it is the same to-do, completed that day.
TrialOutcome tryVdirItem(const std::string& path, const std::string& bytes) {
  VdirItem item = readVdirItem(kItemFileName, readWholeFile(path));
  // One text comes from the file and the other from memory. Their prints must agree, or an
  // unchanged item could look like an edited one.
  if (readVdirItem(kItemFileName, bytes).print != item.print) {
    return {item.type == ItemType::Todo, "the same text read twice has two prints"};
  }
  if (item.type != ItemType::Todo) return refused(path, bytes, "a refused item was changed");
  if (readBack(path) != bytes) return accepted("reading the item changed it");
  // The completed text is made from item.text and read in memory, so the file at path is not
  // touched.
  VdirItem completed =
      readVdirItem(kItemFileName, completedItemText(item.text, kCompletionDay, kUtcStamp));
  if (std::string fault = compareItems(item, completed); !fault.empty()) {
    return accepted("marked completed, " + fault);
  }
  if (completed.status != ItemStatus::Completed || completed.completedDay != kCompletionDay) {
    return accepted("the item marked completed does not read completed that day");
  }
  return accepted("");
}

// ---- The sync state ----

std::string compareStates(const SyncState& a, const SyncState& b) {
  // Pairs are compared by position, so a rewritten state must keep their order too. The found flag
  // is left to trySyncState.
  if (a.historySeen != b.historySeen) return "the history seen changed";
  if (a.pairs.size() != b.pairs.size()) return "the number of pairs changed";
  for (std::size_t i = 0; i < a.pairs.size(); ++i) {
    const SyncPair& x = a.pairs[i];
    const SyncPair& y = b.pairs[i];
    std::string at = "pair " + std::to_string(i + 1) + ": ";
    if (x.uid != y.uid || x.fileName != y.fileName) return at + "its item changed";
    if (x.itemPrint != y.itemPrint) return at + "its print changed";
    if (!(x.job == y.job)) return at + "its job changed";
  }
  return "";
}

TrialOutcome trySyncState(const std::string& path, const std::string& bytes) {
  SyncState state;
  try {
    state = readSyncState(path);
  } catch (const FatalError&) {
    return refused(path, bytes, "a refused sync state was changed");
  }
  if (readBack(path) != bytes) return accepted("reading the sync state changed it");
  std::string copy = path + "-rewritten";
  try {
    // Goes to a copy beside the original. If reading it back fails, the copy stays until the next
    // trial empties the directory.
    writeSyncState(copy, state);
    SyncState again = readSyncState(copy);
    std::filesystem::remove(copy);
    if (!again.found) return accepted("the rewritten sync state is not found");
    return accepted(compareStates(state, again));
  } catch (const FatalError& error) {
    return accepted(std::string("the rewritten sync state is refused: ") + error.what());
  }
}

// ---- The journal ----

// The data files a journal may write, as a trial starts with them.
std::map<std::string, std::string> journalTargets();

// The files as the changes leave them, made one write after another.
std::map<std::string, std::string> afterChanges(std::map<std::string, std::string> files,
                                                const std::vector<ChangeSet>& changes) {
  // Works out in memory what finishJournal should leave on disk, as a second opinion independent
  // of the store's own code.
  for (const ChangeSet& change : changes) {
    for (const FileWrite& write : change.writes()) {
      // The index operator adds an empty entry for a file that was not there, so a change may
      // create a file.
      std::string& file = files[write.fileName];
      if (write.whole) {
        file = write.bytes;
        continue;
      }
      std::size_t end = static_cast<std::size_t>(write.offset) + write.bytes.size();
      // Must come before the replacement, which throws when its offset lies beyond the end. Three
      // bytes written at offset 8 into a file of 5 make it 11 long, with zeros at 5 to 7.
      if (file.size() < end) file.resize(end, '\0');
      file.replace(static_cast<std::size_t>(write.offset), write.bytes.size(), write.bytes);
    }
  }
  return files;
}

std::string compareFiles(const std::string& prefix,
                         const std::map<std::string, std::string>& expected) {
  for (const char* name : {kCurrentFileName, kFutureFileName, kHistoryFileName}) {
    std::string path = dataPath(prefix, name);
    auto wanted = expected.find(name);
    bool exists = std::filesystem::exists(path);
    // A file without an entry in expected must not exist; one with an entry must exist and match.
    // Existence is tested on its own because readBack gives the same for a missing and an empty
    // file.
    if (wanted == expected.end() ? exists : !exists || readBack(path) != wanted->second) {
      return std::string(name) + " is not as the changes leave it";
    }
  }
  return "";
}

// The journal is taken when it holds a complete change. The changes read,
// written out again, are the journal's first bytes; finishing the journal
// makes exactly them in the files (none, the files left as they were, when
// it holds none) and removes it.
TrialOutcome tryJournal(const std::string& prefix, const std::string& bytes) {
  // tryFile has already put the journal in place; the files it may write are added here, before
  // finishJournal runs.
  std::map<std::string, std::string> before = journalTargets();
  for (const auto& [name, content] : before) writeFile(dataPath(prefix, name), content);
  // Decoded from memory while finishJournal works from the directory, so the two ways of reading a
  // journal are checked against each other.
  std::vector<ChangeSet> changes = decodeJournal(bytes);
  bool taken = !changes.empty();
  std::string encoded;
  for (const ChangeSet& change : changes) encoded += encodeChange(change);
  // Only the front of the journal has to match, since a damaged tail belongs to no change read.
  // With no change encoded is empty and the comparison holds trivially.
  if (bytes.compare(0, encoded.size(), encoded) != 0) {
    return {taken, "the changes read are not the journal's first bytes"};
  }
  int made = 0;
  try {
    made = finishJournal(prefix);
  } catch (const FatalError& error) {
    return {taken, std::string("the journal could not be finished: ") + error.what()};
  }
  // finishJournal answers with the number of changes it made; it must have stopped at the same
  // place as decodeJournal.
  if (made != static_cast<int>(changes.size())) return {taken, "not every change read was made"};
  if (std::filesystem::exists(dataPath(prefix, kJournalFileName))) {
    return {taken, "the finished journal is still there"};
  }
  std::string fault = compareFiles(prefix, afterChanges(before, changes));
  if (!taken && !fault.empty()) fault = "a journal without a change changed the files: " + fault;
  return {taken, fault};
}

// ---- The config file ----

std::vector<std::string_view> linesOfText(std::string_view text) {
  // The views point into the caller's text and are valid only as long as it is. A final newline
  // adds no empty line: "a\n" gives one line, "a\n\nb" three. A CR before the newline stays on its
  // line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The setting stands on the line its origin names, as the key and its
// value (a path from the home directory as "~").
std::string checkSetting(const char* key, const std::optional<FileSetting>& setting,
                         const std::string& text, const std::string& path,
                         const std::string& home) {
  // A setting the file does not give has nothing to check.
  if (!setting) return "";
  std::string lead = path + ", line ";
  if (setting->origin.rfind(lead, 0) != 0) return std::string(key) + ": no line named";
  // stoul stops at the first character that is not a digit, so anything after the line number in
  // the origin does not matter.
  std::size_t number = std::stoul(setting->origin.substr(lead.size()));
  std::vector<std::string_view> lines = linesOfText(text);
  // Lines are numbered from 1; this test keeps the index number - 1 within the list.
  if (number < 1 || number > lines.size()) return std::string(key) + ": no such line";
  std::string line(lines[number - 1]);
  std::string value = setting->value;
  std::string fromHome = value;
  // Searched for anywhere in the value, not just at its start: with home /tmp/t,
  // "file:/tmp/t/printout.txt" becomes "file:~/printout.txt".
  if (std::size_t at = fromHome.find(home); at != std::string::npos) {
    fromHome.replace(at, home.size(), "~");
  }
  // Either spelling will do, since the file may give the path in full or from "~".
  if (line.find(key) == std::string::npos ||
      (line.find(value) == std::string::npos && line.find(fromHome) == std::string::npos)) {
    return std::string(key) + ": its value is not on the line named";
  }
  return "";
}

// The config file is taken when it is read without an error; every setting
// it gives stands on its line, and the settings in use take it too.
TrialOutcome tryConfig(const std::string& prefix, const std::string& path,
                       const std::string& bytes) {
  // Drops the last character of prefix, which must therefore be the separator: "/tmp/t/" gives the
  // home directory "/tmp/t".
  std::string home = prefix.substr(0, prefix.size() - 1);
  // Stands in for the process's environment, so that settings of the user who runs the trials have
  // no influence. Any variable but these two reads as not set.
  EnvironmentLookup environment = [home](const std::string& name) -> std::optional<std::string> {
    if (name == kXdgConfigHomeVariable || name == "HOME") return home;
    return std::nullopt;
  };
  // Makes sure that the reader will find the file tryFile wrote; otherwise the checks below would
  // be about some other path.
  if (configFilePath(environment) != path)
    return {false, "the config file is looked for elsewhere"};
  ConfigFile file;
  try {
    file = readConfigFile(environment);
  } catch (const SettingsError&) {
    return refused(path, bytes, "a refused config file was changed");
  }
  if (readBack(path) != bytes) return accepted("reading the config file changed it");
  if (!file.found) return accepted("the config file is not found");
  for (auto [key, setting] : {std::pair{"data", &file.data}, std::pair{"printer", &file.printer},
                              std::pair{"vdir", &file.vdir}, std::pair{"color", &file.color}}) {
    if (std::string fault = checkSetting(key, *setting, bytes, path, home); !fault.empty()) {
      return accepted(fault);
    }
  }
  try {
    // Goes through the full settings lookup with the same environment, where no variable gives a
    // colour, so the file's value must come out.
    if (readUserSettings(environment).color != file.colorValue()) {
      return accepted("the colour in use is not the file's");
    }
  } catch (const SettingsError& error) {
    return accepted(std::string("the settings in use refuse the file: ") + error.what());
  }
  return accepted("");
}

// ---- Seeds ----

std::string field(std::string text, std::size_t width) {
  // Pads with blanks up to width and cuts a longer text down to it.
  text.resize(width, ' ');
  return text;
}

std::string currentSeed(bool colorsOnOneLine) {
  // The 4 counts the two-line job records at the end; it has to change with them. They include an
  // empty record and a description with quotes and a comma in it.
  std::string bytes = "\"07-21-1987\",\"17:45:02\",4,1\r\n";
  // In the one-line layout the list ends in a comma without a line ending, so the first function
  // name follows on the same line.
  bytes += colorsOnOneLine ? "12,14,11,10,15," : "12\r\n14\r\n11\r\n10\r\n15\r\n";
  for (const char* name : {"CALLS", "HOME", "xxxxxx", "Work"})
    bytes += "\"" + std::string(name) + "\"\r\n";
  for (int slot = 5; slot <= kStoredFunctions; ++slot) bytes += "\"xxxxxx\"\r\n";
  bytes += "1,1,2,\" 7-20-87\"\r\n" + field("Call the bank about the loan", 55) + "\r\n";
  bytes += "0,0,0,\"00-00-00\"\r\nEMPTY\r\n";
  bytes += "0,4,3,\"06-30-87\"\r\nDeferred, \"quoted\" text\r\n";
  bytes += "1,16,5,\"01-02-03\"\r\n" + field("Write to Aunt Mary, after 2000", 55) + "\r\n";
  return bytes;
}

std::string futureSeed(int deletions) {
  std::vector<FutureJobRecord> records = {
      {" 8- 1-87", 1, " 7- 1-87", field("Renew the car insurance", 55), 7},
      {"12-24-03", 16, " 7- 2-87", field("Order the Christmas tree", 55), 1},
      {"07-23-87", 4, "07-20-87", field("Water the plants", 55), 2},
  };
  // Deleted records go after the three jobs, so that the jobs keep their record numbers 2 to 4
  // however many deletions are asked for.
  for (int i = 0; i < deletions; ++i) {
    records.push_back({kNoDateText, 2, " 6- 1-87", kFutureDeletedDescription, 1});
  }
  FutureFileHeader header;
  header.nextDueDate = "07-23-87";
  // One more than the list holds, because the header is record 1: three jobs and one deletion give
  // 5, with eleven deletions 15.
  header.lastRecord = static_cast<int>(records.size()) + 1;
  // Record 4 is the third job, whose date 07-23-87 is the earliest of the three and equals
  // nextDueDate. A new job in the list may need both changed.
  header.nextDueRecord = 4;
  header.deletedCount = deletions;
  std::string bytes = encodeFutureHeader(header);
  for (const FutureJobRecord& record : records) bytes += encodeFutureRecord(record);
  return bytes;
}

std::string historySeed() {
  // The length 2 keeps the zero byte that would otherwise end the string. The number is 4, low
  // byte first: the header and the three records below. The "#" and "carry!" are marks that
  // checkAppend expects to survive.
  std::string header =
      std::string("\x04\x00", 2) + std::string(6, ' ') + "#" + std::string(54, ' ') + "carry!";
  return header + encodeHistoryRecord({" 7- 1-87", "Paid the rent", "HOME"}) +
         encodeHistoryRecord({" 7-15-87", "Called the bank", "CALLS"}) +
         encodeHistoryRecord({"01-02-03", "A job without a function", ""});
}

std::string archiveSeed() {
  return archiveLine("OLD") + archiveLine("GARDEN") + archiveLine("x");
}

// A future job's item as orv writes it: dates, a monthly rule, a category.
std::string orvItemSeed() {
  SyncedJob job{JobKind::Future, 0, "HOME", " 7- 1-87", "Renew the car insurance", " 8- 1-87", 4};
  return vtodoText(job, "orvante-fuzz-1", kUtcStamp);
}

// An item of another client's: escapes, a folded line, UTF-8, extra dates.
std::string otherClientItemSeed() {
  // The summary's second line starts with the one blank that marks a folded line; joined, the word
  // is "kitchen". The backslash before the comma makes it part of the text, while the plain comma
  // in CATEGORIES separates two values.
  return "BEGIN:VCALENDAR\r\n"
         "VERSION:2.0\r\n"
         "PRODID:-//Example//Tasks 1.0//EN\r\n"
         "BEGIN:VTODO\r\n"
         "UID:5b1c0e2a-7f3d-4c8e-9a61-0d2f3e4a5b6c\r\n"
         "DTSTAMP:19870722T093000Z\r\n"
         "CREATED:19870701T080000Z\r\n"
         "SUMMARY:Buy paint\\, brushes and tape for the k\r\n"
         " itchen \xe2\x80\x94 caf\xc3\xa9 colours\r\n"
         "CATEGORIES:HOME,DIY\r\n"
         "PRIORITY:2\r\n"
         "DUE;VALUE=DATE:19870731\r\n"
         "RDATE;VALUE=DATE:19870815,19870901\r\n"
         "STATUS:IN-PROCESS\r\n"
         "PERCENT-COMPLETE:40\r\n"
         "END:VTODO\r\n"
         "END:VCALENDAR\r\n";
}

std::string syncStateSeed() {
  SyncState state;
  state.found = true;
  state.historySeen = 4;
  state.pairs.push_back({"orvante-fuzz-1", "orvante-fuzz-1.ics", 0x0123456789abcdefULL,
                         SyncedJob{JobKind::Current, 2, "HOME", " 7-20-87",
                                   "Call the bank about the loan", kNoDateText, 0}});
  // The blank and the "%" in the UID, the quotes and comma in the description and the two bytes
  // that are not valid UTF-8 try out how the state's text form keeps such characters.
  state.pairs.push_back({"5b1c 0e%2a", "5b1c.ics", 0xfedcba9876543210ULL,
                         SyncedJob{JobKind::Future, 0, "", "06-30-87",
                                   "Deferred, \"quoted\" text \x81\x82", " 8- 1-87", 3}});
  return syncStateBytes(state);
}

std::map<std::string, std::string> journalTargets() {
  // The future file is left out on purpose: compareFiles then expects it to be absent unless a
  // change creates it. The job list has its colours on one line, while journalSeed writes the
  // other layout, so the replacement really changes the file.
  return {{kCurrentFileName, currentSeed(true)}, {kHistoryFileName, historySeed()}};
}

// Two changes: the job list replaced and a record written into the
// history, then the history's header.
std::string journalSeed() {
  ChangeSet first;
  first.replaceWhole(kCurrentFileName, currentSeed(false));
  // Offset 4 records is directly behind the header and three records of historySeed; the second
  // change then raises the header's number from 4 to 5.
  first.writeAt(kHistoryFileName, 4 * kHistoryRecordSize,
                encodeHistoryRecord({" 7-22-87", "Called the plumber", "HOME"}));
  ChangeSet second;
  second.writeAt(kHistoryFileName, 0, std::string("\x05\x00", 2));
  return encodeChange(first) + encodeChange(second);
}

std::string configSeed(bool crLf) {
  std::string end = crLf ? "\r\n" : "\n";
  // Covers a comment, a blank line, a path from "~", one from "~" behind "file:", an absolute
  // path, and a setting with blanks on both sides.
  return "# orvante settings" + end + "data = ~/orvante-data" + end + end +
         "printer = file:~/printout.txt" + end + "vdir = /home/ann/.calendars/tasks" + end +
         "  color = never  " + end;
}

// ---- Mutations ----

std::size_t randomBelow(std::mt19937& rng, std::size_t limit) {
  // A limit of 0 gives 0 without a draw, which avoids a division by zero. Otherwise the result is
  // 0 to limit - 1.
  return limit == 0 ? 0 : static_cast<std::size_t>(rng() % limit);
}

// A position in the bytes, the end included.
std::size_t position(const std::string& bytes, std::mt19937& rng) {
  // May equal the size, so it suits inserting and cutting but not indexing.
  return randomBelow(rng, bytes.size() + 1);
}

void flipBit(std::string& bytes, std::mt19937& rng) {
  if (bytes.empty()) return;
  // Changes one bit and keeps the length: bit 3 turns '1' (0x31) into '9' (0x39).
  bytes[randomBelow(rng, bytes.size())] ^= static_cast<char>(1 << randomBelow(rng, 8));
}

void cut(std::string& bytes, std::mt19937& rng) {
  bytes.resize(position(bytes, rng));
}

void extend(std::string& bytes, std::mt19937& rng) {
  // Half of the time a piece of the file's own bytes, up to 200 long, is repeated at the end,
  // which looks more like real records than the random bytes added otherwise. An empty file gets
  // random bytes.
  if (!bytes.empty() && rng() % 2 == 0) {
    std::size_t from = randomBelow(rng, bytes.size());
    bytes += bytes.substr(from, 1 + randomBelow(rng, 200));
    return;
  }
  std::size_t length = 1 + randomBelow(rng, 100);
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(rng());
}

// Numbers as text and as 16-bit fields, at the edges of what they can hold.
void extremeNumber(std::string& bytes, std::mt19937& rng) {
  static const char* const kTexts[] = {
      "99999", "-1", "-32768", "32768", "65535", "0", "123456789012345678901234567890", "-", "+5"};
  static const std::uint16_t kWords[] = {0x7FFF, 0x8000, 0xFFFF, 0x0000, 0x0001, 0x0065};
  if (bytes.size() >= 2 && rng() % 2 == 0) {
    // The limit is one less than the size so that the second byte of the word is still inside. The
    // low byte goes first: 0x7FFF is written as FF 7F.
    std::size_t at = randomBelow(rng, bytes.size() - 1);
    std::uint16_t word = kWords[randomBelow(rng, std::size(kWords))];
    bytes[at] = static_cast<char>(word & 0xFF);
    bytes[at + 1] = static_cast<char>(word >> 8);
    return;
  }
  std::vector<std::size_t> digits;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only the first digit of a run is noted, so each number counts once and is replaced as a
    // whole: "17,4" offers positions 0 and 3.
    if (bytes[i] >= '0' && bytes[i] <= '9' &&
        (i == 0 || bytes[i - 1] < '0' || bytes[i - 1] > '9')) {
      digits.push_back(i);
    }
  }
  if (digits.empty()) return;
  std::size_t start = digits[randomBelow(rng, digits.size())];
  std::size_t end = start;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
  // The new text may be longer or shorter, which shifts everything behind it; in files with
  // fixed-width records this misplaces the later fields as well.
  bytes.replace(start, end - start, kTexts[randomBelow(rng, std::size(kTexts))]);
}

void dropQuote(std::string& bytes, std::mt19937& rng) {
  std::vector<std::size_t> quotes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '"') quotes.push_back(i);
  }
  if (!quotes.empty()) bytes.erase(quotes[randomBelow(rng, quotes.size())], 1);
}

void controlByte(std::string& bytes, std::mt19937& rng) {
  // Besides control characters the list has the quote and the comma, which separate fields in the
  // current-jobs file.
  static const char kBytes[] = {'\0', '\x01', '\x07', '\t', '\x1a', '\x1b', '\x7f', '"', ','};
  bytes.insert(position(bytes, rng), 1, kBytes[randomBelow(rng, std::size(kBytes))]);
}

void longLine(std::string& bytes, std::mt19937& rng) {
  // Inserts 40 to 339 copies of one small letter, which can stay under or go beyond the 55 columns
  // of a description.
  bytes.insert(position(bytes, rng), 40 + randomBelow(rng, 300),
               static_cast<char>('a' + randomBelow(rng, 26)));
}

void carriageReturnAlone(std::string& bytes, std::mt19937& rng) {
  // Looks from a random place for the next CR LF and takes its LF away; when none follows, a stray
  // CR is inserted instead.
  std::size_t at = bytes.find("\r\n", position(bytes, rng));
  if (at == std::string::npos) {
    bytes.insert(position(bytes, rng), 1, '\r');
  } else {
    bytes.erase(at + 1, 1);
  }
}

void duplicateLine(std::string& bytes, std::mt19937& rng) {
  // Goes back to the newline before the chosen place to find the start of a line. In "a\nb\n"
  // place 2 selects "b\n", and the result is "a\nb\nb\n".
  std::size_t start = bytes.rfind('\n', position(bytes, rng));
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t end = bytes.find('\n', start);
  // A last line without a newline, or a file that has none, stays as it is.
  if (end == std::string::npos) return;
  bytes.insert(start, bytes.substr(start, end - start + 1));
}

void randomDigit(std::string& bytes, std::mt19937& rng) {
  if (bytes.empty()) return;
  // Overwrites in place, so unlike extremeNumber it never moves the bytes behind it.
  bytes[randomBelow(rng, bytes.size())] = static_cast<char>('0' + randomBelow(rng, 10));
}

using Mutation = void (*)(std::string&, std::mt19937&);
// Each entry is equally likely. A mutation must cope with an empty string, since cut may have run
// before it. Adding or reordering entries changes which trials a given seed number produces.
constexpr Mutation kMutations[] = {flipBit,       cut,         extend,   extremeNumber,
                                   dropQuote,     controlByte, longLine, carriageReturnAlone,
                                   duplicateLine, randomDigit};

}  // namespace

const char* formatName(Format format) {
  switch (format) {
    case Format::CurrentJobs:
      return "current-jobs";
    case Format::FutureJobs:
      return "future-jobs";
    case Format::History:
      return "history";
    case Format::Archive:
      return "archive";
    case Format::VdirItem:
      return "vdir-item";
    case Format::SyncState:
      return "sync-state";
    case Format::Journal:
      return "journal";
    case Format::Config:
      return "config";
  }
  return "";
}

const char* fileName(Format format) {
  switch (format) {
    case Format::CurrentJobs:
      return kCurrentFileName;
    case Format::FutureJobs:
      return kFutureFileName;
    case Format::History:
      return kHistoryFileName;
    case Format::Archive:
      return kArchiveFileName;
    case Format::VdirItem:
      return kItemFileName;
    case Format::SyncState:
      return kSyncStateFileName;
    case Format::Journal:
      return kJournalFileName;
    case Format::Config:
      return kConfigFile;
  }
  return "";
}

std::vector<Trial> seedFiles() {
  // runTrials walks this list in order, so a format with two seeds gets twice the trials of one
  // with a single seed, and a change in the order changes the trials of a given seed number.
  return {{Format::CurrentJobs, currentSeed(false)}, {Format::CurrentJobs, currentSeed(true)},
          {Format::FutureJobs, futureSeed(1)},       {Format::FutureJobs, futureSeed(11)},
          {Format::History, historySeed()},          {Format::Archive, archiveSeed()},
          {Format::VdirItem, orvItemSeed()},         {Format::VdirItem, otherClientItemSeed()},
          {Format::SyncState, syncStateSeed()},      {Format::Journal, journalSeed()},
          {Format::Config, configSeed(false)},       {Format::Config, configSeed(true)}};
}

std::string mutate(std::string bytes, std::mt19937& rng) {
  // One to three mutations, each working on the result of the one before. Some leave the bytes as
  // they are, so a trial may also run on an undamaged seed.
  std::size_t count = 1 + randomBelow(rng, 3);
  for (std::size_t i = 0; i < count; ++i) {
    kMutations[randomBelow(rng, std::size(kMutations))](bytes, rng);
  }
  if (bytes.size() > kLargestTrial) bytes.resize(kLargestTrial);
  return bytes;
}

TrialOutcome tryFile(Format format, const std::string& bytes, const std::string& prefix) {
  // Must come first: files left by the trial before, such as a journal or a rewritten copy, would
  // otherwise take part in this one.
  emptyDirectory(prefix);
  std::string path = dataPath(prefix, fileName(format));
  // Needed for the config file, whose name includes a subdirectory that has just been emptied
  // away.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  writeFile(path, bytes);
  switch (format) {
    case Format::CurrentJobs:
      return tryCurrentJobs(path, bytes);
    case Format::FutureJobs:
      return tryFutureJobs(path, bytes);
    case Format::History:
      return tryHistory(path, prefix, bytes);
    case Format::Archive:
      return tryArchive(path, bytes);
    case Format::VdirItem:
      return tryVdirItem(path, bytes);
    case Format::SyncState:
      return trySyncState(path, bytes);
    case Format::Journal:
      return tryJournal(prefix, bytes);
    case Format::Config:
      return tryConfig(prefix, path, bytes);
  }
  return {};
}

TrialReport runTrials(std::uint32_t seed, int count, const std::string& prefix,
                      const std::function<void(const Trial&)>& beforeTrial) {
  // One generator serves the whole run, so a trial depends on all those before it; to get the same
  // one again, the run is repeated from its start with the same seed.
  std::mt19937 rng(seed);
  std::vector<Trial> seeds = seedFiles();
  TrialReport report;
  for (int i = 0; i < count; ++i) {
    // The list is used round and round: with its twelve seeds, trials 0 and 12 both start from the
    // first. mutate works on a copy, so the seed itself stays whole.
    const Trial& start = seeds[static_cast<std::size_t>(i) % seeds.size()];
    Trial trial{start.format, mutate(start.bytes, rng)};
    // Called before the file is tried, so that a caller can put the bytes aside even if the trial
    // ends the process.
    if (beforeTrial) beforeTrial(trial);
    TrialOutcome outcome = tryFile(trial.format, trial.bytes, prefix);
    auto index = static_cast<std::size_t>(trial.format);
    // The condition picks one of the two tables of counts, and the format's numeric value is the
    // index, so both need a place for each Format.
    ++(outcome.accepted ? report.accepted : report.refused)[index];
    // Faults are kept from accepted and refused trials alike, together with the damaged bytes that
    // led to them.
    if (!outcome.fault.empty()) report.findings.push_back({trial, outcome.fault});
  }
  return report;
}

}  // namespace orvante::fuzz
