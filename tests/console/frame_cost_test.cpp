// What the frame writer chooses to send, and what it leaves out: blanks that
// differ only where nothing shows are not drawn again, the screen is cleared
// only when that is shorter than drawing the rows that changed, and a scroll
// goes out by the shorter of a scroll region and deleted and inserted lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/console/frame_writer.h"

namespace orvante {
namespace {

constexpr std::uint8_t kRedOnBlack = 0x04;
constexpr std::uint8_t kWhiteOnBlack = 0x07;
constexpr std::uint8_t kWhiteOnBlue = 0x17;
constexpr int kListTop = 4;
constexpr int kListBottom = 21;
constexpr const char* kClear = "\x1b[H\x1b[2J";

// An xterm-like terminal of eight colours that erases in the background set.
TerminalCapabilities eightColorTerminal() {
  TerminalCapabilities t;
  t.clearScreen = kClear;
  t.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  t.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
  t.scrollForward = "\n";
  t.scrollReverse = "\x1bM";
  t.columnAddress = "\x1b[%i%p1%dG";
  t.rowAddress = "\x1b[%i%p1%dd";
  t.cursorRight = "\x1b[%p1%dC";
  t.cursorHome = "\x1b[H";
  t.cursorDown = "\n";
  t.cursorLeft = "\b";
  t.insertLine = "\x1b[L";
  t.deleteLine = "\x1b[M";
  t.clearToLineEnd = "\x1b[K";
  t.carriageReturn = "\r";
  t.attributesOff = "\x1b[m";
  t.bold = "\x1b[1m";
  t.reverse = "\x1b[7m";
  t.blink = "\x1b[5m";
  t.foreground = "\x1b[3%p1%dm";
  t.background = "\x1b[4%p1%dm";
  t.cursorInvisible = "\x1b[?25l";
  t.cursorNormal = "\x1b[?25h";
  t.colors = 8;
  t.backgroundColorErase = true;
  t.autoMargins = true;
  t.lateWrap = true;
  t.moveInAttributes = true;
  return t;
}

// A job list: a row of text per job in red, the blanks around it in the
// attribute given (their foreground shows nowhere).
TextPage jobList(int firstJob, std::uint8_t blankAttribute) {
  TextPage page;
  page.clear(blankAttribute);
  for (int row = kListTop; row <= kListBottom; ++row) {
    std::string text = "Job number " + std::to_string(firstJob + row - kListTop) + " of the list";
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != ' ') page.put(row, 3 + static_cast<int>(i), text[i], kRedOnBlack);
    }
  }
  page.cursor.visible = false;
  page.cursor.row = 3;
  page.cursor.column = 80;
  return page;
}

std::string frameAfter(FrameWriter& writer, const TextPage& before, const TextPage& after,
                       const std::vector<ScrollEvent>& scrolls = {}) {
  writer.frame(before, {});
  return writer.frame(after, scrolls);
}

TEST(FrameCost, BlanksDifferingOnlyInForegroundAreNotDrawnAgain) {
  FrameWriter writer(eightColorTerminal(), DrawingChoice{true, ColorMode::Eight, false});
  EXPECT_EQ(frameAfter(writer, jobList(1, kRedOnBlack), jobList(1, kWhiteOnBlack)), "");
}

struct ClearCase {
  const char* name;
  std::function<TextPage()> before, after;
  bool clears;
};

// Whether the screen is cleared for a change, and that what goes out is no
// longer than clearing and drawing the whole page.
TEST(FrameCost, TheScreenIsClearedOnlyWhenThatIsShorter) {
  const ClearCase cases[] = {
      // A page down: every row's text new, the blanks in another foreground.
      {"a page of new rows", [] { return jobList(1, kRedOnBlack); },
       [] { return jobList(19, kWhiteOnBlack); }, false},
      {"rows in another background",
       [] {
         TextPage page = jobList(1, kWhiteOnBlack);
         for (int row = 1; row <= kScreenRows; ++row) {
           for (int column = 1; column <= kScreenColumns; ++column)
             page.put(row, column, 'x', kWhiteOnBlack);
         }
         return page;
       },
       [] {
         TextPage page;
         page.clear(kWhiteOnBlue);
         page.cursor = jobList(1, kWhiteOnBlack).cursor;
         return page;
       },
       true},
  };
  for (const ClearCase& c : cases) {
    FrameWriter writer(eightColorTerminal(), DrawingChoice{true, ColorMode::Eight, false});
    std::string sent = frameAfter(writer, c.before(), c.after());
    EXPECT_EQ(sent.find(kClear) != std::string::npos, c.clears) << c.name;
    FrameWriter fresh(eightColorTerminal(), DrawingChoice{true, ColorMode::Eight, false});
    std::string redrawn = fresh.frame(c.after(), {});
    EXPECT_LE(sent.size(), redrawn.size()) << c.name;
  }
}

struct ScrollCase {
  const char* name;
  bool linesToo;            // the terminal can delete and insert lines
  const char* expected;     // in the bytes sent
  const char* notExpected;  // nowhere in them
};

TEST(FrameCost, AScrollGoesOutTheShorterWay) {
  const ScrollCase cases[] = {
      {"lines deleted and inserted", true, "\x1b[M", "\x1b[4;21r"},
      {"a scroll region without them", false, "\x1b[4;21r", "\x1b[M"},
  };
  for (const ScrollCase& c : cases) {
    TerminalCapabilities terminal = eightColorTerminal();
    if (!c.linesToo) terminal.insertLine = terminal.deleteLine = "";
    FrameWriter writer(terminal, DrawingChoice{true, ColorMode::Eight, false});
    TextPage before = jobList(1, kWhiteOnBlack);
    TextPage after = before;
    after.takeScrolls();
    after.scrollRect(ScrollDirection::Up, 1, kWhiteOnBlack, kListTop, 1, kListBottom,
                     kScreenColumns);
    std::vector<ScrollEvent> scrolls = after.takeScrolls();
    TextPage next = jobList(2, kWhiteOnBlack);
    std::string sent = frameAfter(writer, before, next, scrolls);
    EXPECT_NE(sent.find(c.expected), std::string::npos) << c.name;
    EXPECT_EQ(sent.find(c.notExpected), std::string::npos) << c.name;
    // Only the freed row is drawn: its text once.
    EXPECT_NE(sent.find("Job"), std::string::npos) << c.name;
    EXPECT_EQ(sent.find("Job", sent.find("Job") + 1), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace orvante
