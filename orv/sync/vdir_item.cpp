#include "orv/sync/vdir_item.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "orv/cli/calendar_export.h"
#include "orv/orv_tables.h"
#include "shared/program_main.h"
#include "shared/store/future_file.h"
#include "shared/text/fingerprint.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr int kFullyDone = 100;
constexpr int kNoItemPriority = 0;
constexpr int kMonthsPerYear = 12;
// PRIORITY of A..E and the priorities 1..9 an item may hold.
constexpr int kItemPriorities[kPriorityCount] = {1, 3, 5, 7, 0};
constexpr int kHighestOfB = 4;
constexpr int kHighestOfC = 5;
constexpr int kLowestItemPriority = 9;
constexpr int kPriorityA = 1, kPriorityB = 2, kPriorityC = 3, kPriorityD = 4, kPriorityE = 5;

void addToPrint(std::uint64_t& hash, std::string_view bytes) {
  constexpr char kFieldBoundary[] = {'\xFF'};
  hash = fnv1a(std::string_view(kFieldBoundary, 1), fnv1a(bytes, hash));
}

// The local day of a time: a UTC time is turned into local time first.
CalendarDate dayOf(icaltimetype time) {
  if (!time.is_date && icaltime_is_utc(time)) {
    time_t seconds = icaltime_as_timet(time);
    struct tm local {};
    localtime_r(&seconds, &local);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  return CalendarDate{time.year, time.month, time.day};
}

std::optional<CalendarDate> dayOfProperty(icaltimetype time) {
  if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
  return dayOf(time);
}

bool unused(const short* list) {
  return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

constexpr int kShortestMonthEnd = 28;  // a common year's February

std::size_t lengthOf(const short* list, std::size_t most) {
  std::size_t n = 0;
  while (n < most && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
  return n;
}

// The job's own day of a month-end rule as orv writes it: the days from the
// shortest month's end up to its own, the last of them the month has
// ("BYMONTHDAY=28,29,30,31;BYSETPOS=-1", for an annual job with its month
// too); 0 for a rule without those parts, -1 for other BY parts.
int monthEndDay(const icalrecurrencetype& rule) {
  if (unused(rule.by_month_day) && unused(rule.by_set_pos) && unused(rule.by_month)) return 0;
  std::size_t days = lengthOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  bool lastOfSet = lengthOf(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) == 1 && rule.by_set_pos[0] == -1;
  bool month = unused(rule.by_month) || (rule.freq == ICAL_YEARLY_RECURRENCE &&
                                         lengthOf(rule.by_month, ICAL_BY_MONTH_SIZE) == 1);
  if (days == 0 || !lastOfSet || !month || rule.by_month_day[0] < kShortestMonthEnd) return -1;
  for (std::size_t i = 1; i < days; ++i) {
    if (rule.by_month_day[i] != rule.by_month_day[i - 1] + 1) return -1;
  }
  return rule.by_month_day[days - 1];
}

bool hasOnlyFrequency(const icalrecurrencetype& rule) {
  return rule.count == 0 && unused(rule.by_second) && unused(rule.by_minute) &&
         unused(rule.by_hour) && unused(rule.by_day) && unused(rule.by_year_day) &&
         unused(rule.by_week_no) && monthEndDay(rule) >= 0;
}

// The kind of orv's whose steps the rule takes; 0 when none does.
int kindOfRule(const icalrecurrencetype& rule) {
  if (!hasOnlyFrequency(rule)) return 0;
  int interval = rule.interval < 1 ? 1 : rule.interval;
  int unit = 0;
  if (rule.freq == ICAL_WEEKLY_RECURRENCE) unit = kWeek;
  if (rule.freq == ICAL_MONTHLY_RECURRENCE) unit = kMonth;
  if (rule.freq == ICAL_YEARLY_RECURRENCE) unit = kYear;
  if (unit == kMonth && interval == kMonthsPerYear) {
    unit = kYear;
    interval = 1;
  }
  for (std::size_t i = 0; i < RecurrenceSteps.size(); ++i) {
    if (RecurrenceSteps[i].unit == unit && RecurrenceSteps[i].count == interval) {
      return static_cast<int>(i) + 2;
    }
  }
  return 0;
}

void readRecurrence(icalcomponent* todo, VdirItem& item, std::uint64_t& print) {
  if (icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) {
    icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    const char* text = icalrecurrencetype_as_string(&rule);
    item.rule = text ? text : "";
    item.ruleKind = kindOfRule(rule);
    if (item.ruleKind != 0) item.ruleDay = monthEndDay(rule);
  }
  addToPrint(print, item.rule);
  for (icalproperty* rdate = icalcomponent_get_first_property(todo, ICAL_RDATE_PROPERTY); rdate;
       rdate = icalcomponent_get_next_property(todo, ICAL_RDATE_PROPERTY)) {
    item.hasDates = true;
    const char* value = icalproperty_get_value_as_string(rdate);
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
  item.due = dayOfProperty(icalcomponent_get_due(todo));
  if (!item.due) item.due = dayOfProperty(icalcomponent_get_dtstart(todo));
  addToPrint(print, item.due ? calendarDay(*item.due) : "");
  if (icalproperty* created = icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY)) {
    item.created = dayOfProperty(icalproperty_get_created(created));
  }
  readRecurrence(todo, item, print);
  if (icalproperty* completed = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
    item.completedDay = dayOfProperty(icalproperty_get_completed(completed));
  }
  item.status = statusOf(todo, item);
  addToPrint(print, std::to_string(static_cast<int>(item.status)));
  addToPrint(print, item.completedDay ? calendarDay(*item.completedDay) : "");
  item.print = print;
}

icaltimetype dateValue(const CalendarDate& date) {
  icaltimetype time = icaltime_null_date();
  time.year = date.year;
  time.month = date.month;
  time.day = date.day;
  time.is_date = 1;
  return time;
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
  icalcomponent* root = icalparser_parse_string(text.c_str());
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

static void replaceProperty(icalcomponent* todo, icalproperty_kind kind, icalproperty* property) {
  while (icalproperty* old = icalcomponent_get_first_property(todo, kind)) {
    icalcomponent_remove_property(todo, old);
    icalproperty_free(old);
  }
  icalcomponent_add_property(todo, property);
}

std::string completedItemText(const std::string& text, const CalendarDate& day,
                              const std::string& utcStamp) {
  icalcomponent* root = icalparser_parse_string(text.c_str());
  if (!root) return text;
  icalcomponent* todo = icalcomponent_isa(root) == ICAL_VTODO_COMPONENT
                            ? root
                            : icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
  if (todo) {
    replaceProperty(todo, ICAL_STATUS_PROPERTY, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    replaceProperty(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(noonOf(day)));
    replaceProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY,
                    icalproperty_new_percentcomplete(kFullyDone));
    replaceProperty(todo, ICAL_DTSTAMP_PROPERTY,
                    icalproperty_new_dtstamp(icaltime_from_string(utcStamp.c_str())));
  }
  char* out = icalcomponent_as_ical_string_r(root);
  std::string completed = out ? out : text;
  std::free(out);
  icalcomponent_free(root);
  return completed;
}

std::string vtodoText(const SyncedJob& job, const std::string& uid, const std::string& utcStamp,
                      std::optional<CalendarDate> completed) {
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
