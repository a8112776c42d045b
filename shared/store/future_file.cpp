/*
 * Keeps future jobs in a file of fixed 75-byte records numbered from 1: record 1 is a header, jobs
 * follow from record 2. The encoding functions turn records into bytes and back, and FutureFile
 * moves those bytes through one descriptor while holding the last record number, the deletion
 * count and the next due key in memory. takeHeader fills these from the disk, so it comes before
 * the calls that rely on them. Record changes set them ahead of the header; maintainFutureFile
 * then rescans the jobs, brings the header up to date and, past a threshold of deletions, squeezes
 * the deleted records out.
 */
#include "shared/store/future_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/job_ids.h"
#include "shared/store/undo_log.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

// Field offsets within a 75-byte record.
constexpr int kDateAt = 0;          // effectiveDate / nextDueDate
// From here an offset can serve two fields, since header and job records share the layout: bytes
// 18 and 19 open a job's description but hold the header's count of deleted records.
constexpr int kSlotAt = 8;          // functionSlot / lastRecord
constexpr int kEnteredAt = 10;      // enteredDate / nextDueRecord
constexpr int kReservedAt = 12;     // header only
constexpr int kDescriptionAt = 18;  // description / deletedCount
constexpr int kRecurrenceAt = 73;   // recurrence / versionTag
constexpr int kVersionTagLength = 2;

// Takes exactly width bytes out, so the padded text must be exactly width long too, or the fields
// after it would leave their offsets.
void putText(std::string& bytes, int at, int width, std::string_view text) {
  bytes.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(width),
                padRight(text, width));
}

// Two bytes, low byte first whatever the machine: 300 is stored as 2C 01 and -1 as FF FF. Bits
// above the sixteenth are dropped.
void putInteger(std::string& bytes, int at, int value) {
  auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  bytes[static_cast<std::size_t>(at)] = static_cast<char>(word & 0xFF);
  bytes[static_cast<std::size_t>(at) + 1] = static_cast<char>(word >> 8);
}

std::string textAt(std::string_view bytes, int at, int width) {
  return std::string(bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(width)));
}

// Both bytes are read as unsigned, so that a low byte of 80 or more does not spill its sign into
// the high one; the last cast brings the sign back, and FE FF reads as -2.
int integerAt(std::string_view bytes, int at) {
  auto low = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)]);
  auto high = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at) + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// Record 1 is at 0, record 2 at 75, record 3 at 150. The offset of record n + 1 is also the size
// of a file of n whole records, as takeHeader uses it.
off_t offsetOf(int n) {
  return static_cast<off_t>(n - 1) * kFutureRecordSize;
}

std::string recordName(int n) {
  return "record " + std::to_string(n);
}

}  // namespace

// Bytes 20 to 72 belong to no header field and come out as spaces, so whatever a file held there
// does not survive a decoding and encoding.
std::string encodeFutureHeader(const FutureFileHeader& header) {
  std::string bytes(kFutureRecordSize, ' ');
  putText(bytes, kDateAt, kDateTextLength, header.nextDueDate);
  putInteger(bytes, kSlotAt, header.lastRecord);
  putInteger(bytes, kEnteredAt, header.nextDueRecord);
  putText(bytes, kReservedAt, kHeaderReservedLength, header.reserved);
  putInteger(bytes, kDescriptionAt, header.deletedCount);
  putText(bytes, kRecurrenceAt, kVersionTagLength, header.versionTag);
  return bytes;
}

FutureFileHeader decodeFutureHeader(std::string_view bytes) {
  FutureFileHeader header;
  header.nextDueDate = textAt(bytes, kDateAt, kDateTextLength);
  header.lastRecord = integerAt(bytes, kSlotAt);
  header.nextDueRecord = integerAt(bytes, kEnteredAt);
  header.reserved = textAt(bytes, kReservedAt, kHeaderReservedLength);
  header.deletedCount = integerAt(bytes, kDescriptionAt);
  header.versionTag = textAt(bytes, kRecurrenceAt, kVersionTagLength);
  return header;
}

std::string encodeFutureRecord(const FutureJobRecord& record) {
  std::string bytes(kFutureRecordSize, ' ');
  putText(bytes, kDateAt, kDateTextLength, record.effectiveDate);
  putInteger(bytes, kSlotAt, record.functionSlot);
  putText(bytes, kEnteredAt, kDateTextLength, record.enteredDate);
  putText(bytes, kDescriptionAt, kDescriptionLength, record.description);
  putInteger(bytes, kRecurrenceAt, record.recurrence);
  return bytes;
}

FutureJobRecord decodeFutureRecord(std::string_view bytes) {
  FutureJobRecord record;
  record.effectiveDate = textAt(bytes, kDateAt, kDateTextLength);
  record.functionSlot = integerAt(bytes, kSlotAt);
  record.enteredDate = textAt(bytes, kEnteredAt, kDateTextLength);
  record.description = textAt(bytes, kDescriptionAt, kDescriptionLength);
  record.recurrence = integerAt(bytes, kRecurrenceAt);
  return record;
}

// The image is the whole file, header included: for record 2 the slot is read from bytes 83 and
// 84. The image must reach that far; nothing here checks it.
int functionSlotInImage(std::string_view image, int n) {
  return integerAt(image, static_cast<int>(offsetOf(n)) + kSlotAt);
}

void setFunctionSlotInImage(std::string& image, int n, int slot) {
  putInteger(image, static_cast<int>(offsetOf(n)) + kSlotAt, slot);
}

bool hasCurrentVersionTag(const FutureFileHeader& header) {
  return header.versionTag == kFutureVersionTag;
}

DateKey nextDueKeyOf(const FutureFileHeader& header) {
  // "12-31-99" is the date of a header with no live job only with no record
  // named: with a record it is a job of December 31, 1999.
  bool namesAJob =
      header.nextDueRecord >= kFirstFutureJobRecord && header.nextDueRecord <= header.lastRecord;
  // A header naming record 5 when the last is 3 counts as having no live job, whatever its date
  // says, and the date is not parsed.
  if (!namesAJob || header.nextDueDate == kNoDateText) return kNoLiveJobKey;
  return dateKeyOf(header.nextDueDate);
}

void writeEmptyFutureFile(const std::string& path) {
  replaceFileAtomically(path, encodeFutureHeader(FutureFileHeader{}));
}

FutureFile FutureFile::open(const std::string& path) {
  UniqueFd fd(disk::open(path, O_RDWR | O_CLOEXEC));
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  return FutureFile(std::move(fd), path);
}

// Opened around the counted disk table because it changes nothing. The descriptor is read-only, so
// the writing methods fail on a file opened this way.
FutureFile FutureFile::openForReading(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  return FutureFile(std::move(fd), path);
}

// Needed once the file has been replaced: the old descriptor still leads to the old file, which no
// longer has the name. The old one is given up only after the new one is open.
void FutureFile::reopen() {
  UniqueFd fd(disk::open(path_, O_RDWR | O_CLOEXEC));
  if (!fd) throw FatalError(fileErrorText(path_, "cannot open again", errno));
  fd_ = std::move(fd);
}

std::string FutureFile::readBytes(int n) {
  std::string bytes(kFutureRecordSize, ' ');
  std::size_t got = readAllAt(fd_.get(), bytes.data(), bytes.size(), offsetOf(n), path_);
  // A record cut short is refused like an absent one: in a file of 200 bytes, record 3 starts at
  // 150 and has only 50 of its 75 bytes.
  if (got < bytes.size()) {
    throw FatalError(shownValue(path_) + ": " + recordName(n) + " is beyond the end of the file.");
  }
  return bytes;
}

// Whether record n holds the bytes already (a record cut short does not).
bool FutureFile::holdsBytes(int n, const std::string& bytes) {
  std::string held(bytes.size(), ' ');
  std::size_t got = readAllAt(fd_.get(), held.data(), held.size(), offsetOf(n), path_);
  return got == held.size() && held == bytes;
}

// A journal whose removal has not reached the disk can come back after a power cut, and its
// recovery would put older bytes over records written since. The directory is therefore flushed
// before this object's first direct write; if that throws, the flag stays unset and the next write
// tries again.
void FutureFile::settleJournalOnce() {
  if (journalSettled_) return;
  // The journal is in the directory of the file, the data directory: its
  // flush is settleJournal's.
  flushDirectoryOf(path_);
  journalSettled_ = true;
}

void FutureFile::writeBytes(int n, const std::string& bytes, UndoStep step) {
  settleJournalOnce();
  // Logged while the file still holds the old bytes, which the write below takes away.
  recordFileWrite(path_, FileWrite{kFutureFileName, false, offsetOf(n), bytes}, step);
  writeAllAt(fd_.get(), bytes, offsetOf(n), path_);
  flushToDisk(fd_.get(), path_);
}

// A file shorter than one record answers false instead of throwing as readHeader does, so an empty
// file is reported as one of another version.
bool FutureFile::hasVersionTag() {
  std::string bytes(kFutureRecordSize, ' ');
  if (readAllAt(fd_.get(), bytes.data(), bytes.size(), 0, path_) < bytes.size()) return false;
  return hasCurrentVersionTag(decodeFutureHeader(bytes));
}

// The members are set only after every check has passed: a refused header leaves them as they
// were.
FutureFileHeader FutureFile::takeHeader() {
  FutureFileHeader header = readHeader();
  if (header.lastRecord < 1 || header.lastRecord > kMaxFutureRecords) {
    throw FatalError(shownValue(path_) + ", record 1: the last record number is " +
                     std::to_string(header.lastRecord) + "; it must be 1 to 100.");
  }
  if (header.deletedCount < 0) {
    throw FatalError(shownValue(path_) + ", record 1: the count of deleted records is " +
                     std::to_string(header.deletedCount) + "; it cannot be negative.");
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) throw FatalError(fileErrorText(path_, "cannot read", errno));
  // With a last record of 3 the file needs 225 bytes; at 200 it is refused as holding only 2. A
  // longer file is accepted, since a squeeze leaves old bytes beyond the last record.
  if (st.st_size < offsetOf(header.lastRecord + 1)) {
    throw FatalError(shownValue(path_) + ", record 1: the header names " +
                     std::to_string(header.lastRecord) + " records but the file holds only " +
                     std::to_string(st.st_size / kFutureRecordSize) + ".");
  }
  lastRecord_ = header.lastRecord;
  deletedCount_ = header.deletedCount;
  nextDueKey_ = nextDueKeyOf(header);
  futureChanged_ = false;
  return header;
}

// The tag is checked first: without it the numbers of the header mean nothing, and the error would
// blame a count instead of the version.
void takeCheckedHeader(FutureFile& file) {
  if (!file.hasVersionTag()) {
    throw FatalError(shownValue(file.path()) + ": not a future-jobs file of this version (no \"" +
                     std::string(kFutureVersionTag) + "\" tag), which nothing converts. " +
                     kSetAsideRemedy);
  }
  file.takeHeader();
}

FutureFileHeader FutureFile::readHeader() {
  return decodeFutureHeader(readBytes(1));
}

void FutureFile::writeHeader(const FutureFileHeader& header) {
  std::string bytes = encodeFutureHeader(header);
  // A header that would not change costs no undo entry, no write and no flush. Otherwise it is
  // logged as following the last step, where writeRecord logs a new change.
  if (!holdsBytes(1, bytes)) writeBytes(1, bytes, UndoStep::FollowsTheLast);
}

FutureJobRecord FutureFile::readRecord(int n) {
  return decodeFutureRecord(readBytes(n));
}

void FutureFile::writeRecord(int n, const FutureJobRecord& record) {
  writeBytes(n, encodeFutureRecord(record), UndoStep::NewChange);
}

// The index is the record number, so elements 0 and 1 are blank fillers. With a last record of 4
// the result has 5 elements, read from 225 bytes.
std::vector<FutureJobRecord> FutureFile::readAllRecords() {
  std::vector<FutureJobRecord> records(static_cast<std::size_t>(lastRecord_) + 1);
  if (lastRecord_ < kFirstFutureJobRecord) return records;
  std::string bytes(static_cast<std::size_t>(lastRecord_ - 1) * kFutureRecordSize, ' ');
  std::size_t got =
      readAllAt(fd_.get(), bytes.data(), bytes.size(), offsetOf(kFirstFutureJobRecord), path_);
  if (got < bytes.size()) {
    // Names the first record not read whole: 160 bytes got hold two records, 2 and 3, so record 4
    // is named.
    throw FatalError(shownValue(path_) + ": " +
                     recordName(kFirstFutureJobRecord + static_cast<int>(got / kFutureRecordSize)) +
                     " is beyond the end of the file.");
  }
  for (int n = kFirstFutureJobRecord; n <= lastRecord_; ++n) {
    std::size_t at = static_cast<std::size_t>(n - kFirstFutureJobRecord) * kFutureRecordSize;
    records[static_cast<std::size_t>(n)] =
        decodeFutureRecord(std::string_view(bytes).substr(at, kFutureRecordSize));
  }
  return records;
}

// Only adds to the change: neither the disk nor the members move here, and noteWritten brings the
// members up once the change is made. A record past the last takes the header into the same
// change, so that the two cannot part; the deletion count comes from memory, which may be ahead of
// the disk.
void FutureFile::prepareWrite(int n, const FutureJobRecord& record, ChangeSet& change) {
  change.writeAt(kFutureFileName, offsetOf(n), encodeFutureRecord(record));
  if (n <= lastRecord_) return;
  FutureFileHeader header = readHeader();
  header.lastRecord = n;
  header.deletedCount = deletedCount_;
  change.writeAt(kFutureFileName, offsetOf(1), encodeFutureHeader(header));
}

// The next due key is not worked out here; the flag makes the next maintainFutureFile do it with a
// full pass.
void FutureFile::noteWritten(int n, Counted counted) {
  if (n > lastRecord_) lastRecord_ = n;
  if (counted == Counted::Deletion) ++deletedCount_;
  futureChanged_ = true;
}

// Answers the new record's number, or 0 with nothing written when the file is full. The record
// goes before the header: a stop between the two leaves bytes past the last record, which readers
// pass over, rather than a header naming a record that is not there.
int FutureFile::append(const FutureJobRecord& record) {
  if (isFull()) return 0;
  writeRecord(lastRecord_ + 1, record);
  FutureFileHeader header = readHeader();
  header.lastRecord = lastRecord_ + 1;
  header.deletedCount = deletedCount_;
  writeHeader(header);
  return ++lastRecord_;
}

FutureJobRecord deletedVersionOf(FutureJobRecord record) {
  record.effectiveDate = kNoDateText;
  record.description = kFutureDeletedDescription;
  return record;
}

// The record keeps its place and the others their numbers until a squeeze. The count grows in
// memory only; the header gets it later.
void FutureFile::markDeleted(int n) {
  writeRecord(n, deletedVersionOf(readRecord(n)));
  ++deletedCount_;
  futureChanged_ = true;
}

namespace {

// Record 0 means no job found. The key starts at that of no live job, so the first dated job at or
// before it takes over.
struct Candidate {
  DateText date = kLatestDateText;
  DateKey key = kNoLiveJobKey;
  int record = 0;
};

}  // namespace

// Makes the choice of maintainFutureFile again without writing, and compares it with the header on
// the disk.
bool headerNamesTheNextDueJob(FutureFile& file) {
  Candidate candidate;
  const std::vector<FutureJobRecord> records = file.readAllRecords();  // one read
  for (int r = kFirstFutureJobRecord; r <= file.lastRecord(); ++r) {
    const FutureJobRecord& record = records[static_cast<std::size_t>(r)];
    if (record.isDeleted()) continue;
    DateKey key = dateKeyOf(record.effectiveDate);
    // Equal dates go to the later record: with records 2 and 4 due on the same day, 4 is the one
    // the header must name.
    if (key != kNoDateKey && key <= candidate.key) candidate = Candidate{"", key, r};
  }
  FutureFileHeader header = file.readHeader();
  DateKey named = nextDueKeyOf(header);
  if (candidate.record == 0) return named == kNoLiveJobKey;
  return named == candidate.key && header.nextDueRecord == candidate.record;
}

namespace {

// The future lines of the identities after a squeeze: the record kept i-th
// (numbered 2 + i) was record from[i].
JobIds idsAfterSqueeze(const JobIds& ids, const std::vector<int>& from) {
  // With from holding 2, 4 and 5, the identity at place 4 moves to 3 and the one at 5 to 4, while
  // a line at place 3 is dropped with its deleted record. The other identities are copied
  // untouched.
  JobIds after = ids;
  after.future.clear();
  for (std::size_t i = 0; i < from.size(); ++i) {
    for (const JobIdLine& line : ids.future) {
      if (line.place != from[i]) continue;
      JobIdLine moved = line;
      moved.place = kFirstFutureJobRecord + static_cast<int>(i);
      after.future.push_back(moved);
    }
  }
  return after;
}

// The squeezed file and the identities in one change; ids then holds what
// the disk holds.
void replaceWithIds(const std::string& path, const std::string& image, JobIds after, JobIds& ids) {
  // The path must end in the file's own name: what is left is the prefix that the names in the
  // change are taken from.
  const std::string prefix = path.substr(0, path.size() - std::string_view(kFutureFileName).size());
  ChangeSet change;
  change.replaceWhole(kFutureFileName, image);
  change.replaceWhole(kJobIdsFileName, jobIdsBytes(after));
  change.setUndoNote(UndoNote{UndoStep::FollowsTheLast});
  // Another exception passes with ids untouched, still matching the unsqueezed file.
  try {
    commitChanges(prefix, change);
  } catch (const ChangePending&) {
    ids = std::move(after);  // decided: the next start makes it
    throw;
  }
  ids = std::move(after);
}

}  // namespace

// With ids given, a squeeze renumbers them together with the records; without, the file alone is
// replaced.
MaintenanceResult maintainFutureFile(FutureFile& file, JobIds* ids) {
  MaintenanceResult result;
  // No job was marked as changed, so the next due date and record stay as the disk has them and
  // only the counts and the tag are set. When these agree already, nothing is written.
  if (!file.futureChanged_) {
    FutureFileHeader header = file.readHeader();
    header.lastRecord = file.lastRecord_;
    header.deletedCount = file.deletedCount_;
    header.versionTag = kFutureVersionTag;
    file.writeHeader(header);
    return result;
  }
  result.fullPass = true;
  result.compacted = file.deletedCount_ >= kCompactAtDeletions;
  Candidate candidate;
  int shift = 0;
  std::vector<FutureJobRecord> kept;  // the records for positions 2, 3, ... when compacting
  std::vector<int> keptFrom;          // the number each kept record had
  const int lastAtStart = file.lastRecord_;
  const std::vector<FutureJobRecord> records = file.readAllRecords();  // one read
  for (int r = kFirstFutureJobRecord; r <= lastAtStart; ++r) {
    FutureJobRecord record = records[static_cast<std::size_t>(r)];
    if (record.isDeleted()) {
      if (result.compacted) ++shift;
      continue;
    }
    DateKey key = dateKeyOf(record.effectiveDate);
    if (key == kNoDateKey) {
      record.effectiveDate = kNoDateText;
      file.writeBytes(r, encodeFutureRecord(record), UndoStep::FollowsTheLast);
    }
    // The candidate is kept under the number it will have after the squeeze. With records 3 and 5
    // of 2 to 6 deleted, record 6 meets a shift of 2 and becomes 4, which is also the new last
    // record. Without a squeeze the shift stays 0.
    if (key <= candidate.key) candidate = Candidate{record.effectiveDate, key, r - shift};
    if (result.compacted) {
      kept.push_back(record);
      keptFrom.push_back(r);
    }
  }

  FutureFileHeader header;
  header.nextDueDate = candidate.date;
  header.nextDueRecord = candidate.record;
  header.lastRecord = file.lastRecord_ - shift;
  header.deletedCount = result.compacted ? 0 : file.deletedCount_;
  if (result.compacted) {
    // The squeezed file is built whole and put in place of the old one; the
    // bytes beyond the new last record stay as they were.
    std::string image = readWholeFile(file.path_);
    image.replace(0, kFutureRecordSize, encodeFutureHeader(header));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      int n = kFirstFutureJobRecord + static_cast<int>(i);
      image.replace(static_cast<std::size_t>(offsetOf(n)), kFutureRecordSize,
                    encodeFutureRecord(kept[i]));
    }
    if (ids) {
      // An exception from here skips the reopening and the new counts below, so the object goes on
      // describing the unsqueezed file.
      replaceWithIds(file.path_, image, idsAfterSqueeze(*ids, keptFrom), *ids);
    } else {
      // The order of writeBytes, repeated because this replacement does not pass through it:
      // journal settled, undo logged, then the file changed.
      file.settleJournalOnce();
      recordFileWrite(file.path_, FileWrite{kFutureFileName, true, 0, image},
                      UndoStep::FollowsTheLast);
      replaceFileAtomically(file.path_, image);
    }
    file.reopen();
  } else {
    file.writeHeader(header);
  }
  // Memory follows only after the disk. The flag is cleared last, so a pass that threw is made in
  // full again by the next call.
  file.lastRecord_ = header.lastRecord;
  file.deletedCount_ = header.deletedCount;
  file.nextDueKey_ = candidate.key;
  file.futureChanged_ = false;
  return result;
}

}  // namespace orvante
