// Functions: the list, the choice by first letter, creating one, removing one,
// and the name reader.
#include "orv/functions.h"

#include <gtest/gtest.h>

#include "tests/orv_jobs/jobs_fixture.h"

namespace orvante::test {
namespace {

// Drives the choice, creation and removal of functions with scripted keys and checks the screen,
// the function table and the job's function slot. A function is chosen by its first letter, so the
// tests also hold the rule that no two functions share one. chooseFunction leads into creating a
// function when the key is Enter or an extended key, and readFunctionName reads the typed name.
// Removing a function also touches the history file, whose header bytes the last group of tests
// compares.
const char* const kQuestion = " Enter first letter of desired Function=";

// Starts each test with two functions and one job. addFunction fills the first free slot, so Home
// gets slot 1 and Work slot 2, and the tests below count on these numbers; the next new function
// goes to slot 3.
class FunctionsTest : public JobsTest {
 protected:
  FunctionsTest() {
    home = addFunction("Home");
    work = addFunction("Work");
    slot = addLiveJob("A job", 0, 3);
  }
  int chosen() const { return state.jobs.job(slot).functionSlot; }
  int home = 0, work = 0, slot = 0;
};

// A blank is a valid answer here and files the job under no function, without a bell or a second
// question.
TEST_F(FunctionsTest, FirstLetterInEitherCaseChoosesTheFunction) {
  const struct {
    const char* keys;
    int expected;
    const char* shown;
  } cases[] = {{"h", 1, "Home"}, {"W", 2, "Work"}, {" ", kNoFunction, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    console.clearScreen();
    keys(c.keys);
    chooseFunction(state, slot);
    EXPECT_EQ(chosen(), c.expected);
    EXPECT_SCREEN_IS(page(), {{1, " Current Functions are:"},
                              {2, " Home    Work"},
                              {3, std::string(kQuestion) + " " + c.shown}});
  }
  // Picking an existing function does not set the mark by itself, while creating one does.
  EXPECT_FALSE(state.jobs.unsavedChanges);
}

TEST_F(FunctionsTest, EscapeGivesNoFunctionWithoutMessage) {
  int bells = backend.bells();
  keys("<Esc>");
  chooseFunction(state, slot);
  EXPECT_EQ(chosen(), kNoFunction);
  EXPECT_EQ(backend.bells(), bells);
  EXPECT_SCREEN_IS(page(), {{1, " Current Functions are:"}, {2, " Home    Work"}, {3, kQuestion}});
}

TEST_F(FunctionsTest, UnknownLetterAsksAgain) {
  keys("q<snap:again>x<Esc>");  // "x" never finds a free slot
  chooseFunction(state, slot);
  EXPECT_SCREEN_READS(snap("again"),
                      {{3, std::string(kQuestion) + "   Try again!"}, {4, kQuestion}});
  // One bell for "q" and one for "x"; Escape ends the question without ringing.
  EXPECT_EQ(backend.bells(), 2);
  EXPECT_EQ(chosen(), kNoFunction);
}

TEST_F(FunctionsTest, KeyReducedToTheFreeSlotLetterChoosesNothing) {
  // Code 152 less 32 is "x", the first letter of a free slot's placeholder.
  backend.press(Key::character(152));
  keys("<Esc>");
  chooseFunction(state, slot);
  EXPECT_EQ(chosen(), kNoFunction);
  // The bell shows that code 152 was refused like an unknown letter, instead of matching a free
  // slot.
  EXPECT_EQ(backend.bells(), 1);
}

TEST_F(FunctionsTest, EnterOrExtendedKeyOffersANewFunction) {
  for (const char* key : {"<Enter>", "<F1>", "<Up>"}) {
    SCOPED_TRACE(key);
    console.clearScreen();
    // The "n" declines the offer, the question comes again on the next row, and Escape then ends
    // it with no function.
    keys(std::string(key) + "<snap:offer>n<snap:back><Esc>");
    chooseFunction(state, slot);
    EXPECT_SCREEN_READS(snap("offer"), {{4, spaces(15) + " Need new Function? Enter Y for YES"}});
    EXPECT_SCREEN_READS(
        snap("back"), {{4, spaces(15) + " Need new Function? Enter Y for YES  n"}, {5, kQuestion}});
    EXPECT_EQ(chosen(), kNoFunction);
  }
}

TEST_F(FunctionsTest, NewFunctionTakesTheFirstFreeSlot) {
  state.jobs.functions[1] = kEmptyFunctionName;  // Home removed: slot 1 is free again
  keys("<Enter>y<snap:name>calls<Enter>");
  chooseFunction(state, slot);
  EXPECT_SCREEN_READS(snap("name"), {{4, spaces(15) + " Need new Function? Enter Y for YES  y"},
                                     {5, spaces(5) + " New Function name (up to 6 letters)="}});
  // Five blanks and 37 characters of prompt end in column 42; four more blanks put the first
  // letter of the name in column 47.
  EXPECT_EQ(snap("name").cursor.column, 47);
  EXPECT_TEXT_AT(page(), 5, 47, "Calls");
  // The new name goes into the freed slot 1, not into slot 3 behind Work.
  EXPECT_EQ(state.jobs.functionName(1), "Calls");
  EXPECT_EQ(chosen(), 1);
  EXPECT_TRUE(state.jobs.unsavedChanges);
}

TEST_F(FunctionsTest, SameFirstLetterIsRefusedAndAskedAgain) {
  // "hobby" is raised to "Hobby" and clashes with Home, then " x" clashes with the blank name.
  // After both refusals the name is asked for again, and the last two keys leave the job without a
  // function.
  keys(
      "<Enter>Y"
      "hobby<Enter><snap:clash>"
      " x<Enter><snap:blank>"
      "<Enter><Esc>");
  chooseFunction(state, slot);
  EXPECT_SCREEN_READS(snap("clash"),
                      {{5, spaces(5) + " New Function name (up to 6 letters)=    Hobby"},
                       {7, spaces(14) + " Function with same first letter is already"},
                       {8, spaces(15) + "used as: Home.  Select another name."},
                       {9, spaces(5) + " New Function name (up to 6 letters)="}});
  // A name beginning with a blank clashes with the slot of jobs without function.
  EXPECT_SCREEN_READS(snap("blank"),
                      {{11, spaces(14) + " Function with same first letter is already"},
                       {12, spaces(15) + "used as:  .  Select another name."}});
  // One bell for each of the two clashes.
  EXPECT_EQ(backend.bells(), 2);
  EXPECT_EQ(chosen(), kNoFunction);
  // Slot 3 is the first free one, so a refused name would have shown up there.
  EXPECT_EQ(state.jobs.functionName(3), kEmptyFunctionName);
  EXPECT_FALSE(state.jobs.unsavedChanges);
}

TEST_F(FunctionsTest, FullTableFilesTheJobUnderNoFunction) {
  // These 13 names with Home and Work fill 15 slots. All first letters differ and none is Z, so
  // "Zulu" below is refused for lack of room and not for a clash.
  const char* names[] = {"Alpha", "Bravo", "Calls", "Delta", "Echo", "Fox", "Golf",
                         "India", "Juli",  "Kilo",  "Lima",  "Mike", "Nova"};
  for (const char* name : names) addFunction(name);
  keys("<Enter>yzulu<Enter>");
  chooseFunction(state, slot);
  EXPECT_EQ(chosen(), kNoFunction);
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_TRUE(state.jobs.unsavedChanges);
  // Each name takes 8 columns, so ten fill a row of 80 and the other five go to row 3, which moves
  // the later messages down by one row.
  EXPECT_SCREEN_READS(page(), {{2,
                                " Home    Work    Alpha   Bravo   Calls   Delta   Echo    Fox"
                                "     Golf    India"},
                               {3, " Juli    Kilo    Lima    Mike    Nova"},
                               {8, spaces(14) + " NO MORE FUNCTION SLOTS."}});
}

TEST_F(FunctionsTest, NameEndsAfterSixCharacters) {
  keys("<Enter>yabcdefgh");
  // "g" is read as the first-letter question's key: no such function.
  keys("<Esc>");
  chooseFunction(state, slot);
  EXPECT_EQ(state.jobs.functionName(3), "Abcdef");
  EXPECT_EQ(chosen(), 3);
  // The three keys left are "g", "h" and Escape: the sixth letter ended both the name and the
  // choice without an Enter.
  EXPECT_EQ(backend.keysLeft(), 3);
}

// The result and the echo are kept apart because a name holds code page bytes while the page shows
// characters: byte 0x98 is read back from the screen as ÿ.
struct NameCase {
  const char* name;
  std::vector<Key> keys;
  std::string result;
  std::string echo;
};

TEST_F(JobsTest, ReadFunctionNameRaisesFirstLetterAndRefusesUnreadableCharacters) {
  // The cast goes through an unsigned byte because char may be signed, and '\x98' would then be a
  // negative number instead of 152.
  auto ch = [](char c) { return Key::character(static_cast<std::uint8_t>(c)); };
  // Raising a letter takes 32 from its code, which must not happen to other characters: "{" would
  // turn into "[", and code 152 into "x", so that 152 followed by five x would read as six x, the
  // mark of a free slot.
  const NameCase cases[] = {
      {"raised first letter", {ch('h'), ch('o'), ch('m'), ch('e'), ch(kEnter)}, "Home", "Home"},
      {"backspace", {ch('a'), ch('b'), ch(kBackspace), ch('c'), ch(kEnter)}, "Ac", "Ac"},
      {"backspace at start", {ch(kBackspace), ch('x'), ch(kEnter)}, "X", "X"},
      {"enter at once", {ch(kEnter)}, "", ""},
      {"control characters and quote ignored",
       {ch('a'), ch(kLineFeed), ch('"'), ch(kTab), ch(kEscape), Key::extended(kScanUp), ch(1),
        ch('b'), ch(kEnter)},
       "Ab",
       "Ab"},
      {"only letters are raised", {ch('{'), ch('a'), ch(kEnter)}, "{a", "{a"},
      {"no placeholder from a raised code",
       {ch('\x98'), ch('x'), ch('x'), ch('x'), ch('x'), ch('x')},
       "\x98xxxxx",
       "ÿxxxxx"},
      {"six characters end it",
       {ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6')},
       "123456",
       "123456"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.clearScreen();
    for (Key key : c.keys) backend.press(key);
    EXPECT_EQ(readFunctionName(console), c.result);
    EXPECT_EQ(rowOf(page(), 1), c.echo);
    // With no keys left, Enter or the sixth character was the last key read, and the ignored ones
    // were consumed on the way.
    EXPECT_EQ(backend.keysLeft(), 0);
  }
}

class RemoveFunctionTest : public FunctionsTest {
 protected:
  // Returns the whole file, so the records after the header are part of any comparison made with
  // it.
  std::string historyHeader() { return dir.read("HISTORY.OVT"); }
};

TEST_F(RemoveFunctionTest, TypedNameFreesTheSlotAndMarksTheArchiveStale) {
  state.jobs.job(slot).functionSlot = home;
  // "home" finds Home because the name reader raises the first letter.
  keys("<snap:asked>home<Enter>");
  EXPECT_EQ(removeFunction(state), Next::ReorderFromTop);
  EXPECT_SCREEN_IS(snap("asked"), {{1, " Current Functions are:"},
                                   {2, " Home    Work"},
                                   {3, " Enter Function to be deleted:"}});
  EXPECT_EQ(state.jobs.functionName(home), kEmptyFunctionName);
  EXPECT_EQ(state.jobs.functionName(work), "Work");
  EXPECT_EQ(state.jobs.job(slot).functionSlot, home);  // jobs keep the slot
  EXPECT_TRUE(state.jobs.unsavedChanges);
  // The header has 69 bytes: a two-byte number with the low byte first, six blanks, the mark "%"
  // at index 8 and 60 more bytes.
  EXPECT_EQ(historyHeader(), std::string("\x01\x00", 2) + spaces(6) + "%" + spaces(60));
}

TEST_F(RemoveFunctionTest, CaseMattersBeyondTheFirstLetter) {
  int bells = backend.bells();
  // Only the first letter is adjusted, so "HOME" stays as typed and does not match "Home"; the "n"
  // then gives up.
  keys("HOME<Enter><snap:missed>n");
  EXPECT_EQ(removeFunction(state), Next::ReorderFromTop);
  EXPECT_SCREEN_READS(snap("missed"), {{3, " Enter Function to be deleted: HOME"},
                                       {4, "HOME??  Watch upper/lower case.  Try again?"}});
  EXPECT_EQ(backend.bells(), bells + 1);
  EXPECT_EQ(state.jobs.functionName(home), "Home");
  // The mark is set even though no name matched and the table is unchanged.
  EXPECT_TRUE(state.jobs.unsavedChanges);
  EXPECT_EQ(historyHeader(), std::string("\x01\x00", 2) + spaces(67));  // opened, not marked
}

TEST_F(RemoveFunctionTest, TryAgainListsAndAsksAgain) {
  keys("HOME<Enter>Y<snap:again>Work<Enter>");
  removeFunction(state);
  EXPECT_SCREEN_READS(snap("again"), {{4, "HOME??  Watch upper/lower case.  Try again? Y"},
                                      {5, " Current Functions are:"},
                                      {6, " Home    Work"},
                                      {7, " Enter Function to be deleted:"}});
  EXPECT_EQ(state.jobs.functionName(home), "Home");
  EXPECT_EQ(state.jobs.functionName(work), kEmptyFunctionName);
  // Index 8 follows the two number bytes and six blanks; the second, matching name set the mark.
  EXPECT_EQ(historyHeader()[8], '%');
}

TEST_F(RemoveFunctionTest, MarkKeepsTheHistoryRecordsAndHeaderTail) {
  // A header with content in each part: the number 3, an earlier mark "#" and text in the last six
  // bytes, 69 bytes in all. Two records of 69 bytes follow, which fits the number 3 because the
  // header counts as the first record.
  std::string header = std::string("\x03\x00", 2) + spaces(6) + "#" + spaces(54) + "KEEPME";
  std::string records(2 * 69, 'r');
  dir.write("HISTORY.OVT", header + records);
  keys("Work<Enter>");
  removeFunction(state);
  // The byte at index 8 is the one difference from what was written: "#" became "%", and number,
  // tail and records stayed.
  EXPECT_EQ(historyHeader(),
            std::string("\x03\x00", 2) + spaces(6) + "%" + spaces(54) + "KEEPME" + records);
}

}  // namespace
}  // namespace orvante::test
