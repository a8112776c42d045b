// The picker's two ways: the offer of 1 Day, 1 Week, 1 Month and 1 Year after
// today, the highlight moved over them by attribute writes alone, confirmed
// with "...OK? "; or the month typed by its first letters, then the day and
// the year's last digit, taken at once.
#include "orv/date_picker.h"

#include <array>
#include <cstdint>
#include <string>

#include "orv/orv_tables.h"

namespace orvante {
namespace {

constexpr int kUnits = 4;
constexpr int kUnitSpacing = 12;  // unit j starts at column 12j - 3
constexpr int kUnitShift = 3;
constexpr std::uint8_t kHighlighted = 0x60;  // black on brown
constexpr std::uint8_t kPlain = 0x06;        // brown on black
constexpr int kOfferWidth = 66;              // blanked from column 9 when typing starts
constexpr int kOfferColumn = 9;
constexpr int kConfirmColumn = 4;
constexpr int kMonthColumn = 22;  // after "    Or, Enter Month= "
constexpr int kRetryColumn = 18;
constexpr int kRetryGap = 12;
constexpr std::size_t kMaxMonthLetters = 3;
constexpr int kYearDigitColumn = 20;          // the last digit of "    Enter year= 2026"
constexpr std::uint8_t kFirstMonthCode = 65;  // a key above 64 starts typing the month
constexpr std::uint8_t kFoldBelow = 95;
constexpr int kYearsPerDecade = 10;
constexpr int kFirstDay = 1;
constexpr int kLeapYear = 2000;  // a year whose February has 29 days

struct Offer {
  std::array<int, kUnits + 1> counts{0, 1, 1, 1, 1};  // units 1..4
  int selected = kWeek;
  int unitRow = 0;  // the row the units stand on
};

int unitColumn(int unit) {
  return kUnitSpacing * unit - kUnitShift;
}

// " 1 Week " or " 3 Weeks ".
std::string unitText(const Offer& offer, int unit) {
  const int count = offer.counts[static_cast<std::size_t>(unit)];
  return numberText(count) + UnitNames[static_cast<std::size_t>(unit - 1)] +
         (count > 1 ? "s " : " ");
}

void paintUnit(Console& console, const Offer& offer, int unit, std::uint8_t attribute,
               int extraCells) {
  const int first = unitColumn(unit);
  const int width = static_cast<int>(unitText(offer, unit).size()) + extraCells;
  for (int column = first; column < first + width; ++column) {
    console.setCellAttribute(offer.unitRow, column, attribute);
  }
}

void highlight(Console& console, const Offer& offer) {
  paintUnit(console, offer, offer.selected, kHighlighted, 0);
}

void removeHighlight(Console& console, const Offer& offer) {
  paintUnit(console, offer, offer.selected, kPlain, 1);
}

Offer drawOffer(Console& console) {
  Offer offer;
  console.setColor(kCyan, kBlack);
  console.endLine();
  console.print(" Select Effective Date...");
  console.print("Pick future date from Today using cursor arrows,");
  console.endLine();
  console.printLine("       (number can be changed by hitting a Number key)");
  console.printLine("       then hit <Enter> key");
  console.printLine("     Or, enter Month, Day, etc.");
  console.endLine();
  const int row = console.cursorRow();
  for (int unit = 1; unit <= kUnits; ++unit) {
    console.moveCursor(row, unitColumn(unit));
    if (unit == offer.selected) {
      console.setColor(kBlack, kBrown);
    } else {
      console.setColor(kBrown, kBlack);
    }
    console.print(unitText(offer, unit));
  }
  console.setColor(kBrown, kBlack);
  console.print("  (after today)");
  console.endLine();
  console.endLine();
  offer.unitRow = console.cursorRow() - 2;  // the lines may have scrolled the screen
  console.setColor(kWhite, kBlack);
  console.print("    Or, Enter Month= ");
  return offer;
}

void moveSelection(Console& console, Offer& offer, const Key& key) {
  console.showCursor(false);
  removeHighlight(console, offer);
  if (key.isExtended(kScanRight)) offer.selected = offer.selected % kUnits + 1;
  if (key.isExtended(kScanLeft)) offer.selected = offer.selected == 1 ? kUnits : offer.selected - 1;
  highlight(console, offer);
}

void setCount(Console& console, Offer& offer, int count) {
  console.showCursor(false);
  offer.counts[static_cast<std::size_t>(offer.selected)] = count;
  console.moveCursor(offer.unitRow, unitColumn(offer.selected));
  console.setColor(kBlack, kBrown);
  console.print(unitText(offer, offer.selected));
  console.setColor(kWhite, kBlack);
}

PickedDate finish(OrvState& state, const DateParts& parts) {
  PickedDate picked{parts, formatDateText(parts), dateKey(parts)};
  FutureFile& file = *state.future;
  if (file.nextDueKey() > picked.key) file.setFutureChanged();
  return picked;
}

// The offered date: the selected unit's count of that unit after today, on
// the month's last day where a month or year step reaches a shorter month
// (January 31 and 1 Month gives February 28, or 29 in a leap year).
DateParts offeredDate(const Today& today, const Offer& offer) {
  DateParts start{today.parts.month, today.parts.day, today.fullYear};
  return dueParts(advanceDate(start, static_cast<DateUnit>(offer.selected),
                              offer.counts[static_cast<std::size_t>(offer.selected)]));
}

// "Effective date will be July 29 , 1987 ...OK? ": any key but N takes it.
std::optional<PickedDate> confirmOffer(OrvState& state, const Offer& offer, const DateParts& date) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.moveCursor(offer.unitRow + 2, kConfirmColumn);
  console.print("Effective date will be " + monthName(date.month));
  console.printNumber(date.day);
  console.print(",");
  console.printNumber(date.year);
  console.print("...OK? ");
  std::uint8_t answer = console.waitKey();
  if (answer == 'N' || answer == 'n') return std::nullopt;
  console.print("Yes");
  console.endLine();
  return finish(state, date);
}

// The first letter upper case, the later ones lower case: a code below 95
// gets 32 added, and the first then 32 taken off again.
std::uint8_t folded(std::uint8_t c, bool first) {
  int code = c < kFoldBelow ? c + kCaseDistance : c;
  if (first) code -= kCaseDistance;
  return static_cast<std::uint8_t>(code);
}

// The month whose first letters are typed exactly so; 0 for none.
int monthByPrefix(const std::string& typed) {
  for (int month = 1; month <= static_cast<int>(MonthTable.size()); ++month) {
    if (typed == MonthTable[static_cast<std::size_t>(month - 1)].prefix) return month;
  }
  return 0;
}

// Up to three letters at a time until they name a month; 0 for Escape.
int typeMonth(Console& console, std::uint8_t firstKey) {
  std::string typed;
  std::uint8_t c = firstKey;
  for (;;) {
    std::uint8_t letter = folded(c, typed.empty());
    console.print(std::string(1, static_cast<char>(letter)));
    typed.push_back(static_cast<char>(letter));
    if (int month = monthByPrefix(typed)) {
      console.playTune();
      console.print(MonthTable[static_cast<std::size_t>(month - 1)].rest);
      console.endLine();
      return month;
    }
    if (typed.size() == kMaxMonthLetters) {
      const int row = console.cursorRow();
      console.moveCursor(row, kRetryColumn);
      console.beep();
      console.printSpaces(kRetryGap);
      console.print("(Enter alpha, JUL, etc.)");
      console.moveCursor(row, 1);
      console.print("    Enter Month= ");
      typed.clear();
    }
    Key key = console.readKey();
    if (key.is(kEscape)) return 0;
    c = key.ch;
  }
}

void sayBadDate(Console& console) {
  console.beep();
  console.printZone();
  console.print(" BAD DATE");
  console.endLine();
}

// A day the month has in some year: February 29 is taken here and checked
// against the year once it is known.
int typeDay(Console& console, int month) {
  const int last = realDaysInMonth(kLeapYear, month);
  for (;;) {
    long day = console.inputNumber("    Enter day= ");
    if (day >= kFirstDay && day <= last) return static_cast<int>(day);
    sayBadDate(console);
  }
}

int digitValue(std::uint8_t c) {
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// "    Enter year= 2026": a key replaces the year's last digit (Enter keeps the
// year, a key that is no digit counts as 0). A year the files cannot hold
// sounds the bell and the key is asked again.
int typeYear(Console& console, int thisYear) {
  console.print("    Enter year= " + std::to_string(thisYear));
  const int row = console.cursorRow();
  for (;;) {
    console.moveCursor(row, kYearDigitColumn, true);
    Key key = console.readKey();
    if (key.ch > '9') continue;
    int year =
        key.is(kEnter) ? thisYear : thisYear - thisYear % kYearsPerDecade + digitValue(key.ch);
    if (year < kFirstYear || year > kLastYear) {
      console.beep();
      continue;
    }
    console.print(std::string(1, static_cast<char>(key.ch)));
    console.endLine();
    console.showCursor(false);
    return year;
  }
}

std::optional<PickedDate> typeDate(OrvState& state, const Offer& offer, std::uint8_t firstKey) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.moveCursor(offer.unitRow, kOfferColumn);
  console.printSpaces(kOfferWidth);
  console.moveCursor(offer.unitRow + 2, kMonthColumn, true);
  int month = typeMonth(console, firstKey);
  if (month == 0) return std::nullopt;
  for (;;) {
    int day = typeDay(console, month);
    int year = typeYear(console, state.today.fullYear);
    // February 29 of a common year: the day is asked again, then the year.
    if (day <= realDaysInMonth(year, month)) return finish(state, DateParts{month, day, year});
    sayBadDate(console);
  }
}

}  // namespace

std::optional<PickedDate> pickEffectiveDate(OrvState& state) {
  Console& console = state.console;
  for (;;) {
    Offer offer = drawOffer(console);
    for (;;) {
      Key key = console.readKey();
      if (key.isExtended()) {
        moveSelection(console, offer, key);
      } else if (key.ch >= '1' && key.ch <= '9') {
        setCount(console, offer, key.ch - '0');
      } else if (key.is(kEnter)) {
        DateParts date = offeredDate(state.today, offer);
        // A date past the last year the files hold would come back as 1985.
        if (fullYear(date.year) > kLastYear) {
          console.beep();
          continue;
        }
        if (auto picked = confirmOffer(state, offer, date)) return picked;
        console.clearScreen();
        break;  // "N": the offer again, from 1 Week
      } else if (key.is(kEscape)) {
        return std::nullopt;
      } else if (key.ch >= kFirstMonthCode) {
        return typeDate(state, offer, key.ch);
      }
    }
  }
}

}  // namespace orvante
