// HISTORY.OVT, the history of finished jobs: fixed 69-byte records, record 1
// the header (last record number and archive marker), records 2..L one job
// each, only ever appended or corrected in place.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/store/change_journal.h"
#include "shared/store/unique_fd.h"

namespace orvante {

inline constexpr const char* kHistoryFileName = "HISTORY.OVT";
inline constexpr int kHistoryRecordSize = 69;
inline constexpr int kMaxHistoryRecord = 32767;  // the largest 16-bit last-record number
inline constexpr int kHistoryFunctionLength = 6;
inline constexpr char kArchiveCurrentMarker = '#';
inline constexpr char kArchiveStaleMarker = '%';
// Where the marker stands in the header (byte 9, then 54 spaces up to byte 63).
inline constexpr int kArchiveMarkAt = 8;
inline constexpr int kArchiveMarkLength = 55;

struct HistoryHeader {
  int lastRecord = 1;  // L: jobs are in records 2..L; 0 for a file without record 1
  char archiveMarker = ' ';
  std::string carried;  // bytes 64-69, kept by every write of record 1
};

struct HistoryRecord {
  DateText date;            // 8 characters
  std::string description;  // 55
  std::string function;     // 6; six spaces for a job without function
  std::string id = {};      // the job's identity (job_ids.h), not in the file; empty for none
};

std::string encodeHistoryRecord(const HistoryRecord& record);
HistoryRecord decodeHistoryRecord(std::string_view bytes);
HistoryHeader decodeHistoryHeader(std::string_view bytes);

class HistoryFile {
 public:
  // orv's opening: opens the file, creating it when there is none, and
  // writes a new header (L = 1, spaces) when it does not hold record 1.
  // Throws FatalError naming the file when it cannot be opened or its header
  // holds a last record number below 1.
  static HistoryFile OpenHistory(const std::string& path);
  // The viewer's opening: creates an empty file when there is none but
  // writes nothing; a file without a whole record 1 has L = 0.
  static HistoryFile openForViewing(const std::string& path);

  const std::string& path() const { return path_; }
  int lastRecord() const { return lastRecord_; }
  // The records the file holds, a last one cut short counted in.
  int recordsHeld() const;

  // The writes that append the records, added to change: each in turn as
  // record L + 1, then L into the header (bytes 9-69 kept). False, with
  // nothing added, when they would take L beyond 32767. The file counts them
  // in lastRecord() once the change is decided (committed, or left pending to
  // be made at the next start); until then, the file stays where it is and
  // no other append is prepared.
  bool prepareAppend(const std::vector<HistoryRecord>& records, ChangeSet& change);
  // "%" (stale) or "#" (current) and 54 spaces into header bytes 9-63.
  void markArchiveStale();
  void markArchiveCurrent();

  HistoryHeader readHeader();
  // Record n; bytes the file does not hold read as spaces.
  HistoryRecord readRecord(int n);
  // The bytes of records first..first + count - 1 in one read, for reading a
  // long stretch of the history in one pass; bytes the file does not hold
  // read as spaces.
  std::string readRecordBlock(int first, int count);
  void rewriteRecord(int n, const HistoryRecord& record);
  // The same write as a part of change, to be committed through the journal.
  void prepareRewrite(int n, const HistoryRecord& record, ChangeSet& change) const;

 private:
  HistoryFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  static HistoryFile openOrCreate(const std::string& path);
  std::string readBytes(int n);
  void writeBytes(int n, const std::string& bytes);
  void writeMarker(char marker);
  // Before the first write in place outside the journal (the undo log's
  // piece for it first among them): settleJournal, once.
  void settleJournalOnce();

  UniqueFd fd_;
  std::string path_;
  int lastRecord_ = 0;
  bool journalSettled_ = false;
};

}  // namespace orvante
