// One item of a vdir as orv reads and writes it: an iCalendar file holding
// one to-do (VTODO), read with libical. Reading keeps what a merge needs of
// the item and a fingerprint of it. A new job's item is written whole; an
// item that is there is changed in place: only the lines of what changed,
// every other line (and component) as the file has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  std::uint64_t print = 0;          // changes with anything below
  std::string summary;              // UTF-8, as the item holds it
  std::string category;             // the first one, UTF-8; empty for none
  int priority = 0;                 // 0..9, 0 for none
  std::optional<CalendarDate> due;  // the local day of DUE, else of DTSTART
  std::optional<CalendarDate> created;
  std::string rule;  // the RRULE value, empty for none
  // The recurrence kind the rule is exactly (2..7) from the day it starts, 0
  // for none or a rule no kind expresses.
  int ruleKind = 0;
  int ruleDay = 0;             // the job's own day of a month-end rule (29..31), 0 for none
  bool hasDates = false;       // RDATE values
  bool hasExceptions = false;  // EXDATE values
  ItemStatus status = ItemStatus::Open;
  std::optional<CalendarDate> completedDay;  // local day
  std::string text;                          // the file's text
  FileStamp stamp;                           // of the file as read
  // Not read: the file is as a merge read it before (its stamp is the one
  // the state keeps), and only fileName, type, uid, print, status and stamp
  // are known, from the state (SeenItem).
  bool unread = false;
};

// The item of a file's text.
VdirItem readVdirItem(const std::string& fileName, const std::string& text);

// What the state keeps of an item read (type Todo to NoUid), and the item
// left unread that it stands for.
SeenItem seenItemOf(const VdirItem& item);
VdirItem unreadItemOf(const SeenItem& seen);

// The to-dos, events and journal entries of an iCalendar text that holds
// many (an export), in the order of the text: each to-do read as
// readVdirItem reads an item's (a to-do without a UID has the type NoUid),
// each event and journal entry with its type and summary. fileName stays
// empty and text holds nothing. Nothing when libical reads no calendar in
// the text.
std::optional<std::vector<VdirItem>> readCalendarItems(const std::string& text);

// The recurrence an RRULE value is when its series starts on a day: one of
// orv's kinds (2..7) whose dates are exactly the rule's, and the job's own
// day of a month-end rule (29..31, else 0); kind 0 when no kind is.
struct RuleReading {
  int kind = 0;
  int monthEnd = 0;
};
RuleReading readRule(const std::string& rule, const CalendarDate& start);

// The iCalendar text of a new job's item: UID, DTSTAMP (YYYYMMDDTHHMMSSZ),
// CREATED the entry date, SUMMARY, CATEGORIES, PRIORITY, for a future job
// DTSTART, DUE and its comings back, for a current job the day it came due
// when it has one (DUE); STATUS:NEEDS-ACTION, or with a completion day
// STATUS:COMPLETED, COMPLETED and PERCENT-COMPLETE:100.
std::string vtodoText(const SyncedJob& job, const std::string& uid, const std::string& utcStamp,
                      std::optional<CalendarDate> completed = std::nullopt,
                      std::optional<CalendarDate> cameDue = std::nullopt);

// What a change made here sets in an item that is there; what is not set
// stays as the item has it.
struct ItemChange {
  std::optional<std::string> summary = std::nullopt;  // UTF-8
  std::optional<std::string> category =
      std::nullopt;                            // UTF-8, in the first category's place; empty: none
  std::optional<int> priority = std::nullopt;  // PRIORITY
  // The local day DUE (else DTSTART) comes on: its time and zone stay, and
  // DTSTART moves with it. An item without either gains DUE as a DATE.
  std::optional<CalendarDate> due = std::nullopt;
  bool noDates = false;                            // DUE and DTSTART removed
  std::optional<std::string> rule = std::nullopt;  // the RRULE value orv writes; empty: none
  std::optional<CalendarDate> done =
      std::nullopt;       // STATUS:COMPLETED, COMPLETED, PERCENT-COMPLETE:100
  bool reopened = false;  // STATUS:NEEDS-ACTION, no COMPLETED nor PERCENT-COMPLETE

  bool changesNothing() const {
    return !summary && !category && !priority && !due && !noDates && !rule && !done && !reopened;
  }
};

// The item's text changed in place: the lines of the change replaced (or
// added before the to-do's first component within it, or removed), DTSTAMP
// and LAST-MODIFIED now, SEQUENCE one higher (1 when it had none); every
// other line of the file byte for byte as it was. A text without a to-do is
// given back as it is.
std::string changedItemText(const std::string& text, const ItemChange& change,
                            const std::string& utcStamp);

// The item's text marked completed on the day, in place.
std::string completedItemText(const std::string& text, const CalendarDate& day,
                              const std::string& utcStamp);

// The priority letter (1..5, A..E) of an item's PRIORITY and back.
int priorityOfItem(int itemPriority);
int itemPriorityOf(int priority);

}  // namespace orvante
