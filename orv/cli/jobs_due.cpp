/*
 * Walks the future jobs in the order futureDateOrder gives and keeps those whose due day is no
 * later than the window's last day, then can reduce that list to bare record numbers in the same
 * order.
 */
#include "orv/cli/jobs_due.h"

#include <chrono>
#include <optional>

namespace orvante {
namespace {

// Days counted on the real calendar, so that the window may reach past the
// last year the files hold.
std::chrono::sys_days daysOf(const CalendarDate& date) {
  return std::chrono::year_month_day{std::chrono::year{date.year},
                                     std::chrono::month{static_cast<unsigned>(date.month)},
                                     std::chrono::day{static_cast<unsigned>(date.day)}};
}

}  // namespace

std::vector<JobDue> jobsDueWithin(const FutureJobsRead& jobs, const CalendarDate& today, int days) {
  const std::chrono::sys_days first = daysOf(today);
  const std::chrono::sys_days last = first + std::chrono::days{days};
  std::vector<JobDue> due;
  for (int n : futureDateOrder(jobs)) {
    std::optional<CalendarDate> day =
        dayDue(jobs.records[static_cast<std::size_t>(n)].effectiveDate);
    // The window has no lower bound, so past days stay and are marked overdue. With today March 30
    // and days 2, last is April 1: April 2 is dropped.
    if (!day || daysOf(*day) > last) continue;
    due.push_back({n, *day, daysOf(*day) < first});
  }
  return due;
}

std::vector<int> recordsOf(const std::vector<JobDue>& jobs) {
  std::vector<int> records;
  for (const JobDue& job : jobs) records.push_back(job.record);
  return records;
}

}  // namespace orvante
