// The list window on rows of its own: a page of five positions on rows
// 6..10, so that the rows, the bottom line, the page indicators, paging and
// the one-line scroll are seen to follow the range the list gives (the job
// list's window on rows 4..21 is tested through its screen).
#include "orv/list_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "orv/orv_tables.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Rows 6 to 10 give a page of five, and with twelve items the last full page starts at 12 - 5 + 1
// = 8. The ranges expected below follow from these two values.
constexpr WindowRows kSmallWindow{6, 10};
constexpr int kItems = 12;

// Pads to two digits, so the twelve texts are equally long and a redrawn row leaves nothing of the
// text before it.
std::string itemText(int position) {
  return std::string("Item ") + (position < 10 ? "0" : "") + std::to_string(position);
}

// A window of numbered items under the list's top line, drawn from its first
// position with its indicators, the page taken by the backend.
struct WindowFixture {
  // Declaration order matters: console is built on backend, the row callback prints through
  // console, and window is placed from rows. The callback holds this, so a copied fixture would
  // still print to the first one's console.
  RecordingBackend backend;
  Console console{backend};
  ListRows rows{kSmallWindow, kItems, [this](int position) {
                  console.print(itemText(position));
                  console.endLine();
                }};
  ListWindow window = placeWindow(ListWindow{}, PositionRequest::FromTop, rows);

  WindowFixture() {
    // The top line goes on row 5 before the indicators, because the down box rewrites part of that
    // row to join itself to it.
    console.moveCursor(kSmallWindow.first - 1, 1);
    console.print(listTopLine());
    drawWindowRows(console, window, rows);
    drawPageIndicators(console, window, rows);
    // This first present is entry 0 of the backend's changes; the scroll test counts from there.
    console.present();
  }
  const TextPage& page() const { return console.page(); }
};

const std::string kBoxTop = "┌" + times(10, "─") + "┐";

// The box stands in columns 68 to 79, so its foot cuts the third column's 57 dashes into 46, a
// joint and 10.
TEST(ListWindowRows, TheFirstPageTheBottomLineAndTheDownBoxFollowTheRows) {
  WindowFixture fixture;
  const TextPage& page = fixture.page();
  EXPECT_SCREEN_IS(page, {{3, std::string(67, ' ') + kBoxTop},
                          {4, std::string(67, ' ') + "│ ↓ & PgDn │"},
                          {5, "┌" + times(10, "─") + "┬" + times(8, "─") + "┬" + times(46, "─") +
                                  "┴" + times(10, "─") + "┤"},
                          {6, itemText(1)},
                          {7, itemText(2)},
                          {8, itemText(3)},
                          {9, itemText(4)},
                          {10, itemText(5)},
                          {11, kListBottom}});
  EXPECT_EQ(std::tuple(fixture.window.top, fixture.window.last), std::tuple(1, 5));

  // The page reference is still the console's own page, so the checks after this see the joined
  // row 5 turned back into the plain top line.
  hidePageIndicators(fixture.console, kSmallWindow);
  EXPECT_ROW(page, 3, "");
  EXPECT_ROW(page, 4, "");
  EXPECT_ROW(page, 5, kListTop);
}

struct SmallPagingCase {
  std::vector<std::uint8_t> scans;
  int top;
  int last;
};

// Paging stops at the ends: two PgDn go from 1 to 6 and then to 8, not 11. Of eight Downs seven
// reach top 8 and the last changes nothing.
TEST(ListWindowRows, PagingAndArrowsMoveByTheWindowsOwnPage) {
  const std::vector<std::uint8_t> eightDowns(8, kScanDown);
  const SmallPagingCase cases[] = {
      {{kScanPgDn}, 6, 10},          {{kScanPgDn, kScanPgDn}, 8, 12}, {{kScanEnd}, 8, 12},
      {{kScanEnd, kScanPgUp}, 3, 7}, {{kScanEnd, kScanHome}, 1, 5},   {{kScanDown}, 2, 6},
      {eightDowns, 8, 12},           {{kScanEnd, kScanUp}, 7, 11},
  };
  for (const SmallPagingCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.scans));
    WindowFixture fixture;
    for (std::uint8_t scan : c.scans) {
      applyPagingKey(fixture.console, fixture.window, fixture.rows, Key::extended(scan));
    }
    const TextPage& page = fixture.page();
    EXPECT_EQ(std::tuple(fixture.window.top, fixture.window.last), std::tuple(c.top, c.last));
    // With top 8, position 8 belongs on row 6 and position 12 on row 10.
    for (int position = c.top; position <= c.last; ++position) {
      EXPECT_ROW(page, screenRowOf(kSmallWindow, fixture.window, position), itemText(position));
    }
    EXPECT_ROW(page, 11, kListBottom);
    // A middle range such as 6 to 10 needs both arrows, 1 to 5 just the down arrow and 8 to 12
    // just the up arrow.
    EXPECT_EQ(cells(page, 4, 56, 56), c.top > 1 ? "↑" : " ");
    EXPECT_EQ(cells(page, 4, 70, 70), c.last < kItems ? "↓" : " ");
  }
}

// The direction is that of the text: Up takes the top from 1 to 2, Down brings it back to 1, and a
// second Down has no line to bring in and returns false.
TEST(ListWindowRows, OneLineScrollsMoveTheWindowsRectangleByName) {
  WindowFixture fixture;
  EXPECT_TRUE(scrollOneLine(fixture.console, fixture.window, fixture.rows, ScrollDirection::Up));
  // Presenting after each scroll gives each its own entry in the changes; otherwise the opposite
  // scrolls would fall into one.
  fixture.console.present();
  EXPECT_TRUE(scrollOneLine(fixture.console, fixture.window, fixture.rows, ScrollDirection::Down));
  fixture.console.present();
  EXPECT_FALSE(scrollOneLine(fixture.console, fixture.window, fixture.rows, ScrollDirection::Down));
  fixture.console.present();

  const std::vector<PageChanges>& changes = fixture.backend.changes();
  ASSERT_EQ(changes.size(), 4u);
  for (auto [wait, direction] :
       {std::pair{1u, ScrollDirection::Up}, std::pair{2u, ScrollDirection::Down}}) {
    SCOPED_TRACE(wait);
    ASSERT_EQ(changes[wait].scrolls.size(), 1u);
    const ScrollEvent& scroll = changes[wait].scrolls[0];
    EXPECT_EQ(scroll.direction, direction);
    EXPECT_EQ(scroll.lines, 1);
    EXPECT_EQ(scroll.attribute, 0x07);
    // Columns 2 to 77 leave out the frame's edges in columns 1 and 79.
    EXPECT_EQ(std::tuple(scroll.top, scroll.left, scroll.bottom, scroll.right),
              std::tuple(6, 2, 10, 77));
  }
  EXPECT_TRUE(changes[3].scrolls.empty());  // Up at the first position
  EXPECT_EQ(std::tuple(fixture.window.top, fixture.window.last), std::tuple(1, 5));
  EXPECT_ROW(fixture.page(), 6, itemText(1));
  EXPECT_ROW(fixture.page(), 10, itemText(5));
}

}  // namespace
}  // namespace orvante::test
