/*
 * Builds an iCalendar text with one VTODO per future job and writes it to the command's output.
 * The command loads both job files first, then calendarText gets the date order and the UIDs, and
 * addTodo appends the jobs to one growing string, every line passing through foldedLine. For a
 * recurring job, programDates steps through the dates orv itself would use, and calendarReturns
 * compares them with what a calendar's own rule would give. Where the two agree the job gets an
 * RRULE, and where they part it gets listed dates. No state is kept between calls.
 */
#include "orv/calendar_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "current_file.h"
#include "data_dir.h"
#include "orv/orv_tables.h"
#include "program_main.h"
#include "sequence_save.h"
#include "text_export.h"

namespace orvante {
namespace {

constexpr std::size_t kFoldWidth = 75;  // octets of a content line before its line break
constexpr const char* kLineEnd = "\r\n";
constexpr int kFirstRecurringKind = 2;
constexpr int kMonthsPerYear = 12;
constexpr int kFebruary = 2;
constexpr int kShortestFebruary = 28;
// The offset basis and prime of 64-bit FNV-1a. Changing either changes every UID, and a calendar
// that matches entries by UID would then take the same jobs for new ones.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr int kYearsPerCentury = 100;
// A weekday falls at most 53 times in a year, so 100 * 53 + 1 = 5301 dates cover a weekly job over
// the whole century, which needs about 5218.
constexpr int kMostWeeksPerYear = 53;
// Enough dates to reach from 1985 to 2084 by weeks.
constexpr int kMostProgramDates = kYearsPerCentury * kMostWeeksPerYear + 1;

// Also guards stepOf: a kind outside this range has no entry that stepOf could look up.
bool isRecurring(int kind) {
  return kind >= kFirstRecurringKind && kind <= kRecurrenceKinds;
}

// The step table begins with the first recurring kind, so kind 2 reads entry 0. Call it only after
// isRecurring has accepted the kind, as a smaller one would wrap to a huge index.
RecurrenceStep stepOf(int kind) {
  return RecurrenceSteps[static_cast<std::size_t>(kind - kFirstRecurringKind)];
}

bool withinStoredYears(const DateParts& date) {
  int year = fullYear(date.year);
  return year >= kFirstYear && year <= kLastStoredYear;
}

// Days since 1 January 1970 on the real calendar.
long daysSinceEpoch(const CalendarDate& date) {
  // Years are counted from March, so that a leap day is the last day of its year. 1 January 1970
  // becomes year 1969, day 306: era 4, year 369 of it, and 584388 + 135080 - 719468 = 0.
  int year = date.year - (date.month <= 2 ? 1 : 0);
  long era = (year >= 0 ? year : year - 399) / 400;
  long yearOfEra = year - era * 400;
  // Whole-number arithmetic for the days before a month counted from March: April is month 1,
  // giving (153 + 2) / 5 = 31, the length of March.
  long dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::string calendarDay(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// Up to count real days, starting at index from; a start past the end gives an empty list. Each
// date in that range must be one that dayDue can convert.
std::vector<CalendarDate> dueDays(const std::vector<DateParts>& dates, std::size_t from,
                                  std::size_t count) {
  std::vector<CalendarDate> days;
  for (std::size_t i = from; i < dates.size() && days.size() < count; ++i) {
    days.push_back(*dayDue(dates[i]));
  }
  return days;
}

// Month and year steps keep the day: the rule of the real calendar gives the
// same dates when every month the job visits has that day.
bool dayInEveryVisitedMonth(int month, int day, int monthStep) {
  // Twelve steps are enough to return to the starting month whatever the step. The 30th of April
  // by 3 months visits 4, 7, 10 and 1 and passes; the 31st of January by 1 month fails at
  // February.
  int visited = month;
  for (int i = 0; i < kMonthsPerYear; ++i) {
    int shortest = visited == kFebruary ? kShortestFebruary : MonthTable[visited - 1].days;
    if (day > shortest) return false;
    visited = (visited - 1 + monthStep) % kMonthsPerYear + 1;
  }
  return true;
}

// Turns a recurring kind's step into an RRULE value. INTERVAL is left out for a step of 1, which
// is its default in iCalendar, and UNTIL is inclusive, so the date passed in still counts as a
// coming back.
std::string ruleText(int kind, const CalendarDate& until) {
  RecurrenceStep step = stepOf(kind);
  std::string rule;
  int interval = step.count;
  if (step.unit == kWeek) {
    rule = "FREQ=WEEKLY";
  } else if (step.unit == kMonth) {
    rule = "FREQ=MONTHLY";
  } else {
    rule = "FREQ=YEARLY";
  }
  if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
  return rule + ";UNTIL=" + calendarDay(until);
}

// The last date the rule may give: the last of orv's dates in the years the
// files hold.
CalendarDate lastDateOf(const std::vector<DateParts>& dates) {
  return *dayDue(dates.back());
}

CalendarReturns weekReturns(const FutureJobRecord& record) {
  // orv's week steps count February as 28 days also in leap years, so after
  // a 29 February they fall a day later than the real calendar's weeks.
  std::vector<DateParts> dates = programDates(record, kMostProgramDates);
  long gap = 7L * stepOf(record.recurrence).count;
  std::size_t last = 0;
  // Advances last while the real gap equals the step. For a weekly job, 24 February 2028 steps to
  // 3 March, 8 real days instead of 7, so the rule has to stop at 24 February.
  while (last + 1 < dates.size() &&
         daysSinceEpoch(*dayDue(dates[last + 1])) - daysSinceEpoch(*dayDue(dates[last])) == gap) {
    ++last;
  }
  CalendarReturns returns;
  // The rule up to the last date it gives right, the dates after it one by one.
  if (last > 0) returns.rule = ruleText(record.recurrence, *dayDue(dates[last]));
  // Starts right after the rule's last date, so no day is told twice. When the very first gap is
  // already wrong, last stays 0 and the job has listed dates only.
  returns.dates = dueDays(dates, last + 1, kListedReturns);
  return returns;
}

CalendarReturns monthReturns(const FutureJobRecord& record) {
  DateParts first = parseDateText(record.effectiveDate);
  RecurrenceStep step = stepOf(record.recurrence);
  // A yearly step is 12 months, so the check below stays in one month. 29 February still fails it,
  // because a calendar's yearly rule would skip the common years.
  int monthStep = step.unit == kYear ? kMonthsPerYear : step.count;
  CalendarReturns returns;
  if (dayInEveryVisitedMonth(first.month, first.day, monthStep)) {
    std::vector<DateParts> dates = programDates(record, kMostProgramDates);
    // A single date means that the next step leaves the stored years, and DTSTART alone then tells
    // the job.
    if (dates.size() > 1) returns.rule = ruleText(record.recurrence, lastDateOf(dates));
  } else {
    // Asks for 13 dates and drops the first, which is the due day itself, leaving up to 12
    // returns.
    returns.dates = dueDays(programDates(record, kListedReturns + 1), 1, kListedReturns);
  }
  return returns;
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (char c : bytes) {
    // The cast keeps bytes above 127 from being sign-extended, which would alter the hash where
    // char is signed. The multiplication is meant to wrap at 64 bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// A job's UID: from its entry date and description, which neither a change
// of its effective date nor the squeezing out of deleted records (which
// renumbers them) touches; identical jobs are told apart by their place
// among each other in the file.
std::map<int, std::string> uidsOf(const FutureJobsRead& future, const std::vector<int>& order) {
  std::map<std::string, int> seen;
  std::map<int, std::string> uids;
  // The order passed in is by date, so a sorted copy is walked instead. Identical jobs in records
  // 3 and 7 get the endings -1 and -2 whichever comes due first.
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

std::string dateList(const std::vector<CalendarDate>& dates) {
  std::string list;
  for (const CalendarDate& date : dates) {
    if (!list.empty()) list += ',';
    list += calendarDay(date);
  }
  return list;
}

// Appends one VTODO. The record's effective date must be one that dayDue can convert, while an
// entry date it cannot read only shortens the note.
void addTodo(std::string& out, const CurrentJobs& jobs, const FutureJobRecord& record,
             const std::string& uid, const std::string& utcStamp) {
  CalendarDate due = *dayDue(record.effectiveDate);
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
  // The range test comes first, so that a slot number outside the stored functions never reaches
  // the function table. Such a job, or one whose function is free, is written without CATEGORIES.
  if (slot >= 1 && slot <= kStoredFunctions && !jobs.isFunctionFree(slot)) {
    addLine(out, "CATEGORIES:" +
                     calendarEscaped(textFromCodePage437(trimRight(jobs.functionName(slot)))));
  }
  // The rule and the listed dates continue from DTSTART, so it has to be the same day as the first
  // of programDates.
  addLine(out, "DTSTART;VALUE=DATE:" + calendarDay(due));
  addLine(out, "DUE;VALUE=DATE:" + calendarDay(due));
  CalendarReturns returns = calendarReturns(record);
  if (!returns.rule.empty()) addLine(out, "RRULE:" + returns.rule);
  if (!returns.dates.empty()) addLine(out, "RDATE;VALUE=DATE:" + dateList(returns.dates));
  addLine(out, "STATUS:NEEDS-ACTION");
  addLine(out, "END:VTODO");
}

}  // namespace

// An unreadable effective date gives an empty list. Otherwise the first date is there whatever
// count says, and each further one is stepped from the date before it.
std::vector<DateParts> programDates(const FutureJobRecord& record, int count) {
  std::vector<DateParts> dates;
  DateParts date = parseDateText(record.effectiveDate);
  if (dateKey(date) == kNoDateKey) return dates;
  dates.push_back(date);
  if (!isRecurring(record.recurrence)) return dates;
  RecurrenceStep step = stepOf(record.recurrence);
  while (static_cast<int>(dates.size()) < count) {
    date = advanceDate(date, static_cast<DateUnit>(step.unit), step.count);
    // The files keep two digits of the year: a step past 2084 reads as 1985.
    date.year %= kYearsPerCentury;
    // Catches the wrap of the two-digit year. From 84 a yearly step gives 85, which reads as 1985
    // and lies before 2084, so the list ends; from 99 it gives 100, cut to 0, which reads as 2000
    // and goes on. Without the comparison the dates would start again at 1985.
    if (!withinStoredYears(date) || fullYear(date.year) < fullYear(dates.back().year)) break;
    dates.push_back(date);
  }
  return dates;
}

CalendarReturns calendarReturns(const FutureJobRecord& record) {
  // Both tests are needed before the helpers run: they look up the kind's step and use the month
  // as a table index.
  if (!isRecurring(record.recurrence) ||
      dateKey(parseDateText(record.effectiveDate)) == kNoDateKey) {
    return {};
  }
  return stepOf(record.recurrence).unit == kWeek ? weekReturns(record) : monthReturns(record);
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
      // Dropped, so that a CR LF pair becomes one escaped line break.
      case '\r':
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A line of exactly 75 octets stays whole. One of 160 ASCII characters is cut into 75, 74 and 11,
// each later piece behind one space that a reader removes together with the line break.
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
  // Worked out for all jobs before the first is written, since the number in a UID depends on the
  // other jobs with the same entry date and description.
  std::map<int, std::string> uids = uidsOf(future, order);
  for (int n : order) {
    addTodo(out, jobs, future.records[static_cast<std::size_t>(n)], uids[n], utcStamp);
  }
  addLine(out, "END:VCALENDAR");
  return out;
}

int exportCalendarFromCommandLine(const ParsedOptions&, CommandContext& context) {
  requireDataSet(context.dataPrefix, DataSetNeed::CurrentAndFutureJobs);
  CurrentJobs jobs = loadCurrentJobs(jobFileToRead(context.dataPrefix, kCurrentFileName));
  FutureJobsRead future = readFutureJobs(jobFileToRead(context.dataPrefix, kFutureFileName));
  // The text is complete before any of it is put out, so an exception while loading or building
  // leaves no half calendar in the output.
  context.out << calendarText(jobs, future, context.utcStamp);
  return kCommandOk;
}

}  // namespace orvante
