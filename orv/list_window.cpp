#include "orv/list_window.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "orv/orv_tables.h"

namespace orvante {
namespace {

constexpr int kRowWidth = 79;       // the list's lines span columns 1-79
constexpr int kUpBoxColumn = 54;    // columns 54-65 of the indicator rows
constexpr int kDownBoxColumn = 68;  // columns 68-79 of the indicator rows
constexpr int kBoxInnerWidth = 10;
constexpr int kIndicatorsWidth = 26;  // columns 54-79
// The rectangle a one-line scroll moves: columns 2-77 of the window's rows,
// freed cells white on black.
constexpr int kScrollFirstColumn = 2;
constexpr int kScrollLastColumn = 77;
constexpr std::uint8_t kScrollBlank = makeAttribute(kWhite, kBlack);

int topLineRow(const WindowRows& screenRows) {
  return screenRows.first - 1;
}

// One page indicator over columns 54-65 or 68-79 of the two rows above the
// top line and the top line itself: a box naming the key, or blanks and the
// plain top line under them.
struct PageIndicator {
  int column;
  unsigned char arrow;
  const char* keyName;
  unsigned char boxBottomLeft;
  unsigned char boxBottomRight;
  std::string plainTopLine;  // the top line's part without the box
};

void drawIndicator(Console& console, const WindowRows& screenRows, const PageIndicator& indicator,
                   bool shown) {
  const int bottom = topLineRow(screenRows);
  console.setColor(kWhite, kBlack);
  const int width = kBoxInnerWidth + 2;
  console.moveCursor(bottom - 2, indicator.column);
  if (shown) {
    console.print(glyph(218) + repeated(kBoxInnerWidth, 196) + glyph(191));
    console.moveCursor(bottom - 1, indicator.column);
    console.print(glyph(179) + " " + glyph(indicator.arrow) + indicator.keyName + glyph(179));
    console.moveCursor(bottom, indicator.column);
    console.print(glyph(indicator.boxBottomLeft) + repeated(kBoxInnerWidth, 196) +
                  glyph(indicator.boxBottomRight));
  } else {
    console.printSpaces(width);
    console.moveCursor(bottom - 1, indicator.column);
    console.printSpaces(width);
    console.moveCursor(bottom, indicator.column);
    console.print(indicator.plainTopLine);
  }
}

const PageIndicator& upIndicator() {
  static const PageIndicator indicator{kUpBoxColumn, 24,  " & PgUp ",
                                       193,          193, repeated(kBoxInnerWidth + 2, 196)};
  return indicator;
}

const PageIndicator& downIndicator() {
  static const PageIndicator indicator{
      kDownBoxColumn, 25, " & PgDn ", 193, 180, repeated(kBoxInnerWidth + 1, 196) + glyph(191)};
  return indicator;
}

void drawRowAt(Console& console, const ListRows& rows, int position, int screenRow) {
  console.moveCursor(screenRow, 1);
  rows.drawRow(position);
}

// Reprints the window's rows; a window shorter than the rectangle also gets
// its bottom line and blanks below it, so nothing of an earlier page stays.
void reprintRows(Console& console, const ListWindow& window, const ListRows& rows) {
  drawWindowRows(console, window, rows);
  console.setColor(kWhite, kBlack);
  for (int row = rows.screenRows.first + window.shownRows() + 1; row <= rows.screenRows.last + 1;
       ++row) {
    console.moveCursor(row, 1);
    console.printSpaces(kRowWidth);
  }
}

// Moves the window's rectangle one line in the direction given.
void scrollRectangle(Console& console, const WindowRows& screenRows, ScrollDirection direction) {
  console.scrollWindow(direction, 1, kScrollBlank, screenRows.first, kScrollFirstColumn,
                       screenRows.last, kScrollLastColumn);
}

}  // namespace

ListWindow placeWindow(const ListWindow& previous, PositionRequest request, const ListRows& rows) {
  ListWindow window;
  switch (request) {
    case PositionRequest::FromTop:
      window.top = 1;
      break;
    case PositionRequest::KeepTop:
      window.top = previous.top;
      break;
    case PositionRequest::UpOne:
      window.top = previous.top - 1;
      break;
  }
  window.top = std::max(1, std::min(window.top, rows.count));
  window.last = std::min(window.top + rows.screenRows.pageSize() - 1, rows.count);
  return window;
}

int screenRowOf(const WindowRows& screenRows, const ListWindow& window, int position) {
  return position - window.top + screenRows.first;
}

void drawWindowRows(Console& console, const ListWindow& window, const ListRows& rows) {
  for (int position = window.top; position <= window.last; ++position) {
    drawRowAt(console, rows, position, screenRowOf(rows.screenRows, window, position));
  }
  console.setColor(kWhite, kBlack);
  console.moveCursor(rows.screenRows.first + std::max(window.shownRows(), 0), 1);
  console.print(listBottomLine());
}

void drawPageIndicators(Console& console, const ListWindow& window, const ListRows& rows) {
  drawIndicator(console, rows.screenRows, upIndicator(), window.top > 1);
  drawIndicator(console, rows.screenRows, downIndicator(), rows.count > window.last);
}

void hidePageIndicators(Console& console, const WindowRows& screenRows) {
  const int bottom = topLineRow(screenRows);
  console.setColor(kWhite, kBlack);
  console.moveCursor(bottom - 2, kUpBoxColumn);
  console.printSpaces(kIndicatorsWidth);
  console.moveCursor(bottom - 1, kUpBoxColumn);
  console.printSpaces(kIndicatorsWidth);
  console.moveCursor(bottom, 1);
  console.print(listTopLine());
}

bool scrollOneLine(Console& console, ListWindow& window, const ListRows& rows,
                   ScrollDirection direction) {
  const WindowRows& screenRows = rows.screenRows;
  if (direction == ScrollDirection::Up) {
    // One more position below: a window that does not reach the end is full.
    if (window.last >= rows.count) return false;
    ++window.top;
    ++window.last;
    scrollRectangle(console, screenRows, ScrollDirection::Up);
    drawRowAt(console, rows, window.last, screenRows.last);
  } else {
    if (window.top <= 1) return false;
    --window.top;
    if (window.shownRows() > screenRows.pageSize()) {
      --window.last;
      scrollRectangle(console, screenRows, ScrollDirection::Down);
      drawRowAt(console, rows, window.top, screenRows.first);
    } else {
      // A window cut short by a shrunken view grows by the row instead.
      reprintRows(console, window, rows);
    }
  }
  drawPageIndicators(console, window, rows);
  return true;
}

void applyPagingKey(Console& console, ListWindow& window, const ListRows& rows, Key key) {
  if (!key.isExtended()) return;
  const int count = rows.count;
  const int page = rows.screenRows.pageSize();
  switch (key.scan) {
    case kScanPgDn:
      window.last = std::min(window.last + page, count);
      window.top = std::max(window.last - page + 1, 1);
      break;
    case kScanPgUp:
      window.top = std::max(window.top - page, 1);
      window.last = std::min(window.top + page - 1, count);
      break;
    case kScanHome:
      window.top = 1;
      window.last = std::min(page, count);
      break;
    case kScanEnd:
      window.last = count;
      window.top = std::max(count - page + 1, 1);
      break;
    case kScanDown:
      scrollOneLine(console, window, rows, ScrollDirection::Up);
      return;
    case kScanUp:
      scrollOneLine(console, window, rows, ScrollDirection::Down);
      return;
    default:
      return;
  }
  reprintRows(console, window, rows);
  drawPageIndicators(console, window, rows);
}

}  // namespace orvante
