/*
 * Maps numbered 69-byte records to file offsets, with record 1 holding the number of the last one.
 * Opening sets lastRecord_ from that header, and prepareAppend moves it on once its change is
 * decided. The prepare functions only add writes to a ChangeSet, while the marker and
 * rewriteRecord go through writeBytes, which settles the journal, writes in place and flushes.
 * Reads fill what the file lacks with spaces, so the decoders can cut at fixed offsets.
 */
#include "shared/store/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/undo_log.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

// Field offsets within a 69-byte record, counted from 0.
constexpr int kDateAt = 0;
constexpr int kDescriptionAt = 8;
constexpr int kFunctionAt = 63;
constexpr int kHeaderFillerAt = 2;  // bytes 3-8, spaces with every L
constexpr int kHeaderFillerLength = 6;
constexpr int kMarkerAt = kArchiveMarkAt;
constexpr int kMarkerFieldLength = kArchiveMarkLength;
// The place the function has in a job record; the marker field ends just before it (8 + 55 = 63).
constexpr int kCarriedAt = 63;  // bytes 64-69
constexpr int kCarriedLength = 6;
constexpr mode_t kNewFileMode = 0666;

// Records count from 1, so record 1 is at 0 and record 3 at 138. The cast comes before the
// product, which is then worked out in off_t.
off_t offsetOf(int n) {
  return static_cast<off_t>(n - 1) * kHistoryRecordSize;
}

std::size_t at(int offset) {
  return static_cast<std::size_t>(offset);
}

void putLastRecord(std::string& header, int lastRecord) {
  auto word = static_cast<std::uint16_t>(lastRecord);
  header[0] = static_cast<char>(word & 0xFF);
  header[1] = static_cast<char>(word >> 8);
  header.replace(at(kHeaderFillerAt), at(kHeaderFillerLength), kHeaderFillerLength, ' ');
}

// The bytes pass through uint8_t so that one above 127 is not sign-extended into the other. The
// word is then read as signed: 2C 01 gives 300 and FF FF gives -1, so a count above 32767 shows up
// as negative.
int lastRecordOf(std::string_view header) {
  auto low = static_cast<std::uint8_t>(header[0]);
  auto high = static_cast<std::uint8_t>(header[1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

std::string encodeHistoryRecord(const HistoryRecord& record) {
  return padRight(record.date, kDateTextLength) + padRight(record.description, kDescriptionLength) +
         padRight(record.function, kHistoryFunctionLength);
}

HistoryRecord decodeHistoryRecord(std::string_view bytes) {
  HistoryRecord record;
  record.date = std::string(bytes.substr(at(kDateAt), at(kDateTextLength)));
  record.description = std::string(bytes.substr(at(kDescriptionAt), at(kDescriptionLength)));
  record.function = std::string(bytes.substr(at(kFunctionAt), at(kHistoryFunctionLength)));
  return record;
}

HistoryHeader decodeHistoryHeader(std::string_view bytes) {
  HistoryHeader header;
  header.lastRecord = lastRecordOf(bytes);
  header.archiveMarker = bytes[at(kMarkerAt)];
  header.carried = std::string(bytes.substr(at(kCarriedAt), at(kCarriedLength)));
  return header;
}

HistoryFile HistoryFile::openOrCreate(const std::string& path) {
  UniqueFd fd(disk::open(path, O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode));
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  return HistoryFile(std::move(fd), path);
}

HistoryFile HistoryFile::openForViewing(const std::string& path) {
  HistoryFile file = openOrCreate(path);
  std::string header(kHistoryRecordSize, ' ');
  bool whole = readAllAt(file.fd_.get(), header.data(), header.size(), 0, path) == header.size();
  // A short header must not be decoded: two spaces would read as 0x2020, record number 8224.
  file.lastRecord_ = whole ? lastRecordOf(header) : 0;
  return file;
}

HistoryFile HistoryFile::OpenHistory(const std::string& path) {
  HistoryFile file = openOrCreate(path);
  std::string header(kHistoryRecordSize, ' ');
  if (readAllAt(file.fd_.get(), header.data(), header.size(), 0, path) < header.size()) {
    header.assign(kHistoryRecordSize, ' ');
    putLastRecord(header, 1);
    file.writeBytes(1, header);
  }
  file.lastRecord_ = lastRecordOf(header);
  if (file.lastRecord_ < 1) {
    throw FatalError(shownValue(path) + ", record 1: the last record number is " +
                     std::to_string(file.lastRecord_) + "; it must be 1 to 32767.");
  }
  // An append goes right after the last record: one counted beyond the end
  // of the file would leave a gap of made-up records before it.
  int held = file.recordsHeld();
  if (held < file.lastRecord_) {
    throw FatalError(shownValue(path) + ", record 1: the last record number is " +
                     std::to_string(file.lastRecord_) + ", but the file holds only " +
                     std::to_string(held) + (held == 1 ? " record." : " records."));
  }
  return file;
}

// Rounds up to whole records: 138 bytes are 2 records, 139 bytes are 3.
int HistoryFile::recordsHeld() const {
  struct stat status {};
  if (::fstat(fd_.get(), &status) != 0) {
    throw FatalError(fileErrorText(path_, "cannot read", errno));
  }
  // A last record cut short still counts: it is read padded with spaces.
  off_t records = (status.st_size + kHistoryRecordSize - 1) / kHistoryRecordSize;
  // Capped while still an off_t, so that the size of a huge file cannot overflow the int.
  return static_cast<int>(std::min<off_t>(records, kMaxHistoryRecord));
}

std::string HistoryFile::readBytes(int n) {
  std::string bytes(kHistoryRecordSize, ' ');
  std::size_t got = readAllAt(fd_.get(), bytes.data(), bytes.size(), offsetOf(n), path_);
  bytes.replace(got, bytes.size() - got, bytes.size() - got, ' ');
  return bytes;
}

void HistoryFile::settleJournalOnce() {
  if (journalSettled_) return;
  // The journal is in the directory of the file, the data directory: its
  // flush is settleJournal's.
  flushDirectoryOf(path_);
  journalSettled_ = true;
}

// The undo log is not written here; rewriteRecord adds its piece itself before it calls this.
void HistoryFile::writeBytes(int n, const std::string& bytes) {
  settleJournalOnce();
  writeAllAt(fd_.get(), bytes, offsetOf(n), path_);
  flushToDisk(fd_.get(), path_);
}

// With lastRecord_ 5 and two records the writes are record 6, a header with 6, record 7, a header
// with 7: a record goes in ahead of the header that counts it. An empty list adds no write and
// returns true.
bool HistoryFile::prepareAppend(const std::vector<HistoryRecord>& records, ChangeSet& change) {
  // Compared as room left: at 32760 seven records fit, and eight are refused before anything is
  // added.
  if (static_cast<int>(records.size()) > kMaxHistoryRecord - lastRecord_) return false;
  std::string header = readBytes(1);
  int last = lastRecord_;
  for (const HistoryRecord& record : records) {
    ++last;
    putLastRecord(header, last);
    change.writeAt(kHistoryFileName, offsetOf(last), encodeHistoryRecord(record));
    change.writeAt(kHistoryFileName, offsetOf(1), header);
  }
  // Holds a pointer to this object, which must not be moved or destroyed before the decision.
  // Until then lastRecord_ is unchanged, and a second append prepared would use the same record
  // numbers.
  change.whenDecided([this, last] { lastRecord_ = last; });
  return true;
}

// Reads the header afresh and replaces only the marker field, so the last record number and bytes
// 64-69 go back as they were.
void HistoryFile::writeMarker(char marker) {
  std::string header = readBytes(1);
  header.replace(at(kMarkerAt), at(kMarkerFieldLength), kMarkerFieldLength, ' ');
  header[at(kMarkerAt)] = marker;
  writeBytes(1, header);
}

void HistoryFile::markArchiveStale() {
  writeMarker(kArchiveStaleMarker);
}

void HistoryFile::markArchiveCurrent() {
  writeMarker(kArchiveCurrentMarker);
}

HistoryHeader HistoryFile::readHeader() {
  return decodeHistoryHeader(readBytes(1));
}

HistoryRecord HistoryFile::readRecord(int n) {
  return decodeHistoryRecord(readBytes(n));
}

std::string HistoryFile::readRecordBlock(int first, int count) {
  std::string bytes(static_cast<std::size_t>(count) * kHistoryRecordSize, ' ');
  std::size_t got = readAllAt(fd_.get(), bytes.data(), bytes.size(), offsetOf(first), path_);
  bytes.replace(got, bytes.size() - got, bytes.size() - got, ' ');
  return bytes;
}

void HistoryFile::rewriteRecord(int n, const HistoryRecord& record) {
  std::string bytes = encodeHistoryRecord(record);
  // Settled here although writeBytes does it too, because the undo log's piece is written first;
  // the later call then returns at once.
  settleJournalOnce();
  recordFileWrite(path_, FileWrite{kHistoryFileName, false, offsetOf(n), bytes});
  writeBytes(n, bytes);
}

void HistoryFile::prepareRewrite(int n, const HistoryRecord& record, ChangeSet& change) const {
  change.writeAt(kHistoryFileName, offsetOf(n), encodeHistoryRecord(record));
}

}  // namespace orvante
