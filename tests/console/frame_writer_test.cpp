// The frame writer in process: for terminals as their terminfo descriptions
// have them (and some with a capability or a habit taken away), a page
// drawn over a screen of someone else's content, then a change of it (cells
// recoloured, rectangles scrolled both ways, a new page, the cursor hidden,
// the last cell of the screen) with the scrolls the page made; the bytes of
// each frame go to a model of the terminal's screen, which must then show
// the page cell by cell, with the cursor where the page has it.
#include "shared/console/frame_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <string_view>

#include "tests/support/terminal_screen.h"

// After the writer's header: term.h names its capabilities as macros.
#include <term.h>
#undef bell
#undef columns
#undef lines

namespace orvante::test {
namespace {

// ---- Terminals ----

// The capabilities a terminfo description gives, read without keeping it
// as the process's terminal.
TerminalCapabilities capabilitiesOf(const char* term) {
  TERMINAL* before = cur_term;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != 0) {
    ADD_FAILURE() << "no terminfo description of " << term;
    return {};
  }
  TerminalCapabilities terminal = TerminalCapabilities::fromTerminfo();
  del_curterm(set_curterm(before));
  return terminal;
}

struct Terminal {
  const char* name;
  const char* term;
  bool colorWanted;
  Colors colors;  // as the page must then look
  bool utf8;
  void (*adjust)(TerminalCapabilities&);
};

void asDescribed(TerminalCapabilities&) {}
void withoutScrollRegion(TerminalCapabilities& t) {
  t.scrollRegion.clear();
}
void withoutLateWrap(TerminalCapabilities& t) {
  t.lateWrap = false;
}
void withoutErasingInColour(TerminalCapabilities& t) {
  t.backgroundColorErase = false;
  t.clearToLineEnd.clear();
}

const Terminal kTerminals[] = {
    {"xterm_256color", "xterm-256color", true, Colors::Sixteen, true, asDescribed},
    {"xterm_NO_COLOR", "xterm-256color", false, Colors::NotWanted, true, asDescribed},
    {"xterm_without_scroll_region", "xterm-256color", true, Colors::Sixteen, true,
     withoutScrollRegion},
    {"xterm_without_late_wrap", "xterm-256color", true, Colors::Sixteen, true, withoutLateWrap},
    {"xterm_without_bce_and_el", "xterm-256color", true, Colors::Sixteen, true,
     withoutErasingInColour},
    {"screen", "screen", true, Colors::EightAndBold, true, asDescribed},
    {"linux", "linux", true, Colors::EightAndBold, true, asDescribed},
    {"vt100_line_drawing_set", "vt100", true, Colors::None, false, asDescribed},
};

// ---- Pages ----

constexpr std::uint8_t kTitle = makeAttribute(15, 1);  // bright white on blue
constexpr std::uint8_t kBox = makeAttribute(11, 0);    // bright cyan
constexpr std::uint8_t kBar = makeAttribute(0, 7);     // black on white
constexpr std::uint8_t kKeys = makeAttribute(0, 3);    // black on cyan
constexpr std::uint8_t kBlinking = makeAttribute(14 + 16, 0);
constexpr std::uint8_t kPlain = kDefaultAttribute;
constexpr std::uint8_t kOnBlue = makeAttribute(7, 1);
constexpr std::uint8_t kPriorityColors[] = {makeAttribute(12, 0), makeAttribute(14, 0),
                                            makeAttribute(10, 0), makeAttribute(2, 0), kPlain};
constexpr int kListTop = 3, kListBottom = 22;
constexpr int kFirstBarRow = 6;
// The line-drawing glyphs of code page 437 the pages draw their box with.
constexpr std::uint8_t kHorizontal = 196, kVertical = 179, kTopLeft = 218, kTopRight = 191,
                       kBottomLeft = 192, kBottomRight = 217;

void put(TextPage& page, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) page.put(row, column++, static_cast<std::uint8_t>(c), attribute);
}

void fillRow(TextPage& page, int row, std::uint8_t attribute, int from = 1,
             int to = kScreenColumns) {
  for (int column = from; column <= to; ++column) page.put(row, column, ' ', attribute);
}

// A row of the list inside the box: a priority and a description, coloured
// by the priority, the bar in its own colours.
void listRow(TextPage& page, int row, int job, bool bar = false) {
  std::uint8_t attribute = bar ? kBar : kPriorityColors[job % 5];
  fillRow(page, row, bar ? kBar : kPlain, 2, kScreenColumns - 1);
  put(page, row, 3, std::to_string(job % 5 + 1), attribute);
  put(page, row, 7, "Job " + std::to_string(job) + " of the list, to be done", attribute);
}

// A job list: a title bar, a box of twenty jobs with the bar on one, a
// blinking note, keys on a cyan row; the cursor on the bar.
void listPage(TextPage& page) {
  page.clear(kPlain);
  fillRow(page, 1, kTitle);
  put(page, 1, 2, "ORVANTE 4.06   Current jobs", kTitle);
  put(page, 1, 70, "07-22-1987", kTitle);
  page.put(2, 1, kTopLeft, kBox);
  page.put(kListBottom + 1, 1, kBottomLeft, kBox);
  for (int column = 2; column < kScreenColumns; ++column) {
    page.put(2, column, kHorizontal, kBox);
    page.put(kListBottom + 1, column, kHorizontal, kBox);
  }
  page.put(2, kScreenColumns, kTopRight, kBox);
  page.put(kListBottom + 1, kScreenColumns, kBottomRight, kBox);
  for (int row = kListTop; row <= kListBottom; ++row) {
    page.put(row, 1, kVertical, kBox);
    page.put(row, kScreenColumns, kVertical, kBox);
    listRow(page, row, row - kListTop + 1, row == kFirstBarRow);
  }
  put(page, 24, 2, "Changes not yet saved", kBlinking);
  fillRow(page, 25, kKeys, 1, kScreenColumns - 1);
  put(page, 25, 2, "1 Add  2 Remove  3 Edit  4 Sort  6 Exit", kKeys);
  page.cursor = CursorState{kFirstBarRow, 2, true, kHalfBlockStart, kHalfBlockEnd};
}

// ---- Changes ----

void nothing(TextPage&) {}

void barMovedDown(TextPage& page) {
  listRow(page, kFirstBarRow, kFirstBarRow - kListTop + 1);
  listRow(page, kFirstBarRow + 1, kFirstBarRow - kListTop + 2, true);
  page.cursor.row = kFirstBarRow + 1;
}

// The rows inside the box one up, the next job at the bottom.
void listScrolledUp(TextPage& page) {
  page.scrollRect(ScrollDirection::Up, 1, kPlain, kListTop, 2, kListBottom, kScreenColumns - 1);
  listRow(page, kListBottom, 21);
}

// Whole rows (the box's sides with them) three up.
void rowsScrolledUpThree(TextPage& page) {
  page.scrollRect(ScrollDirection::Up, 3, kPlain, kListTop, 1, kListBottom, kScreenColumns);
  for (int row = kListBottom - 2; row <= kListBottom; ++row) {
    page.put(row, 1, kVertical, kBox);
    page.put(row, kScreenColumns, kVertical, kBox);
    listRow(page, row, row + 1);
  }
}

void listScrolledDownTwo(TextPage& page) {
  page.scrollRect(ScrollDirection::Down, 2, kPlain, kListTop, 2, kListBottom, kScreenColumns - 1);
  listRow(page, kListTop, 41);
  listRow(page, kListTop + 1, 42);
}

// A scroll that frees a row in blue, left blue.
void scrolledIntoBlue(TextPage& page) {
  page.scrollRect(ScrollDirection::Up, 1, kOnBlue, kListTop, 1, kListBottom, kScreenColumns);
}

// Every row different, on a blue page: cleared and drawn afresh.
void newBluePage(TextPage& page) {
  page.clear(kOnBlue);
  for (int row = 1; row <= kScreenRows; ++row) {
    put(page, row, 1 + row % 7, "Function sequence, row " + std::to_string(row), kOnBlue);
  }
  put(page, 12, 30, " Save the new order? ", kBar);
  page.cursor = CursorState{12, 51, true, kUnderlineStart, kUnderlineEnd};
}

void cursorHidden(TextPage& page) {
  put(page, 24, 2, "Saved.               ", kPlain);
  page.cursor.visible = false;
}

void lastCellWritten(TextPage& page) {
  page.put(kScreenRows, kScreenColumns, 'X', kKeys);
}

struct Change {
  const char* name;
  void (*apply)(TextPage&);
  bool terminalScrolls;  // the terminal is made to scroll, where it can
  bool redrawn;          // the terminal's content not the writer's (forget)
};

const Change kChanges[] = {
    {"nothing", nothing, false, false},
    {"bar_moved_down", barMovedDown, false, false},
    {"list_scrolled_up", listScrolledUp, true, false},
    {"rows_scrolled_up_three", rowsScrolledUpThree, true, false},
    {"list_scrolled_down_two", listScrolledDownTwo, true, false},
    {"scrolled_into_blue", scrolledIntoBlue, false, false},
    {"new_blue_page", newBluePage, false, false},
    {"cursor_hidden", cursorHidden, false, false},
    {"last_cell_written", lastCellWritten, false, false},
    {"drawn_again_over_other_content", barMovedDown, false, true},
};

// ---- The test ----

class FrameWriterOnScreen : public testing::TestWithParam<std::tuple<Terminal, Change>> {
 protected:
  void SetUp() override {
    // The glyphs the writer sends as UTF-8 are those of a width of one here.
    locale_ = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  void TearDown() override { std::setlocale(LC_CTYPE, locale_.c_str()); }

 private:
  std::string locale_;
};

// What the screen shows against the page, with the cursor, and the sequences
// the model did not know.
void expectShows(const TerminalScreen& screen, const TextPage& page, Colors colors,
                 const TerminalCapabilities& terminal, const std::string& when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(differences(screen.rows(), page, colors), "");
  EXPECT_EQ(screen.cursorRow(), page.cursor.row);
  EXPECT_EQ(screen.cursorColumn(), page.cursor.column);
  if (!terminal.cursorInvisible.empty()) {
    EXPECT_EQ(screen.cursorVisible(), page.cursor.visible);
  }
  EXPECT_EQ(screen.unknown(), std::vector<std::string>{});
}

TEST_P(FrameWriterOnScreen, TheScreenShowsThePageAfterEachFrame) {
  const auto& [kind, change] = GetParam();
  TerminalCapabilities terminal = capabilitiesOf(kind.term);
  kind.adjust(terminal);
  DrawingChoice choice{kind.utf8, colorModeFor(terminal, kind.colorWanted), !kind.colorWanted};
  FrameWriter writer(terminal, choice);
  TerminalScreen screen({terminal.autoMargins, terminal.lateWrap, terminal.backgroundColorErase});

  TextPage page;
  listPage(page);
  page.takeScrolls();
  screen.write(writer.frame(page, {}));
  expectShows(screen, page, kind.colors, terminal, "the page before");
  TextPage before = page;

  change.apply(page);
  if (change.redrawn) {
    writer.forget();
    screen =
        TerminalScreen({terminal.autoMargins, terminal.lateWrap, terminal.backgroundColorErase});
  }
  std::string bytes = writer.frame(page, page.takeScrolls());
  screen.write(bytes);
  // Where writing the last cell would scroll the whole screen, it is left as
  // it was.
  TextPage expected = page;
  if (terminal.autoMargins && !terminal.lateWrap && change.apply == lastCellWritten) {
    expected.put(kScreenRows, kScreenColumns, before.character(kScreenRows, kScreenColumns),
                 before.attribute(kScreenRows, kScreenColumns));
  }
  expectShows(screen, expected, kind.colors, terminal, "the page after");
  if (change.apply == nothing) {
    EXPECT_EQ(bytes, "") << "nothing changed";
  }
  // A scroll region, or lines deleted and inserted: either way the rows
  // the terminal already shows are moved, not drawn again.
  if (change.terminalScrolls && !terminal.scrollRegion.empty()) {
    EXPECT_GT(screen.linesMoved(), 0) << "the terminal was not made to scroll";
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameWriterOnScreen,
                         testing::Combine(testing::ValuesIn(kTerminals),
                                          testing::ValuesIn(kChanges)),
                         [](const testing::TestParamInfo<std::tuple<Terminal, Change>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orvante::test
