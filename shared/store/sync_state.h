// ORVSYNC.STA, what the last merge with a vdir (a folder of iCalendar items,
// one to-do a file) left: for each job it paired with an item, the item's UID
// and file name, a fingerprint of what the item held and what the job held.
// The job files carry no identity of their own; this file is how a job is
// known again, by its content, after edits, re-sorting, re-sequencing and
// activation. Only orv --sync and orv's merges read and write it; it is
// replaced whole and readable by its owner only.
//
// The file is CR LF text: a first line "ORVSYNC 1", a line "HISTORY n" (the
// last history record the merge had seen), then one line per pair of
// tab-separated fields: UID, file name, fingerprint (16 hex digits), kind
// (C current, F future), priority, function, entry date, description,
// effective date, recurrence. Two groups may follow: "BEFORE" and the seven
// job fields again (the job as the item held it before orv last changed the
// item, while that change may not have reached the server yet), and "DONE"
// and a date (the day the job was completed here, for an item orv sent out
// completed; its job is in the history). Texts are code page 437 with bytes
// below 33, "%" and bytes above 126 written as %XX. A file name is a plain
// name of the vdir ending in ".ics": one with a "/", or not ending so, is
// damage.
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
};

struct SyncState {
  bool found = false;   // the file was there
  int historySeen = 0;  // the history's last record at the last merge
  std::vector<SyncPair> pairs;
};

// The state of the file; an empty one (found false) when there is none.
// Throws FatalError naming the file, the line and the fault when it cannot
// be read or is damaged.
SyncState readSyncState(const std::string& path);
std::string syncStateBytes(const SyncState& state);
// Makes the file, when it is there, readable and writable by its owner only
// (mode 0600): before and after a change of the journal replaces it, which
// keeps the mode of the file it replaces. Throws SaveError.
void keepSyncStateOwnerOnly(const std::string& path);
// Replaces the file atomically, owner-only (mode 0600). Throws SaveError.
void writeSyncState(const std::string& path, const SyncState& state);

}  // namespace orvante
