// The dates of the data files on the real calendar. The files know no leap
// year and let a month's day run to 31 (a monthly job on January 31 next
// falls on "February 31"); such a date comes due on the first real day whose
// key is not below its own: the first of the next month. Other programs get
// ISO 8601 dates (YYYY-MM-DD) of those days.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "dates.h"

namespace orvante {

inline constexpr int kLastStoredYear = 2084;  // the two-digit years reach 1985..2084

struct CalendarDate {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  auto operator<=>(const CalendarDate&) const = default;
};

bool isLeapYear(int year);
// The days of a month on the real calendar (February 29 in leap years).
int realDaysInMonth(int year, int month);

// The real day on which a stored date comes due: the date itself, or the
// first of the next month for a day beyond the month's end. Nothing for a
// date that is none (month not 1-12, day not 1-31).
std::optional<CalendarDate> dayDue(const DateParts& date);
std::optional<CalendarDate> dayDue(std::string_view dateText);

// The date itself, when the real calendar has it.
std::optional<CalendarDate> realDate(std::string_view dateText);

// YYYY-MM-DD of a real date and back; parseIsoDate gives nothing for a text
// of another form or a day the calendar does not have.
std::string isoDate(const CalendarDate& date);
std::optional<CalendarDate> parseIsoDate(std::string_view text);
// The date as the files hold it (two-digit year), for formatDateText.
DateParts storedParts(const CalendarDate& date);
// The real date of today's parts.
CalendarDate calendarDateOf(const Today& today);

}  // namespace orvante
