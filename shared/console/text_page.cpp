/*
 * Fills, scrolls and reads the cells of the page. Changes go straight into the bytes, and
 * scrollRect also records the rectangle it moved, in order, so that a display can repeat the
 * moves; takeScrolls hands that list over and empties it.
 */
#include "shared/console/text_page.h"

#include <algorithm>
#include <utility>

namespace orvante {

void TextPage::clear(std::uint8_t attr) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) put(row, column, ' ', attr);
  }
  // The cells that earlier scrolls moved have just been overwritten, so there is nothing left to
  // repeat.
  scrolls_.clear();
  cleared_ = true;
}

void TextPage::scrollRect(ScrollDirection direction, int lines, std::uint8_t attr, int top,
                          int left, int bottom, int right) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, 1, kScreenColumns);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  auto copyRow = [&](int from, int to) {
    for (int column = left; column <= right; ++column) {
      put(to, column, character(from, column), attribute(from, column));
    }
  };
  auto blankRow = [&](int row) {
    for (int column = left; column <= right; ++column) put(row, column, ' ', attr);
  };
  if (direction == ScrollDirection::Up) {
    // Copying starts at the edge the text moves towards, so no row is overwritten before it is
    // read: rows 1 to 5 up by 2 copy 3 to 1, 4 to 2 and 5 to 3, then blank 4 and 5.
    for (int row = top; row + lines <= bottom; ++row) copyRow(row + lines, row);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blankRow(row);
  } else {
    for (int row = bottom; row - lines >= top; --row) copyRow(row - lines, row);
    for (int row = top; row < top + lines; ++row) blankRow(row);
  }
  scrolls_.push_back({direction, lines == height ? 0 : lines, attr, top, left, bottom, right});
}

std::string TextPage::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(character(row, column));
  }
  return text;
}

std::vector<ScrollEvent> TextPage::takeScrolls() {
  // Ask wasCleared before this call, as the mark is gone afterwards.
  cleared_ = false;
  return std::exchange(scrolls_, {});
}

}  // namespace orvante
