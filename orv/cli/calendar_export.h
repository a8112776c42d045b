// orv --ical: the future jobs as an iCalendar file (RFC 5545), one VTODO per
// job, due on the day the job becomes a current job, so that a calendar
// program shows each job, and each coming back of a recurring one, on the
// day orv will bring it in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "shared/command_line.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"

namespace orvante {

// The dates a job's record takes, as activation's steps make them: its
// effective date and then the next ones, count dates in all (fewer when the
// dates run past the years the files hold). One date for a one-time job.
std::vector<DateParts> programDates(const FutureJobRecord& record, int count);

// When a calendar shows a future job: the day it comes due and, for a
// recurring job, the rule (an RRULE value ending in UNTIL, the last of its
// dates in the years the files hold) that gives each day it comes back, the
// month's last day where its own day is past it. Nothing for a record whose
// date is none.
struct CalendarSchedule {
  CalendarDate due;
  std::string rule;  // empty: none
};
std::optional<CalendarSchedule> calendarSchedule(const FutureJobRecord& record);
// The schedule as the content lines of a VTODO, unfolded: DTSTART and DUE
// as DATE values, and RRULE for a recurring job.
std::vector<std::string> scheduleLines(const FutureJobRecord& record);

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
