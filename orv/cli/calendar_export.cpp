#include "orv/cli/calendar_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "orv/future_list.h"
#include "orv/orv_tables.h"
#include "orv/recurrence.h"
#include "shared/program_main.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/recovery.h"
#include "shared/text/fingerprint.h"
#include "shared/text/text_export.h"

namespace orvante {
std::string calendarDay(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

namespace {

constexpr std::size_t kFoldWidth = 75;  // octets of a content line before its line break
constexpr const char* kLineEnd = "\r\n";
constexpr int kFebruary = 2;
constexpr int kShortestMonthDays = 28;  // a common year's February
constexpr int kYearsPerCentury = 100;
constexpr int kMostWeeksPerYear = 53;
// Enough dates to reach from 1985 to 2084 by weeks.
constexpr int kMostProgramDates = kYearsPerCentury * kMostWeeksPerYear + 1;

// The fewest days a month has in any year.
int shortestDaysOf(int month) {
  return month == kFebruary ? kShortestMonthDays
                            : MonthTable[static_cast<std::size_t>(month - 1)].days;
}

// A day past the end of the shortest month a step reaches comes due on that
// month's last day: the last of the days from the shortest month's end up
// to the job's own day that the month has ("BYMONTHDAY=28,29,30,31;
// BYSETPOS=-1" for the 31st).
std::string lastDayOfShortMonths(int shortest, int day) {
  std::string days;
  for (int d = shortest; d <= day; ++d) {
    if (!days.empty()) days += ',';
    days += std::to_string(d);
  }
  return ";BYMONTHDAY=" + days + ";BYSETPOS=-1";
}

// The rule of a recurring job whose effective date is date, up to until.
std::string ruleText(int kind, const DateParts& date, const CalendarDate& until) {
  const RecurrenceStep& step = recurrenceStep(kind);
  std::string rule;
  if (step.unit == kWeek) {
    rule = "FREQ=WEEKLY";
  } else if (step.unit == kMonth) {
    rule = "FREQ=MONTHLY";
  } else {
    rule = "FREQ=YEARLY";
  }
  if (step.count > 1) rule += ";INTERVAL=" + std::to_string(step.count);
  if (step.unit == kMonth && date.day > kShortestMonthDays) {
    rule += lastDayOfShortMonths(kShortestMonthDays, date.day);
  } else if (step.unit == kYear && date.day > shortestDaysOf(date.month)) {
    rule += ";BYMONTH=" + std::to_string(date.month) +
            lastDayOfShortMonths(shortestDaysOf(date.month), date.day);
  }
  return rule + ";UNTIL=" + calendarDay(until);
}

// A job's UID: from its entry date and description, which neither a change
// of its effective date nor the squeezing out of deleted records (which
// renumbers them) touches; identical jobs are told apart by their place
// among each other in the file.
std::map<int, std::string> uidsOf(const FutureJobsRead& future, const std::vector<int>& order) {
  std::map<std::string, int> seen;
  std::map<int, std::string> uids;
  std::vector<int> inFileOrder = order;
  std::sort(inFileOrder.begin(), inFileOrder.end());
  for (int n : inFileOrder) {
    const FutureJobRecord& record = future.records[static_cast<std::size_t>(n)];
    std::string identity = record.enteredDate + "|" + record.description;
    int occurrence = ++seen[identity];
    char uid[64];
    std::snprintf(uid, sizeof uid, "%016llx-%d@orvante",
                  static_cast<unsigned long long>(fnv1a(identity)), occurrence);
    uids[n] = uid;
  }
  return uids;
}

void addLine(std::string& out, std::string_view line) {
  out += foldedLine(line);
}

void addTodo(std::string& out, const CurrentJobs& jobs, const FutureJobRecord& record,
             const std::string& uid, const std::string& utcStamp) {
  std::string description(trimRight(record.description));
  addLine(out, "BEGIN:VTODO");
  addLine(out, "UID:" + uid);
  addLine(out, "DTSTAMP:" + utcStamp);
  addLine(out, "SUMMARY:" + calendarEscaped(textFromCodePage437(description)));
  std::string note = recurrenceName(record.recurrence) + " job";
  if (std::optional<CalendarDate> entered = dayDue(record.enteredDate)) {
    note += ", entered " + isoDate(*entered);
  }
  addLine(out, "DESCRIPTION:" + calendarEscaped(note));
  int slot = record.functionSlot;
  if (slot >= 1 && slot <= kStoredFunctions && !jobs.isFunctionFree(slot)) {
    addLine(out, "CATEGORIES:" +
                     calendarEscaped(textFromCodePage437(trimRight(jobs.functionName(slot)))));
  }
  for (const std::string& line : scheduleLines(record)) addLine(out, line);
  addLine(out, "STATUS:NEEDS-ACTION");
  addLine(out, "END:VTODO");
}

}  // namespace

std::vector<DateParts> programDates(const FutureJobRecord& record, int count) {
  std::vector<DateParts> dates;
  DateParts date = parseDateText(record.effectiveDate);
  if (dateKey(date) == kNoDateKey) return dates;
  dates.push_back(date);
  if (!isRecurringKind(record.recurrence)) return dates;
  while (static_cast<int>(dates.size()) < count) {
    std::optional<DateParts> next = nextEffectiveDate(dates.back(), record.recurrence);
    if (!next) break;
    dates.push_back(*next);
  }
  return dates;
}

std::optional<CalendarSchedule> calendarSchedule(const FutureJobRecord& record) {
  std::optional<CalendarDate> due = dayDue(record.effectiveDate);
  if (!due) return std::nullopt;
  CalendarSchedule schedule{*due, ""};
  if (!isRecurringKind(record.recurrence)) return schedule;
  std::vector<DateParts> dates = programDates(record, kMostProgramDates);
  if (dates.size() > 1) {
    schedule.rule = ruleText(record.recurrence, dates.front(), *dayDue(dates.back()));
  }
  return schedule;
}

std::vector<std::string> scheduleLines(const FutureJobRecord& record) {
  std::optional<CalendarSchedule> schedule = calendarSchedule(record);
  if (!schedule) return {};
  std::vector<std::string> lines = {"DTSTART;VALUE=DATE:" + calendarDay(schedule->due),
                                    "DUE;VALUE=DATE:" + calendarDay(schedule->due)};
  if (!schedule->rule.empty()) lines.push_back("RRULE:" + schedule->rule);
  return lines;
}

std::string calendarEscaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case ';':
        escaped += "\\;";
        break;
      case ',':
        escaped += "\\,";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string foldedLine(std::string_view line) {
  std::string out;
  std::size_t width = kFoldWidth;
  while (line.size() > width) {
    // Never inside a UTF-8 character: back up over continuation bytes.
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(0, cut);
    out += kLineEnd;
    out += ' ';
    line.remove_prefix(cut);
    width = kFoldWidth - 1;  // the leading space counts
  }
  out += line;
  out += kLineEnd;
  return out;
}

std::string calendarText(const CurrentJobs& jobs, const FutureJobsRead& future,
                         const std::string& utcStamp) {
  std::string out;
  addLine(out, "BEGIN:VCALENDAR");
  addLine(out, "VERSION:2.0");
  addLine(out, std::string("PRODID:-//ORVANTE//orv ") + kSuiteVersion + "//EN");
  addLine(out, "CALSCALE:GREGORIAN");
  addLine(out, "X-WR-CALNAME:ORVANTE future jobs");
  std::vector<int> order = futureDateOrder(future);
  std::map<int, std::string> uids = uidsOf(future, order);
  for (int n : order) {
    addTodo(out, jobs, future.records[static_cast<std::size_t>(n)], uids[n], utcStamp);
  }
  addLine(out, "END:VCALENDAR");
  return out;
}

int exportCalendarFromCommandLine(const ParsedOptions&, CommandContext& context) {
  requireDataSet(context.dataPrefix, DataSetNeed::CurrentAndFutureJobs);
  recoverIfUnreserved(context.dataPrefix);
  CurrentJobs jobs = loadCurrentJobs(jobFileToRead(context.dataPrefix, kCurrentFileName));
  FutureJobsRead future = readFutureJobs(jobFileToRead(context.dataPrefix, kFutureFileName));
  context.out << calendarText(jobs, future, context.utcStamp);
  return kExitOk;
}

}  // namespace orvante
