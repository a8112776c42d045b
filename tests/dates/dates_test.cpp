/*
 * Pins down how stored date texts are stepped, compared and written. Two tables of cases drive
 * parameterised tests, one stepping a text and taking its due day, the other turning a text into
 * its sort key; the plain tests below them cover the year window, formatting, parsing and the name
 * tables. A text is parsed into parts, the parts are advanced or keyed, and the result is
 * formatted back with a two-digit year, so many cases sit where a century, a leap day or a month's
 * end could go wrong.
 */
#include "shared/dates/dates.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvante {
namespace {

// A step from a stored date: the text it gives, and the day that text comes
// due (the month's last day where the step kept a day past it).
struct AdvanceCase {
  const char* start;
  DateUnit unit;
  int count;
  const char* expected;
  const char* due = nullptr;  // nullptr: the expected text itself
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
inline std::ostream& operator<<(std::ostream& out, const AdvanceCase& c) {
  return out << "[" << c.start << "] + " << c.count << " of unit " << c.unit;
}

class AdvanceDateTest : public testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceDateTest, GivesTheExpectedTextAndDueDay) {
  const AdvanceCase& c = GetParam();
  // The whole round trip is checked at once: 12-31-99 plus a day has to carry into month, day and
  // year and still come out as two digits, " 1- 1-00".
  DateText advanced = formatDateText(advanceDate(parseDateText(c.start), c.unit, c.count));
  EXPECT_EQ(advanced, c.expected);
  EXPECT_EQ(dueDateText(advanced), c.due ? c.due : c.expected);
  // The day due never orders after the text it comes from.
  EXPECT_LE(dueDateKey(advanced), dateKeyOf(advanced));
}

// Month and year steps keep the day number even past the month's end, so 01-31-27 plus a month
// reads " 2-31-27", and one more month gets back to " 3-31-27". Day and week steps count from the
// due day instead: 02-31-27 plus a week is 28 + 7 = 35, less February's 28, hence " 3- 7-27".
// Clamping the stored day in a month step would lose the 31st for good.
INSTANTIATE_TEST_SUITE_P(
    Dates, AdvanceDateTest,
    testing::Values(
        AdvanceCase{"11-15-87", kMonth, 3, " 2-15-88"},
        AdvanceCase{"08-10-87", kMonth, 6, " 2-10-88"},
        AdvanceCase{"01-31-88", kMonth, 1, " 2-31-88", " 2-29-88"},
        AdvanceCase{"02-25-88", kWeek, 1, " 3- 3-88"},  // over 29 February 1988
        AdvanceCase{"02-25-87", kWeek, 1, " 3- 4-87"}, AdvanceCase{"12-31-87", kDay, 1, " 1- 1-88"},
        AdvanceCase{"11-30-26", kMonth, 2, " 1-30-27"},
        AdvanceCase{"12-25-26", kWeek, 2, " 1- 8-27"},
        AdvanceCase{" 1-31-26", kDay, 29, " 3- 1-26"},
        // 1999 into 2000, a leap year
        AdvanceCase{"02-28-99", kDay, 1, " 3- 1-99"}, AdvanceCase{"12-31-99", kDay, 1, " 1- 1-00"},
        AdvanceCase{"12-28-99", kWeek, 1, " 1- 4-00"},
        AdvanceCase{"12-30-99", kWeek, 9, " 3- 2-00"},
        AdvanceCase{"12-31-99", kMonth, 2, " 2-31-00", " 2-29-00"},
        AdvanceCase{" 6- 1-99", kYear, 1, " 6- 1-00"},
        AdvanceCase{"02-29-96", kYear, 4, " 2-29-00"},
        // 2027, 2028 (leap) and 2029
        AdvanceCase{"02-28-27", kDay, 1, " 3- 1-27"}, AdvanceCase{"02-28-28", kDay, 1, " 2-29-28"},
        AdvanceCase{"02-28-28", kDay, 2, " 3- 1-28"},
        AdvanceCase{"02-31-27", kDay, 1, " 3- 1-27"},  // from February 28
        AdvanceCase{"02-25-27", kWeek, 1, " 3- 4-27"},
        AdvanceCase{"02-24-28", kWeek, 1, " 3- 2-28"},
        AdvanceCase{"02-17-28", kWeek, 2, " 3- 2-28"},
        AdvanceCase{"12-30-27", kWeek, 9, " 3- 2-28"},
        AdvanceCase{"02-31-27", kWeek, 1, " 3- 7-27"},
        AdvanceCase{"01-31-27", kMonth, 1, " 2-31-27", " 2-28-27"},
        AdvanceCase{"02-31-27", kMonth, 1, " 3-31-27"},  // back to the 31st
        AdvanceCase{"03-31-27", kMonth, 1, " 4-31-27", " 4-30-27"},
        AdvanceCase{"03- 1-27", kMonth, 1, " 4- 1-27"},  // an earlier build's
        AdvanceCase{"11-30-27", kMonth, 3, " 2-30-28", " 2-29-28"},
        AdvanceCase{"08-31-28", kMonth, 6, " 2-31-29", " 2-28-29"},
        AdvanceCase{"12-29-28", kMonth, 2, " 2-29-29", " 2-28-29"},
        AdvanceCase{"02-29-28", kYear, 1, " 2-29-29", " 2-28-29"},
        AdvanceCase{"02-29-29", kYear, 1, " 2-29-30", " 2-28-30"},
        AdvanceCase{"02-29-28", kYear, 4, " 2-29-32"},
        // 2083 and 2084 (leap), the last year the files hold
        AdvanceCase{"02-28-83", kDay, 1, " 3- 1-83"}, AdvanceCase{"02-28-84", kDay, 1, " 2-29-84"},
        AdvanceCase{"12-28-83", kWeek, 1, " 1- 4-84"},
        AdvanceCase{"02-24-84", kWeek, 1, " 3- 2-84"},
        AdvanceCase{"01-31-84", kMonth, 1, " 2-31-84", " 2-29-84"},
        AdvanceCase{"11-30-83", kMonth, 3, " 2-30-84", " 2-29-84"},
        AdvanceCase{"02-29-80", kYear, 4, " 2-29-84"},
        AdvanceCase{"02-28-83", kYear, 1, " 2-28-84"}));

// The Gregorian rule, and day steps on full years as the picker holds them.
TEST(Dates, LeapYearsByTheGregorianRule) {
  // 1900 and 2100 divide by 100 but not by 400, so they are common years; a plain divide-by-four
  // test would get them wrong while still passing 2000 and 2400.
  const struct {
    int year;
    bool leap;
  } years[] = {{1985, false}, {1988, true}, {1900, false}, {2000, true}, {2027, false},
               {2028, true},  {2084, true}, {2100, false}, {2400, true}};
  for (const auto& y : years) {
    EXPECT_EQ(isLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(realDaysInMonth(y.year, 2), y.leap ? 29 : 28) << y.year;
    // The parts carry the full year and never pass through text, which would fold 2100 into "00"
    // and so into 2000.
    DateParts next = advanceDate(DateParts{2, 28, y.year}, kDay, 1);
    EXPECT_EQ(next.month, y.leap ? 2 : 3) << y.year;
    EXPECT_EQ(next.day, y.leap ? 29 : 1) << y.year;
  }
  EXPECT_EQ(realDaysInMonth(28, 2), 29) << "a two-digit year through the window";
  EXPECT_EQ(realDaysInMonth(2027, 4), 30);
  EXPECT_EQ(dueDateText("  -  -  "), "  -  -  ") << "no date stays as it is";
  EXPECT_EQ(dueDateKey("  -  -  "), kNoDateKey);
  // The leading zero of "02" survives, where parsing and formatting again would have given "
  // 2-28-27".
  EXPECT_EQ(dueDateText("02-31-27"), "02-28-27") << "only the day's characters change";
}

// A date text and the number it sorts by; the year may have two or four digits.
struct KeyCase {
  const char* text;
  DateKey key;
};

// The brackets make leading blanks and the empty text visible in a failure message.
inline std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << "[" << c.text << "]";
}

class DateKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(DateKeyTest, KeyOfText) {
  EXPECT_EQ(dateKeyOf(GetParam().text), GetParam().key);
}

// A key is (year - 1985) * 372 + (month - 1) * 31 + day, giving each month 31 places and each year
// 12 * 31 = 372. For 12-31-99 that is 14 * 372 + 11 * 31 + 31 = 5580. A month outside 1 to 12, a
// day outside 1 to 31, or text without digits gives kNoDateKey.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateKeyTest,
    testing::Values(KeyCase{"01-01-85", 1}, KeyCase{"12-31-99", 5580},
                    KeyCase{" 7-22-87", 2 * 372 + 6 * 31 + 22},
                    KeyCase{"07-22-1987", 2 * 372 + 6 * 31 + 22},
                    KeyCase{"01-01-00", 15 * 372 + 1},  // 2000, right after 1999
                    KeyCase{"07-22-26", 41 * 372 + 6 * 31 + 22},
                    KeyCase{"07-22-2026", 41 * 372 + 6 * 31 + 22},
                    KeyCase{"12-31-84", kLastRealDateKey},  // 2084
                    KeyCase{"00-00-00", kNoDateKey}, KeyCase{"13-01-90", kNoDateKey},
                    KeyCase{"01-32-90", kNoDateKey}, KeyCase{"05-00-90", kNoDateKey},
                    KeyCase{"ab-cd-ef", kNoDateKey}, KeyCase{"", kNoDateKey}));

// With this order a plain comparison for the smaller key puts any real date ahead of both
// sentinels.
TEST(Dates, SentinelsLieAboveEveryRealKeyInOrder) {
  EXPECT_GT(kNoLiveJobKey, kLastRealDateKey);
  EXPECT_GT(kNoDateKey, kNoLiveJobKey);
}

TEST(Dates, SystemDateAndItsFormattedTextAgree) {
  Today today = todayFromSystemDate("07-05-1987");
  EXPECT_EQ(today.text, " 7- 5-87");
  EXPECT_EQ(today.fullYear, 1987);
  DateParts again = parseDateText(today.text);
  EXPECT_EQ(again.month, 7);
  EXPECT_EQ(again.day, 5);
  // Parsing leaves the year as the two digits written; the century is settled only when the key is
  // made, which is why the next check can still match today's key.
  EXPECT_EQ(again.year, 87);
  EXPECT_EQ(dateKey(again), today.key);

  Today now = todayFromSystemDate("03-09-2026");
  EXPECT_EQ(now.text, " 3- 9-26");
  EXPECT_EQ(now.fullYear, 2026);
  EXPECT_EQ(now.key, dateKeyOf(" 3- 9-26"));
}

// Two-digit years from 85 up fall in the 1900s and those up to 84 in the 2000s. Values from 100
// count on from 1900, so 126 is 2026, and a four-digit year passes through unchanged.
TEST(Dates, YearWindow) {
  EXPECT_EQ(fullYear(85), 1985);
  EXPECT_EQ(fullYear(99), 1999);
  EXPECT_EQ(fullYear(0), 2000);
  EXPECT_EQ(fullYear(84), 2084);
  EXPECT_EQ(fullYear(100), 2000);  // 99 advanced by a year
  EXPECT_EQ(fullYear(126), 2026);
  EXPECT_EQ(fullYear(2026), 2026);
  EXPECT_EQ(fullYear(1999), 1999);
}

TEST(Dates, KeysKeepCalendarOrderAcrossTheCentury) {
  EXPECT_LT(dateKeyOf("12-31-99"), dateKeyOf(" 1- 1-00"));
  // Within a year, 2-31 takes place 31 + 31 = 62 and 3-1 place 2 * 31 + 1 = 63, so a day kept past
  // the month's end still sorts before the next month.
  EXPECT_LT(dateKeyOf(" 2-31-88"), dateKeyOf(" 3- 1-88"));  // an unnormalised day
  EXPECT_GT(dateKeyOf(" 2-31-88"), dateKeyOf(" 2-28-88"));
}

TEST(Dates, FullYearAndTwoDigitYearGiveTheSameKeyAndText) {
  DateParts full{6, 1, 2026};
  DateParts two{6, 1, 26};
  EXPECT_EQ(dateKey(full), dateKey(two));
  EXPECT_EQ(formatDateText(full), " 6- 1-26");
  // A step on a full year stays a full year: December plus one wraps to January and carries 1999
  // to 2000.
  DateParts advanced = advanceDate(DateParts{12, 1, 1999}, kMonth, 1);
  EXPECT_EQ(advanced.year, 2000);
  EXPECT_EQ(dateKey(advanced), dateKeyOf(" 1- 1-00"));
}

TEST(Dates, FormatWritesTheLastTwoCharacters) {
  EXPECT_EQ(formatDateText(DateParts{7, 22, 100}), " 7-22-00");
  // A year of 0 has a single character and is padded with a blank, unlike 100, whose last two
  // characters are "00". Out-of-range parts are written as they are, not rejected.
  EXPECT_EQ(formatDateText(DateParts{0, 0, 0}), " 0- 0- 0");
  EXPECT_EQ(formatDateText(DateParts{10, 3, -5}), "10- 3--5");
}

TEST(Dates, ParseTakesLeadingSpacesAndStopsAtNonDigits) {
  // The day field "2x" yields 2 and the year field "8 " yields 8: a stray character ends its own
  // number without spoiling the fields after it.
  DateParts d = parseDateText(" 7-2x-8 ");
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 2);
  EXPECT_EQ(d.year, 8);
}

TEST(Dates, Tables) {
  EXPECT_EQ(monthName(1), "January");
  EXPECT_EQ(monthName(5), "May");
  EXPECT_EQ(monthName(9), "September");
  EXPECT_EQ(monthName(0), "");
  int days = 0;
  for (const MonthEntry& m : MonthTable) days += m.days;
  // The sum holds only if the table gives February 28 days; the leap day comes from
  // realDaysInMonth.
  EXPECT_EQ(days, 365);
  EXPECT_STREQ(UnitNames[kDay - 1], "Day");
  EXPECT_STREQ(UnitNames[kYear - 1], "Year");
}

}  // namespace
}  // namespace orvante
