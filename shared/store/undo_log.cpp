#include "shared/store/undo_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "shared/store/current_file.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "shared/store/record_reader.h"
#include "shared/store/unique_fd.h"
#include "shared/text/fingerprint.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

// The log is a run of pieces, each a change or the upkeep that follows one:
//
//   UNDO L NEW change 2            its state (L kept, T taken back, D dropped as too old),
//                                  its step, label, files
//   FILE CURDAT.OVT 1 812 868 <print> 1   name, there before, size before and after,
//                                         the fingerprint of the stretches after it
//   AT 120 40 96                   a stretch: where, its length before and after
//   <the 40 bytes before>
//   END <checksum>                 of everything after the state letter
//
// every line ending in CR LF. An undo marks the pieces it takes back through
// the journal, one letter each, in the same change as the files it gives
// back; then the log is cut before them. A change that makes one too many
// marks the oldest dropped with its append; the log is made anew without
// the dropped ones once it has grown to twice what it keeps.
constexpr std::string_view kPieceWord = "UNDO ";
constexpr std::size_t kStateAt = kPieceWord.size();
constexpr char kKept = 'L';
constexpr char kTakenBack = 'T';
constexpr char kDropped = 'D';  // fallen out of the last changes kept
constexpr std::string_view kNewWord = "NEW";
constexpr std::string_view kFollowsWord = "FOLLOWS";
constexpr std::string_view kFileWord = "FILE ";
constexpr std::string_view kStretchWord = "AT ";
constexpr std::string_view kEndWord = "END ";
constexpr std::string_view kLineEnd = "\r\n";
// Two stretches of a file closer than this are kept as one.
constexpr std::size_t kMostGapInStretch = 16;

// The files whose changes are kept; of them, the ones written in place.
constexpr std::array<const char*, 4> kKeptFiles = {kCurrentFileName, kFutureFileName,
                                                   kHistoryFileName, kJobIdsFileName};
constexpr std::array<const char*, 2> kWrittenInPlace = {kFutureFileName, kHistoryFileName};

// Bytes of a file that tell of another file: never taken back, they stay as
// they stand. The history's header holds the mark of the archived functions.
struct OtherFilesField {
  const char* file;
  std::size_t at;
  std::size_t length;
};
constexpr OtherFilesField kArchiveMarkField = {kHistoryFileName, kArchiveMarkAt,
                                               kArchiveMarkLength};

bool isKeptFile(std::string_view name) {
  return std::find(kKeptFiles.begin(), kKeptFiles.end(), name) != kKeptFiles.end();
}

bool isWrittenInPlace(std::string_view name) {
  return std::find(kWrittenInPlace.begin(), kWrittenInPlace.end(), name) != kWrittenInPlace.end();
}

using Image = std::optional<std::string>;  // a file's bytes; nullopt when it is not there

// A stretch of a file a change wrote: its bytes before, and its length after
// (they differ only in the stretch past the end of the shorter image).
struct Stretch {
  std::size_t offset = 0;
  std::string before;
  std::size_t afterLength = 0;
};

struct FilePart {
  std::string name;
  bool existed = true;
  std::size_t sizeBefore = 0;
  std::size_t sizeAfter = 0;
  std::uint64_t afterPrint = 0;
  std::vector<Stretch> stretches;
};

struct Piece {
  std::size_t start = 0;  // in the log
  std::size_t end = 0;
  bool kept = true;
  bool follows = false;
  std::string label;
  std::vector<FilePart> files;
};

// A change: a new piece and the upkeep pieces after it.
struct Entry {
  std::vector<Piece> pieces;

  std::size_t start() const { return pieces.front().start; }
  std::size_t end() const { return pieces.back().end; }
  bool kept() const { return pieces.front().kept; }
};

struct LogContents {
  std::vector<Entry> entries;
  std::size_t keptEnd = 0;  // where the last entry kept ends: past it, only dead bytes
  std::size_t size = 0;
};

std::string logPath(const std::string& prefix) {
  return dataPath(prefix, kUndoLogFileName);
}

std::string linkText(const std::string& path) {
  return shownValue(path) +
         " is a symbolic link, not ORVANTE's undo log: ORVANTE does not follow it. Remove the "
         "link, and the next change makes the log anew";
}

// ---- reading the log ----

// The log's reader: the record reader with its separators.
class LogReader : public RecordReader {
 public:
  using RecordReader::RecordReader;
  bool space() { return word(" "); }
  bool lineEnd() { return word(kLineEnd); }
};

bool readStretch(LogReader& reader, Stretch& stretch) {
  std::size_t beforeLength = 0;
  return reader.word(kStretchWord) && reader.number(stretch.offset) && reader.space() &&
         reader.number(beforeLength) && reader.space() && reader.number(stretch.afterLength) &&
         reader.lineEnd() && reader.bytes(beforeLength, stretch.before) && reader.lineEnd();
}

bool readFilePart(LogReader& reader, FilePart& part) {
  std::string_view name;
  int existed = 0;
  std::size_t count = 0;
  if (!reader.word(kFileWord) || !reader.token(name) || !isKeptFile(name) || !reader.space() ||
      !reader.number(existed) || !reader.space() || !reader.number(part.sizeBefore) ||
      !reader.space() || !reader.number(part.sizeAfter) || !reader.space() ||
      !reader.number(part.afterPrint, 16) || !reader.space() || !reader.number(count) ||
      !reader.lineEnd()) {
    return false;
  }
  part.name = std::string(name);
  part.existed = existed != 0;
  for (std::size_t i = 0; i < count; ++i) {
    Stretch stretch;
    if (!readStretch(reader, stretch)) return false;
    part.stretches.push_back(std::move(stretch));
  }
  return true;
}

// One whole piece with its checksum right, or nothing (the rest of the log
// is then a piece cut short, and dead).
bool readPiece(LogReader& reader, std::string_view log, Piece& piece) {
  piece.start = reader.position();
  char state = 0;
  std::string_view step;
  std::string_view label;
  std::size_t count = 0;
  if (!reader.word(kPieceWord) || !reader.letter(state) ||
      (state != kKept && state != kTakenBack && state != kDropped)) {
    return false;
  }
  std::size_t covered = reader.position();
  if (!reader.space() || !reader.token(step) || (step != kNewWord && step != kFollowsWord) ||
      !reader.space() || !reader.token(label) || !reader.space() || !reader.number(count) ||
      !reader.lineEnd()) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    FilePart part;
    if (!readFilePart(reader, part)) return false;
    piece.files.push_back(std::move(part));
  }
  std::uint64_t sum = fnv1a(log.substr(covered, reader.position() - covered));
  std::uint64_t written = 0;
  if (!reader.word(kEndWord) || !reader.number(written, 16) || !reader.lineEnd() ||
      written != sum) {
    return false;
  }
  piece.end = reader.position();
  piece.kept = state == kKept;
  piece.follows = step == kFollowsWord;
  piece.label = std::string(label);
  return true;
}

LogContents readLogContents(std::string_view bytes) {
  LogContents log;
  log.size = bytes.size();
  LogReader reader(bytes);
  while (!reader.atEnd()) {
    Piece piece;
    if (!readPiece(reader, bytes, piece)) break;
    if (piece.follows && !log.entries.empty()) {
      log.entries.back().pieces.push_back(std::move(piece));
    } else {
      log.entries.push_back(Entry{{std::move(piece)}});
    }
  }
  for (const Entry& entry : log.entries) {
    if (entry.kept()) log.keptEnd = entry.end();
  }
  return log;
}

// The entries an undo may take back: the last ones kept, no more than the
// log keeps (in count and in bytes).
std::vector<const Entry*> entriesKept(const LogContents& log) {
  std::vector<const Entry*> kept;
  std::size_t bytes = 0;
  for (auto entry = log.entries.rbegin(); entry != log.entries.rend(); ++entry) {
    if (!entry->kept()) continue;
    bytes += entry->end() - entry->start();
    if (kept.size() == kMostUndoChanges || bytes > static_cast<std::size_t>(kMostUndoBytes)) break;
    kept.insert(kept.begin(), &*entry);
  }
  return kept;
}

// The log's bytes; empty when there is none (and existed, when asked, says
// whether it is there). A symbolic link in its place is refused.
std::string readLog(const std::string& path, bool* existed = nullptr) {
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0;
  if (existed != nullptr) *existed = there;
  if (!there) return "";
  if (S_ISLNK(st.st_mode)) throw SaveError(linkText(path));
  return readWholeFile(path, Links::NotFollowed);
}

// ---- what a change writes ----

Image readIfThere(const std::string& path) {
  if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
  return readWholeFile(path);
}

void applyWrite(Image& image, const FileWrite& write) {
  if (write.whole) {
    image = write.bytes;
    return;
  }
  if (!image) image.emplace();
  auto offset = static_cast<std::size_t>(write.offset);
  if (image->size() < offset + write.bytes.size()) image->resize(offset + write.bytes.size(), '\0');
  image->replace(offset, write.bytes.size(), write.bytes);
}

// The changes the journal holds, not made in the files yet (a batch).
std::vector<ChangeSet> changesPending(const std::string& prefix) {
  std::string path = dataPath(prefix, kJournalFileName);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return {};
  return readJournal(readWholeFile(path, Links::NotFollowed)).changes;
}

// The file's bytes as the journal's changes leave them.
Image imageNow(const std::string& prefix, const std::string& name,
               const std::vector<ChangeSet>& pending) {
  Image image = readIfThere(dataPath(prefix, name));
  for (const ChangeSet& change : pending) {
    for (const FileWrite& write : change.writes()) {
      if (write.fileName == name) applyWrite(image, write);
    }
  }
  return image;
}

// The image with the bytes that tell of another file as spaces, for telling
// what a change wrote.
std::string withoutOtherFilesField(const std::string& name, std::string image) {
  if (name != kArchiveMarkField.file || image.size() <= kArchiveMarkField.at) return image;
  std::size_t length = std::min(kArchiveMarkField.length, image.size() - kArchiveMarkField.at);
  image.replace(kArchiveMarkField.at, length, length, ' ');
  return image;
}

// Where two images of a file differ: runs of differing bytes at the same
// offsets (closer ones taken together), then the part past the shorter.
std::vector<Stretch> stretchesBetween(const std::string& before, const std::string& after) {
  std::vector<Stretch> stretches;
  const std::size_t common = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < common;) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (std::size_t j = end; j < common && j - end < kMostGapInStretch; ++j) {
      if (before[j] != after[j]) end = j + 1;
    }
    stretches.push_back(Stretch{i, before.substr(i, end - i), end - i});
    i = end;
  }
  if (before.size() != after.size()) {
    stretches.push_back(Stretch{common, before.substr(common), after.size() - common});
  }
  return stretches;
}

std::uint64_t printOf(const std::string& image, const std::vector<Stretch>& stretches) {
  std::uint64_t print = kFnvOffsetBasis;
  for (const Stretch& stretch : stretches) {
    print = fnv1a(std::string_view(image).substr(stretch.offset, stretch.afterLength), print);
  }
  return print;
}

// A data file's bytes as the caller read them, with the reservation held and
// the directory recovered (no change of the journal pending).
struct KnownImage {
  std::string_view fileName;
  const std::string* bytes = nullptr;
};

// What the writes change in each file the log keeps; nothing for a file they
// leave as it was. Throws FatalError when a file cannot be read. The file
// known is not read again, nor the journal for it alone.
std::vector<FilePart> partsOf(const std::string& prefix, const std::vector<FileWrite>& writes,
                              const KnownImage& known) {
  std::vector<std::string> names;
  for (const FileWrite& write : writes) {
    if (isKeptFile(write.fileName) &&
        std::find(names.begin(), names.end(), write.fileName) == names.end()) {
      names.push_back(write.fileName);
    }
  }
  if (names.empty()) return {};
  std::optional<std::vector<ChangeSet>> pending;  // read for the first file not known
  std::vector<FilePart> parts;
  for (const std::string& name : names) {
    const bool isKnown = known.bytes != nullptr && name == known.fileName;
    if (!isKnown && !pending) pending = changesPending(prefix);
    const Image before = isKnown ? Image(*known.bytes) : imageNow(prefix, name, *pending);
    Image after = before;
    for (const FileWrite& write : writes) {
      if (write.fileName == name) applyWrite(after, write);
    }
    const std::string from = withoutOtherFilesField(name, before.value_or(""));
    const std::string to = withoutOtherFilesField(name, after.value_or(""));
    std::vector<Stretch> stretches = stretchesBetween(from, to);
    if (stretches.empty() && before.has_value() == after.has_value()) continue;
    parts.push_back(FilePart{name, before.has_value(), from.size(), to.size(),
                             printOf(to, stretches), std::move(stretches)});
  }
  return parts;
}

std::string pieceBytes(const UndoNote& note, const std::vector<FilePart>& parts) {
  std::string text;
  text += ' ';
  text += note.step == UndoStep::FollowsTheLast ? kFollowsWord : kNewWord;
  text += ' ';
  text += note.label.empty() ? std::string("change") : note.label;
  text += ' ';
  text += std::to_string(parts.size());
  text += kLineEnd;
  for (const FilePart& part : parts) {
    text += std::string(kFileWord) + part.name + ' ' + (part.existed ? "1" : "0") + ' ' +
            std::to_string(part.sizeBefore) + ' ' + std::to_string(part.sizeAfter) + ' ' +
            fingerprintText(part.afterPrint) + ' ' + std::to_string(part.stretches.size());
    text += kLineEnd;
    for (const Stretch& stretch : part.stretches) {
      text += std::string(kStretchWord) + std::to_string(stretch.offset) + ' ' +
              std::to_string(stretch.before.size()) + ' ' + std::to_string(stretch.afterLength);
      text += kLineEnd;
      text += stretch.before;
      text += kLineEnd;
    }
  }
  std::uint64_t sum = fnv1a(text);
  return std::string(kPieceWord) + kKept + text + std::string(kEndWord) + fingerprintText(sum) +
         std::string(kLineEnd);
}

// ---- writing the log ----

void writeState(int fd, const Entry& entry, char state, const std::string& path) {
  for (const Piece& piece : entry.pieces) {
    writeAllAt(fd, std::string(1, state), static_cast<off_t>(piece.start + kStateAt), path);
  }
}

// The oldest entries kept that the piece leaves no room for: past the count
// of changes kept (a new change), or the bytes. The entry upkeep follows is
// never among them.
std::vector<const Entry*> droppedBy(const LogContents& log, std::size_t pieceSize, UndoStep step) {
  const std::vector<const Entry*> kept = entriesKept(log);
  std::size_t count = kept.size() + (step == UndoStep::NewChange ? 1 : 0);
  std::size_t bytes = pieceSize;
  for (const Entry* entry : kept) bytes += entry->end() - entry->start();
  std::vector<const Entry*> dropped;
  for (const Entry* entry : kept) {
    if (count <= kMostUndoChanges && bytes <= static_cast<std::size_t>(kMostUndoBytes)) break;
    if (step == UndoStep::FollowsTheLast && entry == kept.back()) break;
    dropped.push_back(entry);
    --count;
    bytes -= entry->end() - entry->start();
  }
  return dropped;
}

// Appends the piece where the entries kept end (cutting off what is dead
// past them), marks the entries it drops, and flushes both. On a failure
// the log is cut back there and the marks undone, or the log removed when
// the append made it.
void appendPiece(const std::string& path, const LogContents& log, const std::string& piece,
                 const std::vector<const Entry*>& dropped, bool existed) {
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kUndoLogMode));
  if (!fd && errno == ELOOP) throw SaveError(linkText(path));
  if (!fd) throw SaveError(fileErrorText(path, "cannot open the undo log", errno));
  const auto keptEnd = static_cast<off_t>(log.keptEnd);
  try {
    if (log.size > log.keptEnd && disk::truncate(fd.get(), keptEnd) != 0) {
      throw SaveError(fileErrorText(path, "cannot cut the undo log", errno));
    }
    writeAllAt(fd.get(), piece, keptEnd, path);
    for (const Entry* entry : dropped) writeState(fd.get(), *entry, kDropped, path);
    flushToDisk(fd.get(), path);
    if (fd.closeChecked() != 0) throw SaveError(fileErrorText(path, "cannot close", errno));
  } catch (const SaveError&) {
    if (!existed) {
      disk::unlink(path);
    } else {
      if (!fd) fd.reset(disk::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
      if (fd && disk::truncate(fd.get(), keptEnd) == 0) {
        try {
          for (const Entry* entry : dropped) writeState(fd.get(), *entry, kKept, path);
        } catch (const SaveError&) {
          // Dropped a little early: the change that failed had made room for itself.
        }
      }
    }
    throw;
  }
}

// The log made anew from the newest entries kept that leave room for the
// piece, and the piece.
void rewriteLog(const std::string& path, std::string_view bytes, const LogContents& log,
                const std::string& piece) {
  const std::vector<const Entry*> kept = entriesKept(log);
  const std::size_t room = static_cast<std::size_t>(kMostUndoBytes) - piece.size();
  std::size_t first = kept.size();
  std::size_t taken = 0;
  while (first > 0 && kept.size() - first + 1 < kMostUndoChanges) {
    std::size_t size = kept[first - 1]->end() - kept[first - 1]->start();
    if (taken + size > room) break;
    taken += size;
    --first;
  }
  std::string text;
  for (std::size_t i = first; i < kept.size(); ++i) {
    text += bytes.substr(kept[i]->start(), kept[i]->end() - kept[i]->start());
  }
  replaceFileAtomically(path, text + piece);
}

// The log's bytes as the changes the journal holds yet leave them; empty
// when there is none. FatalError when it cannot be read.
std::string logImageNow(const std::string& prefix, const std::string& path) {
  Image image = readLog(path);
  for (const ChangeSet& change : changesPending(prefix)) {
    for (const FileWrite& write : change.writes()) {
      if (write.fileName == kUndoLogFileName) applyWrite(image, write);
    }
  }
  return image.value_or("");
}

bool outgrown(const LogContents& log, std::size_t pieceSize) {
  std::size_t entries = 0;
  for (const Entry& entry : log.entries) entries += entry.kept();
  return entries >= std::size_t{kUndoTrimFactor} * kMostUndoChanges ||
         log.keptEnd + pieceSize > static_cast<std::size_t>(kUndoTrimFactor * kMostUndoBytes);
}

bool anyKept(const LogContents& log) {
  return std::any_of(log.entries.begin(), log.entries.end(),
                     [](const Entry& entry) { return entry.kept(); });
}

// ---- taking a change back ----

enum class PieceState { Made, NeverMade, Changed };

bool madeIn(const FilePart& part, const Image& image) {
  return image && image->size() == part.sizeAfter &&
         printOf(*image, part.stretches) == part.afterPrint;
}

bool neverMadeIn(const FilePart& part, const Image& image) {
  if (image.has_value() != part.existed) return false;
  const std::string& bytes = image ? *image : std::string();
  if (bytes.size() != part.sizeBefore) return false;
  return std::all_of(part.stretches.begin(), part.stretches.end(), [&](const Stretch& stretch) {
    return std::string_view(bytes).substr(stretch.offset, stretch.before.size()) == stretch.before;
  });
}

// The image as it was before the part.
Image imageBefore(const FilePart& part, const Image& image) {
  if (!part.existed) return std::nullopt;
  std::string bytes = image.value_or("");
  bytes.resize(part.sizeBefore, '\0');
  for (const Stretch& stretch : part.stretches) {
    bytes.replace(stretch.offset, stretch.before.size(), stretch.before);
  }
  return bytes;
}

// The files as an entry's pieces leave them, and as they were before it.
struct Undoing {
  std::map<std::string, Image> now;     // each file as it is
  std::map<std::string, Image> images;  // as it was before the entry
  bool made = false;                    // some piece of it is in the files
};

const Image& fileNow(const std::string& prefix, std::map<std::string, Image>& now,
                     const std::string& name) {
  auto found = now.find(name);
  if (found == now.end()) found = now.emplace(name, readIfThere(dataPath(prefix, name))).first;
  return found->second;
}

[[noreturn]] void refuseChangedSince(const std::string& prefix, const std::string& name) {
  throw FatalError(shownValue(dataPath(prefix, name)) +
                   " was changed since the last change kept in " + kUndoLogFileName +
                   ", by something that did not keep it there: that change cannot be taken back. "
                   "Nothing was written");
}

// Goes back through the entry's pieces, the last first: each one made is
// taken back in the images, each never made is passed over; a piece whose
// files hold neither its bytes after nor before is refused.
void undoInImages(const std::string& prefix, const Entry& entry, Undoing& undoing) {
  undoing.images.clear();
  undoing.made = false;
  for (auto piece = entry.pieces.rbegin(); piece != entry.pieces.rend(); ++piece) {
    PieceState state = PieceState::Made;
    bool neverMade = true;
    const FilePart* changed = nullptr;
    for (const FilePart& part : piece->files) {
      if (!undoing.images.count(part.name)) {
        undoing.images[part.name] = fileNow(prefix, undoing.now, part.name);
      }
      const Image& image = undoing.images[part.name];
      bool made = madeIn(part, image);
      neverMade = neverMade && neverMadeIn(part, image);
      if (!made && changed == nullptr) changed = &part;
    }
    if (changed != nullptr) state = neverMade ? PieceState::NeverMade : PieceState::Changed;
    if (state == PieceState::Changed) refuseChangedSince(prefix, changed->name);
    if (state == PieceState::NeverMade) continue;
    for (const FilePart& part : piece->files) {
      undoing.images[part.name] = imageBefore(part, undoing.images[part.name]);
    }
    undoing.made = true;
  }
}

// The writes that give the files back as they were.
ChangeSet undoChange(const std::string& prefix, Undoing& undoing) {
  ChangeSet change;
  change.setUndoNote(UndoNote{UndoStep::NotRecorded, ""});
  for (auto& [name, image] : undoing.images) {
    const Image& current = undoing.now.at(name);
    if (image == current) continue;
    if (!image) {
      // No identities kept is what an empty file of them says too.
      if (name != kJobIdsFileName) {
        throw FatalError(shownValue(dataPath(prefix, name)) +
                         " was made by the last change kept in " + kUndoLogFileName +
                         ", which therefore cannot be taken back. Nothing was written");
      }
      image = std::string();
    }
    if (isWrittenInPlace(name) && current && current->size() == image->size()) {
      for (const Stretch& stretch : stretchesBetween(*current, *image)) {
        change.writeAt(name, static_cast<std::int64_t>(stretch.offset),
                       image->substr(stretch.offset, stretch.afterLength));
      }
    } else {
      change.replaceWhole(name, *image);
    }
  }
  return change;
}

void markTakenBack(const Entry& entry, ChangeSet& change) {
  for (const Piece& piece : entry.pieces) {
    change.writeAt(kUndoLogFileName, static_cast<std::int64_t>(piece.start + kStateAt),
                   std::string(1, kTakenBack));
  }
}

// Cuts the log at offset: the entries past it are taken back or were never
// made. Throws SaveError naming the log.
void cutLogAt(const std::string& path, std::size_t offset) {
  UniqueFd fd(disk::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) throw SaveError(fileErrorText(path, "cannot open the undo log", errno));
  if (disk::truncate(fd.get(), static_cast<off_t>(offset)) != 0) {
    throw SaveError(fileErrorText(path, "cannot cut the undo log", errno));
  }
}

// The directory's prefix of a data file's path; nullopt for a path that is
// not the file of that name.
std::optional<std::string> prefixOf(const std::string& path, std::string_view fileName) {
  if (path.size() < fileName.size() ||
      std::string_view(path).substr(path.size() - fileName.size()) != fileName) {
    return std::nullopt;
  }
  return path.substr(0, path.size() - fileName.size());
}

UndoPiece preparePiece(const std::string& prefix, const std::vector<FileWrite>& writes,
                       const UndoNote& note, const KnownImage& known) {
  if (note.step == UndoStep::NotRecorded) return {};
  std::vector<FilePart> parts;
  try {
    parts = partsOf(prefix, writes, known);
  } catch (const FatalError&) {
    // A file that cannot be read (a directory in its place) fails the write
    // the change makes to it; the change is not kept, and one before it is
    // then refused by an undo as changed since.
    return {};
  }
  if (parts.empty()) return {};
  return UndoPiece{note.step, pieceBytes(note, parts)};
}

}  // namespace

UndoPiece prepareUndoPiece(const std::string& prefix, const std::vector<FileWrite>& writes,
                           const UndoNote& note) {
  return preparePiece(prefix, writes, note, {});
}

void keepUndoPiece(const std::string& prefix, const UndoPiece& piece) {
  if (piece.bytes.empty()) return;
  const std::string path = logPath(prefix);
  try {
    bool existed = false;
    const std::string bytes = readLog(path, &existed);
    const LogContents log = readLogContents(bytes);
    if (piece.step == UndoStep::FollowsTheLast && !anyKept(log)) return;  // nothing to follow
    if (piece.bytes.size() > static_cast<std::size_t>(kMostUndoBytes)) {
      // Too large to keep: nothing before it can be taken back either.
      if (existed && disk::unlink(path) != 0) {
        throw SaveError(fileErrorText(path, "cannot remove the undo log", errno));
      }
      return;
    }
    if (piece.step == UndoStep::NewChange && outgrown(log, piece.bytes.size())) {
      rewriteLog(path, bytes, log, piece.bytes);
    } else {
      appendPiece(path, log, piece.bytes, droppedBy(log, piece.bytes.size(), piece.step), existed);
    }
  } catch (const SaveError&) {
    throw;
  } catch (const FatalError& error) {
    throw SaveError(shownValue(path) + ": the undo log could not be read: " + error.what());
  }
}

std::optional<std::vector<FileWrite>> undoPieceWrites(const std::string& prefix,
                                                      const UndoPiece& piece) {
  if (piece.bytes.empty()) return std::vector<FileWrite>{};
  const std::string path = logPath(prefix);
  try {
    const std::string image = logImageNow(prefix, path);
    const LogContents log = readLogContents(image);
    if (piece.step == UndoStep::FollowsTheLast && !anyKept(log)) return std::vector<FileWrite>{};
    if (piece.bytes.size() > static_cast<std::size_t>(kMostUndoBytes) || log.size > log.keptEnd ||
        (piece.step == UndoStep::NewChange && outgrown(log, piece.bytes.size()))) {
      return std::nullopt;
    }
    std::vector<FileWrite> writes = {
        FileWrite{kUndoLogFileName, false, static_cast<std::int64_t>(log.keptEnd), piece.bytes}};
    for (const Entry* entry : droppedBy(log, piece.bytes.size(), piece.step)) {
      for (const Piece& dropped : entry->pieces) {
        writes.push_back(FileWrite{kUndoLogFileName, false,
                                   static_cast<std::int64_t>(dropped.start + kStateAt),
                                   std::string(1, kDropped)});
      }
    }
    return writes;
  } catch (const FatalError&) {
    return std::nullopt;  // kept on its own, which tells what is wrong with the log
  }
}

void recordBeforeImages(const std::string& prefix, const std::vector<FileWrite>& writes,
                        const UndoNote& note) {
  keepUndoPiece(prefix, prepareUndoPiece(prefix, writes, note));
}

void recordFileWrite(const std::string& path, FileWrite write, UndoStep step) {
  std::optional<std::string> prefix = prefixOf(path, write.fileName);
  if (!prefix) return;
  recordBeforeImages(*prefix, {std::move(write)}, UndoNote{step, "change"});
}

void replaceDataFileRecorded(const std::string& prefix, std::string_view fileName,
                             std::string_view bytes, const std::string* before) {
  const std::vector<FileWrite> writes = {
      FileWrite{std::string(fileName), true, 0, std::string(bytes)}};
  keepUndoPiece(prefix, preparePiece(prefix, writes, {}, KnownImage{fileName, before}));
  replaceFileAtomically(dataPath(prefix, fileName), bytes);
}

std::optional<TakenBack> takeBackLastChange(const std::string& prefix, const Alongside& alongside) {
  const std::string path = logPath(prefix);
  const std::string bytes = readLog(path);
  const LogContents log = readLogContents(bytes);
  const std::vector<const Entry*> kept = entriesKept(log);
  Undoing undoing;
  std::vector<const Entry*> passed;  // never made, or taken back
  for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry) {
    undoInImages(prefix, **entry, undoing);
    passed.push_back(*entry);
    if (!undoing.made) continue;
    ChangeSet change = undoChange(prefix, undoing);
    for (const Entry* gone : passed) markTakenBack(*gone, change);
    TakenBack taken{(*entry)->pieces.front().label, {}, {}, ""};
    for (const auto& [name, image] : undoing.images) {
      taken.before[name] = image;
      taken.after[name] = undoing.now.at(name);
    }
    if (alongside) change.add(alongside(taken));
    commitChanges(prefix, change);
    try {
      // Made again after the cut, the marks would fall on the next piece
      // kept where the cut one began: the journal that made them is settled
      // first.
      settleJournal(prefix);
      cutLogAt(path, (*entry)->start());
    } catch (const SaveError& error) {
      // Marked as taken back, it is passed over by the next undo and cut
      // off by the next change.
      taken.logNotCut = error.what();
    }
    return taken;
  }
  if (!passed.empty()) {
    try {
      cutLogAt(path, passed.back()->start());
    } catch (const SaveError&) {
      // They are passed over again by the next undo.
    }
  }
  return std::nullopt;
}

std::vector<std::string> keptChangeLabels(const std::string& prefix) {
  const std::string bytes = readLog(logPath(prefix));
  const LogContents log = readLogContents(bytes);
  std::vector<std::string> labels;
  for (const Entry* entry : entriesKept(log)) {
    labels.push_back(entry->pieces.front().label);
  }
  return labels;
}

}  // namespace orvante
