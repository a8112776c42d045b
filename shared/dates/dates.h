// shared/dates: the dates of the data files and the real calendar under them.
//
// Calendar dates as the data files hold them: 8-character MM-DD-YY texts,
// compared through an integer key. Two-digit years 85-99 are 1985-1999 and
// 00-84 are 2000-2084. Day and week steps follow the real calendar, with
// February 29 in leap years. A month or year step keeps the day of the month
// even past the end of a shorter month ("02-31-27"): that day is the one the
// next step returns to, while the date comes due, and is shown, on the
// month's last day.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orvante {

using DateText = std::string;  // 8 characters MM-DD-YY
using DateKey = int;

inline constexpr int kDateTextLength = 8;
inline constexpr int kFirstYear = 1985;   // the first year a key can hold
inline constexpr int kLastYear = 2084;    // the last one
inline constexpr int kCenturyPivot = 85;  // two-digit years below this are 20xx
inline constexpr int kDaysPerKeyMonth = 31;
inline constexpr int kKeysPerYear = 372;
inline constexpr DateKey kLastRealDateKey = 37200;  // 12-31-84, that is 2084
// Above every real key: the start of the search for the earliest live date,
// and the next-due key when nothing is live.
inline constexpr DateKey kNoLiveJobKey = 39999;
// A date that is none: month not 1-12 or day not 1-31 ("00-00-00").
inline constexpr DateKey kNoDateKey = 40000;
inline constexpr const char* kNoDateText = "00-00-00";
inline constexpr const char* kLatestDateText = "12-31-99";

struct MonthEntry {
  const char* prefix;  // shortest prefix that tells the month when typed
  const char* rest;
  int days;  // February's 28: a common year
};
extern const std::array<MonthEntry, 12> MonthTable;  // index 0 is January
std::string monthName(int month);                    // month 1..12

enum DateUnit { kDay = 1, kWeek = 2, kMonth = 3, kYear = 4 };
extern const std::array<const char*, 4> UnitNames;  // index 0 is "Day"

// The month, day and year numbers a date is worked on with. The year is held
// as parsed (two digits) or as a full year; formatting keeps its last two.
struct DateParts {
  int month = 0;
  int day = 0;
  int year = 0;
};

// Reads "MM-DD-YY" or the system's "MM-DD-YYYY": characters 1-2, 4-5 and the
// last two. A field's value skips leading spaces and stops at the first
// non-digit; no digit gives 0.
DateParts parseDateText(std::string_view text);
DateKey dateKey(const DateParts& date);
DateKey dateKeyOf(std::string_view text);  // parse then key
// A text without any digit ("  -  -  "): no date in any reading, not even
// the month and year a damaged date is counted in.
bool hasNoDigit(std::string_view text);
int fullYear(int year);  // 87 -> 1987, 26 -> 2026, 2026 -> 2026
// Each number as " n" or "nn" (last two characters of the number written with
// a leading space), joined with hyphens: 7/5/1987 is " 7- 5-87".
DateText formatDateText(const DateParts& date);
// The Gregorian rule: 2000 is a leap year, 2100 would not be.
bool isLeapYear(int year);
// The days of a month (1..12) in a year (two digits or full).
int realDaysInMonth(int year, int month);

// Adds count units; days and weeks roll over months and years on the real
// calendar, counted from the day the date comes due; months and years keep
// the day even past the month's end, so that the step after returns to it.
DateParts advanceDate(DateParts date, DateUnit unit, int count);
// The day a date comes due: itself, or the last day of its month when its
// day lies past it (February 31 is February 28, or 29 in a leap year). A
// date that is none is given back as it is.
DateParts dueParts(DateParts date);
// The text and key of the day a stored date comes due; a text that is no
// date is given back unchanged, with kNoDateKey.
DateText dueDateText(std::string_view text);
DateKey dueDateKey(std::string_view text);

// The date fixed once at start-up.
struct Today {
  DateParts parts;  // year held as two digits
  DateText text;
  DateKey key = kNoDateKey;
  int fullYear = 0;
};
Today todayFromSystemDate(std::string_view mmddyyyy);

}  // namespace orvante
