// orv --ical: the future jobs as iCalendar to-dos, read by a real parser
// (python3-icalendar) and expanded by python3-recurring-ical-events; every
// day the calendar shows must be a day orv's own steps bring the job in.
#include "orv/cli/calendar_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "orv/recurrence.h"
#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

constexpr const char* kToday = "12-22-2026";
const CalendarDate kWindowEnd{2045, 1, 1};
constexpr int kManyDates = 6000;

// The days orv brings the job in, before the end of the window.
std::vector<std::string> programDueDays(const FutureJobRecord& record) {
  std::vector<std::string> days;
  for (const DateParts& date : programDates(record, kManyDates)) {
    CalendarDate due = *dayDue(date);
    if (due >= kWindowEnd) break;
    days.push_back(isoDate(due));
  }
  return days;
}

struct Case {
  const char* description;
  const char* effective;
  int recurrence;
  std::vector<std::string> first;  // the first days, as a check of the steps themselves
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"One-time; with, commas \\ and a backslash", " 2-14-27", 1, {"2027-02-14"}},
      {"Weekly across the leap day of 2028", " 1-11-27", 2, {"2027-01-11", "2027-01-18"}},
      {"Weekly from just before a leap day",
       " 2-22-28",
       2,
       {"2028-02-22", "2028-02-29", "2028-03-07"}},
      {"Bi-weekly", "12-30-26", 3, {"2026-12-30", "2027-01-13"}},
      {"Monthly on the 15th", " 1-15-27", 4, {"2027-01-15", "2027-02-15"}},
      {"Monthly on the 31st",
       " 1-31-27",
       4,
       {"2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30", "2027-05-31"}},
      {"Monthly on the 30th",
       " 1-30-28",
       4,
       {"2028-01-30", "2028-02-29", "2028-03-30", "2028-04-30", "2028-05-30"}},
      {"Quarterly on the 31st",
       " 1-31-27",
       5,
       {"2027-01-31", "2027-04-30", "2027-07-31", "2027-10-31", "2028-01-31"}},
      {"Quarterly on the 30th from March", " 3-30-27", 5, {"2027-03-30", "2027-06-30"}},
      {"Semi-annual on the 31st", " 8-31-27", 6, {"2027-08-31", "2028-02-29", "2028-08-31"}},
      {"Annual on February 29",
       " 2-29-28",
       7,
       {"2028-02-29", "2029-02-28", "2030-02-28", "2031-02-28", "2032-02-29"}},
      {"Annual on June 30", " 6-30-27", 7, {"2027-06-30", "2028-06-30"}},
      {"Annual from an April 31", " 4-31-27", 7, {"2027-04-30", "2028-04-30"}},
      {"Monthly from a February 31", " 2-31-27", 4, {"2027-02-28", "2027-03-31"}},
      {"Monthly moved on to a first", " 3- 1-27", 4, {"2027-03-01", "2027-04-01"}},
      {"\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82 long enough to be folded \x82\x82\x82\x82\x82",
       " 3- 1-27",
       1,
       {"2027-03-01"}},
  };
  return all;
}

class CalendarExport : public testing::Test {
 protected:
  CalendarExport() {
    writeStore(dir, storeWith({"Home", "Work"}, {}));
    std::vector<FutureJobRecord> records;
    for (std::size_t i = 0; i < cases().size(); ++i) {
      const Case& c = cases()[i];
      records.push_back(
          futureJob(c.effective, c.description, c.recurrence, i % 2 == 0 ? 1 : 2, "12- 1-26"));
    }
    records.push_back(futureJob(kNoDateText, kFutureDeletedDescription));
    writeFuture(dir, records, 1);
  }
  CommandResult exported() { return orv(dir, {"--ical"}, kToday); }
  TempDataDir dir;
};

TEST_F(CalendarExport, TheStepsThemselves) {
  for (const Case& c : cases()) {
    std::vector<std::string> days = programDueDays(futureJob(c.effective, "", c.recurrence));
    ASSERT_GE(days.size(), c.first.size()) << c.description;
    EXPECT_EQ(std::vector<std::string>(days.begin(), days.begin() + c.first.size()), c.first)
        << c.description;
  }
}

TEST_F(CalendarExport, LinesAreFoldedCrLfLinesOfAtMost75Octets) {
  CommandResult result = exported();
  ASSERT_EQ(result.status, kExitOk) << result.err;
  std::string text = result.out;
  ASSERT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"));
  ASSERT_TRUE(text.ends_with("END:VCALENDAR\r\n"));
  std::size_t folded = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(at, end - at);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (line.starts_with(" ")) ++folded;
    at = end + 2;
  }
  EXPECT_GT(folded, 0u) << "the long summary is folded";
  EXPECT_NE(text.find("\r\nSUMMARY:One-time\\; with\\, commas \\\\ and a backslash\r\n"),
            std::string::npos);
  // A comma in a name is a comma of the name, not one between categories.
  writeStore(dir, storeWith({"Big,Co"}, {}));
  EXPECT_NE(exported().out.find("\r\nCATEGORIES:Big\\,Co\r\n"), std::string::npos);
  // Blanks after a name are no part of it, as in the listings.
  writeStore(dir, storeWith({"Car  "}, {}));
  EXPECT_NE(exported().out.find("\r\nCATEGORIES:Car\r\n"), std::string::npos);
  EXPECT_EQ(calendarEscaped("a;b,c\\d\ne"), "a\\;b\\,c\\\\d\\ne");
  // A fold never splits a character: 40 two-octet characters after a tag.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xc3\xa9";
  std::string line = foldedLine("SUMMARY:" + wide);
  EXPECT_EQ(line, "SUMMARY:" + wide.substr(0, 66) + "\r\n " + wide.substr(66) + "\r\n");
}

TEST_F(CalendarExport, UidsStayWhenRecordsAreRenumbered) {
  auto uidsBySummary = [](const std::string& text) {
    std::map<std::string, std::string> uids;
    std::istringstream in(text);
    std::string line, uid;
    while (std::getline(in, line)) {
      if (line.starts_with("UID:")) uid = line.substr(4);
      if (line.starts_with("SUMMARY:")) uids[line] = uid;
    }
    return uids;
  };
  std::string first = exported().out;
  EXPECT_EQ(exported().out, first) << "the same text from the same files";
  // The deleted record squeezed out and two identical jobs at the front, as
  // after a compaction and two more adds: the jobs already there keep theirs.
  std::vector<FutureJobRecord> records = {futureJob(" 5- 1-27", "Twin", 1, 1, "12- 1-26"),
                                          futureJob(" 5- 2-27", "Twin", 1, 1, "12- 1-26")};
  for (const Case& c : cases()) {
    records.push_back(futureJob(c.effective, c.description, c.recurrence, 1, "12- 1-26"));
  }
  writeFuture(dir, records);
  std::map<std::string, std::string> before = uidsBySummary(first);
  std::map<std::string, std::string> after = uidsBySummary(exported().out);
  for (const auto& [summary, uid] : before) EXPECT_EQ(after[summary], uid) << summary;
  EXPECT_EQ(after.size(), before.size() + 1) << "both twins under one summary";
  std::string twins = exported().out;
  EXPECT_NE(twins.find("-1@orvante"), std::string::npos);
  EXPECT_NE(twins.find("-2@orvante"), std::string::npos);
}

// Parses the file, expands every to-do up to 2045 and writes one line per
// to-do: summary, categories, the type and day of DUE, DTSTAMP, and the
// expanded days.
constexpr const char* kExpand = R"(
import datetime, sys
import icalendar, recurring_ical_events
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
days = {}
for todo in recurring_ical_events.of(calendar, components=["VTODO"]).between(
        datetime.date(1985, 1, 1), datetime.date(2045, 1, 1)):
    days.setdefault(str(todo["UID"]), []).append(todo["DTSTART"].dt)
for todo in calendar.walk("VTODO"):
    due = todo["DUE"].dt
    categories = todo.get("CATEGORIES")
    names = "+".join(str(c) for c in categories.cats) if categories is not None else ""
    expanded = sorted(days.get(str(todo["UID"]), []))
    print(str(todo["SUMMARY"]), names, type(due).__name__, due.isoformat(),
          todo["DTSTAMP"].dt.isoformat(), " ".join(d.isoformat() for d in expanded), sep="|")
)";

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

TEST_F(CalendarExport, ACalendarShowsTheDaysOrvBringsTheJobsIn) {
  SKIP_WITHOUT_PYTHON_MODULE("icalendar", "python3-icalendar");
  SKIP_WITHOUT_PYTHON_MODULE("recurring_ical_events", "python3-recurring-ical-events");
  CommandResult result = exported();
  ASSERT_EQ(result.status, kExitOk) << result.err;
  dir.write("jobs.ics", result.out);
  std::map<std::string, std::vector<std::string>> parsed;
  for (const std::string& line : split(runPython(kExpand, dir.file("jobs.ics")), '\n')) {
    if (!line.empty()) parsed[split(line, '|')[0]] = split(line, '|');
  }
  ASSERT_EQ(parsed.size(), cases().size()) << "one to-do per live job, none for the deleted one";
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    std::string summary = textFromCodePage437(c.description);
    SCOPED_TRACE(summary);
    ASSERT_EQ(parsed.count(summary), 1u);
    const std::vector<std::string>& fields = parsed[summary];
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[1], i % 2 == 0 ? "Home" : "Work");
    EXPECT_EQ(fields[2], "date") << "DUE is a DATE value";
    EXPECT_EQ(fields[4], "1987-07-22T10:00:00+00:00");

    std::vector<std::string> expected = programDueDays(futureJob(c.effective, "", c.recurrence));
    std::vector<std::string> shown = split(fields[5], ' ');
    EXPECT_EQ(fields[3], expected.front());
    EXPECT_EQ(shown, expected) << "every day orv brings the job in, and no other";
  }
}

// Every recurring kind from every day of a span of years, as the schedule
// lines of the export write them: the days the real parser expands in a
// window are the days orv's own steps give there, and those days are the
// real calendar's (std::chrono): a week kind keeps its weekday, a month or
// year kind comes on its own day or, where the month is shorter, on its last.
class CalendarSweep : public testing::Test {
 protected:
  struct Job {
    FutureJobRecord record;
    std::chrono::year_month_day first;
  };

  static std::chrono::year_month_day chronoOf(const CalendarDate& date) {
    return std::chrono::year{date.year} / date.month / date.day;
  }

  // Kinds 2 to 7 from each real day of the years first to last.
  static std::vector<Job> jobsOf(int first, int last) {
    std::vector<Job> jobs;
    for (int year = first; year <= last; ++year) {
      for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 31; ++day) {
          std::chrono::year_month_day date = std::chrono::year{year} / month / day;
          if (!date.ok()) continue;
          DateText text = formatDateText(DateParts{month, day, year});
          for (int kind = 2; kind <= 7; ++kind) jobs.push_back({futureJob(text, "", kind), date});
        }
      }
    }
    return jobs;
  }

  static std::string uidOf(const Job& job) {
    return std::to_string(job.record.recurrence) + "-" + job.record.effectiveDate;
  }

  static std::string calendarOf(const std::vector<Job>& jobs) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ORVANTE//test//EN\r\n";
    for (const Job& job : jobs) {
      text += "BEGIN:VTODO\r\nUID:" + uidOf(job) + "\r\nDTSTAMP:19870722T100000Z\r\n";
      for (const std::string& line : scheduleLines(job.record)) text += foldedLine(line);
      text += "END:VTODO\r\n";
    }
    return text + "END:VCALENDAR\r\n";
  }

  // The day the calendar should show for the n-th coming of a job.
  static std::chrono::year_month_day realDay(const Job& job, int n) {
    using namespace std::chrono;
    const RecurrenceStep& step = recurrenceStep(job.record.recurrence);
    if (step.unit == kWeek) return sys_days{job.first} + days{7 * step.count * n};
    int months = (step.unit == kYear ? 12 : step.count) * n;
    year_month month =
        year_month{job.first.year(), job.first.month()} + std::chrono::months{months};
    year_month_day last = month / std::chrono::last;
    return month / std::min(job.first.day(), last.day());
  }

  void sweep(int firstYear, int lastYear, const CalendarDate& windowEnd) {
    SKIP_WITHOUT_PYTHON_MODULE("icalendar", "python3-icalendar");
    SKIP_WITHOUT_PYTHON_MODULE("recurring_ical_events", "python3-recurring-ical-events");
    std::vector<Job> jobs = jobsOf(firstYear, lastYear);
    dir.write("sweep.ics", calendarOf(jobs));
    std::string script = std::string(kSweepExpand) + "print_between(" + std::to_string(firstYear) +
                         ", " + std::to_string(windowEnd.year) + ", " +
                         std::to_string(windowEnd.month) + ", " + std::to_string(windowEnd.day) +
                         ")\n";
    std::map<std::string, std::string> shown;
    for (const std::string& line : split(runPython(script, dir.file("sweep.ics")), '\n')) {
      std::vector<std::string> fields = split(line, '|');
      if (fields.size() == 2) shown[fields[0]] = fields[1];
    }
    ASSERT_EQ(shown.size(), jobs.size()) << "one expansion per to-do";
    int failures = 0;
    for (const Job& job : jobs) {
      std::string expected;
      int n = 0;
      for (const DateParts& date : programDates(job.record, kManyDates)) {
        CalendarDate due = *dayDue(date);
        if (due >= windowEnd) break;
        EXPECT_EQ(chronoOf(due), realDay(job, n)) << uidOf(job) << " coming " << n;
        if (chronoOf(due) != realDay(job, n)) ++failures;
        if (!expected.empty()) expected += ' ';
        expected += isoDate(due);
        ++n;
      }
      EXPECT_EQ(shown[uidOf(job)], expected) << uidOf(job);
      if (shown[uidOf(job)] != expected) ++failures;
      ASSERT_LT(failures, 10) << "and more";
    }
  }

  static constexpr const char* kSweepExpand = R"(
import datetime, sys
import icalendar, recurring_ical_events
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
def print_between(first, year, month, day):
    days = {}
    for todo in recurring_ical_events.of(calendar, components=["VTODO"]).between(
            datetime.date(first, 1, 1), datetime.date(year, month, day)):
        days.setdefault(str(todo["UID"]), []).append(todo["DTSTART"].dt)
    for uid, shown in days.items():
        print(uid, " ".join(d.isoformat() for d in sorted(shown)), sep="|")
)";
  TempDataDir dir;
};

// Windows that reach over a leap day after every start, and in 2083-2084 to
// the end of the last year the files hold.
TEST_F(CalendarSweep, EveryKindFromEveryDayOf2027To2029) {
  sweep(2027, 2029, CalendarDate{2030, 3, 1});
}

TEST_F(CalendarSweep, EveryKindFromEveryDayOf2083And2084UpToTheLastYear) {
  sweep(2083, 2084, CalendarDate{2085, 1, 1});
}

}  // namespace
}  // namespace orvante::test
