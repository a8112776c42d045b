#include "shared/store/change_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "shared/store/current_file.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "shared/store/record_reader.h"
#include "shared/store/requests.h"
#include "shared/store/suite_files.h"
#include "shared/store/sync_pending.h"
#include "shared/store/undo_log.h"
#include "shared/store/unique_fd.h"
#include "shared/text/fingerprint.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

// The only files a journal may write, and how: a damaged or planted journal
// can never reach beyond the job files, the history, the jobs' identities,
// the sync's own files (its state, and the vdir writes a merge decided), the
// undo log's marks of the changes an undo took back and the record of the
// requests a session made (requests.h), nor past the most each can hold (a
// write at any offset would
// otherwise grow the file, or the image of it a replay folds, to that size).
struct JournaledFile {
  const char* name;
  bool writtenInPlace;     // takes writes at offsets; the text files are only replaced whole
  std::int64_t mostBytes;  // of a file written in place
  mode_t madeWithMode;     // a file a write in place makes when it is not there; 0: never
};
constexpr std::array<JournaledFile, 8> kJournaledFiles = {{
    {kCurrentFileName, false, 0, 0},
    {kFutureFileName, true, std::int64_t{kMaxFutureRecords} * kFutureRecordSize, 0},
    {kHistoryFileName, true, std::int64_t{kMaxHistoryRecord} * kHistoryRecordSize, 0},
    {kJobIdsFileName, false, 0, 0},
    {kSyncStateFileName, false, 0, 0},
    {kSyncPendingFileName, false, 0, 0},
    {kUndoLogFileName, true, kMostUndoLogFileBytes, kUndoLogMode},
    {kRequestsMadeFileName, false, 0, 0},
}};
constexpr mode_t kJournalMode = 0600;
constexpr std::string_view kChangeWord = "CHANGE ";
constexpr std::string_view kWriteWord = "WRITE ";
constexpr std::string_view kCommitWord = "COMMIT ";
constexpr std::string_view kWholeWord = "WHOLE";
constexpr std::string_view kAtWord = "AT";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kChecksumDigits = 16;

const JournaledFile* journaledFile(std::string_view name) {
  for (const JournaledFile& file : kJournaledFiles) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

bool mayBeJournaled(std::string_view name) {
  return journaledFile(name) != nullptr;
}

// What is wrong with a write a journal may not hold; empty when nothing is.
std::string faultOf(const FileWrite& write) {
  const JournaledFile* file = journaledFile(write.fileName);
  if (file == nullptr) return "it names " + write.fileName + ", which no change writes";
  auto length = static_cast<std::int64_t>(write.bytes.size());
  if (write.whole) {
    if (!file->writtenInPlace || length <= file->mostBytes) return "";
    return "it replaces " + write.fileName + " with " + std::to_string(length) +
           " bytes, more than the " + std::to_string(file->mostBytes) + " the file can hold";
  }
  if (!file->writtenInPlace) {
    return "it writes into " + write.fileName + " at byte " + std::to_string(write.offset) +
           ", a file only ever replaced whole";
  }
  if (write.offset <= file->mostBytes && length <= file->mostBytes - write.offset) return "";
  return "it writes " + std::to_string(length) + " bytes into " + write.fileName + " at byte " +
         std::to_string(write.offset) + ", past the " + std::to_string(file->mostBytes) +
         " bytes the file can hold";
}

std::string faultOf(const ChangeSet& change) {
  for (const FileWrite& write : change.writes()) {
    std::string fault = faultOf(write);
    if (!fault.empty()) return fault;
  }
  return "";
}

std::string journalPath(const std::string& prefix) {
  return dataPath(prefix, kJournalFileName);
}

// The journal is never followed through a symbolic link: a link planted in
// its place would have changes appended to, or read from, a file outside the
// data directory.
std::string journalLinkText(const std::string& path) {
  return path +
         " is a symbolic link, not ORVANTE's journal: ORVANTE does not follow it, and nothing "
         "was written through it. Remove the link, and the next change makes the journal anew.";
}

// Reads the journal's text from the front; every read fails softly, so that
// a change cut short anywhere simply ends the reading.
using JournalReader = RecordReader;

bool readWrite(JournalReader& reader, FileWrite& write) {
  std::string_view name;
  std::string_view kind;
  std::size_t length = 0;
  if (!reader.word(kWriteWord) || !reader.token(name) || !reader.word(" ") || !reader.token(kind) ||
      !reader.word(" ")) {
    return false;
  }
  if (!mayBeJournaled(name)) return false;
  write.fileName = std::string(name);
  write.whole = kind == kWholeWord;
  if (!write.whole) {
    if (kind != kAtWord || !reader.number(write.offset) || !reader.word(" ")) return false;
  }
  return reader.number(length) && reader.word(kLineEnd) && reader.bytes(length, write.bytes) &&
         reader.word(kLineEnd);
}

// One complete change, or nothing when the reader does not stand at one:
// an end, or a change whole and checksummed yet outside the files (its fault
// is then in damage).
bool readChange(JournalReader& reader, std::string_view journal, ChangeSet& change,
                std::string& damage) {
  std::size_t start = reader.position();
  std::size_t count = 0;
  if (!reader.word(kChangeWord) || !reader.number(count) || !reader.word(kLineEnd)) return false;
  std::vector<FileWrite> writes;
  for (std::size_t i = 0; i < count; ++i) {
    FileWrite write;
    if (!readWrite(reader, write)) return false;
    writes.push_back(std::move(write));
  }
  std::string_view covered = journal.substr(start, reader.position() - start);
  std::string sum;
  if (!reader.word(kCommitWord) || !reader.bytes(kChecksumDigits, sum) || !reader.word(kLineEnd) ||
      sum != fingerprintText(fnv1a(covered))) {
    return false;
  }
  for (FileWrite& write : writes) {
    if (write.whole) {
      change.replaceWhole(write.fileName, std::move(write.bytes));
    } else {
      change.writeAt(write.fileName, write.offset, std::move(write.bytes));
    }
  }
  damage = faultOf(change);
  return damage.empty();
}

// The writes of one file, folded: its last whole image with the later
// writes into it made in the image, or, not replaced whole, its writes at
// offsets in order.
struct FoldedFile {
  std::string name;
  std::optional<std::string> image;
  std::vector<const FileWrite*> inPlace;

  void take(const FileWrite& write) {
    if (write.whole) {
      image = write.bytes;
      inPlace.clear();
    } else if (image) {
      // Bounded by what the file can hold: readJournal refuses any write past it.
      std::size_t end = static_cast<std::size_t>(write.offset) + write.bytes.size();
      if (image->size() < end) image->resize(end, '\0');
      image->replace(static_cast<std::size_t>(write.offset), write.bytes.size(), write.bytes);
    } else {
      inPlace.push_back(&write);
    }
  }
};

// The writes of changes in order, folded into the fewest that give the same
// files, each file's in the order it first came; linear in the writes.
std::vector<FileWrite> foldedWrites(const std::vector<ChangeSet>& changes) {
  std::vector<FoldedFile> files;  // one per journaled file at most
  for (const ChangeSet& change : changes) {
    for (const FileWrite& write : change.writes()) {
      auto file = std::find_if(files.begin(), files.end(),
                               [&](const FoldedFile& f) { return f.name == write.fileName; });
      if (file == files.end()) file = files.insert(files.end(), FoldedFile{write.fileName, {}, {}});
      file->take(write);
    }
  }
  std::vector<FileWrite> folded;
  for (FoldedFile& file : files) {
    if (file.image) {
      folded.push_back(FileWrite{file.name, true, 0, std::move(*file.image)});
      continue;
    }
    for (const FileWrite* write : file.inPlace) folded.push_back(*write);
  }
  return folded;
}

// What a failed append leaves: the journal cut back to what it held (through
// fd while it is open), or removed when the append made it.
void cutBackJournal(const std::string& path, UniqueFd& fd, bool existed, off_t oldSize) {
  if (!existed) {
    disk::unlink(path);
    return;
  }
  if (!fd) fd.reset(disk::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd) disk::truncate(fd.get(), oldSize);
}

// What the journal was before an append.
struct JournalAppend {
  bool existed = false;
  off_t oldSize = 0;
};

// Appends the change's bytes to the journal and flushes them. The entry of a
// new journal in its directory reaches the disk with the checkpoint's first
// flush of that directory, before any write in place of a data file (see
// makeChanges). On a failure the journal is cut back to what it held, or
// removed when it was new: nothing of the change remains.
JournalAppend appendToJournal(const std::string& path, const std::string& bytes) {
  struct stat before {};
  bool existed = ::lstat(path.c_str(), &before) == 0;
  if (existed && S_ISLNK(before.st_mode)) throw ChangeNotMade(journalLinkText(path));
  off_t oldSize = existed ? before.st_size : 0;
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kJournalMode));
  if (!fd && errno == ELOOP) throw ChangeNotMade(journalLinkText(path));
  if (!fd) throw ChangeNotMade(fileErrorText(path, "cannot open the journal", errno));
  try {
    writeAllAt(fd.get(), bytes, oldSize, path);
    flushToDisk(fd.get(), path);
    if (fd.closeChecked() != 0) throw SaveError(fileErrorText(path, "cannot close", errno));
  } catch (const SaveError& error) {
    cutBackJournal(path, fd, existed, oldSize);
    throw ChangeNotMade(error.what());
  }
  return JournalAppend{existed, oldSize};
}

// The journal as it was before the append, none of whose writes was begun.
void takeBackAppend(const std::string& path, const JournalAppend& appended) {
  UniqueFd closed;
  cutBackJournal(path, closed, appended.existed, appended.oldSize);
}

// Whether the journal is there; FatalError for a symbolic link in its place.
bool journalPresent(const std::string& prefix) {
  std::string path = journalPath(prefix);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) throw FatalError(journalLinkText(path));
  return true;
}

// The directory a file is in, as the part of its path up to the last
// separator: two files of one data directory give the same.
std::string directoryKey(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

// Makes the journal's changes in the data files, with one flush of each
// file written and of each directory renamed into, however many changes
// they fold (the journal keeps every byte of them until all are made), and
// every write issued before the flushes, so that the disk takes them
// together:
//   1. each file replaced whole: its new copy written and renamed over it,
//      nothing flushed (a rename that reaches the disk before the bytes it
//      names leaves a file the journal, there with it, makes again);
//   2. when there are writes in place: the directories of those renames and
//      the journal's own, each flushed once, so that the journal's entry is
//      on disk before
//   3. the writes in place (they may reach the disk at any time, and must
//      never find the journal missing there);
//   4. each file written flushed through its own descriptor (the new copies
//      and the files written in place, wherever their links lead), then the
//      directories step 2 did not flush.
// Returns whether the journal's removal must be flushed too: when a file
// was replaced in another directory, whose later replacement outside the
// journal flushes that directory and not the journal's. A file replaced
// whole in the journal's directory is only ever written again through a new
// copy and a flush of that directory, which takes the removal to the disk
// with it (the journal come back with a change made again is then as if the
// later save had not begun); a write in place outside the journal first
// makes sure the journal cannot come back (settleJournal).
bool makeChanges(const std::string& prefix, const std::vector<ChangeSet>& changes) {
  const std::string journal = journalPath(prefix);
  std::vector<FileWrite> writes = foldedWrites(changes);
  std::map<std::string, std::string> directories;  // each directory, a file in it
  directories.emplace(directoryKey(journal), journal);
  std::map<std::string, UniqueFd> written;  // each file behind its links, open until its flush
  // A file that cannot be replaced leaves the change pending in the journal;
  // the writes in place are made all the same, as far as they go.
  std::exception_ptr notReplaced;
  try {
    for (const FileWrite& write : writes) {
      if (!write.whole) continue;
      std::string file = fileBehindLinks(dataPath(prefix, write.fileName));
      written[file] = replaceFileUnflushed(file, write.bytes);
      directories.emplace(directoryKey(file), file);
    }
  } catch (const FatalError&) {
    notReplaced = std::current_exception();
  }
  const bool inPlace = std::any_of(writes.begin(), writes.end(),
                                   [](const FileWrite& write) { return !write.whole; });
  if (inPlace) {
    for (const auto& [directory, file] : directories) flushDirectoryOf(file);
  }
  for (const FileWrite& write : writes) {
    if (write.whole) continue;
    std::string path = dataPath(prefix, write.fileName);
    UniqueFd& fd = written[fileBehindLinks(path)];
    if (fd) {
      writeAllAt(fd.get(), write.bytes, static_cast<off_t>(write.offset), path);
    } else {
      fd =
          writeFileAt(path, write.offset, write.bytes, journaledFile(write.fileName)->madeWithMode);
    }
  }
  for (auto& [file, fd] : written) flushAndClose(fd, file);
  if (!inPlace) {
    for (const auto& [directory, file] : directories) flushDirectoryOf(file);
  }
  if (notReplaced) std::rethrow_exception(notReplaced);
  return directories.size() > 1;
}

// Removes the journal once its changes are made; its directory flushed only
// when makeChanges says so.
void removeJournal(const std::string& prefix, bool flushed) {
  std::string path = journalPath(prefix);
  if (flushed) {
    removeFileDurably(path);
  } else if (disk::unlink(path) != 0 && errno != ENOENT) {
    throw SaveError(fileErrorText(path, "cannot remove", errno));
  }
}

// The changes made in the data files, then the journal removed.
void checkpointJournal(const std::string& prefix, const std::vector<ChangeSet>& changes) {
  removeJournal(prefix, makeChanges(prefix, changes));
}

// The change with the writes that keep what its files held before it in
// the undo log (undoPieceWrites), made and flushed with its own.
ChangeSet withUndoWrites(const ChangeSet& change, const std::vector<FileWrite>& undoWrites) {
  ChangeSet journaled = change;
  for (const FileWrite& write : undoWrites) {
    if (write.whole) {
      journaled.replaceWhole(write.fileName, write.bytes);
    } else {
      journaled.writeAt(write.fileName, write.offset, write.bytes);
    }
  }
  return journaled;
}

}  // namespace

void ChangeSet::replaceWhole(std::string_view fileName, std::string bytes) {
  writes_.push_back(FileWrite{std::string(fileName), true, 0, std::move(bytes)});
}

void ChangeSet::writeAt(std::string_view fileName, std::int64_t offset, std::string bytes) {
  writes_.push_back(FileWrite{std::string(fileName), false, offset, std::move(bytes)});
}

void ChangeSet::add(const ChangeSet& other) {
  writes_.insert(writes_.end(), other.writes_.begin(), other.writes_.end());
  whenDecided_.insert(whenDecided_.end(), other.whenDecided_.begin(), other.whenDecided_.end());
}

void ChangeSet::whenDecided(std::function<void()> action) {
  whenDecided_.push_back(std::move(action));
}

void ChangeSet::noteDecided() const {
  for (const std::function<void()>& action : whenDecided_) action();
}

std::string encodeChange(const ChangeSet& change) {
  std::string text;
  text += kChangeWord;
  text += std::to_string(change.writes().size());
  text += kLineEnd;
  for (const FileWrite& write : change.writes()) {
    text += kWriteWord;
    text += write.fileName;
    text += ' ';
    if (write.whole) {
      text += kWholeWord;
    } else {
      text += kAtWord;
      text += ' ';
      text += std::to_string(write.offset);
    }
    text += ' ';
    text += std::to_string(write.bytes.size());
    text += kLineEnd;
    text += write.bytes;
    text += kLineEnd;
  }
  std::uint64_t sum = fnv1a(text);
  text += kCommitWord;
  text += fingerprintText(sum);
  text += kLineEnd;
  return text;
}

JournalContents readJournal(std::string_view bytes) {
  JournalContents contents;
  JournalReader reader(bytes);
  while (!reader.atEnd()) {
    ChangeSet change;
    std::string fault;
    if (!readChange(reader, bytes, change, fault)) {
      if (!fault.empty()) {
        contents.damage =
            "change " + std::to_string(contents.changes.size() + 1) + " is damaged: " + fault;
      }
      break;
    }
    contents.changes.push_back(std::move(change));
  }
  return contents;
}

std::vector<ChangeSet> decodeJournal(std::string_view bytes) {
  return readJournal(bytes).changes;
}

void commitChanges(const std::string& prefix, const ChangeSet& change, Checkpoint checkpoint) {
  if (change.empty()) {
    change.noteDecided();  // nothing to write: made as it is
    return;
  }
  std::string path = journalPath(prefix);
  // A change the next start could not make again is never begun.
  if (std::string fault = faultOf(change); !fault.empty()) {
    throw ChangeNotMade(path + ": a change not written, as " + fault);
  }
  bool earlierChanges = false;
  try {
    earlierChanges = journalPresent(prefix);
  } catch (const FatalError& error) {
    throw ChangeNotMade(error.what());
  }
  // What the files hold before the change is read first, and goes into the
  // journal with the change, for the undo log: written and flushed with the
  // change's own writes. A piece the log must be cut or made anew for is
  // kept in it on its own once the change is in the journal, as a write
  // outside the journal; a log that cannot take it then takes the change
  // out of the journal again.
  UndoPiece undo = prepareUndoPiece(prefix, change.writes(), change.undoNote());
  std::optional<std::vector<FileWrite>> undoWrites = undoPieceWrites(prefix, undo);
  if (!undoWrites && earlierChanges) {
    // The log is written on its own only as the files hold it: the changes
    // waiting in the journal, which may write it too, are made first.
    try {
      finishJournal(prefix);
    } catch (const FatalError& error) {
      throw ChangeNotMade(error.what());
    }
    earlierChanges = false;
    undo = prepareUndoPiece(prefix, change.writes(), change.undoNote());
    undoWrites = undoPieceWrites(prefix, undo);
  }
  const ChangeSet journaled = undoWrites ? withUndoWrites(change, *undoWrites) : change;
  const JournalAppend appended = appendToJournal(path, encodeChange(journaled));
  if (!undoWrites) {
    try {
      settleJournal(prefix);
      keepUndoPiece(prefix, undo);
    } catch (const SaveError& error) {
      takeBackAppend(path, appended);
      throw ChangeNotMade(error.what());
    }
  }
  try {
    // Later: the data files are written at the checkpoint, all changes at
    // once; until then the journal holds them safe.
    if (checkpoint == Checkpoint::Now && earlierChanges) {
      // Changes of a batch, or one that could not be made in full before:
      // all of them again, in order, then the checkpoint.
      finishJournal(prefix);
    } else if (checkpoint == Checkpoint::Now) {
      checkpointJournal(prefix, {journaled});
    }
  } catch (const JournalDamaged& damaged) {
    // Dropped with the rest, after the damage: never decided.
    throw ChangeNotMade(damaged.what());
  } catch (const FatalError& error) {
    change.noteDecided();
    throw ChangePending(std::string(error.what()) + ". The change is kept in " + path +
                        " and is made in full the next time a program of the suite starts.");
  }
  change.noteDecided();
}

void settleJournal(const std::string& prefix) {
  flushDirectoryOf(journalPath(prefix));
}

int finishJournal(const std::string& prefix) {
  std::string path = journalPath(prefix);
  if (!journalPresent(prefix)) return 0;
  JournalContents contents;
  try {
    contents = readJournal(readWholeFile(path, Links::NotFollowed));
    checkpointJournal(prefix, contents.changes);
  } catch (const FatalError& error) {
    throw FatalError("The changes kept in " + shownValue(path) +
                     " could not be finished: " + error.what() + ".");
  }
  if (!contents.damage.empty()) {
    std::size_t made = contents.changes.size();
    throw JournalDamaged(
        path + ": " + contents.damage + ". " +
        (made == 1 ? std::string("The change") : std::to_string(made) + " changes") +
        " before it " + (made == 1 ? "was" : "were") +
        " made; it and the rest of the journal were dropped, and the journal "
        "removed. Look over the current and future jobs and the history for a "
        "change missing, then start again.");
  }
  return static_cast<int>(contents.changes.size());
}

}  // namespace orvante
