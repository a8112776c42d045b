// orv --ical: the future jobs as an iCalendar file (RFC 5545), one VTODO per
// job, due on the day the job becomes a current job, so that a calendar
// program shows each job, and each coming back of a recurring one, on the
// day orv will bring it in.
#pragma once

#include <string>
#include <vector>

#include "calendar_dates.h"
#include "command_line.h"
#include "current_jobs.h"
#include "future_file.h"
#include "orv/future_jobs_reading.h"

namespace orvante {

inline constexpr int kListedReturns = 12;  // the comings back given one by one

// The dates a job's record takes, as orv's steps make them: its effective
// date and then the next ones, count dates in all (fewer when the dates run
// past the years the files hold). One date for a one-time job.
std::vector<DateParts> programDates(const FutureJobRecord& record, int count);

// How a job's comings back after its first date are told to a calendar: a
// rule (RRULE value, with UNTIL), dates one by one (RDATE), or both (the
// rule up to a date where orv's steps part from the real calendar, then the
// dates after it).
struct CalendarReturns {
  std::string rule;                 // empty: none
  std::vector<CalendarDate> dates;  // each the real day the job comes back
};
CalendarReturns calendarReturns(const FutureJobRecord& record);

// When a future job is due and when it comes back, as every iCalendar text
// orv writes tells it (--ical and the items of a vdir alike): DTSTART and
// DUE the day it is due, then its RRULE and RDATE values. Nothing for a
// record whose date is none.
struct FutureSchedule {
  CalendarDate due;
  std::string rule;   // RRULE value, empty for none
  std::string dates;  // RDATE;VALUE=DATE value, empty for none
};
std::optional<FutureSchedule> futureSchedule(const FutureJobRecord& record);
// YYYYMMDD, a DATE value.
std::string calendarDay(const CalendarDate& date);

// The iCalendar text: CR LF lines folded at 75 octets.
std::string calendarText(const CurrentJobs& jobs, const FutureJobsRead& future,
                         const std::string& utcStamp);
// A TEXT value with its backslashes, semicolons, commas and line breaks
// escaped; one content line folded at 75 octets.
std::string calendarEscaped(std::string_view text);
std::string foldedLine(std::string_view line);

// The command: --ical.
int exportCalendarFromCommandLine(const ParsedOptions& options, CommandContext& context);

}  // namespace orvante
