#include "shared/dates/calendar_dates.h"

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

int numberOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<CalendarDate> dayDue(const DateParts& date) {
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
  if (!due || due->day != parts.day) return std::nullopt;
  return due;
}

std::string isoDate(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
  if (text.size() != kIsoDateLength || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!isDigits(year) || !isDigits(month) || !isDigits(day)) return std::nullopt;
  CalendarDate date{numberOf(year), numberOf(month), numberOf(day)};
  if (date.month < 1 || date.month > kMonthsPerYear || date.day < 1 || date.day > kLastDayNumber ||
      date.day > realDaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

DateParts storedParts(const CalendarDate& date) {
  return DateParts{date.month, date.day, date.year % 100};
}

CalendarDate calendarDateOf(const Today& today) {
  return CalendarDate{today.fullYear, today.parts.month, today.parts.day};
}

}  // namespace orvante
