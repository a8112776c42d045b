// One item of a vdir as orv reads and writes it: an iCalendar file holding
// one to-do (VTODO), read and written with libical. Reading keeps what a
// merge needs of the item and a fingerprint of it; writing makes the item of
// a job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/dates/calendar_dates.h"
#include "shared/store/sync_state.h"

namespace orvante {

// The most of an item a merge reads: far more than any to-do holds (a few
// kilobytes). A bigger file is not read, not brought in, and left alone.
inline constexpr std::size_t kMostItemBytes = std::size_t{1} << 20;  // 1 MiB

// TooBig and NotPlainFile are the items left unread: a file bigger than
// kMostItemBytes, a symbolic link (vdirsyncer writes plain files only).
enum class ItemType { Todo, Event, Journal, Unreadable, NoUid, TooBig, NotPlainFile };
enum class ItemStatus { Open, Completed, Cancelled };

struct VdirItem {
  std::string fileName;
  ItemType type = ItemType::Unreadable;
  std::string uid;
  std::uint64_t print = 0;  // changes with anything below
  std::string summary;      // UTF-8, as the item holds it
  std::string category;     // the first one, UTF-8; empty for none
  int priority = 0;         // 0..9, 0 for none
  std::optional<CalendarDate> due;
  std::optional<CalendarDate> created;
  std::string rule;       // the RRULE value, empty for none
  int ruleKind = 0;       // the recurrence kind the rule is (2..7), 0 for none or another rule
  int ruleDay = 0;        // the job's own day of a month-end rule (29..31), 0 for none
  bool hasDates = false;  // RDATE values
  ItemStatus status = ItemStatus::Open;
  std::optional<CalendarDate> completedDay;  // local day
  std::string text;                          // the file's text
};

// The item of a file's text.
VdirItem readVdirItem(const std::string& fileName, const std::string& text);

// The iCalendar text of a job's item: UID, DTSTAMP (YYYYMMDDTHHMMSSZ),
// CREATED the entry date, SUMMARY, CATEGORIES, PRIORITY, and for a future
// job DTSTART, DUE and its comings back; STATUS:NEEDS-ACTION, or with a
// completion day STATUS:COMPLETED, COMPLETED and PERCENT-COMPLETE:100.
std::string vtodoText(const SyncedJob& job, const std::string& uid, const std::string& utcStamp,
                      std::optional<CalendarDate> completed = std::nullopt);

// The item's text marked completed on the day (STATUS, COMPLETED,
// PERCENT-COMPLETE and DTSTAMP), everything else in it as it was.
std::string completedItemText(const std::string& text, const CalendarDate& day,
                              const std::string& utcStamp);

// The priority letter (1..5, A..E) of an item's PRIORITY and back.
int priorityOfItem(int itemPriority);
int itemPriorityOf(int priority);

}  // namespace orvante
