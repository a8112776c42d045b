/*
 * Maps stored dates to days the calendar has, and ISO texts to CalendarDate and back. Stored texts
 * go through parseDateText and dueParts, which pull a day past the month's end back to the last
 * one. ISO texts are first read for their form alone and then checked against the calendar, so
 * parseIsoDate and missingDayOf share one reader: for a well-formed text, one gives the date or
 * the other gives the reason there is none.
 */
#include "shared/dates/calendar_dates.h"

#include <array>
#include <cstdio>

namespace orvante {
namespace {

constexpr int kMonthsPerYear = 12;
constexpr int kLastDayNumber = 31;
constexpr std::size_t kIsoDateLength = 10;  // YYYY-MM-DD

bool isDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Expects digits only; isoDateNumbers checks that with isDigits first.
int numberOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

constexpr std::array<const char*, kMonthsPerYear> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The numbers of a text of the form YYYY-MM-DD, whether or not the calendar
// has that day.
std::optional<CalendarDate> isoDateNumbers(std::string_view text) {
  if (text.size() != kIsoDateLength || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!isDigits(year) || !isDigits(month) || !isDigits(day)) return std::nullopt;
  return CalendarDate{numberOf(year), numberOf(month), numberOf(day)};
}

bool isRealMonth(const CalendarDate& date) {
  return date.month >= 1 && date.month <= kMonthsPerYear;
}

bool isRealDay(const CalendarDate& date) {
  // The month is tested first because realDaysInMonth uses it as a table index.
  return isRealMonth(date) && date.day >= 1 && date.day <= kLastDayNumber &&
         date.day <= realDaysInMonth(date.year, date.month);
}

// "1st", "2nd", "3rd", "4th" ... "11th" ... "21st"; "day 0" for the day
// before the first.
std::string dayOrdinal(int day) {
  if (day == 0) return "day 0";
  int lastTwo = day % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" despite their last digit, while 21 reaches the switch and gets "st".
  if (lastTwo < 11 || lastTwo > 13) {
    switch (day % 10) {
      case 1:
        suffix = "st";
        break;
      case 2:
        suffix = "nd";
        break;
      case 3:
        suffix = "rd";
        break;
      default:
        break;
    }
  }
  return std::to_string(day) + suffix;
}

}  // namespace

std::optional<CalendarDate> dayDue(const DateParts& date) {
  // A date that is none has to stop here, since dueParts would give it back unchanged.
  if (dateKey(date) == kNoDateKey) return std::nullopt;
  DateParts due = dueParts(date);
  return CalendarDate{fullYear(due.year), due.month, due.day};
}

std::optional<CalendarDate> dayDue(std::string_view dateText) {
  return dayDue(parseDateText(dateText));
}

std::optional<CalendarDate> realDate(std::string_view dateText) {
  DateParts parts = parseDateText(dateText);
  std::optional<CalendarDate> due = dayDue(parts);
  // dayDue lowers a day the month does not have, so a changed day means the date is not real:
  // 02-31-27 comes due on the 28th, and 28 is not 31.
  if (!due || due->day != parts.day) return std::nullopt;
  return due;
}

std::string isoDate(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
  std::optional<CalendarDate> date = isoDateNumbers(text);
  if (!date || !isRealDay(*date)) return std::nullopt;
  return date;
}

std::optional<std::string> missingDayOf(std::string_view text) {
  std::optional<CalendarDate> date = isoDateNumbers(text);
  if (!date || isRealDay(*date)) return std::nullopt;
  if (!isRealMonth(*date)) return "a year has no month " + std::to_string(date->month);
  // The month is real by now, so the index stays within 0 to 11. "2026-04-31" gives "April 2026
  // has no 31st", and a day of 00 ends in "no day 0".
  return std::string(kMonthNames[date->month - 1]) + " " + std::to_string(date->year) + " has no " +
         dayOrdinal(date->day);
}

DateParts storedParts(const CalendarDate& date) {
  // 2026 is held as 26; fullYear finds the century again for years from 1985 to 2084.
  return DateParts{date.month, date.day, date.year % 100};
}

CalendarDate calendarDateOf(const Today& today) {
  return CalendarDate{today.fullYear, today.parts.month, today.parts.day};
}

}  // namespace orvante
