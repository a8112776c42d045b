// The console's page operations: print and its items, printFormatted,
// scrolling, cell writes, and input.
#include "shared/console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "shared/console/headless_backend.h"
#include "tests/support/screen.h"

namespace orvante {
namespace {

// Drives a console over a headless backend and checks the text page it leaves: characters,
// attributes and cursor. Key scripts go into the backend before the input calls that read them,
// and bells and printer bytes are read back from it afterwards. Googletest builds a new fixture
// for each test, so page, colours and key script don't carry over between tests. The backend is
// declared before the console because members are built in that order and the console is
// constructed from it. Rows and columns count from 1. The format cases need no console and call
// formatUsing directly.
class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  Console console{backend};
  const TextPage& page() { return console.page(); }
};

struct PrintCase {
  const char* name;
  std::function<void(Console&)> draw;
  int row;
  const char* expected;  // the row, trailing spaces ignored
  // Where the next character would go. As the row text ignores trailing spaces, only the column
  // shows a number's closing blank: "n= 42 " is six characters, so the cursor is at 7.
  int cursorRow, cursorColumn;
};

TEST_F(ConsoleTest, PrintItemsLandWhereThePrintPositionSays) {
  const PrintCase cases[] = {
      {"text then number",
       [](Console& c) {
         c.print("n=");
         c.printNumber(42);
       },
       1, "n= 42 ", 1, 7},
      {"negative number", [](Console& c) { c.printNumber(-7); }, 1, "-7 ", 1, 4},
      {"spaces",
       [](Console& c) {
         c.print("a");
         c.printSpaces(3);
         c.print("b");
       },
       1, "a   b", 1, 6},
      {"tab forward",
       [](Console& c) {
         c.print("ab");
         // The tab names a column, not a distance: x lands in column 10 and the cursor in 11.
         c.printTab(10);
         c.print("x");
       },
       1, "ab       x", 1, 11},
      {"tab behind goes to next row",
       [](Console& c) {
         c.print("abcdef");
         // Column 3 is already passed, the cursor being at 7, so x goes to column 3 of the next
         // row.
         c.printTab(3);
         c.print("x");
       },
       2, "  x", 2, 4},
      {"zones",
       [](Console& c) {
         c.print("a");
         // Zones are 14 columns wide, so b starts at 15 and c at 29.
         c.printZone();
         c.print("b");
         c.printZone();
         c.print("c");
       },
       1, "a             b             c", 1, 30},
      {"zone from the last zone ends the line",
       [](Console& c) {
         c.moveCursor(1, 72);
         // Column 72 lies in the zone that starts at 71, after which there is none on the row.
         c.printZone();
         c.print("z");
       },
       2, "z", 2, 2},
      {"number that does not fit moves down",
       [](Console& c) {
         c.moveCursor(1, 77);
         // Four columns are left and " 12345 " needs seven; the number moves down whole instead of
         // being split.
         c.printNumber(12345);
       },
       2, " 12345 ", 2, 8},
      {"wrap after column 80",
       [](Console& c) {
         c.moveCursor(1, 79);
         c.print("abc");
       },
       2, "c", 2, 2},
      {"80 characters then a line end give one line",
       [](Console& c) {
         c.print(std::string(80, 'x'));
         // A full row followed by a line end must not leave a blank row between, so y is on row 2,
         // not 3.
         c.endLine();
         c.print("y");
       },
       2, "y", 2, 2},
      {"character 13 starts a new line", [](Console& c) { c.print("a\rb"); }, 2, "b", 2, 2},
      {"28 and 29 move without writing",
       [](Console& c) {
         // From column 4, two 29s go back to 2, where X replaces b; 28 then steps over c, and Y
         // lands in 4.
         c.print(
             "abc\x1d\x1d"
             "X\x1c"
             "Y");
       },
       1, "aXcY", 1, 5},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Must also bring the cursor home, since the cases count from row 1, column 1 and several end
    // on row 2.
    console.clearScreen();
    test.draw(console);
    EXPECT_ROW(page(), test.row, test.expected);
    EXPECT_EQ(page().cursor.row, test.cursorRow);
    EXPECT_EQ(page().cursor.column, test.cursorColumn);
  }
}

TEST_F(ConsoleTest, BellCharacterRingsAndWritesNothing) {
  console.print("a\ab");
  EXPECT_ROW(page(), 1, "ab");
  EXPECT_EQ(backend.bells(), 1);
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsRows1To24ButNotRow25) {
  console.moveCursor(1, 1);
  console.print("top");
  console.moveCursor(2, 1);
  console.print("second");
  console.moveCursor(25, 2);
  console.print("title");
  console.moveCursor(24, 1);
  console.printLine("last");
  EXPECT_ROW(page(), 1, "second");
  EXPECT_ROW(page(), 23, "last");
  EXPECT_ROW(page(), 24, "");
  EXPECT_ROW(page(), 25, " title");
  EXPECT_EQ(page().cursor.row, 24);
}

TEST_F(ConsoleTest, Row25NeverScrolls) {
  console.moveCursor(1, 1);
  console.print("top");
  console.moveCursor(25, 1);
  console.printLine("bottom");
  // Five characters more than the row holds, so the wrap is tried on row 25 too.
  console.print(std::string(85, 'z'));
  EXPECT_ROW(page(), 1, "top");
  EXPECT_EQ(page().cursor.row, 25);
  EXPECT_ROW(page(), 25, std::string(80, 'z'));
}

TEST_F(ConsoleTest, PrintUsesTheCurrentColours) {
  console.setColor(6, 1);
  console.print("x");
  // Foreground 20 is 4 plus 16 for blinking, and the background stays 1: 0x80 + 0x10 + 0x04 =
  // 0x94.
  console.setColor(20);
  console.print("y");
  EXPECT_EQ(page().attribute(1, 1), 0x16);
  EXPECT_EQ(page().attribute(1, 2), 0x94);  // blinking red on blue
  console.setColor(7, 0);
  console.clearScreen();
  EXPECT_ATTRIBUTES(page(), 25, 1, 80, 0x07);
}

struct FormatCase {
  const char* format;
  std::variant<long, std::string> value;
  const char* expected;
};

TEST(FormatUsing, NumberAndTextFields) {
  // A number too wide for its field is printed in full after a percent sign, and a minus takes up
  // one position. A backslash pair is as wide as its whole span, here 6 or 2, and cuts or pads the
  // text. An underscore makes the next character literal, output stops at a second field with no
  // value left, and a lone backslash is plain text.
  const FormatCase cases[] = {
      {"###", 7L, "  7"},
      {"##", 42L, "42"},
      {"##", 123L, "%123"},
      {"##", -5L, "-5"},
      {"##", -15L, "%-15"},
      {"Day ## of", 3L, "Day  3 of"},
      {"\\    \\", std::string("Tuesday"), "Tuesda"},
      {"\\    \\", std::string("Mon"), "Mon   "},
      {"\\\\", std::string("Monday"), "Mo"},
      {"[&]", std::string("whole text"), "[whole text]"},
      {"_#_&##", 9L, "#& 9"},
      {"& and &", std::string("one"), "one and "},
      {"\\ x", std::string("abc"), "\\ x"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.format);
    std::string out = std::holds_alternative<long>(test.value)
                          ? formatUsing(test.format, std::get<long>(test.value))
                          : formatUsing(test.format, std::get<std::string>(test.value));
    EXPECT_EQ(out, test.expected);
  }
}

TEST_F(ConsoleTest, ScrollWindowMovesTheRectangleOnly) {
  for (int row = 1; row <= 6; ++row) {
    console.moveCursor(row, 1);
    console.print(std::string(10, static_cast<char>('a' + row - 1)));
  }
  // Up one line, rows 2-5, columns 2-8 (the register form counts from 0).
  console.scrollWindow(ScrollRegisters{0x0601, 0x0700, 0x0101, 0x0407});
  EXPECT_ROW(page(), 1, "aaaaaaaaaa");
  EXPECT_ROW(page(), 2, "bcccccccbb");
  EXPECT_ROW(page(), 4, "deeeeeeedd");
  EXPECT_ROW(page(), 5, "e       ee");
  EXPECT_ROW(page(), 6, "ffffffffff");
  // Rows 2 and 3 move to 4 and 5, and the two rows freed take attribute 0x17.
  console.scrollWindow(ScrollDirection::Down, 2, 0x17, 2, 2, 5, 8);
  EXPECT_ROW(page(), 2, "b       bb");
  EXPECT_ROW(page(), 4, "dcccccccdd");
  EXPECT_ROW(page(), 5, "edddddddee");
  EXPECT_ATTRIBUTES(page(), 3, 2, 8, 0x17);
  // A count of 0 blanks the whole rectangle.
  console.scrollWindow(ScrollDirection::Up, 0, 0x70, 1, 1, 6, 10);
  for (int row = 1; row <= 6; ++row) EXPECT_ROW(page(), row, "");
  EXPECT_ATTRIBUTES(page(), 6, 1, 10, 0x70);
}

TEST_F(ConsoleTest, CellWritesTouchOneByteAndLeaveTheCursor) {
  console.print("abc");
  console.setCellAttribute(1, 2, 0x30);
  console.setCellCharacter(1, 3, 205);
  EXPECT_EQ(page().character(1, 2), 'b');
  EXPECT_EQ(page().attribute(1, 2), 0x30);
  // A row takes 160 bytes, two per cell with the character first, so the attribute of row 1,
  // column 2 is byte 3.
  EXPECT_EQ(page().byteAt(0 * 160 + 1 * 2 + 1), 0x30);
  EXPECT_EQ(page().byteAt(2 * 2), 205);
  EXPECT_EQ(page().attribute(1, 3), 0x07);
  EXPECT_EQ(page().cursor.column, 4);
}

TEST_F(ConsoleTest, InputLineEchoesAndEditsWithBackspace) {
  // Backspace takes the x away; Left before Enter doesn't shorten the line returned.
  backend.keys("abx<BS>c<Left><Enter>");
  std::string typed = console.inputLine("Name? ");
  EXPECT_EQ(typed, "abc");
  EXPECT_ROW(page(), 1, "Name? abc");
  EXPECT_EQ(page().cursor.row, 2);
}

TEST_F(ConsoleTest, InputNumberAsksAgainUntilANumber) {
  // Both x1 and an empty line are refused, each using a row for the prompt and one for the
  // message, so the third prompt is on row 5. Blanks around 15 are accepted.
  backend.keys("x1<Enter><Enter> 15 <Enter>");
  EXPECT_EQ(console.inputNumber("N="), 15);
  EXPECT_ROW(page(), 1, "N=x1");
  EXPECT_ROW(page(), 2, "?Redo from start");
  EXPECT_ROW(page(), 3, "N=");
  EXPECT_ROW(page(), 5, "N= 15");
}

TEST_F(ConsoleTest, KeysArriveWholeAndTheScriptEndsTheRun) {
  backend.keys("a<F10><Esc>");
  EXPECT_EQ(console.readKey(), Key::character('a'));
  EXPECT_EQ(console.readKey(), Key::extended(kScanF10));
  EXPECT_EQ(console.waitKey(), kEscape);
  // With the script used up, a read throws instead of waiting for a key that can't come.
  EXPECT_THROW(console.readKey(), ScriptEnded);
}

TEST_F(ConsoleTest, PrinterLinesEndInCrLfWithControlCharactersKept) {
  console.printerLine("\x0e  TITLE");
  console.printerLine("a\rb\x0c");
  // The carriage return inside the second line stays as it is; only the end of each call adds CR
  // LF.
  EXPECT_EQ(backend.printerBytes(), "\x0e  TITLE\r\na\rb\x0c\r\n");
}

}  // namespace
}  // namespace orvante
