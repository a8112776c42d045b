// FUTDAT.OVT, the future-jobs file: fixed 75-byte records, record 1 the
// header, records 2..lastRecord the future jobs. Every change is written at
// once, record by record; the header reaches the disk through the
// maintenance pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/store/change_journal.h"
#include "shared/store/unique_fd.h"

namespace orvante {

struct JobIds;

// What works for a future file that this version cannot read: nothing
// converts it, and only a missing one is made anew.
inline constexpr const char* kSetAsideRemedy =
    "To go on without its jobs, rename it (it stays for reading) and start orv, which then "
    "offers to make an empty one.";

inline constexpr const char* kFutureFileName = "FUTDAT.OVT";
inline constexpr int kFutureRecordSize = 75;
inline constexpr int kMaxFutureRecords = 100;  // the header and 99 jobs
inline constexpr int kFirstFutureJobRecord = 2;
inline constexpr int kCompactAtDeletions = 11;
inline constexpr const char* kFutureVersionTag = "V4";
inline constexpr const char* kFutureDeletedDescription = "EMPTY";
inline constexpr int kOneTime = 1;               // recurrence of every new record
inline constexpr int kHeaderReservedLength = 6;  // header bytes 12-17

struct FutureFileHeader {
  DateText nextDueDate = kLatestDateText;
  int lastRecord = 1;
  int nextDueRecord = 0;
  std::string reserved = std::string(kHeaderReservedLength, ' ');  // bytes 12-17 as read
  int deletedCount = 0;
  std::string versionTag = kFutureVersionTag;
};

struct FutureJobRecord {
  DateText effectiveDate = kNoDateText;  // "00-00-00" marks a deleted record
  int functionSlot = 0;
  DateText enteredDate = kNoDateText;
  std::string description;  // 55 characters
  int recurrence = kOneTime;
  std::string id = {};  // the job's identity (job_ids.h), not in the file; empty for none yet

  bool isDeleted() const { return effectiveDate == kNoDateText; }
};

// The record deleted: "00-00-00" and "EMPTY", its other fields kept.
FutureJobRecord deletedVersionOf(FutureJobRecord record);

// The 75 bytes of a record and back. Texts are cut or space-filled to their
// fields; integers are 16-bit little-endian.
std::string encodeFutureHeader(const FutureFileHeader& header);
FutureFileHeader decodeFutureHeader(std::string_view bytes);
std::string encodeFutureRecord(const FutureJobRecord& record);
FutureJobRecord decodeFutureRecord(std::string_view bytes);

// The function slot of record n (2 or more) within the bytes of a whole
// file, and its change in place; the other bytes stay as they are. The
// image must hold record n.
int functionSlotInImage(std::string_view image, int n);
void setFunctionSlotInImage(std::string& image, int n, int slot);

bool hasCurrentVersionTag(const FutureFileHeader& header);
// The key of the next due job the header names; kNoLiveJobKey when it names
// none: date "00-00-00", or a record that is not a job record (0 among them,
// as in the "12-31-99" header of a file with no live job).
DateKey nextDueKeyOf(const FutureFileHeader& header);

// Creates (or replaces) the file as an empty future file: "12-31-99",
// lastRecord 1, nextDueRecord 0, deletedCount 0, "V4".
void writeEmptyFutureFile(const std::string& path);

struct MaintenanceResult {
  bool fullPass = false;
  bool compacted = false;  // record numbers changed: an in-memory list of them is stale
};

class FutureFile {
 public:
  // Opens the file for reading and writing. Throws FatalError naming the file
  // when it cannot be opened.
  static FutureFile open(const std::string& path);
  // Opens the file for reading only, for a reader that changes nothing.
  static FutureFile openForReading(const std::string& path);

  const std::string& path() const { return path_; }

  // Whether record 1 is complete and carries "V4".
  bool hasVersionTag();
  // Reads record 1, checks it (lastRecord 1..100, deletedCount not negative,
  // the file holding lastRecord records) and takes lastRecord, deletedCount
  // and nextDueKey from it. Throws FatalError naming the file and the fault.
  FutureFileHeader takeHeader();

  FutureFileHeader readHeader();
  // Writes record 1 and flushes it; nothing at all when the file holds those
  // bytes there already. The header is upkeep: the undo
  // log keeps its change with the change before it.
  void writeHeader(const FutureFileHeader& header);
  // Record n, 2 or more. Throws FatalError when the file does not hold it.
  FutureJobRecord readRecord(int n);
  void writeRecord(int n, const FutureJobRecord& record);

  // Records 0..lastRecord in one read (0 and 1 left empty), for a pass over
  // all of them.
  std::vector<FutureJobRecord> readAllRecords();
  // Record n written as part of a change (see change_journal.h), for a
  // change made together with another file's; noteWritten then counts it
  // once the change is committed (an append; a deletion when counted, as
  // markDeleted counts one).
  // A record appended (n past the last one) takes the header's last record
  // number with it, or it would lie beyond the file's end for every reader.
  void prepareWrite(int n, const FutureJobRecord& record, ChangeSet& change);
  enum class Counted { Deletion, NoDeletion };
  void noteWritten(int n, Counted counted);

  int lastRecord() const { return lastRecord_; }
  int deletedCount() const { return deletedCount_; }
  DateKey nextDueKey() const { return nextDueKey_; }
  bool futureChanged() const { return futureChanged_; }
  void setFutureChanged() { futureChanged_ = true; }
  bool isFull() const { return lastRecord_ >= kMaxFutureRecords; }

  // Writes the record as record lastRecord + 1, then the header's last record
  // number, and returns its number; 0 (nothing written) when the file is
  // full.
  int append(const FutureJobRecord& record);
  // Deleted: "00-00-00" and "EMPTY", written at once; counts the deletion
  // and sets futureChanged.
  void markDeleted(int n);

 private:
  friend MaintenanceResult maintainFutureFile(FutureFile& file, JobIds* ids);
  FutureFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  std::string readBytes(int n);
  bool holdsBytes(int n, const std::string& bytes);
  // The undo log keeps what the record held first, as step says.
  void writeBytes(int n, const std::string& bytes, UndoStep step);
  void reopen();
  // Before the first write in place outside the journal (the undo log's
  // piece for it first among them): settleJournal, once.
  void settleJournalOnce();

  UniqueFd fd_;
  std::string path_;
  int lastRecord_ = 1;
  int deletedCount_ = 0;
  DateKey nextDueKey_ = kNoLiveJobKey;
  bool futureChanged_ = false;
  bool journalSettled_ = false;
};

// Takes the header of an open file as a program that changes it does: a file
// of another version (no "V4" tag) or a damaged header ends in FatalError
// naming the file.
void takeCheckedHeader(FutureFile& file);

// Whether the header names the job a full pass would name (the earliest live
// date, the later record on equal dates), or none when there is none. It does
// not when a run ended without its maintenance pass after a record changed.
bool headerNamesTheNextDueJob(FutureFile& file);

// Brings the header up to date. Without a change only lastRecord,
// deletedCount and the tag are rewritten. Otherwise every job record is
// scanned: records with no date are marked deleted, the earliest live date
// (the later record on equal dates) goes into the header, and with 11 or
// more deletions counted the deleted records are squeezed out (the file is
// then replaced whole, so that a failure leaves the old one). With the jobs'
// identities given, the squeezed file and ORVJOBS.IDS, whose future lines
// then follow their records to their new numbers, are one change of the
// journal.
MaintenanceResult maintainFutureFile(FutureFile& file, JobIds* ids = nullptr);

}  // namespace orvante
