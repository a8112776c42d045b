// The dates of the data files on the real calendar. The files let a month's
// day run to 31 (a monthly job on January 31 next falls on "February 31");
// such a date comes due on the last day of its month. Other programs get ISO
// 8601 dates (YYYY-MM-DD) of those days.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "shared/dates/dates.h"

namespace orvante {

inline constexpr int kLastStoredYear = 2084;  // the two-digit years reach 1985..2084

struct CalendarDate {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  auto operator<=>(const CalendarDate&) const = default;
};

// The real day on which a stored date comes due: the date itself, or the
// month's last day for a day beyond it. Nothing for a date that is none
// (month not 1-12, day not 1-31).
std::optional<CalendarDate> dayDue(const DateParts& date);
std::optional<CalendarDate> dayDue(std::string_view dateText);

// The date itself, when the real calendar has it.
std::optional<CalendarDate> realDate(std::string_view dateText);

// YYYY-MM-DD of a real date and back; parseIsoDate gives nothing for a text
// of another form or a day the calendar does not have.
std::string isoDate(const CalendarDate& date);
std::optional<CalendarDate> parseIsoDate(std::string_view text);
// Why a text of the form YYYY-MM-DD names no day, in plain words naming the
// month, year and day ("February 2027 has no 30th", "a year has no month
// 13"); nothing for a real date or a text of another form.
std::optional<std::string> missingDayOf(std::string_view text);
// The date as the files hold it (two-digit year), for formatDateText.
DateParts storedParts(const CalendarDate& date);
// The real date of today's parts.
CalendarDate calendarDateOf(const Today& today);

}  // namespace orvante
