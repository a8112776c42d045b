// orvseq's screen and keys, run whole on the headless console over fixture
// data directories: the table, the pointer, typing, re-sorting, and leaving.
#include "orvseq/sequencer_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/orvseq/sequencer_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Plays scripted keys into the sequencer on a headless backend, then compares what it drew and
// what it left on disk. The fixture files are written first; run() takes a key string in which
// <snap:name> keeps the page as it stands at that moment, and the tests then fetch those pages by
// name and read the stored files through dir. Expected rows come from a chain of helpers, from one
// typed row up to a framed page, so the column layout is kept in one place. F10 re-sorts the table
// on the screen, F5 saves, and Escape leaves the files as they were.
constexpr std::uint8_t kWhiteOnBlue = 0x17;
constexpr std::uint8_t kBlackOnWhite = 0x70;
constexpr std::uint8_t kCyanOnBlack = 0x03;
// The top bit is blink, the next three the background and the low four the foreground: 0x84 is
// blink, black (0) and red (4), and 0x94 differs only in its blue background (1).
constexpr std::uint8_t kBlinkingRedOnBlack = 0x84;
constexpr std::uint8_t kBlinkingRedOnBlue = 0x94;
constexpr std::uint8_t kWhiteOnBlack = 0x07;

// The arrows and the pointer take several bytes each in UTF-8 but one column, so count characters,
// not bytes, when matching this text to the columns checked below.
const std::string kLegend =
    "  ↑ ↓-moves►   F10-resequence    F5-save & return   Esc-return without saving";

// Right-aligned in two columns: 5 gives " 5", 12 gives "12". A number of three digits would push
// the rest of its row to the right.
std::string twoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", n);
  return text;
}

// A table row: the name in columns 13-18, the current number at 29, the
// pointer (or not) at 44 and the "Enter New" field at 45.
std::string typedRow(const std::string& name, int current, const std::string& enterNew,
                     bool pointer = false) {
  std::string padded = name;
  // Pads "Car" to six columns and would cut a longer name, so the columns after it stay put.
  padded.resize(6, ' ');
  // 12 + 6 + 10 + 2 + 13 = 43 columns come before the pointer, which puts it at 44.
  return std::string(12, ' ') + padded + std::string(10, ' ') + twoDigits(current) +
         std::string(13, ' ') + (pointer ? "►" : " ") + enterNew;
}

std::string tableRow(const std::string& name, int current, bool pointer = false) {
  return typedRow(name, current, twoDigits(current), pointer);
}

// The table's rows from row 6 for the names in this order.
std::map<int, std::string> tableRows(const std::vector<std::string>& names, int pointerRow = 6) {
  std::map<int, std::string> rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    int row = 6 + static_cast<int>(i);
    // Both numbers are the place in the table, not the slot in the store, as on a freshly drawn
    // table. A pointerRow outside the table gives rows without a pointer.
    rows[row] = tableRow(names[i], static_cast<int>(i) + 1, row == pointerRow);
  }
  return rows;
}

std::map<int, std::string> withFrame(std::map<int, std::string> rows) {
  rows[1] = std::string(28, ' ') + "ORVANTE";
  rows[2] = std::string(20, ' ') + "Change Sequence of Functions";
  rows[4] = std::string(12, ' ') + "Function     Current         Enter New";
  rows[5] = std::string(12, ' ') + "Name         Sequence        Sequence";
  rows[24] = std::string(74, ' ') + "V/4.04";
  rows[25] = kLegend;
  return rows;
}

class SequencerScreen : public SequencerTest {
 protected:
  void SetUp() override {
    SequencerTest::SetUp();
    // Tests that need another store overwrite these files before they call run().
    writeFiles(orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")}), futureFile({}));
  }
};

TEST_F(SequencerScreen, ShowsTheTitleTheLegendAndANumberedRowPerFunction) {
  run("<snap:start><Esc>");
  const TextPage& page = backend.snapshot("start");
  EXPECT_SCREEN_IS(page, withFrame(tableRows(kFiveFunctions)));

  // The keys of the legend stand out in black on white, such as F10 at 16-18, and the text between
  // them is white on blue. The bar ends at column 79; column 80 keeps the plain attribute.
  EXPECT_ATTRIBUTES(page, 25, 1, 2, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 3, 3, kBlackOnWhite);
  EXPECT_ATTRIBUTES(page, 25, 4, 4, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 5, 5, kBlackOnWhite);
  EXPECT_ATTRIBUTES(page, 25, 6, 11, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 12, 12, kBlinkingRedOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 13, 15, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 16, 18, kBlackOnWhite);
  EXPECT_ATTRIBUTES(page, 25, 19, 33, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 34, 35, kBlackOnWhite);
  EXPECT_ATTRIBUTES(page, 25, 36, 52, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 53, 55, kBlackOnWhite);
  EXPECT_ATTRIBUTES(page, 25, 56, 79, kWhiteOnBlue);
  EXPECT_ATTRIBUTES(page, 25, 80, 80, kWhiteOnBlack);

  for (int row = 6; row <= 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_ATTRIBUTES(page, row, 13, 18, kCyanOnBlack);
    EXPECT_ATTRIBUTES(page, row, 29, 30, kCyanOnBlack);
    // The field is three columns wide, although a number fills only two of them.
    EXPECT_ATTRIBUTES(page, row, 45, 47, kBlackOnWhite);
  }
  EXPECT_ATTRIBUTES(page, 6, 44, 44, kBlinkingRedOnBlack);
}

TEST_F(SequencerScreen, ThePointerWrapsBothWaysAndTypedDigitsShowInTheField) {
  // From row 6, Up wraps to row 10. Enter then goes down to row 6 although the last movement key
  // was Up, unlike a second digit, which follows that key. Down, Down, Up ends on row 7.
  run("<Up><snap:up>4<snap:one digit><Enter><snap:wrapped><Down><Down><Up><snap:back><Esc>");
  EXPECT_SCREEN_READS(backend.snapshot("up"),
                      {{6, tableRow("Home", 1)}, {10, tableRow("Sport", 5, true)}});
  EXPECT_ROW(backend.snapshot("one digit"), 10, typedRow("Sport", 5, " 4", true));
  EXPECT_ATTRIBUTES(backend.snapshot("one digit"), 10, 45, 47, kBlackOnWhite);
  // Enter committed the 4 and moved down, over the end to the first row; the
  // field keeps what was typed until the table is drawn again.
  EXPECT_SCREEN_READS(backend.snapshot("wrapped"),
                      {{6, tableRow("Home", 1, true)}, {10, typedRow("Sport", 5, " 4")}});
  // The pointer has left row 10, but its cell keeps the blinking attribute; only the character was
  // blanked.
  EXPECT_ATTRIBUTES(backend.snapshot("wrapped"), 10, 44, 44, kBlinkingRedOnBlack);
  EXPECT_SCREEN_READS(backend.snapshot("back"),
                      {{6, tableRow("Home", 1)}, {7, tableRow("Work", 2, true)}});
}

// The terminal's cursor stays on the pointer's row, wherever it moves and
// while digits are typed, for screen readers and magnifiers to follow.
TEST_F(SequencerScreen, TheCursorStandsOnThePointersRow) {
  run("<snap:start><Down><snap:down><Up><Up><snap:wrapped>4<snap:typed><F10><snap:resorted><Esc>");
  for (const char* name : {"start", "down", "wrapped", "typed", "resorted"}) {
    const TextPage& page = backend.snapshot(name);
    // Column 44 is searched over the whole screen, so a pointer left behind on an old row fails
    // the test too. The legend's own pointer, at column 12, does not count.
    std::vector<int> pointerRows;
    for (int row = 1; row <= kScreenRows; ++row) {
      if (page.character(row, 44) == kSequencerPointer) pointerRows.push_back(row);
    }
    // Has to stop the test here: front() on an empty vector is undefined.
    ASSERT_EQ(pointerRows.size(), 1u) << name;
    EXPECT_EQ(page.cursor.row, pointerRows.front()) << name;
  }
}

// One key script, with the names in the order expected after it and the screen row, not the table
// place, where the pointer ends.
struct ResortCase {
  const char* name;
  const char* keys;
  std::vector<std::string> order;
  int pointerRow;  // after the keys
};

TEST_F(SequencerScreen, ResortsByTheNumbersKeepingEqualOnesInTheirOrder) {
  // The third case shows that a re-sort renumbers. Garden 0, Home 1, Car 4, Sport 5, Work 9 become
  // 1 to 5; Home then gets 0 and passes Garden, now 1. With the old numbers kept, both would be 0
  // and Garden would stay first.
  const ResortCase cases[] = {
      {"1 for the fifth stands second",
       "<Up>1<Enter><F10>",
       {"Home", "Sport", "Work", "Garden", "Car"},
       6},
      {"0 for the fifth stands first",
       "<Up>0<Enter><F10>",
       {"Sport", "Home", "Work", "Garden", "Car"},
       6},
      {"two numbers, then a second re-sort",
       "<Down>9<Down>0<F10><Down>0<F10>",
       {"Home", "Garden", "Car", "Sport", "Work"},
       6},
      {"a number committed by F10 itself",
       "<Down><Down>7<F10>",
       {"Home", "Work", "Car", "Sport", "Garden"},
       6},
  };
  for (const ResortCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    run(std::string(c.keys) + "<snap:after><F5>");
    EXPECT_SCREEN_READS(backend.snapshot("after"), tableRows(c.order, c.pointerRow));
    // What was sorted last is what is saved.
    std::string stored = dir.read("CURDAT.OVT");
    // Joined into one run with CRLF line ends, so the search below fails if a single name is out
    // of place.
    std::string names;
    for (const std::string& name : c.order) names += "\"" + name + "\"\r\n";
    EXPECT_NE(stored.find("12,14,11,10,15," + names), std::string::npos) << stored;
    // F5 has just saved the new order; the next case must start from the original one again.
    writeFiles(orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")}), futureFile({}));
  }
}

TEST_F(SequencerScreen, TwoDigitsRightAfterStartCommitAndThePointerStays) {
  // No movement key has been pressed yet, so the second digit commits 42 without moving. The 5
  // then replaces it: Home ties with Sport at 5 and stays before it, whereas with 42 it would have
  // come last.
  run("42<snap:typed>5<snap:again><Enter><F10><snap:sorted><Esc>");
  EXPECT_ROW(backend.snapshot("typed"), 6, typedRow("Home", 1, "42", true));
  // The number was taken; the next digit starts a new one.
  EXPECT_ROW(backend.snapshot("again"), 6, typedRow("Home", 1, " 5", true));
  EXPECT_SCREEN_READS(backend.snapshot("sorted"),
                      tableRows({"Work", "Garden", "Car", "Home", "Sport"}));
}

TEST_F(SequencerScreen, TheSecondDigitMovesOnTheWayTheLastMovementKeyWent) {
  // After the Down, 3 starts a new number over the 12 still shown in Car's field, and 4 completes
  // 34 and moves down to Sport. The current number stays 4 throughout, as nothing is re-sorted.
  run("<Up><Up>12<snap:up><Down>3<snap:one>4<snap:down><Esc>");
  // Up twice: Car. 12 commits and moves up to Garden.
  EXPECT_SCREEN_READS(backend.snapshot("up"),
                      {{8, tableRow("Garden", 3, true)}, {9, typedRow("Car", 4, "12")}});
  EXPECT_ROW(backend.snapshot("one"), 9, typedRow("Car", 4, " 3", true));
  EXPECT_SCREEN_READS(backend.snapshot("down"),
                      {{9, typedRow("Car", 4, "34")}, {10, tableRow("Sport", 5, true)}});
}

TEST_F(SequencerScreen, OtherKeysAreIgnored) {
  run("<snap:before>a <Left><F1><Tab><snap:after><Esc>");
  EXPECT_EQ(dump(backend.snapshot("after")), dump(backend.snapshot("before")));
}

TEST_F(SequencerScreen, EmptySlotsHaveNoRowAndGoLast) {
  // "xxxxxx" marks an empty slot, here slots 2 and 4 of 15, which leaves 13 functions to show.
  std::vector<std::string> names = {"Admin", "xxxxxx", "Cars", "xxxxxx", "Email",
                                    "Food",  "Gym",    "Home", "Ink",    "Jobs",
                                    "Kids",  "Lawn",   "Mail", "News",   "Office"};
  std::vector<std::string> named;
  for (const std::string& name : names) {
    if (name != "xxxxxx") named.push_back(name);
  }
  // A job deferred while its function stood in slot 2 keeps slot 2 and
  // follows it; a live job of slot 15 follows its function to slot 13.
  writeFiles(orvStore(names, {{"0,2,3,\" 7- 1-87\"", description("Deferred")},
                              liveJob(15, "Office work"),
                              liveJob(3, "Car wash")}),
             futureFile({futureRecord(" 8- 1-87", 4, "Future in slot 4")}));
  // No number is typed, so F10 keeps the functions in order and merely closes the gaps between
  // their slots.
  auto outcome = run("<snap:start><F10><snap:sorted><F5>");
  EXPECT_SCREEN_READS(backend.snapshot("start"), tableRows(named));
  // Thirteen functions fill rows 6 to 18; this is the first row after them.
  EXPECT_ROW(backend.snapshot("start"), 19, "");
  EXPECT_SCREEN_READS(backend.snapshot("sorted"), tableRows(named));
  expectBackInOrv(outcome);

  std::vector<std::string> saved = named;
  saved.push_back("xxxxxx");
  saved.push_back("xxxxxx");
  // Cars moves from slot 3 to 2 and Office from 15 to 13, their jobs with them. Empty slot 2
  // becomes 14, the first after the 13 functions. The jobs keep their order in the file.
  EXPECT_EQ(dir.read("CURDAT.OVT"),
            sequencedStore(saved, {{"0,14,3,\" 7- 1-87\"", description("Deferred")},
                                   liveJob(13, "Office work"),
                                   liveJob(2, "Car wash")}));
  // Slot 4 was the second empty one, so it becomes 15.
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureFile({futureRecord(" 8- 1-87", 15, "Future in slot 4")}));
}

TEST_F(SequencerScreen, WithOneFunctionF10HidesThePointerUntilTheNextMove) {
  writeFiles(orvStore({"xxxxxx", "Home"}, {liveJob(2, "Sweep")}), futureFile({}));
  // The field still reads 3 after F10, so the table was not drawn again; Down then brings the
  // pointer back to the only row there is.
  auto outcome = run("3<F10><snap:hidden><Down><snap:shown>7<F5>");
  EXPECT_ROW(backend.snapshot("hidden"), 6, typedRow("Home", 1, " 3"));
  EXPECT_ATTRIBUTES(backend.snapshot("hidden"), 6, 44, 44, kBlinkingRedOnBlack);
  EXPECT_ROW(backend.snapshot("shown"), 6, typedRow("Home", 1, " 3", true));
  expectBackInOrv(outcome);
  // Unlike with several functions, F10 has not moved the empty slot to the end: Home stays in slot
  // 2, and its job keeps that number.
  EXPECT_EQ(dir.read("CURDAT.OVT"), sequencedStore({"xxxxxx", "Home"}, {liveJob(2, "Sweep")}));
}

TEST_F(SequencerScreen, WithNoFunctionTheTableIsEmptyAndOnlyF5AndEscapeAct) {
  std::vector<StoredJob> jobs = {{"1,16,1,\" 7- 1-87\"", description("No function")}};
  struct Case {
    const char* name;
    const char* leave;
    bool writes;
  };
  for (Case c : {Case{"F5 writes", "<F5>", true}, Case{"Escape writes nothing", "<Esc>", false}}) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    writeFiles(orvStore({}, jobs), futureFile({futureRecord(" 8- 1-87", 16, "Later")}));
    // Every key between the two snapshots must leave the page alone, digits and F10 included.
    auto outcome = run(std::string("<snap:start><Down><Up>12<Enter><F10><snap:after>") + c.leave);
    std::map<int, std::string> rows =
        withFrame({{6, "            No function is named: there is nothing to sequence."}});
    EXPECT_SCREEN_IS(backend.snapshot("start"), rows);
    EXPECT_EQ(dump(backend.snapshot("after")), dump(backend.snapshot("start")));
    expectBackInOrv(outcome);
    // F5 saves even with nothing to sequence, in the form the sequencer writes; after Escape the
    // store is still exactly what the fixture wrote.
    EXPECT_EQ(dir.read("CURDAT.OVT"), c.writes ? sequencedStore({}, jobs) : orvStore({}, jobs));
    EXPECT_EQ(dir.read("FUTDAT.OVT"), futureFile({futureRecord(" 8- 1-87", 16, "Later")}));
  }
}

TEST_F(SequencerScreen, EscapeAfterSeveralResortsWritesNothing) {
  std::string store = dir.read("CURDAT.OVT");
  std::string future = dir.read("FUTDAT.OVT");
  // The first F10 puts Sport on top. Zeros for Home and Work then give Home, Work, Sport, Garden,
  // Car, and the last re-sort keeps that. The order on the screen thus differs from the stored one
  // when Escape is pressed, so a save would show.
  auto outcome = run("<Up>0<F10><Down>0<Down>0<F10><Up>7<F10><Esc>");
  expectBackInOrv(outcome);
  EXPECT_EQ(dir.read("CURDAT.OVT"), store);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), future);
  // No new copy of either file may be left beside the old one.
  EXPECT_FALSE(dir.exists("CURDAT.OVT.NEW"));
  EXPECT_FALSE(dir.exists("FUTDAT.OVT.NEW"));
  const TextPage& page = backend.lastPage();
  EXPECT_ROW(page, 25, std::string(22, ' ') + "Returning without changes...");
  EXPECT_ATTRIBUTES(page, 25, 1, 79, kWhiteOnBlue);
  EXPECT_EQ(page.cursor.row, 1);
  EXPECT_EQ(page.cursor.column, 1);
}

}  // namespace
}  // namespace orvante::test
