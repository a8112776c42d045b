/*
 * Turns date texts into numbers and back, orders them through integer keys, and steps them by
 * days, weeks, months or years. A text is parsed into DateParts, which advanceDate and dueParts
 * work on and which dateKey or formatDateText turn into a key or a text. Parsing refuses nothing:
 * dateKey is the test for a usable date, and it or a month check has to come before
 * realDaysInMonth.
 */
#include "shared/dates/dates.h"

#include <cstdlib>

namespace orvante {

const std::array<MonthEntry, 12> MonthTable = {{
    {"Ja", "nuary", 31},
    {"F", "ebruary", 28},
    {"Mar", "ch", 31},
    {"Ap", "ril", 30},
    {"May", "", 31},
    {"Jun", "e", 30},
    {"Jul", "y", 31},
    {"Au", "gust", 31},
    {"S", "eptember", 30},
    {"O", "ctober", 31},
    {"N", "ovember", 30},
    {"D", "ecember", 31},
}};

const std::array<const char*, 4> UnitNames = {"Day", "Week", "Month", "Year"};

namespace {

constexpr int kMonthsPerYear = 12;
constexpr int kDaysPerWeek = 7;
constexpr int kYearsPerCentury = 100;
constexpr int kFullYearMinimum = 1000;  // a year this large is held as a full year
constexpr int kLastDayNumber = 31;
constexpr int kFebruary = 2;
constexpr std::size_t kDayAt = 3;  // the day's two characters in a date text
constexpr std::size_t kFieldWidth = 2;

bool isMonth(int month) {
  return month >= 1 && month <= kMonthsPerYear;
}

// The value of a two-character field: leading spaces skipped, digits up to
// the first other character, 0 when there is no digit.
int fieldValue(std::string_view text, std::size_t start) {
  if (start >= text.size()) return 0;
  std::string_view field = text.substr(start, 2);
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  int value = 0;
  while (at < field.size() && field[at] >= '0' && field[at] <= '9') {
    value = value * 10 + (field[at] - '0');
    ++at;
  }
  return value;
}

// The last two characters of a number written with a leading space or minus.
std::string lastTwoOfNumber(int value) {
  // The space pads a single digit, so 7 gives " 7" and 12 gives "12". The year 2005 gives "05"
  // where a held year of 5 gives " 5"; fieldValue reads both as 5.
  std::string text = (value < 0 ? "-" : " ") + std::to_string(std::abs(value));
  return text.substr(text.size() - 2);
}

int windowTwoDigitYear(int twoDigits) {
  return twoDigits >= kCenturyPivot ? 1900 + twoDigits : 2000 + twoDigits;
}

// Takes whole months off the day until it fits. In 2027, January 31 plus 30 days is January 61,
// less 31 is February 30, less 28 is March 2. It only rolls forward, so the day must not start
// below 1.
void normaliseDays(DateParts& date) {
  while (isMonth(date.month) && date.day > realDaysInMonth(date.year, date.month)) {
    date.day -= realDaysInMonth(date.year, date.month);
    ++date.month;
    if (date.month > kMonthsPerYear) {
      date.month = 1;
      ++date.year;
    }
  }
}

}  // namespace

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int realDaysInMonth(int year, int month) {
  // The month indexes the table unchecked, so it must be 1 to 12. A two-digit year is widened
  // before the leap test: 28 becomes 2028, whose February has 29 days.
  int days = MonthTable[static_cast<std::size_t>(month - 1)].days;
  return month == kFebruary && isLeapYear(fullYear(year)) ? days + 1 : days;
}

std::string monthName(int month) {
  if (!isMonth(month)) return "";
  const MonthEntry& entry = MonthTable[month - 1];
  return std::string(entry.prefix) + entry.rest;
}

DateParts parseDateText(std::string_view text) {
  DateParts date;
  date.month = fieldValue(text, 0);
  date.day = fieldValue(text, 3);
  // Taking the year from the end makes 07-05-26 and 07-05-2026 both give 26. The size test keeps
  // the unsigned subtraction from wrapping on a shorter text.
  date.year = text.size() >= 2 ? fieldValue(text, text.size() - 2) : fieldValue(text, 0);
  return date;
}

int fullYear(int year) {
  if (year >= kFullYearMinimum) return year;
  return windowTwoDigitYear(year % kYearsPerCentury);
}

DateKey dateKey(const DateParts& date) {
  if (!isMonth(date.month) || date.day < 1 || date.day > kLastDayNumber || date.year < 0) {
    return kNoDateKey;
  }
  // The key follows the stored two-digit year, so that a date keeps its key
  // through formatting and parsing.
  int year = windowTwoDigitYear(date.year % kYearsPerCentury);
  // Each month takes 31 keys whatever its length, so a stored 02-31-27 has its own key, 15686,
  // just below 15687 for 03-01-27. The first key is 1, for 01-01-85.
  return (year - kFirstYear) * kKeysPerYear + (date.month - 1) * kDaysPerKeyMonth + date.day;
}

DateKey dateKeyOf(std::string_view text) {
  return dateKey(parseDateText(text));
}

bool hasNoDigit(std::string_view text) {
  for (char c : text) {
    if (c >= '0' && c <= '9') return false;
  }
  return true;
}

DateText formatDateText(const DateParts& date) {
  return lastTwoOfNumber(date.month) + "-" + lastTwoOfNumber(date.day) + "-" +
         lastTwoOfNumber(date.year);
}

DateParts advanceDate(DateParts date, DateUnit unit, int count) {
  switch (unit) {
    case kDay:
      // Counting starts from the due day, not the stored one: 02-31-27 plus one day goes through
      // February 28 to 03-01-27.
      date = dueParts(date);
      date.day += count;
      normaliseDays(date);
      break;
    case kWeek:
      date = dueParts(date);
      date.day += kDaysPerWeek * count;
      normaliseDays(date);
      break;
    case kMonth:
      date.month += count;
      // Only the month and year are carried, and the day is left alone: 11-30-26 plus 3 months is
      // month 14, which becomes 02-30-27.
      while (date.month > kMonthsPerYear) {
        date.month -= kMonthsPerYear;
        ++date.year;
      }
      break;
    case kYear:
      // A held year of 99 becomes 100, which fullYear reads as 2000 and formatDateText writes as
      // "00".
      date.year += count;
      break;
  }
  return date;
}

DateParts dueParts(DateParts date) {
  // Must come before the lookup below, which needs a month from 1 to 12.
  if (dateKey(date) == kNoDateKey) return date;
  int last = realDaysInMonth(date.year, date.month);
  if (date.day > last) date.day = last;
  return date;
}

DateText dueDateText(std::string_view text) {
  DateParts date = parseDateText(text);
  DateText due(text);
  if (dateKey(date) == kNoDateKey) return due;
  // Only the day changes: the month and the year keep their characters.
  DateParts real = dueParts(date);
  if (real.day == date.day) return due;
  if (due.size() < kDayAt + kFieldWidth) return formatDateText(real);
  // Overwrites the two day characters in place: 02-31-27 becomes 02-28-27.
  return due.replace(kDayAt, kFieldWidth, lastTwoOfNumber(real.day));
}

DateKey dueDateKey(std::string_view text) {
  return dateKey(dueParts(parseDateText(text)));
}

Today todayFromSystemDate(std::string_view mmddyyyy) {
  Today today;
  today.parts = parseDateText(mmddyyyy);
  today.text = formatDateText(today.parts);
  today.key = dateKey(today.parts);
  // Parsing kept only the last two digits of the year, so the century is worked out again:
  // 07-05-2026 gives 26, then 2026.
  today.fullYear = fullYear(today.parts.year);
  return today;
}

}  // namespace orvante
