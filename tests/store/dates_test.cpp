/*
 * Checks how dates are parsed, advanced, turned into keys and written back. A text becomes month,
 * day and year parts, a step in days, weeks, months or years moves them, and the result is either
 * formatted again or made into an integer that sorts by calendar. Two tables of cases feed the
 * parameterised tests; the plain tests hold the conversions against one another, also for
 * four-digit years and years past 99.
 */
#include "dates.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvante {
namespace {

struct AdvanceCase {
  const char* start;
  DateUnit unit;
  int count;
  const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const AdvanceCase& c) {
  return out << "[" << c.start << "] + " << c.count << " of unit " << c.unit;
}

class AdvanceDateTest : public testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceDateTest, GivesTheExpectedText) {
  const AdvanceCase& c = GetParam();
  EXPECT_EQ(formatDateText(advanceDate(parseDateText(c.start), c.unit, c.count)), c.expected);
}

// In these cases a month or year step keeps the day as it is, while day and week steps carry over
// month ends with February at 28 days: 2-25-88 plus 7 is day 32, less 28, so 3-4-88.
INSTANTIATE_TEST_SUITE_P(
    Dates, AdvanceDateTest,
    testing::Values(AdvanceCase{"11-15-87", kMonth, 3, " 2-15-88"},
                    AdvanceCase{"08-10-87", kMonth, 6, " 2-10-88"},
                    AdvanceCase{"01-31-88", kMonth, 1, " 2-31-88"},  // not normalised
                    AdvanceCase{"02-25-88", kWeek, 1, " 3- 4-88"},   // no 29 February
                    AdvanceCase{"12-31-87", kDay, 1, " 1- 1-88"},
                    AdvanceCase{"12-28-99", kWeek, 1, " 1- 4-00"},  // into 2000
                    AdvanceCase{" 6- 1-99", kYear, 1, " 6- 1-00"},
                    AdvanceCase{"11-30-26", kMonth, 2, " 1-30-27"},
                    AdvanceCase{"12-25-26", kWeek, 2, " 1- 8-27"},
                    AdvanceCase{" 1-31-26", kDay, 29, " 3- 1-26"}));

struct KeyCase {
  const char* text;
  DateKey key;
};

inline std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << "[" << c.text << "]";
}

class DateKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(DateKeyTest, KeyOfText) {
  EXPECT_EQ(dateKeyOf(GetParam().text), GetParam().key);
}

// A key gives each month 31 places and each year 12 * 31 = 372, counted from 1985, so 7-22-87 is
// 744 + 186 + 22 = 952. A month or day out of range gives kNoDateKey, as does text without
// numbers.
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

// With this order a search for the smallest key takes a real date before either sentinel.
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
  EXPECT_EQ(again.year, 87);
  EXPECT_EQ(dateKey(again), today.key);

  Today now = todayFromSystemDate("03-09-2026");
  EXPECT_EQ(now.text, " 3- 9-26");
  EXPECT_EQ(now.fullYear, 2026);
  EXPECT_EQ(now.key, dateKeyOf(" 3- 9-26"));
}

// The window runs from 1985 to 2084: 85 to 99 fall in the 1900s, 0 to 84 in the 2000s. A year such
// as 126 counts from 1900, and a four-digit year passes unchanged.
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
  // The keys are 1178 and 1179: the 31 places of February leave room for the day that does not
  // exist.
  EXPECT_LT(dateKeyOf(" 2-31-88"), dateKeyOf(" 3- 1-88"));  // an unnormalised day
  EXPECT_GT(dateKeyOf(" 2-31-88"), dateKeyOf(" 2-28-88"));
}

TEST(Dates, FullYearAndTwoDigitYearGiveTheSameKeyAndText) {
  DateParts full{6, 1, 2026};
  DateParts two{6, 1, 26};
  EXPECT_EQ(dateKey(full), dateKey(two));
  EXPECT_EQ(formatDateText(full), " 6- 1-26");
  DateParts advanced = advanceDate(DateParts{12, 1, 1999}, kMonth, 1);
  EXPECT_EQ(advanced.year, 2000);
  EXPECT_EQ(dateKey(advanced), dateKeyOf(" 1- 1-00"));
}

// A number is padded with a space, not a zero, so year 0 gives " 0" while year 100, cut to its
// last two characters, gives "00".
TEST(Dates, FormatWritesTheLastTwoCharacters) {
  EXPECT_EQ(formatDateText(DateParts{7, 22, 100}), " 7-22-00");
  EXPECT_EQ(formatDateText(DateParts{0, 0, 0}), " 0- 0- 0");
  EXPECT_EQ(formatDateText(DateParts{10, 3, -5}), "10- 3--5");
}

TEST(Dates, ParseTakesLeadingSpacesAndStopsAtNonDigits) {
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
  // The sum of 365 leaves no room for a leap day, which the week step from 2-25-88 relies on.
  int days = 0;
  for (const MonthEntry& m : MonthTable) days += m.days;
  EXPECT_EQ(days, 365);
  EXPECT_STREQ(UnitNames[kDay - 1], "Day");
  EXPECT_STREQ(UnitNames[kYear - 1], "Year");
}

}  // namespace
}  // namespace orvante
