/*
 * Turns an export file into a list of entries, each either ready to come in or carrying the reason
 * it is skipped. readImportSource checks the file, chooses a format from its start or its
 * extension, and hands the whole text to that format's reader. The iCalendar side gets finished
 * items from readCalendarItems and names and filters them, while the Taskwarrior side maps the
 * JSON fields itself and turns a recur value into an RRULE for readRule to match with one of orv's
 * kinds. Once a format is chosen the other is not tried: text its reader refuses ends in a
 * UsageError.
 */
#include "orv/cli/import_sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "orv/recurrence.h"
#include "shared/command_line.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/data_dir.h"
#include "shared/text/cp437.h"

namespace orvante {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kCalendarStart = "BEGIN:VCALENDAR";
constexpr std::string_view kCalendarExtension = ".ics";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMonthsPerYear = 12;
constexpr int kMonthsPerQuarter = 3;
constexpr int kDaysPerWeek = 7;

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && sameIgnoringCase(text.substr(0, start.size()), start);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && sameIgnoringCase(text.substr(text.size() - end.size()), end);
}

// The text after a byte order mark and the blanks and line ends before the
// first line.
std::string_view contentStart(std::string_view text) {
  // substr shortens itself on a text of fewer than three bytes, so an empty file is no special
  // case. The view returned points into the caller's text and is valid as long as that is.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty() &&
         (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
    text.remove_prefix(1);
  }
  return text;
}

// A thing without a summary is named by its place, counted from 1 by the callers: the third task
// becomes task 3.
std::string quotedName(const char* kind, const std::string& summary, std::size_t position) {
  if (summary.empty()) return std::string(kind) + " " + std::to_string(position);
  return std::string(kind) + " \"" + summary + "\"";
}

// ---- iCalendar ------------------------------------------------------------

const char* kindWord(ItemType type) {
  switch (type) {
    case ItemType::Event:
      return "event";
    case ItemType::Journal:
      return "journal entry";
    default:
      return "to-do";
  }
}

ImportEntry calendarEntry(VdirItem item, std::size_t position) {
  ImportEntry entry;
  item.fileName = quotedName(kindWord(item.type), item.summary, position);
  // An export need not give its to-dos a UID (calcurse's gives none): they
  // are known by their content.
  if (item.type == ItemType::NoUid) item.type = ItemType::Todo;
  if (item.type != ItemType::Todo) {
    entry.skipped = typeRefusal(item.type);
  } else if (item.status == ItemStatus::Cancelled) {
    entry.skipped = "it is cancelled";
  }
  // The move comes last, since the name and the tests above still read the item.
  entry.item = std::move(item);
  return entry;
}

// ---- Taskwarrior ----------------------------------------------------------

std::string textField(const Json& task, const char* name) {
  // An absent field and one that is not a string both read as empty, so callers need no separate
  // check and a wrongly typed value does not throw.
  auto found = task.find(name);
  return found != task.end() && found->is_string() ? found->get<std::string>() : "";
}

bool hasField(const Json& task, const char* name) {
  return !textField(task, name).empty();
}

// The local day of a Taskwarrior time (YYYYMMDDTHHMMSSZ, in UTC).
std::optional<CalendarDate> dayOfStamp(const std::string& stamp) {
  std::tm utc{};
  char zone = 0;
  // The widths cut the unseparated digits into fields, and the seventh conversion takes the zone
  // letter. Requiring all seven refuses a date without a time or without its Z.
  if (std::sscanf(stamp.c_str(), "%4d%2d%2dT%2d%2d%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
      zone != 'Z') {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0, so March 2024 is 124 and 2. timegm takes
  // the fields as UTC and localtime_r gives the local clock, which may be on another day:
  // 20240314T230000Z is 15 March one hour east of UTC.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  std::time_t seconds = ::timegm(&utc);
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return std::nullopt;
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::optional<CalendarDate> dayField(const Json& task, const char* name) {
  return dayOfStamp(textField(task, name));
}

// Taskwarrior's H, M and L as the item priorities of A, B and C; none
// (E) for no priority.
int itemPriorityOfTask(const std::string& priority) {
  constexpr std::string_view kLetters = "HML";
  // The length test keeps an empty value from being indexed and refuses longer ones. The position,
  // from 0, becomes a rank from 1: M is found at 1 and passed on as 2.
  std::size_t at = priority.size() == 1 ? kLetters.find(priority[0]) : std::string_view::npos;
  return at == std::string_view::npos ? 0 : itemPriorityOf(static_cast<int>(at) + 1);
}

// The number a recur value starts with, and what follows it.
struct Counted {
  int count = 1;
  std::string_view unit;
};
Counted countedOf(std::string_view text) {
  Counted counted{1, text};
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // "3wks" gives 3 and "wks"; "weekly" has no digits and keeps the count 1 with the whole text as
  // its unit. Four digits or more are not taken as a number either, which keeps stoi in range and
  // leaves a unit that matches no name.
  if (digits > 0 && digits < 4) {
    counted.count = std::stoi(std::string(text.substr(0, digits)));
    counted.unit = text.substr(digits);
  }
  return counted;
}

// The months of a recur value that Taskwarrior steps by calendar months
// (each step from the day before, a month's last day kept at the last);
// 0 for another.
int monthsOf(std::string_view recur) {
  struct Named {
    std::string_view name;
    int months;
  };
  constexpr Named kNamed[] = {{"monthly", 1},
                              {"bimonthly", 2},
                              {"quarterly", 3},
                              {"semiannual", 6},
                              {"annual", kMonthsPerYear},
                              {"yearly", kMonthsPerYear},
                              {"biannual", 24},
                              {"biyearly", 24}};
  for (const Named& named : kNamed) {
    if (recur == named.name) return named.months;
  }
  // An ISO 8601 duration with a single part: P3M is 3 and P1Y is 12. What stands between the P and
  // the last letter must be a number alone, so P1Y2M gives 0, and so does PT5M, whose M means
  // minutes.
  if (recur.size() > 2 && recur.front() == 'P' && (recur.back() == 'M' || recur.back() == 'Y')) {
    Counted counted = countedOf(recur.substr(1, recur.size() - 2));
    if (!counted.unit.empty()) return 0;
    return recur.back() == 'M' ? counted.count : counted.count * kMonthsPerYear;
  }
  Counted counted = countedOf(recur);
  // An untouched unit means no count was taken, so a bare "m" or "q" is not read as one month or
  // quarter. With a number, "2q" gives 6.
  if (counted.unit == recur) return 0;  // no number first
  if (counted.unit == "m") return counted.count;
  if (counted.unit == "q") return counted.count * kMonthsPerQuarter;
  return 0;
}

// The days of a recur value that Taskwarrior steps by a length of time;
// 0 for another.
int daysOf(std::string_view recur) {
  struct Unit {
    std::string_view name;
    int days;
  };
  constexpr Unit kUnits[] = {{"d", 1},     {"day", 1},    {"days", 1},      {"daily", 1},
                             {"w", 7},     {"wk", 7},     {"wks", 7},       {"week", 7},
                             {"weeks", 7}, {"weekly", 7}, {"biweekly", 14}, {"fortnight", 14}};
  // As in monthsOf, one number between P and the letter: P2W gives 14, while a mixed duration
  // gives 0.
  if (recur.size() > 2 && recur.front() == 'P' && (recur.back() == 'D' || recur.back() == 'W')) {
    Counted counted = countedOf(recur.substr(1, recur.size() - 2));
    if (!counted.unit.empty()) return 0;
    return recur.back() == 'D' ? counted.count : counted.count * kDaysPerWeek;
  }
  // Here a unit without a number is accepted, with the count 1: "weekly" gives 7, "2wks" 14 and
  // "10d" 10.
  Counted counted = countedOf(recur);
  for (const Unit& unit : kUnits) {
    if (counted.unit == unit.name) return counted.count * unit.days;
  }
  return 0;
}

// The RRULE of a recur value: the steps Taskwarrior takes, by months or
// by weeks; empty for a value of neither (daily, a length in hours).
std::string ruleOfRecur(const std::string& recur) {
  // Months are tried first, and 0 falls through to the days: "quarterly" becomes
  // FREQ=MONTHLY;INTERVAL=3.
  if (int months = monthsOf(recur)) return "FREQ=MONTHLY;INTERVAL=" + std::to_string(months);
  int days = daysOf(recur);
  // Days count if they make whole weeks: "14d" becomes FREQ=WEEKLY;INTERVAL=2, while "10d" ends
  // with an empty rule. The test for more than 0 is needed because 0 also divides evenly.
  if (days > 0 && days % kDaysPerWeek == 0) {
    return "FREQ=WEEKLY;INTERVAL=" + std::to_string(days / kDaysPerWeek);
  }
  return "";
}

std::string compactDate(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// How many of a recurring task's occurrences are done (completed or
// deleted) before the first that is not: the mask holds one mark each.
std::size_t occurrencesDone(const std::string& mask) {
  // Counting stops at the first other mark, so a mask of "+X-+" gives 2 and the later plus is not
  // counted.
  std::size_t done = 0;
  while (done < mask.size() && (mask[done] == '+' || mask[done] == 'X')) ++done;
  return done;
}

// A recurring task as a recurring future job: its kind, when one of orv's
// is exactly its recur from its first due date (and to its until), on the
// date of its first occurrence not yet done.
void takeRecurrence(const Json& task, ImportEntry& entry) {
  VdirItem& item = entry.item;
  std::string recur = textField(task, "recur");
  std::optional<CalendarDate> start = dayField(task, "due");
  // The due date anchors the recurrence: readRule and the stepping below both start from it, so
  // without one there is nothing to work from.
  if (!start) {
    entry.skipped = "it recurs (recur:" + recur + ") without a due date";
    return;
  }
  std::string rule = ruleOfRecur(recur);
  std::optional<CalendarDate> until = dayField(task, "until");
  // UNTIL is added to a rule that exists, never to an empty one, which would then look like a
  // rule. For "monthly" the result is FREQ=MONTHLY;INTERVAL=1;UNTIL=20250305 when until is 5 March
  // 2025.
  if (!rule.empty() && until) rule += ";UNTIL=" + compactDate(*until);
  RuleReading reading = rule.empty() ? RuleReading{} : readRule(rule, *start);
  if (reading.kind == 0) {
    entry.skipped = "its recurrence (recur:" + recur + " from " + isoDate(*start) +
                    (until ? ", until " + isoDate(*until) : "") + ") is none of orv's";
    return;
  }
  // DateParts is filled as month, day, year. A monthEnd above the due day replaces it, so a due
  // day of 30 with a monthEnd of 31 steps on from day 31, even in a month of 30 days; dayDue makes
  // the item's due day from the result.
  DateParts next{start->month, std::max(start->day, reading.monthEnd), start->year};
  // One step for each occurrence done: two leading marks move the date on twice, and an empty mask
  // leaves the first due date. When there is no next date the entry is skipped before its due date
  // and rule are set.
  for (std::size_t n = occurrencesDone(textField(task, "mask")); n > 0; --n) {
    std::optional<DateParts> later = nextEffectiveDate(next, reading.kind);
    if (!later) {
      entry.skipped = "its next date lies past " + std::to_string(kLastStoredYear);
      return;
    }
    next = *later;
  }
  // The due date and the three rule fields are set together, after the last way to fail, so a
  // skipped task carries no half-made recurrence.
  item.due = dayDue(next);
  item.rule = rule;
  item.ruleKind = reading.kind;
  item.ruleDay = reading.monthEnd;
}

ImportEntry taskEntry(const Json& task, std::size_t position) {
  ImportEntry entry;
  // A reference into the entry being returned, so what is set here and in takeRecurrence ends up
  // in the result.
  VdirItem& item = entry.item;
  item.type = ItemType::Todo;
  item.uid = textField(task, "uuid");
  item.summary = textField(task, "description");
  item.fileName = quotedName("task", item.summary, position);
  item.category = textField(task, "project");
  item.priority = itemPriorityOfTask(textField(task, "priority"));
  item.created = dayField(task, "entry");
  std::string status = textField(task, "status");
  // The status decides which dates are read: an open task its due date, a recurring one its next
  // occurrence, a completed one its end day. A parent marks an instance of a recurring task.
  if (status == "pending" || status == "waiting") {
    entry.occurrence = hasField(task, "parent");
    item.due = dayField(task, "due");
  } else if (status == "recurring") {
    takeRecurrence(task, entry);
  } else if (status == "completed") {
    item.status = ItemStatus::Completed;
    item.completedDay = dayField(task, "end");
  } else if (status == "deleted") {
    entry.skipped = "it is deleted";
  } else {
    entry.skipped = "its status \"" + status + "\" is none Taskwarrior gives a task";
  }
  return entry;
}

// The object test comes first because the field lookups expect an object. An empty or non-string
// uuid or status counts as missing.
bool isTask(const Json& value) {
  return value.is_object() && hasField(value, "uuid") && hasField(value, "status");
}

// ---- the file -------------------------------------------------------------

std::string readImportFile(const std::string& path) {
  // Checking before reading lets each cause have its own message and refuses an oversized file
  // without loading it. ENOTDIR, where a part of the path is a file, counts as no such file.
  // Folders are ruled out before the size is looked at, as theirs says nothing about content.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw UsageError("--import " + path + ": no such file");
    throw FatalError(fileErrorText(path, "cannot be read", errno));
  }
  if (S_ISDIR(st.st_mode)) throw UsageError("--import " + path + ": a folder, not a file");
  if (static_cast<std::size_t>(st.st_size) > kMostImportBytes) {
    // Shifting by 20 turns bytes into MiB, so the message says 64 and follows the constant if that
    // changes.
    throw UsageError("--import " + path + ": bigger than " +
                     std::to_string(kMostImportBytes >> 20) +
                     " MiB, more than any export of to-dos");
  }
  return readWholeFile(path);
}

}  // namespace

std::optional<ImportSource> iCalendarSource(const std::string& text) {
  std::optional<std::vector<VdirItem>> items = readCalendarItems(text);
  if (!items) return std::nullopt;
  ImportSource source{"an iCalendar file", {}, {}};
  for (std::size_t i = 0; i < items->size(); ++i) {
    // Each item is moved out of the vector, which is not used afterwards. Positions are given from
    // 1, as people count.
    source.entries.push_back(calendarEntry(std::move((*items)[i]), i + 1));
  }
  return source;
}

std::optional<ImportSource> taskwarriorSource(const std::string& text) {
  // With exceptions turned off, text that is not JSON comes back as a discarded value, so it can
  // be answered with nothing.
  Json tasks = Json::parse(text, nullptr, false);
  if (tasks.is_discarded() || !tasks.is_array()) return std::nullopt;
  // The whole array is checked before the first entry is made, so a single element that is no task
  // refuses the file. An empty array passes and gives a source without entries.
  for (const Json& task : tasks) {
    if (!isTask(task)) return std::nullopt;
  }
  ImportSource source{"a Taskwarrior export", {"description", "project"}, {}};
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    source.entries.push_back(taskEntry(tasks[i], i + 1));
  }
  return source;
}

ImportSource readImportSource(const std::string& path) {
  std::string text = readImportFile(path);
  // The trimmed view serves to tell the formats apart; the readers get the full text.
  std::string_view start = contentStart(text);
  // Either sign is enough, so a file named .ics is read as a calendar whatever it begins with, and
  // is refused if that fails, even if it holds JSON.
  if (startsWithIgnoringCase(start, kCalendarStart) ||
      endsWithIgnoringCase(path, kCalendarExtension)) {
    if (std::optional<ImportSource> source = iCalendarSource(text)) return *source;
    throw UsageError("--import " + path + ": no iCalendar file libical can read");
  }
  // substr gives an empty view for a file with no content, which matches nothing and so reaches
  // the last error.
  if (start.substr(0, 1) == "[") {
    if (std::optional<ImportSource> source = taskwarriorSource(text)) return *source;
    throw UsageError("--import " + path +
                     ": no Taskwarrior export (a JSON array of tasks, each with a uuid and a "
                     "status, as task export writes)");
  }
  throw UsageError("--import " + path +
                   ": neither an iCalendar file (BEGIN:VCALENDAR) nor a Taskwarrior export "
                   "(task export)");
}

}  // namespace orvante
