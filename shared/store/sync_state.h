// ORVSYNC.STA, what the last merge with a vdir (a folder of iCalendar items,
// one to-do a file) left: for each job it paired with an item, the item's UID
// and file name, a fingerprint of what the item held and what the job held.
// The job files carry no identity of their own; this file is how a job is
// known again, by its content, after edits, re-sorting, re-sequencing and
// activation. Only orv --sync and orv's merges read and write it; it is
// replaced whole and readable by its owner only.
//
// The file is CR LF text: a first line "ORVSYNC 2", a line "HISTORY n" (the
// last history record the merge had seen), one line per pair, a line "ITEMS
// n" and n lines of the items the merge read and left as they were. A
// pair's line has tab-separated fields: UID, file name, fingerprint (16 hex
// digits), kind (C current, F future), priority, function, entry date,
// description, effective date, recurrence. Two groups may follow: "BEFORE"
// and the seven job fields again (the job as the item held it before orv
// last changed the item, while that change may not have reached the server
// yet), and "DONE" and a date (the day the job was completed here, for an
// item orv sent out completed; its job is in the history). An item's line
// has: file name, size, modification time (seconds, ".", nine digits of
// nanoseconds), inode, type (T to-do, E event, J journal, U unreadable, N no
// UID), status (O open, C completed, X cancelled), UID, fingerprint. Texts
// are code page 437 with bytes below 33, "%" and bytes above 126 written as
// %XX (so no blank is in a pair's line). A file name is a plain name of the
// vdir ending in ".ics": one with a "/", or not ending so, is damage. A file
// of the first version ("ORVSYNC 1": no ITEMS line, no items) is read too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/store/suite_files.h"

namespace orvante {

// How the name of every item of a vdir ends.
inline constexpr const char* kItemExtension = ".ics";

enum class JobKind { Current, Future };

// The letters of a seen item's type and status.
inline constexpr char kSeenTodo = 'T';
inline constexpr const char* kSeenTypes = "TEJUN";  // to-do, event, journal, unreadable, no UID
inline constexpr char kSeenOpen = 'O';
inline constexpr const char* kSeenStatuses = "OCX";  // open, completed, cancelled

// A job as two merges compare it: its fields with the function by name (the
// slot changes with re-sequencing), texts without trailing blanks.
struct SyncedJob {
  JobKind kind = JobKind::Current;
  int priority = 0;      // 1..5 for a current job, 0 for a future one
  std::string function;  // code page 437, empty for none
  DateText entered = kNoDateText;
  std::string description;           // code page 437
  DateText effective = kNoDateText;  // a future job's date
  int recurrence = 0;                // a future job's kind, 0 for a current one

  bool operator==(const SyncedJob&) const = default;
};

struct SyncPair {
  std::string uid;
  std::string fileName;  // in the vdir
  std::uint64_t itemPrint = 0;
  SyncedJob job;
  // Until vdirsyncer has carried orv's last change of the item: the job as
  // the item held it before, which the server may still hold.
  std::optional<SyncedJob> before = std::nullopt;
  // The day the job was completed here, when orv sent its item out
  // completed and vdirsyncer has not carried it since.
  std::optional<DateText> doneHere = std::nullopt;

  bool operator==(const SyncPair&) const = default;
};

// What tells one state of an item's file from another: its size,
// modification time to the nanosecond and inode, as a merge read it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileStamp&) const = default;
};

// An item as a merge read it and left it: while its file's stamp is the
// same, the next merge takes these from the state instead of reading it.
struct SeenItem {
  std::string fileName;
  FileStamp stamp;
  char type = kSeenTodo;    // one of kSeenTypes
  char status = kSeenOpen;  // one of kSeenStatuses
  std::string uid;
  std::uint64_t print = 0;

  bool operator==(const SeenItem&) const = default;
};

struct SyncState {
  bool found = false;   // the file was there
  int historySeen = 0;  // the history's last record at the last merge
  std::vector<SeenItem> items;
  std::vector<SyncPair> pairs;
  // The second the file was last written in (its modification time), 0
  // when there is none.
  std::int64_t writtenSecond = 0;
};

// The state of the file; an empty one (found false) when there is none.
// Throws FatalError naming the file, the line and the fault when it cannot
// be read or is damaged.
SyncState readSyncState(const std::string& path);
std::string syncStateBytes(const SyncState& state);
// Whether the two states' files hold the same bytes.
bool sameSyncState(const SyncState& a, const SyncState& b);
// Makes the file, when it is there, readable and writable by its owner only
// (mode 0600): before and after a change of the journal replaces it, which
// keeps the mode of the file it replaces. Throws SaveError.
void keepSyncStateOwnerOnly(const std::string& path);
// Replaces the file atomically, owner-only (mode 0600). Throws SaveError.
void writeSyncState(const std::string& path, const SyncState& state);

}  // namespace orvante
