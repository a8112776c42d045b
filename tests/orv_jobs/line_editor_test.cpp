// The description editor: key sequences and the 55 characters they leave.
#include "orv/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/orv_jobs/jobs_fixture.h"

namespace orvante::test {
namespace {

// Runs lineEditor on a 55-character field with scripted keys and checks the returned text, the
// screen, the cursor and the bell. Most key sequences are rows of one parameter table, which a
// single test body plays from a start text to an expected result; separate tests cover the cursor
// and characters outside the code page. The field lies in columns 2 to 56, so position n is in
// column n + 1. This constant fills the field with digits, its last character being "4", to make a
// shift or a loss at the end visible.
const std::string kDigits55 = "0123456789012345678901234567890123456789012345678901234";

struct EditCase {
  // Also becomes the name of the generated test, so it must be unique and hold letters and digits
  // only.
  const char* name;
  std::string start;
  std::string keys;
  std::string result;  // padded to 55 by the test
};

// Lets GoogleTest print a case by its name. It has to stay in the namespace of EditCase, where the
// lookup by argument type finds it.
inline std::ostream& operator<<(std::ostream& out, const EditCase& c) {
  return out << c.name;
}

// Joins the console and key script of JobsTest with the parameter access that TEST_P needs.
class LineEditorTest : public JobsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditorTest, KeysGiveTheField) {
  const EditCase& c = GetParam();
  const int row = 5;
  std::string start = pad(c.start, kDescriptionLength);
  console.moveCursor(row, 2);
  // The start text is printed first, so that the screen comparison below also covers characters
  // the keys do not touch.
  console.print(start);
  keys(c.keys + "<Enter>");
  std::string result = lineEditor(console, row, start);
  std::string expected = pad(c.result, kDescriptionLength);
  EXPECT_EQ(result, expected);
  ASSERT_EQ(result.size(), 55u);
  // The screen shows what was returned, and nothing beyond column 56.
  EXPECT_EQ(cells(page(), row, 2, 56), expected);
  EXPECT_EQ(cells(page(), row, 57, 80), spaces(24));
  EXPECT_FALSE(page().cursor.visible);
  EXPECT_EQ(backend.keysLeft(), 0);
}

// Tab writes "Due " into positions 47 to 50 and leaves the cursor on 51: of 55 x, 46 stay in
// front, "y" replaces the next one and 4 remain. Insert mode ends with the key that leaves it, and
// an extended key still acts: in "cd", <Ins>ab gives "abcd" with the cursor on "c", <Left> moves
// to "b" and X overwrites it, giving "aXcd". On the last position an inserted character replaces
// the old one and ends the mode, so of "QR" the R remains.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorTest,
    ::testing::Values(
        EditCase{"TypeIntoBlank", "", "Buy milk", "Buy milk"},
        EditCase{"OverwriteFromFirstPosition", "abcdef", "XY", "XYcdef"},
        EditCase{"EndOnBlankFieldGoesToFirst", "", "<End>x", "x"},
        EditCase{"EndAfterLastCharacter", "ab  cd", "<End>x", "ab  cdx"},
        EditCase{"EndOnFullFieldStaysOnLast", kDigits55, "<End>Z", kDigits55.substr(0, 54) + "Z"},
        EditCase{"TypingAtLastKeepsReplacingIt", "", std::string(54, 'a') + "XYZ",
                 std::string(54, 'a') + "Z"},
        EditCase{"BackspaceAndLeftAtFirstDoNothing", "abc", "<BS><Left>x", "xbc"},
        EditCase{"RightAtLastDoesNothing", kDigits55, "<End><Right><Left>Q",
                 kDigits55.substr(0, 53) + "Q4"},
        EditCase{"BackspaceLeavesAGap", "abcdef", "<Right><Right><Right><BS>", "ab def"},
        EditCase{"DelClosesTheGap", "abcdef", "<Right><Del>", "acdef"},
        EditCase{"DelAtLastBlanksIt", kDigits55, "<End><Del>", kDigits55.substr(0, 54)},
        EditCase{"TabWritesDueNote", std::string(55, 'x'), "<Tab>y",
                 std::string(46, 'x') + "Due y" + std::string(4, 'x')},
        EditCase{"HomeGoesToFirst", "abc", "<End>d<Home>X", "Xbcd"},
        EditCase{"OtherExtendedAndControlKeysIgnored", "abc", "<Up><PgDn><F1><Esc><Down>Z", "Zbc"},
        EditCase{"InsertShiftsRight", "abcdef", "<Right><Ins>XY", "aXYbcdef"},
        EditCase{"InsertLosesLastCharacter", std::string(54, 'a') + "z", "<Ins>Q",
                 "Q" + std::string(54, 'a')},
        EditCase{"InsertAtLastReplacesAndEndsInsert", kDigits55, "<End><Ins>QR",
                 kDigits55.substr(0, 54) + "R"},
        EditCase{"BraceLeavesInsertAndOverwrites", "abc", "<Ins>X{", "X{bc"},
        EditCase{"EscapeOnlyLeavesInsert", "abc", "<Ins>X<Esc>Z", "XZbc"},
        EditCase{"InsAgainBackToOverwrite", "abc", "<Ins>X<Ins>Z", "XZbc"},
        EditCase{"ExtendedKeyLeavesInsertAndActs", "cd", "<Ins>ab<Left>X", "aXcd"},
        EditCase{"BackspaceLeavesInsertAndActs", "cd", "<Ins>ab<BS>X", "aXcd"},
        EditCase{"DelInInsertModeRemoves", "abcd", "<Ins>X<Del>", "Xbcd"},
        EditCase{"InsertAfterTab", std::string(50, 'x'), "<Tab><Ins>ab",
                 std::string(46, 'x') + "Due ab"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(JobsTest, EditorShowsMaxMarkerAboveLastColumnAndSetsCursorShapes) {
  keys("<snap:start>ab<Ins><snap:insert>c<Ins><snap:overwrite><Enter>");
  lineEditor(console, 2, spaces(55));
  const TextPage& start = snap("start");
  EXPECT_TEXT_AT(start, 1, 56, "↓Max.");
  EXPECT_EQ(start.cursor.row, 2);
  EXPECT_EQ(start.cursor.column, 2);
  EXPECT_TRUE(start.cursor.visible);
  const TextPage& insert = snap("insert");
  EXPECT_EQ(insert.cursor.shapeStart, 4);
  EXPECT_EQ(insert.cursor.shapeEnd, 7);
  // From column 2 the letters "a" and "b" move the cursor to 4, and the inserted "c" moves it on
  // to 5.
  EXPECT_EQ(insert.cursor.column, 4);
  const TextPage& overwrite = snap("overwrite");
  EXPECT_EQ(overwrite.cursor.shapeStart, 7);
  EXPECT_EQ(overwrite.cursor.shapeEnd, 7);
  EXPECT_EQ(overwrite.cursor.column, 5);
}

TEST_F(JobsTest, EditorCursorNeverLeavesTheField) {
  keys(std::string(60, 'a') + "<snap:typed><Tab><snap:tab><End><snap:end><Enter>");
  lineEditor(console, 2, spaces(55));
  // Sixty characters go into 55 positions: the cursor stops on the last one, column 56, and the
  // rest replace the character there.
  EXPECT_EQ(snap("typed").cursor.column, 56);
  // Position 51, right behind the "Due " written by Tab.
  EXPECT_EQ(snap("tab").cursor.column, 52);
  EXPECT_EQ(snap("end").cursor.column, 56);
}

}  // namespace
}  // namespace orvante::test

namespace orvante::test {
namespace {

// A character the job files cannot hold (outside code page 437) rings the
// bell and leaves the field and the cursor as they were, in both modes;
// one the code page holds (e acute) is typed as any other.
class UnencodableCharacter : public JobsTest {};

TEST_F(UnencodableCharacter, RingsTheBellAndTypesNothing) {
  // A refused character costs one bell each and nothing else. In the second case <Left> puts the
  // cursor on "b", two characters are refused, and X is still inserted before "b", so insert mode
  // outlives the refusals. The last result holds byte 0x82, the code page's e acute.
  const struct {
    const char* name;
    const char* keys;
    const char* result;
    int bells;
  } cases[] = {
      {"euro sign in overwrite mode", "Pay \u20ac5", "Pay 5", 1},
      {"Japanese in insert mode", "ab<Left><Ins>\u65e5\u672cX", "aXb", 2},
      {"e acute is in the code page", "caf\u00e9", "caf\x82", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own backend and console, so its bell count starts at zero and can be
    // compared directly.
    HeadlessBackend fresh;
    fresh.keys(std::string(c.keys) + "<Enter>");
    Console screen(fresh);
    std::string result = lineEditor(screen, 5, pad("", kDescriptionLength));
    EXPECT_EQ(result, pad(c.result, kDescriptionLength));
    EXPECT_EQ(fresh.bells(), c.bells);
    EXPECT_EQ(fresh.keysLeft(), 0);
  }
}

}  // namespace
}  // namespace orvante::test
