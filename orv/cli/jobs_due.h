// The future jobs that come due within a number of days from today: those
// orv brings in on one of those days, and the overdue ones it has not
// brought in yet (they come in at its next start, so they count as due
// today). For --list --future --days and --remind; reading only.
#pragma once

#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "shared/dates/calendar_dates.h"

namespace orvante {

// The most days --days takes (about a century: every date the files hold).
inline constexpr int kMaxDaysAhead = 36500;

struct JobDue {
  int record = 0;    // its record number in the future file
  CalendarDate due;  // the day orv brings it in ("February 31" on the 28th or 29th)
  bool overdue = false;
};

// The jobs due from today to today + days (0: today and the overdue ones),
// soonest first; equal days in the date order of the future-jobs screen.
std::vector<JobDue> jobsDueWithin(const FutureJobsRead& jobs, const CalendarDate& today, int days);

// The record numbers of the jobs, in their order.
std::vector<int> recordsOf(const std::vector<JobDue>& jobs);

}  // namespace orvante
