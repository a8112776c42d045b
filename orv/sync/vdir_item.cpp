#include "orv/sync/vdir_item.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "orv/cli/calendar_export.h"
#include "orv/orv_tables.h"
#include "orv/recurrence.h"
#include "shared/program_main.h"
#include "shared/store/future_file.h"
#include "shared/text/fingerprint.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr int kFullyDone = 100;
constexpr int kNoItemPriority = 0;
constexpr int kMonthsPerYear = 12;
constexpr int kFirstRecurringKind = 2;
// PRIORITY of A..E and the priorities 1..9 an item may hold.
constexpr int kItemPriorities[kPriorityCount] = {1, 3, 5, 7, 0};
constexpr int kHighestOfB = 4;
constexpr int kHighestOfC = 5;
constexpr int kLowestItemPriority = 9;
constexpr int kPriorityA = 1, kPriorityB = 2, kPriorityC = 3, kPriorityD = 4, kPriorityE = 5;

// The width iCalendar folds its lines at.
constexpr std::size_t kFoldWidth = 75;

// The text with every line longer than kFoldWidth folded (a CR LF and a
// blank), which the parser undoes: the values read are the same. libical
// reads a long line piece by piece at a cost growing with the square of its
// length, a folded one at the cost of its length.
std::string foldedLines(std::string_view text) {
  std::string folded;
  folded.reserve(text.size() + text.size() / kFoldWidth * 3);
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      column = 0;
    } else if (column++ == kFoldWidth) {
      folded += "\r\n ";
      column = 2;
    }
    folded += c;
  }
  return folded;
}

icalcomponent* parsedItem(const std::string& text) {
  return icalparser_parse_string(foldedLines(text).c_str());
}

void addToPrint(std::uint64_t& hash, std::string_view bytes) {
  constexpr char kFieldBoundary[] = {'\xFF'};
  hash = fnv1a(std::string_view(kFieldBoundary, 1), fnv1a(bytes, hash));
}

CalendarDate localDayOf(time_t seconds) {
  struct tm local {};
  localtime_r(&seconds, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The day of a time as the user lives it: a UTC time or one of a zone in
// the local time zone; a DATE, or a floating time, as it stands.
CalendarDate dayOf(icaltimetype time) {
  if (!time.is_date && icaltime_is_utc(time)) return localDayOf(icaltime_as_timet(time));
  if (!time.is_date && time.zone) {
    return localDayOf(icaltime_as_timet_with_zone(time, time.zone));
  }
  return CalendarDate{time.year, time.month, time.day};
}

// The zone of a TZID that neither a VTIMEZONE of the file nor libical's own
// zones name as it stands: an Olson name after a vendor's prefix
// ("/mozilla.org/20070129_1/Europe/Berlin").
const icaltimezone* zoneOfPrefixedName(icalproperty* property) {
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
  if (!name) return nullptr;
  for (const char* at = std::strchr(name, '/'); at; at = std::strchr(at + 1, '/')) {
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(at + 1)) return zone;
  }
  return nullptr;
}

std::optional<CalendarDate> dayOfTime(icalproperty* property, icaltimetype time) {
  if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
  if (!time.is_date && !time.zone && property) time.zone = zoneOfPrefixedName(property);
  return dayOf(time);
}

// The day of DUE or DTSTART, its TZID taken from the file's VTIMEZONE or
// libical's zones.
std::optional<CalendarDate> dayOfDate(icalcomponent* todo, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(todo, kind);
  if (!property) return std::nullopt;
  icaltimetype time =
      kind == ICAL_DUE_PROPERTY ? icalcomponent_get_due(todo) : icalcomponent_get_dtstart(todo);
  return dayOfTime(property, time);
}

bool unused(const short* list) {
  return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

std::size_t lengthOf(const short* list, std::size_t most) {
  std::size_t n = 0;
  while (n < most && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
  return n;
}

constexpr int kCommonYear = 1987;
constexpr int kLeapYear = 1988;
constexpr int kLastOfMonth = -1;  // BYMONTHDAY=-1, BYSETPOS=-1

// The fewest and the most days a month has.
int shortestDaysOf(int month) {
  return realDaysInMonth(kCommonYear, month);
}
int longestDaysOf(int month) {
  return realDaysInMonth(kLeapYear, month);
}

// The months a rule stepping by months visits from a month: the fewest and
// the most days any of them has.
struct MonthSpan {
  int shortest = 31;
  int longest = 0;
};
MonthSpan spanOfMonths(int month, int stepMonths) {
  MonthSpan span;
  for (int k = 0; k < kMonthsPerYear; ++k) {
    int visited = (month - 1 + k * stepMonths) % kMonthsPerYear + 1;
    span.shortest = std::min(span.shortest, shortestDaysOf(visited));
    span.longest = std::max(span.longest, longestDaysOf(visited));
  }
  return span;
}

// The job's own day of a rule's BYMONTHDAY (and BYSETPOS) parts on a
// monthly or yearly step from start, the months visited spanning span: the
// start's day when there are none, or they name that day and every month
// visited has it; a month's last day ("BYMONTHDAY=-1", or orv's own
// "BYMONTHDAY=28,29,30,31;BYSETPOS=-1") as the longest month's last day,
// when the start is its month's last day of those. 0 when the parts are
// none of these.
struct OwnDay {
  int day = 0;
  bool monthEnd = false;
};
OwnDay ownDayOf(const icalrecurrencetype& rule, const CalendarDate& start, MonthSpan span) {
  std::size_t days = lengthOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  std::size_t positions = lengthOf(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
  int startMonthDays = realDaysInMonth(start.year, start.month);
  if (positions == 0 && (days == 0 || (days == 1 && rule.by_month_day[0] == start.day))) {
    return start.day <= span.shortest ? OwnDay{start.day, false} : OwnDay{};
  }
  if (positions == 0 && days == 1 && rule.by_month_day[0] == kLastOfMonth) {
    return start.day == startMonthDays ? OwnDay{span.longest, true} : OwnDay{};
  }
  if (positions != 1 || rule.by_set_pos[0] != kLastOfMonth || days == 0) return {};
  for (std::size_t i = 1; i < days; ++i) {
    if (rule.by_month_day[i] != rule.by_month_day[i - 1] + 1) return {};
  }
  int first = rule.by_month_day[0];
  int last = rule.by_month_day[days - 1];
  if (first < 1 || first > span.shortest || last > span.longest) return {};
  return start.day == std::min(last, startMonthDays) ? OwnDay{last, true} : OwnDay{};
}

icaltimetype dateValue(const CalendarDate& date) {
  icaltimetype time = icaltime_null_date();
  time.year = date.year;
  time.month = date.month;
  time.day = date.day;
  time.is_date = 1;
  return time;
}

// A weekly rule's BYDAY, when it has one: the start's weekday alone.
bool weekdayIsTheStarts(const icalrecurrencetype& rule, const CalendarDate& start) {
  std::size_t days = lengthOf(rule.by_day, ICAL_BY_DAY_SIZE);
  if (days == 0) return true;
  return days == 1 && icalrecurrencetype_day_position(rule.by_day[0]) == 0 &&
         static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[0])) ==
             icaltime_day_of_week(dateValue(start));
}

// The recurrence kind of a frequency and interval, and its step in months
// (0 for weeks).
int kindOfStep(const icalrecurrencetype& rule, int& stepMonths) {
  int interval = rule.interval < 1 ? 1 : rule.interval;
  int unit = 0;
  if (rule.freq == ICAL_WEEKLY_RECURRENCE) unit = kWeek;
  if (rule.freq == ICAL_MONTHLY_RECURRENCE) unit = kMonth;
  if (rule.freq == ICAL_YEARLY_RECURRENCE) unit = kYear;
  if (unit == kMonth && interval == kMonthsPerYear) {
    unit = kYear;
    interval = 1;
  }
  stepMonths = unit == kMonth ? interval : unit == kYear ? kMonthsPerYear : 0;
  for (std::size_t i = 0; i < RecurrenceSteps.size(); ++i) {
    if (RecurrenceSteps[i].unit == unit && RecurrenceSteps[i].count == interval) {
      return static_cast<int>(i) + kFirstRecurringKind;
    }
  }
  return 0;
}

bool stepsByWeeks(int kind) {
  return RecurrenceSteps[static_cast<std::size_t>(kind - kFirstRecurringKind)].unit == kWeek;
}

// The last date a job of the kind takes from start, its own day kept, in
// the years the files hold.
CalendarDate lastDateOf(int kind, const CalendarDate& start, int ownDay) {
  DateParts date{start.month, std::max(ownDay, start.day), start.year};
  while (std::optional<DateParts> next = nextEffectiveDate(date, kind)) date = *next;
  return *dayDue(date);
}

RuleReading readingOf(const icalrecurrencetype& rule, const CalendarDate& start) {
  if (rule.count != 0 || !unused(rule.by_second) || !unused(rule.by_minute) ||
      !unused(rule.by_hour) || !unused(rule.by_year_day) || !unused(rule.by_week_no)) {
    return {};
  }
  int stepMonths = 0;
  int kind = kindOfStep(rule, stepMonths);
  if (kind == 0) return {};
  OwnDay own{start.day, false};
  std::size_t months = lengthOf(rule.by_month, ICAL_BY_MONTH_SIZE);
  if (stepMonths == 0) {
    if (!weekdayIsTheStarts(rule, start) || !unused(rule.by_month_day) ||
        !unused(rule.by_set_pos) || months != 0) {
      return {};
    }
  } else {
    bool yearly = stepMonths == kMonthsPerYear;
    bool monthIsTheStarts =
        months == 0 || (yearly && months == 1 && rule.by_month[0] == start.month);
    // A yearly rule's month days without its month would name every month's.
    bool daysOfItsMonth = !yearly || months == 1 || unused(rule.by_month_day);
    if (!unused(rule.by_day) || !monthIsTheStarts || !daysOfItsMonth) return {};
    own = ownDayOf(rule, start, spanOfMonths(start.month, stepMonths));
    if (own.day == 0) return {};
  }
  if (!icaltime_is_null_time(rule.until) && dayOf(rule.until) < lastDateOf(kind, start, own.day)) {
    return {};  // the series ends before orv's would
  }
  return RuleReading{kind, own.monthEnd ? own.day : 0};
}

void readRecurrence(icalcomponent* todo, VdirItem& item, std::uint64_t& print) {
  int rules = icalcomponent_count_properties(todo, ICAL_RRULE_PROPERTY);
  if (icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) {
    icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    const char* text = icalrecurrencetype_as_string(&rule);
    item.rule = text ? text : "";
    // The series starts on DTSTART; a to-do due on another day than it
    // starts takes the rule's steps only by weeks.
    std::optional<CalendarDate> start = dayOfDate(todo, ICAL_DTSTART_PROPERTY);
    if (!start) start = item.due;
    RuleReading reading = start && rules == 1 ? readingOf(rule, *start) : RuleReading{};
    if (reading.kind != 0 && (stepsByWeeks(reading.kind) || start == item.due)) {
      item.ruleKind = reading.kind;
      item.ruleDay = reading.monthEnd;
    }
  }
  addToPrint(print, item.rule);
  for (icalproperty* rdate = icalcomponent_get_first_property(todo, ICAL_RDATE_PROPERTY); rdate;
       rdate = icalcomponent_get_next_property(todo, ICAL_RDATE_PROPERTY)) {
    item.hasDates = true;
    const char* value = icalproperty_get_value_as_string(rdate);
    addToPrint(print, value ? value : "");
  }
  for (icalproperty* exdate = icalcomponent_get_first_property(todo, ICAL_EXDATE_PROPERTY); exdate;
       exdate = icalcomponent_get_next_property(todo, ICAL_EXDATE_PROPERTY)) {
    item.hasExceptions = true;
    const char* value = icalproperty_get_value_as_string(exdate);
    addToPrint(print, value ? value : "");
  }
}

ItemStatus statusOf(icalcomponent* todo, const VdirItem& item) {
  icalproperty_status status = icalcomponent_get_status(todo);
  if (status == ICAL_STATUS_CANCELLED) return ItemStatus::Cancelled;
  if (status == ICAL_STATUS_COMPLETED || item.completedDay) return ItemStatus::Completed;
  icalproperty* percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
  if (percent && icalproperty_get_percentcomplete(percent) >= kFullyDone) {
    return ItemStatus::Completed;
  }
  return ItemStatus::Open;
}

// libical writes a text without its control characters: a UID holding one
// would come back another UID once the item is written.
bool hasControlCharacter(std::string_view text) {
  constexpr unsigned char kDelete = 0x7f;
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < ' ' || byte == kDelete;
  });
}

void readTodo(icalcomponent* todo, VdirItem& item) {
  std::uint64_t print = kFnvOffsetBasis;
  const char* uid = icalcomponent_get_uid(todo);
  item.uid = uid ? uid : "";
  if (item.uid.empty()) item.type = ItemType::NoUid;
  if (hasControlCharacter(item.uid)) item.type = ItemType::Unreadable;
  const char* summary = icalcomponent_get_summary(todo);
  item.summary = summary ? summary : "";
  addToPrint(print, item.summary);
  if (icalproperty* categories = icalcomponent_get_first_property(todo, ICAL_CATEGORIES_PROPERTY)) {
    const char* value = icalproperty_get_categories(categories);
    std::string text = value ? value : "";
    item.category = text.substr(0, text.find(','));
  }
  addToPrint(print, item.category);
  if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
    item.priority = icalproperty_get_priority(priority);
  }
  addToPrint(print, std::to_string(item.priority));
  item.due = dayOfDate(todo, ICAL_DUE_PROPERTY);
  if (!item.due) item.due = dayOfDate(todo, ICAL_DTSTART_PROPERTY);
  addToPrint(print, item.due ? calendarDay(*item.due) : "");
  if (icalproperty* created = icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY)) {
    item.created = dayOfTime(created, icalproperty_get_created(created));
  }
  readRecurrence(todo, item, print);
  if (icalproperty* completed = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
    item.completedDay = dayOfTime(completed, icalproperty_get_completed(completed));
  }
  item.status = statusOf(todo, item);
  addToPrint(print, std::to_string(static_cast<int>(item.status)));
  addToPrint(print, item.completedDay ? calendarDay(*item.completedDay) : "");
  item.print = print;
}

// A day as a UTC time (CREATED and COMPLETED take no DATE): its noon, which
// is the same day in every time zone people live in but the farthest ones.
icaltimetype noonOf(const CalendarDate& date) {
  icaltimetype time = icaltime_null_time();
  time.year = date.year;
  time.month = date.month;
  time.day = date.day;
  time.hour = 12;
  time.zone = icaltimezone_get_utc_timezone();
  return time;
}

void addFutureDates(icalcomponent* todo, const SyncedJob& job) {
  FutureJobRecord record{job.effective, 0, job.entered, job.description, job.recurrence};
  std::optional<CalendarSchedule> schedule = calendarSchedule(record);
  if (!schedule) return;
  icalcomponent_add_property(todo, icalproperty_new_dtstart(dateValue(schedule->due)));
  icalcomponent_add_property(todo, icalproperty_new_due(dateValue(schedule->due)));
  if (!schedule->rule.empty()) {
    icalcomponent_add_property(
        todo, icalproperty_new_rrule(icalrecurrencetype_from_string(schedule->rule.c_str())));
  }
}

}  // namespace

int priorityOfItem(int itemPriority) {
  if (itemPriority == kPriorityA) return kPriorityA;
  if (itemPriority >= 2 && itemPriority <= kHighestOfB) return kPriorityB;
  if (itemPriority == kHighestOfC) return kPriorityC;
  if (itemPriority > kHighestOfC && itemPriority <= kLowestItemPriority) return kPriorityD;
  return kPriorityE;
}

int itemPriorityOf(int priority) {
  if (priority < kPriorityA || priority > kPriorityE) return kNoItemPriority;
  return kItemPriorities[priority - 1];
}

VdirItem readVdirItem(const std::string& fileName, const std::string& text) {
  VdirItem item;
  item.fileName = fileName;
  item.text = text;
  icalcomponent* root = parsedItem(text);
  if (!root) return item;
  // A file whose outer component is no calendar (nor a component on its
  // own) is one libical cannot write back: not an item.
  icalcomponent_kind outer = icalcomponent_isa(root);
  if (outer != ICAL_VCALENDAR_COMPONENT && outer != ICAL_VTODO_COMPONENT &&
      outer != ICAL_VEVENT_COMPONENT && outer != ICAL_VJOURNAL_COMPONENT) {
    icalcomponent_free(root);
    return item;
  }
  icalcomponent* todo = outer == ICAL_VTODO_COMPONENT
                            ? root
                            : icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
  if (todo) {
    item.type = ItemType::Todo;
    readTodo(todo, item);
  } else if (icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT) ||
             icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
    item.type = ItemType::Event;
  } else if (icalcomponent_get_first_component(root, ICAL_VJOURNAL_COMPONENT) ||
             icalcomponent_isa(root) == ICAL_VJOURNAL_COMPONENT) {
    item.type = ItemType::Journal;
  }
  icalcomponent_free(root);
  return item;
}

namespace {

// The letters of SeenItem, in the order of ItemType (Todo to NoUid) and
// ItemStatus.
constexpr ItemType kSeenTypeOrder[] = {ItemType::Todo, ItemType::Event, ItemType::Journal,
                                       ItemType::Unreadable, ItemType::NoUid};
constexpr ItemStatus kSeenStatusOrder[] = {ItemStatus::Open, ItemStatus::Completed,
                                           ItemStatus::Cancelled};

template <typename Value, std::size_t count>
char letterOf(const Value (&order)[count], Value value, const char* letters) {
  for (std::size_t i = 0; i < count; ++i) {
    if (order[i] == value) return letters[i];
  }
  return letters[0];
}

template <typename Value, std::size_t count>
Value valueOf(const Value (&order)[count], char letter, const char* letters) {
  std::size_t at = std::string_view(letters).find(letter);
  return at < count ? order[at] : order[0];
}

// The item of one component of a calendar: a to-do read whole, an event or
// a journal entry by its type and summary; nothing for the other kinds (a
// VTIMEZONE).
std::optional<VdirItem> itemOfComponent(icalcomponent* component) {
  VdirItem item;
  switch (icalcomponent_isa(component)) {
    case ICAL_VTODO_COMPONENT:
      item.type = ItemType::Todo;
      readTodo(component, item);
      return item;
    case ICAL_VEVENT_COMPONENT:
      item.type = ItemType::Event;
      break;
    case ICAL_VJOURNAL_COMPONENT:
      item.type = ItemType::Journal;
      break;
    default:
      return std::nullopt;
  }
  const char* summary = icalcomponent_get_summary(component);
  item.summary = summary ? summary : "";
  return item;
}

// The calendars of a parsed text: the root, or each of several.
std::vector<icalcomponent*> calendarsOf(icalcomponent* root) {
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
  std::vector<icalcomponent*> calendars;
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
       c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
    calendars.push_back(c);
  }
  return calendars;
}

// A calendar's components, listed before any is read (reading one looks up
// its time zones in the calendar).
std::vector<icalcomponent*> componentsOf(icalcomponent* calendar) {
  std::vector<icalcomponent*> components;
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
    components.push_back(c);
  }
  return components;
}

}  // namespace

SeenItem seenItemOf(const VdirItem& item) {
  return SeenItem{item.fileName,
                  item.stamp,
                  letterOf(kSeenTypeOrder, item.type, kSeenTypes),
                  letterOf(kSeenStatusOrder, item.status, kSeenStatuses),
                  item.uid,
                  item.print};
}

VdirItem unreadItemOf(const SeenItem& seen) {
  VdirItem item;
  item.fileName = seen.fileName;
  item.type = valueOf(kSeenTypeOrder, seen.type, kSeenTypes);
  item.status = valueOf(kSeenStatusOrder, seen.status, kSeenStatuses);
  item.uid = seen.uid;
  item.print = seen.print;
  item.stamp = seen.stamp;
  item.unread = true;
  return item;
}

std::optional<std::vector<VdirItem>> readCalendarItems(const std::string& text) {
  icalcomponent* root = parsedItem(text);
  if (!root) return std::nullopt;
  std::vector<icalcomponent*> calendars = calendarsOf(root);
  if (calendars.empty()) {
    icalcomponent_free(root);
    return std::nullopt;
  }
  std::vector<VdirItem> items;
  for (icalcomponent* calendar : calendars) {
    for (icalcomponent* component : componentsOf(calendar)) {
      if (std::optional<VdirItem> item = itemOfComponent(component)) {
        items.push_back(std::move(*item));
      }
    }
  }
  icalcomponent_free(root);
  return items;
}

namespace {

// ---- an item changed in place ---------------------------------------------

constexpr const char* kCrLf = "\r\n";
constexpr std::size_t kDateDigits = 8;  // YYYYMMDD
constexpr int kMostDayCorrections = 2;
constexpr long kSecondsPerDay = 24L * 60 * 60;

// One content line of the file as it stands: folded, with its line end.
struct ContentLine {
  std::string raw;
  std::string name;  // upper case
  bool own = false;  // a property of the to-do itself, not of a component within it
};

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The line unfolded, without its line end.
std::string unfolded(std::string_view raw) {
  std::string line;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' || raw[i] == '\n') {
      std::size_t next = raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? i + 2 : i + 1;
      if (next < raw.size() && (raw[next] == ' ' || raw[next] == '\t')) {
        i = next;  // the fold's blank goes with it
        continue;
      }
      break;
    }
    line += raw[i];
  }
  return line;
}

// Where a line's value starts: after the first colon outside a quoted
// parameter value; npos for none.
std::size_t valueStart(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i + 1;
  }
  return std::string::npos;
}

std::string nameOf(std::string_view line) {
  std::size_t end = line.find_first_of(";:");
  return upper(std::string(line.substr(0, end)));
}

// The file's content lines, and which of them are the to-do's own.
class ItemLines {
 public:
  explicit ItemLines(const std::string& text) {
    lineEnd_ = text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos
                   ? "\n"
                   : kCrLf;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      std::string_view physical(text.data() + at, end - at);
      bool folded = !lines_.empty() && (physical[0] == ' ' || physical[0] == '\t');
      if (folded) {
        lines_.back().raw += physical;
      } else {
        lines_.push_back({std::string(physical), ""});
      }
      at = end;
    }
    markTheTodo();
  }

  bool hasTodo() const { return todoEnd_ != 0; }

  std::string text() const {
    std::string out;
    for (const ContentLine& line : lines_) out += line.raw;
    return out;
  }

  // The to-do's first line of a property, unfolded; nothing for none.
  std::optional<std::string> line(const std::string& name) const {
    for (const ContentLine& line : lines_) {
      if (line.own && line.name == name) return unfolded(line.raw);
    }
    return std::nullopt;
  }

  std::optional<std::string> value(const std::string& name) const {
    std::optional<std::string> whole = line(name);
    if (!whole) return std::nullopt;
    std::size_t start = valueStart(*whole);
    return start == std::string::npos ? std::string() : whole->substr(start);
  }

  // The property's first line becomes this one (unfolded), its others go
  // unless kept; a property the to-do lacks is added.
  enum class Others { Go, Stay };
  void set(const std::string& name, const std::string& unfoldedLine, Others others = Others::Go) {
    bool replaced = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!lines_[i].own || lines_[i].name != name) continue;
      if (!replaced) {
        lines_[i].raw = folded(unfoldedLine);
        replaced = true;
      } else if (others == Others::Go) {
        erase(i--);
      }
    }
    if (!replaced) insertOwn(ContentLine{folded(unfoldedLine), name, true});
  }

  // The value of the property's first line, its parameters kept.
  void setValue(const std::string& name, const std::string& value, Others others = Others::Go) {
    std::optional<std::string> whole = line(name);
    std::size_t start = whole ? valueStart(*whole) : std::string::npos;
    set(name, (start == std::string::npos ? name + ":" : whole->substr(0, start)) + value, others);
  }

  void removeFirst(const std::string& name) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].own && lines_[i].name == name) {
        erase(i);
        return;
      }
    }
  }

  void remove(const std::string& name) {
    for (std::size_t i = lines_.size(); i-- > 0;) {
      if (lines_[i].own && lines_[i].name == name) erase(i);
    }
  }

 private:
  void markTheTodo() {
    int depth = 0;  // of components within the to-do
    bool inTodo = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      ContentLine& line = lines_[i];
      std::string text = unfolded(line.raw);
      line.name = nameOf(text);
      std::size_t start = valueStart(text);
      std::string component = start == std::string::npos ? "" : upper(text.substr(start));
      if (line.name == "BEGIN") {
        if (inTodo) ++depth;
        if (!inTodo && todoEnd_ == 0 && component == "VTODO") inTodo = true;
      } else if (line.name == "END") {
        if (inTodo && depth == 0) {
          todoEnd_ = i;
          inTodo = false;
        }
        if (depth > 0) --depth;
      } else {
        line.own = inTodo && depth == 0;
      }
      if (inTodo && depth == 1 && line.name == "BEGIN" && firstWithin_ == 0) firstWithin_ = i;
    }
  }

  void erase(std::size_t i) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < todoEnd_) --todoEnd_;
    if (i < firstWithin_) --firstWithin_;
  }

  // A property goes before the components within the to-do (its alarms).
  void insertOwn(ContentLine line) {
    std::size_t at = firstWithin_ != 0 ? firstWithin_ : todoEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    ++todoEnd_;
    if (firstWithin_ != 0) ++firstWithin_;
  }

  std::string folded(const std::string& unfoldedLine) const {
    std::string out = foldedLine(unfoldedLine);
    if (lineEnd_ == kCrLf) return out;
    std::string plain;
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find(kCrLf, at);
      plain += out.substr(at, end - at) + lineEnd_;
      at = end + 2;
    }
    return plain;
  }

  std::vector<ContentLine> lines_;
  std::string lineEnd_;
  std::size_t todoEnd_ = 0;      // the to-do's END line; 0 for no to-do
  std::size_t firstWithin_ = 0;  // the first BEGIN within the to-do; 0 for none
};

CalendarDate addDays(const CalendarDate& date, int days) {
  icaltimetype time = dateValue(date);
  icaltime_adjust(&time, days, 0, 0, 0);
  return CalendarDate{time.year, time.month, time.day};
}

int daysFrom(const CalendarDate& from, const CalendarDate& to) {
  return static_cast<int>((icaltime_as_timet(dateValue(to)) - icaltime_as_timet(dateValue(from))) /
                          kSecondsPerDay);
}

std::optional<CalendarDate> dateOfValue(std::string_view value) {
  if (value.size() < kDateDigits) return std::nullopt;
  for (std::size_t i = 0; i < kDateDigits; ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t digits) {
    return std::atoi(std::string(value.substr(at, digits)).c_str());
  };
  return CalendarDate{number(0, 4), number(4, 2), number(6, 2)};
}

// A DATE or DATE-TIME property moved on by days: its time, zone and
// parameters as they were; false when its value starts with no date.
bool moveDate(ItemLines& lines, const std::string& name, int days) {
  std::optional<std::string> value = lines.value(name);
  std::optional<CalendarDate> date = value ? dateOfValue(*value) : std::nullopt;
  if (!date) return false;
  lines.setValue(name, calendarDay(addDays(*date, days)) + value->substr(kDateDigits));
  return true;
}

// The day DUE (else DTSTART) comes on, in the user's time zone.
std::optional<CalendarDate> dueOf(const ItemLines& lines) {
  return readVdirItem("", lines.text()).due;
}

// DUE and DTSTART on the local day: moved by the days between, and once
// more should a zone's offset have carried the day over midnight.
void setDue(ItemLines& lines, const CalendarDate& day) {
  std::optional<CalendarDate> due = dueOf(lines);
  if (!due) {
    lines.set("DUE", "DUE;VALUE=DATE:" + calendarDay(day));
    return;
  }
  for (int tries = 0; due && *due != day && tries <= kMostDayCorrections; ++tries) {
    int days = daysFrom(*due, day);
    bool moved = moveDate(lines, "DUE", days);
    moved = moveDate(lines, "DTSTART", days) || moved;
    if (!moved) {
      lines.remove("DTSTART");
      lines.set("DUE", "DUE;VALUE=DATE:" + calendarDay(day));
    }
    due = dueOf(lines);
  }
}

// orv's rule on a series that starts at a time of day: its UNTIL a UTC
// time, as a DATE-TIME start asks, two days past the last date (no step is
// shorter than a week) so that no time zone cuts the last one off.
std::string ruleForStart(const std::string& rule, const std::string& startValue) {
  std::size_t until = rule.find("UNTIL=");
  if (startValue.size() <= kDateDigits || until == std::string::npos) return rule;
  std::optional<CalendarDate> last = dateOfValue(std::string_view(rule).substr(until + 6));
  if (!last) return rule;
  constexpr int kDaysPastTheLast = 2;
  return rule.substr(0, until) + "UNTIL=" + calendarDay(addDays(*last, kDaysPastTheLast)) +
         "T000000Z" + rule.substr(until + 6 + kDateDigits);
}

void setRule(ItemLines& lines, const std::string& rule) {
  if (rule.empty()) {
    lines.remove("RRULE");
    return;
  }
  // The series starts on DTSTART: one on the day it is due when there is none.
  if (!lines.line("DTSTART")) {
    if (std::optional<std::string> due = lines.line("DUE"))
      lines.set("DTSTART", "DTSTART" + due->substr(3));
  }
  std::optional<std::string> start = lines.value("DTSTART");
  lines.set("RRULE", "RRULE:" + ruleForStart(rule, start ? *start : ""));
}

// The text of CATEGORIES split at its commas (an escaped one is text).
std::vector<std::string> categoryValues(std::string_view value) {
  std::vector<std::string> values(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      values.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ',') {
      values.emplace_back();
    } else {
      values.back() += value[i];
    }
  }
  return values;
}

// The first category becomes the function (or goes, for none); the others
// stay as they are.
void setCategory(ItemLines& lines, const std::string& category) {
  std::optional<std::string> value = lines.value("CATEGORIES");
  std::vector<std::string> values = value ? categoryValues(*value) : std::vector<std::string>{};
  std::string first = calendarEscaped(category);
  if (values.empty()) {
    if (!category.empty()) lines.set("CATEGORIES", "CATEGORIES:" + first);
    return;
  }
  if (category.empty()) {
    values.erase(values.begin());
  } else {
    values.front() = first;
  }
  if (values.empty()) {
    lines.removeFirst("CATEGORIES");  // the other lines name no function
    return;
  }
  std::string joined;
  for (const std::string& v : values) joined += (joined.empty() ? "" : ",") + v;
  lines.setValue("CATEGORIES", joined, ItemLines::Others::Stay);
}

void stampChange(ItemLines& lines, const std::string& utcStamp) {
  lines.set("DTSTAMP", "DTSTAMP:" + utcStamp);
  lines.set("LAST-MODIFIED", "LAST-MODIFIED:" + utcStamp);
  std::optional<std::string> sequence = lines.value("SEQUENCE");
  int next = sequence ? std::atoi(sequence->c_str()) + 1 : 1;
  lines.setValue("SEQUENCE", std::to_string(std::max(next, 1)));
}

}  // namespace

std::string changedItemText(const std::string& text, const ItemChange& change,
                            const std::string& utcStamp) {
  ItemLines lines(text);
  if (!lines.hasTodo()) return text;
  if (change.summary) lines.setValue("SUMMARY", calendarEscaped(*change.summary));
  if (change.category) setCategory(lines, *change.category);
  if (change.priority) lines.setValue("PRIORITY", std::to_string(*change.priority));
  if (change.noDates) {
    lines.remove("DUE");
    lines.remove("DTSTART");
  }
  if (change.due) setDue(lines, *change.due);
  if (change.rule) setRule(lines, *change.rule);
  if (change.done) {
    lines.setValue("STATUS", "COMPLETED");
    lines.set("COMPLETED", "COMPLETED:" + calendarDay(*change.done) + "T120000Z");
    lines.setValue("PERCENT-COMPLETE", std::to_string(kFullyDone));
  }
  if (change.reopened) {
    lines.setValue("STATUS", "NEEDS-ACTION");
    lines.remove("COMPLETED");
    lines.remove("PERCENT-COMPLETE");
  }
  stampChange(lines, utcStamp);
  return lines.text();
}

std::string completedItemText(const std::string& text, const CalendarDate& day,
                              const std::string& utcStamp) {
  ItemChange change;
  change.done = day;
  return changedItemText(text, change, utcStamp);
}

RuleReading readRule(const std::string& rule, const CalendarDate& start) {
  return readingOf(icalrecurrencetype_from_string(rule.c_str()), start);
}

std::string vtodoText(const SyncedJob& job, const std::string& uid, const std::string& utcStamp,
                      std::optional<CalendarDate> completed, std::optional<CalendarDate> cameDue) {
  icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
  icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
  std::string product = std::string("-//ORVANTE//orv ") + kSuiteVersion + "//EN";
  icalcomponent_add_property(calendar, icalproperty_new_prodid(product.c_str()));
  icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
  icalcomponent_add_property(todo, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(todo,
                             icalproperty_new_dtstamp(icaltime_from_string(utcStamp.c_str())));
  if (std::optional<CalendarDate> entered = realDate(job.entered)) {
    icalcomponent_add_property(todo, icalproperty_new_created(noonOf(*entered)));
  }
  std::string summary = textFromCodePage437(job.description);
  icalcomponent_add_property(todo, icalproperty_new_summary(summary.c_str()));
  if (!job.function.empty()) {
    std::string category = textFromCodePage437(job.function);
    icalcomponent_add_property(todo, icalproperty_new_categories(category.c_str()));
  }
  icalcomponent_add_property(todo, icalproperty_new_priority(itemPriorityOf(job.priority)));
  if (job.kind == JobKind::Future) addFutureDates(todo, job);
  if (job.kind == JobKind::Current && cameDue) {
    icalcomponent_add_property(todo, icalproperty_new_due(dateValue(*cameDue)));
  }
  if (completed) {
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    icalcomponent_add_property(todo, icalproperty_new_completed(noonOf(*completed)));
    icalcomponent_add_property(todo, icalproperty_new_percentcomplete(kFullyDone));
  } else {
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
  }
  icalcomponent_add_component(calendar, todo);
  char* text = icalcomponent_as_ical_string_r(calendar);
  std::string out = text ? text : "";
  std::free(text);
  icalcomponent_free(calendar);
  return out;
}

}  // namespace orvante
