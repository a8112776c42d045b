// The list window: part of a list shown on a range of screen rows, one
// position a row, with the list's top line on the row above the range, its
// bottom line under the last position shown, the page indicators over the
// top line, paging and one-line scrolling.
//
// It knows nothing of what the rows hold: a list gives its count, the
// screen rows of its window and a callback that draws one row. The current
// jobs and the future jobs both show in it, on rows 4..21.
#pragma once

#include <functional>

#include "shared/console/console.h"
#include "shared/console/key.h"

namespace orvante {

// Where a list is to stand when it is drawn next: from its top, with its
// top kept, or one line higher (after a removal).
enum class PositionRequest { FromTop, KeepTop, UpOne };

// The shown part of a list: positions top..last, at most one page.
struct ListWindow {
  int top = 1;
  int last = 0;
  int shownRows() const { return last - top + 1; }
};

// The screen rows a window shows positions on: first..last, a page of
// pageSize() positions. The page indicators take the three rows that end on
// the top line, so first is row 4 or below.
struct WindowRows {
  int first = 0;
  int last = 0;
  constexpr int pageSize() const { return last - first + 1; }
};

// The window of ORV's lists: positions on rows 4..21, 18 to a page.
inline constexpr WindowRows kListWindowRows{4, 21};
inline constexpr int kFirstListRow = kListWindowRows.first;
inline constexpr int kLastListRow = kListWindowRows.last;
inline constexpr int kListRows = kListWindowRows.pageSize();

// The rows a window shows: positions 1..count on the screen rows given, and
// how one is drawn. drawRow writes the row of a position from column 1 of
// the cursor's row (the window has put the cursor there) and ends the line.
struct ListRows {
  WindowRows screenRows;
  int count = 0;
  std::function<void(int position)> drawRow;
};

// The window for the next drawing: FromTop starts at 1, KeepTop keeps top,
// UpOne starts one row earlier; top stays within 1..count, last = top + page
// size - 1 but at most count.
ListWindow placeWindow(const ListWindow& previous, PositionRequest request, const ListRows& rows);
// Screen row of a view position in the window.
int screenRowOf(const WindowRows& screenRows, const ListWindow& window, int position);
// The shown positions from the first screen row on, then the list bottom
// line on the next row (on the first row when nothing is shown).
void drawWindowRows(Console& console, const ListWindow& window, const ListRows& rows);
// The " & PgUp " box over columns 54-65 when the window does not start at
// the first position, the " & PgDn " box over columns 68-79 when positions
// follow the last shown one; blanks and the plain top line otherwise. The
// boxes stand on the two rows above the top line and end on it.
void drawPageIndicators(Console& console, const ListWindow& window, const ListRows& rows);
// Blanks the two rows above the top line from column 54 and redraws the top
// line.
void hidePageIndicators(Console& console, const WindowRows& screenRows);

// The extended keys of a list of a page or more: PgDn, PgUp, Home and End
// reprint the rows and the indicators; Down and Up move the window by one
// position (scrollOneLine). Other keys change nothing.
void applyPagingKey(Console& console, ListWindow& window, const ListRows& rows, Key key);
// Moves the window one position down (the rectangle scrolls up) or up, with
// the window scroll of the video page, prints the one new row and redraws
// the indicators. Returns false (nothing changed) at the end of the list.
bool scrollOneLine(Console& console, ListWindow& window, const ListRows& rows,
                   ScrollDirection direction);

}  // namespace orvante
