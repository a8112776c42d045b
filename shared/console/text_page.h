// The 80x25 colour text page: a character byte and an attribute byte per cell,
// laid out as the PC's text memory (offset (row-1)*160 + (col-1)*2), plus the
// cursor. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvante {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kPageBytes = kScreenRows * kScreenColumns * 2;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // white on black
inline constexpr int kUnderlineStart = 7;                // cursor shapes, in scan lines 0..7
inline constexpr int kUnderlineEnd = 7;
inline constexpr int kHalfBlockStart = 4;
inline constexpr int kHalfBlockEnd = 7;

// Attribute byte: background * 16 + foreground, blink in bit 7.
constexpr std::uint8_t makeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((foreground & 16) ? 0x80 : 0) | ((background & 7) << 4) |
                                   (foreground & 15));
}

enum class ScrollDirection { Up, Down };

// A rectangle moved by scrollRect, kept so that a display can move the same
// cells instead of redrawing them.
struct ScrollEvent {
  ScrollDirection direction;
  int lines;  // 0 clears the rectangle
  std::uint8_t attribute;
  int top, left, bottom, right;
};

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;
  int shapeStart = 6;  // the console's default shape: the two lowest lines
  int shapeEnd = 7;
};

class TextPage {
 public:
  TextPage() { clear(kDefaultAttribute); }

  std::uint8_t character(int row, int column) const { return bytes_[offset(row, column)]; }
  std::uint8_t attribute(int row, int column) const { return bytes_[offset(row, column) + 1]; }
  void setCharacter(int row, int column, std::uint8_t c) { bytes_[offset(row, column)] = c; }
  void setAttribute(int row, int column, std::uint8_t a) { bytes_[offset(row, column) + 1] = a; }
  void put(int row, int column, std::uint8_t c, std::uint8_t a) {
    setCharacter(row, column, c);
    setAttribute(row, column, a);
  }

  void clear(std::uint8_t attr);
  // Moves the rectangle (inclusive corners) by lines; freed rows become spaces
  // in attr. lines 0 (or at least the height) clears the whole rectangle.
  void scrollRect(ScrollDirection direction, int lines, std::uint8_t attr, int top, int left,
                  int bottom, int right);

  // The characters of one row (CP437 bytes), all 80.
  std::string rowText(int row) const;

  // Raw byte access in the PC's layout.
  std::uint8_t byteAt(int offsetInPage) const { return bytes_[offsetInPage]; }
  void setByteAt(int offsetInPage, std::uint8_t b) { bytes_[offsetInPage] = b; }

  CursorState cursor;

  // Scrolls made since the display last took them; cleared by takeScrolls.
  std::vector<ScrollEvent> takeScrolls();
  bool wasCleared() const { return cleared_; }

 private:
  static int offset(int row, int column) {
    return (row - 1) * kScreenColumns * 2 + (column - 1) * 2;
  }
  std::array<std::uint8_t, kPageBytes> bytes_{};
  std::vector<ScrollEvent> scrolls_;
  bool cleared_ = false;
};

}  // namespace orvante
