// Changes that touch more than one data file, made all or nothing: a job
// removed into the history leaves the current jobs in the same step as it
// enters HISTORY.OVT, a job brought in from the future file is entered and
// moved on at once, and so on.
//
// A change is first appended to the journal ORVANTE.JNL in the data
// directory, whole, with a checksum (and with what its files held before it
// for the undo log), and flushed to disk: from then on it is decided. Only
// then are its writes made to the data files themselves (a whole file
// replaced through a new copy and a rename, or bytes written in place at an
// offset), each file and each directory renamed into flushed once, and the
// journal removed: at the checkpoint, which flushes no more than a power cut
// shows is needed (see makeChanges in the .cpp). The removal itself is not
// flushed: a journal a power cut brings back makes its changes again, the
// same bytes in the same places, and a write outside the journal that a
// change made again would undo first makes sure it cannot come back
// (settleJournal). A program that finds the journal at its start (a
// crash, a kill, a power cut on the way) makes every complete change in it
// again (each write puts the same bytes in the same place, so a change made
// twice is a change made once) and drops a change cut short, none of whose
// writes had begun; the journal then goes. No write of a data file is made while the
// journal holds changes not yet checkpointed, so making them again can never
// undo a later one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/store/data_dir.h"

namespace orvante {

inline constexpr const char* kJournalFileName = "ORVANTE.JNL";

// One write of a change: a data file (its name, put after the directory's
// prefix) replaced whole by bytes, or bytes written into it at an offset.
struct FileWrite {
  std::string fileName;
  bool whole = false;
  std::int64_t offset = 0;
  std::string bytes;
};

// How a change stands in the undo log (undo_log.h), which keeps what the
// files held before each of the last changes so that orv --undo can take
// them back.
enum class UndoStep {
  NewChange,       // a change of its own: one --undo takes it back
  FollowsTheLast,  // upkeep that follows from the change before it (the future file's header
                   // brought up to date, its deleted records squeezed out): taken back with it
  NotRecorded,     // an undo itself, which is not taken back in turn
};
struct UndoNote {
  UndoStep step = UndoStep::NewChange;
  std::string label = "change";  // one word the log keeps: "change", or "merge" for the vdir's
};

class ChangeSet {
 public:
  void replaceWhole(std::string_view fileName, std::string bytes);
  void writeAt(std::string_view fileName, std::int64_t offset, std::string bytes);
  // The writes of other after these, as one change (its actions with them).
  void add(const ChangeSet& other);
  const std::vector<FileWrite>& writes() const { return writes_; }
  bool empty() const { return writes_.empty(); }

  // What the program takes as done once the change is decided (in the
  // journal), also when its writes are then left pending: a file counting
  // the records the change appends to it. Never run when nothing of the
  // change was made.
  void whenDecided(std::function<void()> action);
  // Runs those actions; commitChanges calls it once the change is decided.
  void noteDecided() const;

  // How the undo log keeps the change; a new change of its own unless set.
  void setUndoNote(UndoNote note) { undoNote_ = std::move(note); }
  const UndoNote& undoNote() const { return undoNote_; }

 private:
  std::vector<FileWrite> writes_;
  UndoNote undoNote_;
  std::vector<std::function<void()>> whenDecided_;
};

// Nothing of the change reached the data files.
struct ChangeNotMade : SaveError {
  using SaveError::SaveError;
};
// The change is decided (in the journal) but not yet made in full in the
// data files: the next start of a program of the suite makes it.
struct ChangePending : SaveError {
  using SaveError::SaveError;
};
// The journal held a change whole and with its checksum right, yet writing
// outside what its file can hold (a journal damaged or made by hand): the
// changes before it were made, it and the rest of the journal dropped, and
// the journal removed. The message names the journal, the change and what
// to do.
struct JournalDamaged : FatalError {
  using FatalError::FatalError;
};

// Whether a committed change is made in the data files at once (they are
// flushed and the journal removed), or left in the journal with more changes
// of a batch (the jobs brought in at start-up), all made in the files at its
// end by finishJournal: each change is safe from its commit on, at the cost
// of one flush.
enum class Checkpoint { Now, Later };

// Commits the change: into the journal with what its files hold before it
// for the undo log, as its note says, and flushed (decided from then on; a
// piece the log must be cut or made anew for is kept in it on its own
// instead, and a failure there ends the change as a ChangeNotMade naming
// the log); with Checkpoint::Now it is then made in the data files, those
// are flushed and the journal removed (see settleJournal), with Later it
// waits in the journal. The change's
// actions run once it is decided (see ChangeSet::whenDecided). Throws SaveError naming the file and
// the cause: a ChangeNotMade when nothing of the change reached the files (the journal is as it
// was), a ChangePending when the change is decided but could not be made in full, which the next
// start of a program of the suite finishes.
void commitChanges(const std::string& prefix, const ChangeSet& change,
                   Checkpoint checkpoint = Checkpoint::Now);

// Makes the complete changes of the journal in the data files, drops one
// cut short, flushes the files and removes the journal; nothing to do
// without one. Run once the directory is reserved, before a data file is
// read; at the end of a batch of Later changes; and before any write of a
// data file outside the journal, which making the changes again afterwards
// would undo. Returns how many changes it made. Throws FatalError naming the file and the cause
// when it cannot (a symbolic link in the journal's place is refused, never followed), and
// JournalDamaged, once the journal is removed, when it held a change outside the files.
int finishJournal(const std::string& prefix);

// Makes sure a journal whose changes were made, and whose removal is not
// flushed, cannot come back after a power cut to make them again: the data
// directory flushed. Run by every write in place of a file a change may
// write (the history's corrections and its archive mark, the future file's
// own writes, the undo log's pieces kept on their own) before its first
// write, after finishJournal; a file replaced whole in the data directory
// needs none, as the flush of that directory after its rename takes the
// removal with it. SaveError naming the directory when it cannot be
// flushed.
void settleJournal(const std::string& prefix);

// What journal bytes hold: the complete changes, in order, up to the first
// that is cut short or whose checksum is wrong, or that writes outside what
// its file can hold (FUTDAT.OVT's header and 99 records, HISTORY.OVT's
// 32,767 records, ORVUNDO.LOG's 16 MB, CURDAT.OVT and ORVJOBS.IDS only
// ever replaced whole); for that last, what is wrong with it.
struct JournalContents {
  std::vector<ChangeSet> changes;
  std::string damage;  // "change 2 writes FUTDAT.OVT at ...", empty when none
};

// The journal's bytes for a change, and the complete changes read back from
// journal bytes.
std::string encodeChange(const ChangeSet& change);
JournalContents readJournal(std::string_view bytes);
std::vector<ChangeSet> decodeJournal(std::string_view bytes);

}  // namespace orvante
