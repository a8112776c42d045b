// The effective-date picker: the offer and its highlight, the key table of
// both ways of picking in 1987 and in 2026, the retry and bad-day messages,
// the year key, and the next-due mark.
#include "orv/date_picker.h"

#include <gtest/gtest.h>

#include "tests/support/future_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// The highlight is the plain attribute with its two hex digits swapped, so text and background
// colours change places.
constexpr std::uint8_t kHighlighted = 0x60;
constexpr std::uint8_t kPlain = 0x06;

// Members are built in declaration order and destroyed in reverse. The console takes the backend
// and the state takes the console, so neither may move above what it is built from, and the data
// directory outlives the state whose future file lies in it.
class DatePicker : public ::testing::Test {
 protected:
  // Today as MM-DD-YYYY; the future file's header names nextDue (or nothing).
  void start(const std::string& today, const std::string& header = emptyFutureFile()) {
    // KeysGiveDates calls this once per case on the same fixture. The file is written before it is
    // opened, the new FutureFile replaces that of the previous call, and clearing the screen keeps
    // rows of an earlier pick out of the next checks.
    state.today = todayFromSystemDate(today);
    dir.write("FUTDAT.OVT", header);
    state.future.emplace(FutureFile::open(dir.file("FUTDAT.OVT")));
    state.future->takeHeader();
    console.clearScreen();
  }
  // The whole key script is queued before the picker runs; a <snap:name> entry in it saves the
  // screen at that point for snap() to return. The result is empty when the user gives up with
  // Escape.
  std::optional<PickedDate> pick(std::string_view keys) {
    backend.keys(keys);
    return pickEffectiveDate(state);
  }
  const TextPage& snap(const std::string& name) const { return backend.snapshot(name); }
  const TextPage& page() const { return console.page(); }

  TempDataDir dir;
  HeadlessBackend backend;
  Console console{backend};
  OrvState state{console};
};

// Right moves the highlight from Week to Month, 3 changes its count, and July 22 plus three months
// is confirmed as October 22.
TEST_F(DatePicker, TheOfferIsLaidOutWithOneWeekHighlighted) {
  start("07-22-1987");
  pick("<snap:offer><Right><snap:month>3<snap:three><Enter>y");
  const TextPage& offer = snap("offer");
  EXPECT_SCREEN_IS(
      offer, {{2, " Select Effective Date...Pick future date from Today using cursor arrows,"},
              {3, "       (number can be changed by hitting a Number key)"},
              {4, "       then hit <Enter> key"},
              {5, "     Or, enter Month, Day, etc."},
              {7, "         1 Day       1 Week      1 Month     1 Year   (after today)"},
              {9, "    Or, Enter Month="}});
  EXPECT_ATTRIBUTES(offer, 2, 1, 73, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(offer, 7, 9, 15, kPlain);
  // The bar takes in one blank on either side: "1 Week" stands in columns 22 to 27, its highlight
  // in 21 to 28.
  EXPECT_ATTRIBUTES(offer, 7, 21, 28, kHighlighted);
  EXPECT_ATTRIBUTES(offer, 7, 33, 41, kPlain);
  EXPECT_ATTRIBUTES(offer, 7, 45, 67, kPlain);
  EXPECT_ATTRIBUTES(offer, 9, 1, 21, makeAttribute(7, 0));

  const TextPage& month = snap("month");
  EXPECT_ATTRIBUTES(month, 7, 21, 29, kPlain);
  EXPECT_ATTRIBUTES(month, 7, 33, 41, kHighlighted);
  EXPECT_FALSE(month.cursor.visible);

  const TextPage& three = snap("three");
  // The plural makes the field ten columns wide instead of nine, and the highlight has to grow
  // with it.
  EXPECT_EQ(cells(three, 7, 33, 42), " 3 Months ");
  EXPECT_ATTRIBUTES(three, 7, 33, 42, kHighlighted);
  EXPECT_SCREEN_READS(page(), {{9, "   Effective date will be October 22 , 1987 ...OK? Yes"}});
}

// The stored text is eight characters, blank-padded, with a two-digit year, so the century needs
// its own field.
struct PickCase {
  const char* name;
  const char* today;
  const char* keys;
  const char* text;  // the picked date as stored; nullptr when abandoned
  int fullYear;
};

// The highlight wraps round at both ends, and a count belongs to the choice it was typed on: 2 on
// Month followed by Right gives one year, not two. Month and year steps end on the target month's
// last day if the day is missing there, measured once from today, so May 31 plus three months is
// August 31 although June has 30 days. At the year prompt a digit replaces the last digit of the
// current year: in 2026, 7 gives 2027 and 0 gives 2020. Space and Escape count as 0.
TEST_F(DatePicker, KeysGiveDates) {
  const PickCase cases[] = {
      {"Enter at once: a week", "07-22-1987", "<Enter>y", " 7-29-87", 1987},
      {"three years", "07-22-1987", "<Right><Right>3<Enter>y", " 7-22-90", 1990},
      {"a third Right is Day", "07-22-1987", "<Right><Right><Right><Enter>y", " 7-23-87", 1987},
      {"Left from Week is Day", "07-22-1987", "<Left><Enter>y", " 7-23-87", 1987},
      {"Left again is Year", "07-22-1987", "<Left><Left><Enter>y", " 7-22-88", 1988},
      {"other counts ignored", "07-22-1987", "<Right>2<Right><Enter>y", " 7-22-88", 1988},
      {"other extended keys", "07-22-1987", "<Up><Home>0 !<Enter>y", " 7-29-87", 1987},
      {"two weeks over the year end", "12-20-1987", "2<Enter>y", " 1- 3-88", 1988},
      {"N starts again", "07-22-1987", "5<Enter>n<Enter>Y", " 7-29-87", 1987},
      {"n is November", "07-22-1987", "n15<Enter><Enter>", "11-15-87", 1987},
      {"ju then l", "07-22-1987", "jul4<Enter>8", " 7- 4-88", 1988},
      {"ma then y", "07-22-1987", "may1<Enter>9", " 5- 1-89", 1989},
      {"Ju then n", "07-22-1987", "JUN30<Enter>6", " 6-30-86", 1986},
      {"retry after three letters", "07-22-1987", "Xyzd25<Enter>8", "12-25-88", 1988},
      {"September 31 refused, then 30", "07-22-1987", "S31<Enter>30<Enter><Enter>", " 9-30-87",
       1987},
      {"February 30 refused", "07-22-2027", "F30<Enter>28<Enter><Enter>", " 2-28-27", 2027},
      {"February 29 in 2028", "07-22-2027", "F29<Enter>8", " 2-29-28", 2028},
      {"February 29 in 2027 refused, the day and year again", "07-22-2027",
       "F29<Enter><Enter>28<Enter><Enter>", " 2-28-27", 2027},
      {"a week over February 29, 2028", "02-25-2028", "<Enter>y", " 3- 3-28", 2028},
      {"a day onto February 29, 2028", "02-28-2028", "<Left><Enter>y", " 2-29-28", 2028},
      {"a day after February 28, 2027", "02-28-2027", "<Left><Enter>y", " 3- 1-27", 2027},
      {"a month from January 31: February's last day", "01-31-2027", "<Right><Enter>y", " 2-28-27",
       2027},
      {"a month from January 31, 2028: February 29", "01-31-2028", "<Right><Enter>y", " 2-29-28",
       2028},
      {"three months from May 31: August 31", "05-31-2027", "<Right>3<Enter>y", " 8-31-27", 2027},
      {"four months from May 31: September 30", "05-31-2027", "<Right>4<Enter>y", " 9-30-27", 2027},
      {"a year from February 29, 2028", "02-29-2028", "<Left><Left><Enter>y", " 2-28-29", 2029},
      {"four years from February 29, 2028", "02-29-2028", "<Left><Left>4<Enter>y", " 2-29-32",
       2032},
      {"a year past 2084 refused, a month taken", "07-22-2084",
       "<Right><Right><Enter><Left><Enter>y", " 8-22-84", 2084},
      {"a week past 2084 refused, a day taken", "12-28-2084", "<Enter><Left><Enter>y", "12-29-84",
       2084},
      {"bad days asked again", "07-22-1987", "Ja0<Enter>32<Enter>5<Enter><Enter>", " 1- 5-87",
       1987},
      {"1982 refused, then 7", "07-22-1987", "F2<Enter>2 7", " 2- 2-87", 1987},
      {"Escape at the year is 1980, refused", "07-22-1987", "F2<Enter><Esc>9", " 2- 2-89", 1989},
      {"2026: a week into 2027", "12-22-2026", "<Enter>y", "12-29-26", 2026},
      {"2026: two weeks", "12-22-2026", "2<Enter>y", " 1- 5-27", 2027},
      {"2026: year key 7", "12-22-2026", "Ja5<Enter>7", " 1- 5-27", 2027},
      {"2026: year key 0", "12-22-2026", "Ja5<Enter>0", " 1- 5-20", 2020},
      {"2026: a space is 2020", "12-22-2026", "Ja5<Enter> ", " 1- 5-20", 2020},
      {"2026: Enter keeps 2026", "12-22-2026", "Ja5<Enter><Enter>", " 1- 5-26", 2026},
      {"Escape in the offer", "07-22-1987", "<Right>3<Esc>", nullptr, 0},
      {"Escape after a letter", "07-22-1987", "J<Esc>", nullptr, 0},
      {"Escape after the retry", "07-22-1987", "xyz<Esc>", nullptr, 0},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.today);
    std::optional<PickedDate> picked = pick(c.keys);
    // A leftover key would mean the picker stopped asking too early, and it could also leak into
    // the next case.
    EXPECT_EQ(backend.keysLeft(), 0);
    if (c.text == nullptr) {
      EXPECT_FALSE(picked.has_value());
      continue;
    }
    // An assertion and not an expectation, because the lines below dereference the result; a
    // failure here ends the remaining cases too.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->text, c.text);
    EXPECT_EQ(picked->parts.year, c.fullYear);
    // The expected key comes from the eight stored characters alone, so the picker's key has to
    // agree with one worked out later from the stored text.
    EXPECT_EQ(picked->key, dateKeyOf(c.text));
  }
}

// "a" could still be April or August, so the name is completed at "u" and the day is asked without
// an Enter.
TEST_F(DatePicker, TypingTheMonthShowsItsNameTheDayAndTheFullYear) {
  start("07-22-1987");
  int chirps = backend.chirps();
  pick("a<snap:a>u<snap:august>12<Enter><snap:year>9");
  EXPECT_TRUE(snap("a").cursor.visible);
  EXPECT_EQ(cells(snap("a"), 7, 9, 74), std::string(66, ' ')) << "the offer is wiped out";
  EXPECT_ROW(snap("a"), 9, "    Or, Enter Month= A");
  EXPECT_ROW(snap("august"), 9, "    Or, Enter Month= August");
  EXPECT_ROW(snap("august"), 10, "    Enter day=");
  // Counted after the whole pick, so the month, day and year together may chirp just once.
  EXPECT_EQ(backend.chirps(), chirps + 1);
  const TextPage& year = snap("year");
  EXPECT_ROW(year, 11, "    Enter year= 1987");
  EXPECT_EQ(year.cursor.row, 11);
  // Column 20 is the last digit of 1987, the one that the 9 replaces.
  EXPECT_EQ(year.cursor.column, 20);
  EXPECT_TRUE(year.cursor.visible);
  EXPECT_ROW(page(), 11, "    Enter year= 1989");
  EXPECT_FALSE(page().cursor.visible);
}

// The third key without a month brings the retry, even when it is Enter. O then gives October, day
// 0 is refused, and 3 is taken.
TEST_F(DatePicker, RetryAndBadDayMessages) {
  start("12-22-2026");
  int bells = backend.bells();
  pick("qq<Enter><snap:retry>O0<Enter><snap:bad>3<Enter><snap:year>4");
  EXPECT_ROW(snap("retry"), 9,
             "    Enter Month=" + std::string(13, ' ') + "(Enter alpha, JUL, etc.)");
  EXPECT_ROW(snap("bad"), 11, std::string(14, ' ') + " BAD DATE");
  // The message on row 11 and the second day prompt on row 12 push the year down from row 11 to
  // 13.
  EXPECT_ROW(snap("year"), 13, "    Enter year= 2026");
  EXPECT_EQ(backend.bells(), bells + 2);
  EXPECT_ROW(page(), 13, "    Enter year= 2024");
}

// Day 29 passes at the day prompt because the year is not known yet; February 30 would be refused
// there. Once 7 makes it 2027 the day and the year are asked again, while the month is kept.
TEST_F(DatePicker, FebruaryTwentyNinthOfACommonYearIsABadDateAndTheDayIsAskedAgain) {
  start("07-22-2027");
  int bells = backend.bells();
  pick("F29<Enter>7<snap:again>1<Enter><snap:year>8");
  EXPECT_ROW(snap("again"), 11, "    Enter year= 2027");
  EXPECT_ROW(snap("again"), 12, std::string(14, ' ') + " BAD DATE");
  EXPECT_ROW(snap("again"), 13, "    Enter day=");
  EXPECT_ROW(snap("year"), 14, "    Enter year= 2027");
  EXPECT_EQ(backend.bells(), bells + 1);
}

TEST_F(DatePicker, TheOfferShowsTheMonthsLastDayAndRefusesAYearPast2084) {
  start("01-31-2028");
  pick("<Right><Enter>y");
  EXPECT_SCREEN_READS(page(), {{9, "   Effective date will be February 29 , 2028 ...OK? Yes"}});
  start("07-22-2084");
  // The count is taken after the second start, so the first pick cannot affect it.
  int bells = backend.bells();
  // The refusal leaves the highlight on Year, which is why a single Left reaches Month.
  pick("<Right><Right><Enter><snap:refused><Left><Enter>y");
  EXPECT_EQ(backend.bells(), bells + 1);
  EXPECT_ROW(snap("refused"), 9, "    Or, Enter Month=") << "no date offered past 2084";
  EXPECT_SCREEN_READS(page(), {{9, "   Effective date will be August 22 , 2084 ...OK? Yes"}});
}

// Both picks work on the same opened file, so the one that must not mark it has to come first: a
// mark set by 7-23 would still be there when 7-29 is checked.
TEST_F(DatePicker, ADateBeforeTheNextDueOneMarksTheFutureFileChanged) {
  const std::string header =
      futureFile(" 7-25-87", 2, 0, {futureRecord({" 7-25-87", 16, " 7- 1-87", "Due first", 1})});
  start("07-22-1987", header);
  pick("<Enter>y");
  EXPECT_FALSE(state.future->futureChanged()) << "7-29 comes after the next due 7-25";
  pick("<Left><Enter>y");
  EXPECT_TRUE(state.future->futureChanged()) << "7-23 comes before it";
}

}  // namespace
}  // namespace orvante::test
