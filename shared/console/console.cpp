/*
 * Draws text on a page held in memory and reads the keyboard, passing to the backend what must
 * reach the terminal or printer. Printed text goes through putCharacter, which moves the print
 * position, wraps and scrolls; the print methods work out spacing or layout and then hand it
 * characters. Drawing alters only the page, which the backend shows on present, and the key
 * methods call that before they read. The print position column_ is kept apart from the page's
 * cursor, because it can stand one past the last column while a wrap is pending.
 */
#include "shared/console/console.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace orvante {
namespace {

constexpr int kPendingWrapColumn = kScreenColumns + 1;
// The last zone's first column; printZone starts a new line instead of going beyond it.
constexpr int kLastZoneColumn = 71;
constexpr int kMaxInputLength = 255;
constexpr const char* kRedoMessage = "?Redo from start";

bool isDigitChar(char c) {
  return c >= '0' && c <= '9';
}

// A run of "#" in a format, the width of a number field.
std::string numberField(long number, int width) {
  std::string digits = std::to_string(number);
  // A number too wide for its field is written in full behind a percent sign, not cut: 1234 in
  // "###" gives "%1234", while 7 gives two spaces and "7". A minus counts toward the width.
  if (static_cast<int>(digits.size()) > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// Walks a format, giving the value to its first field; output stops at a
// second field, as there is no value left for it.
template <typename FieldWriter>
std::string applyFormat(std::string_view format, FieldWriter writeField) {
  std::string out;
  bool valueUsed = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '_') {
      // An underscore makes the next character plain text, so "_#" writes "#" and opens no field.
      // At the end of the format it writes nothing.
      if (i + 1 < format.size()) out += format[++i];
      continue;
    }
    std::size_t fieldEnd = i;
    if (c == '#') {
      while (fieldEnd + 1 < format.size() && format[fieldEnd + 1] == '#') ++fieldEnd;
    } else if (c == '\\') {
      std::size_t close = i + 1;
      while (close < format.size() && format[close] == ' ') ++close;
      // A text field is two backslashes with only spaces, or nothing, between them, and both count
      // toward its width. A backslash without such a partner is plain text.
      if (close >= format.size() || format[close] != '\\') {
        out += c;
        continue;
      }
      fieldEnd = close;
    } else if (c != '&') {
      out += c;
      continue;
    }
    // The text between the fields is still written: "## of ##" with 3 gives " 3 of ".
    if (valueUsed) break;
    valueUsed = true;
    out += writeField(format.substr(i, fieldEnd - i + 1));
    // The loop's own increment then steps past the field's last character.
    i = fieldEnd;
  }
  return out;
}

}  // namespace

std::string numberText(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string formatUsing(std::string_view format, std::string_view text) {
  return applyFormat(format, [&](std::string_view field) -> std::string {
    if (field[0] == '&') return std::string(text);
    // A number field given a text writes nothing, yet it uses up the value, so a later field ends
    // the output.
    if (field[0] == '#') return "";
    // The text is cut or padded to the field: in a field four wide "abcdef" becomes "abcd" and
    // "ab" gets two spaces after it.
    std::string cell(text.substr(0, std::min(text.size(), field.size())));
    cell.resize(field.size(), ' ');
    return cell;
  });
}

std::string formatUsing(std::string_view format, long number) {
  return applyFormat(format, [&](std::string_view field) -> std::string {
    if (field[0] == '#') return numberField(number, static_cast<int>(field.size()));
    return "";
  });
}

void Console::clearScreen() {
  page_.clear(currentAttribute());
  moveCursor(1, 1);
}

void Console::moveCursor(int row, int column) {
  page_.cursor.row = std::clamp(row, 1, kScreenRows);
  // Setting the column also drops a pending wrap, so the next character lands exactly where the
  // caller asked.
  column_ = std::clamp(column, 1, kScreenColumns);
  page_.cursor.column = column_;
}

void Console::moveCursor(int row, int column, bool visible) {
  moveCursor(row, column);
  showCursor(visible);
}

void Console::showCursor(bool visible) {
  page_.cursor.visible = visible;
}

void Console::setCursorShape(int startLine, int endLine) {
  page_.cursor.shapeStart = startLine;
  page_.cursor.shapeEnd = endLine;
}

// The wrap waits for the next character. Thus column 80 of row 24 can be filled without scrolling
// the page, and a line end right after column 80 moves down one row, not two.
void Console::wrapIfPending() {
  if (column_ == kPendingWrapColumn) newLine();
}

void Console::newLine() {
  column_ = 1;
  int& row = page_.cursor.row;
  if (row < kLastScrollingRow) {
    ++row;
  } else if (row == kLastScrollingRow) {
    // Rows 1 to 24 move up and the row stays 24; the blank line takes the colours now set.
    page_.scrollRect(ScrollDirection::Up, 1, currentAttribute(), 1, 1, kLastScrollingRow,
                     kScreenColumns);
  }
  // Row 25 never scrolls: the print position goes back to its first column.
  page_.cursor.column = column_;
}

void Console::putCharacter(std::uint8_t c) {
  switch (c) {
    case kBell:
      beep();
      return;
    case kEnter:
      newLine();
      return;
    case kCursorRight:
      wrapIfPending();
      if (column_ < kScreenColumns) {
        ++column_;
      } else {
        newLine();
      }
      page_.cursor.column = column_;
      return;
    case kCursorLeft:
      if (column_ > 1) {
        // With a wrap pending this goes from 81 to 80, onto the character just written. From
        // column 1 the step leads to the end of the row above, and at the top left corner nothing
        // moves.
        column_ = std::min(column_ - 1, kScreenColumns);
      } else if (page_.cursor.row > 1) {
        --page_.cursor.row;
        column_ = kScreenColumns;
      }
      page_.cursor.column = column_;
      return;
    default:
      break;
  }
  wrapIfPending();
  page_.put(page_.cursor.row, column_, c, currentAttribute());
  ++column_;
  // The visible cursor stays in column 80 while the print position is already 81.
  page_.cursor.column = std::min(column_, kScreenColumns);
}

void Console::print(std::string_view text) {
  for (char c : text) putCharacter(static_cast<std::uint8_t>(c));
}

void Console::printNumber(long value) {
  std::string text = numberText(value);
  // A number is not split across lines. At column 78 there is room for 3 characters, so " 42 ",
  // which needs 4, starts a new line; in column 1 it is printed regardless.
  int room = kScreenColumns - column_ + 1;
  if (column_ > 1 && static_cast<int>(text.size()) > room) newLine();
  print(text);
}

void Console::printSpaces(int count) {
  for (int i = 0; i < count; ++i) putCharacter(' ');
}

void Console::printTab(int column) {
  column = std::clamp(column, 1, kScreenColumns);
  // A column already passed is reached on the next line. The spaces printed on the way overwrite
  // what the page held there.
  if (column_ > column) newLine();
  while (column_ < column) putCharacter(' ');
}

void Console::printZone() {
  // From column 60 this gives (59 / 14 + 1) * 14 + 1 = 71. From column 71 it gives 85, past the
  // last zone.
  int next = ((column_ - 1) / kPrintZoneWidth + 1) * kPrintZoneWidth + 1;
  if (next > kLastZoneColumn) {
    newLine();
    return;
  }
  while (column_ < next) putCharacter(' ');
}

void Console::endLine() {
  newLine();
}

void Console::printFormatted(std::string_view format, std::string_view text) {
  print(formatUsing(format, text));
}

void Console::printFormatted(std::string_view format, long number) {
  print(formatUsing(format, number));
}

void Console::scrollWindow(ScrollDirection direction, int lines, std::uint8_t attribute, int top,
                           int left, int bottom, int right) {
  page_.scrollRect(direction, lines, attribute, top, left, bottom, right);
}

void Console::scrollWindow(const ScrollRegisters& r) {
  constexpr int kScrollDownFunction = 7;
  // The high byte of AX chooses the direction and the low byte the line count, so 0x0702 scrolls
  // down two lines. Rows and columns go from counting at 0 to counting at 1: a DX of 0x184F is row
  // 25, column 80.
  auto direction = (r.ax >> 8) == kScrollDownFunction ? ScrollDirection::Down : ScrollDirection::Up;
  scrollWindow(direction, r.ax & 0xFF, static_cast<std::uint8_t>(r.bx >> 8), (r.cx >> 8) + 1,
               (r.cx & 0xFF) + 1, (r.dx >> 8) + 1, (r.dx & 0xFF) + 1);
}

void Console::setCellAttribute(int row, int column, std::uint8_t attribute) {
  page_.setAttribute(row, column, attribute);
}

void Console::setCellCharacter(int row, int column, std::uint8_t character) {
  page_.setCharacter(row, column, character);
}

Key Console::readKey() {
  backend_.present(page_);
  for (;;) {
    Key key = backend_.nextKey(page_);
    // A key marked unencodable never reaches the caller; it sounds the bell and the wait goes on.
    if (!key.isExtended(kScanUnencodable)) return key;
    backend_.bell();
  }
}

std::optional<Key> Console::readKeyUnless(const WaitCheck& check) {
  backend_.present(page_);
  for (;;) {
    std::optional<Key> key = backend_.nextKeyUnless(page_, check);
    // An empty result means that check ended the wait, and it must be tested before the key is
    // looked at.
    if (!key || !key->isExtended(kScanUnencodable)) return key;
    backend_.bell();
  }
}

Key Console::readKeyWithCursorAt(int row, int column) {
  // Only the page's cursor is moved and restored. column_ stays untouched, so a pending wrap
  // survives the wait.
  CursorState saved = page_.cursor;
  page_.cursor.row = std::clamp(row, 1, kScreenRows);
  page_.cursor.column = std::clamp(column, 1, kScreenColumns);
  Key key = readKey();
  page_.cursor = saved;
  return key;
}

Key Console::pollKey() {
  backend_.present(page_);
  Key key = backend_.pollKey();
  if (!key.isExtended(kScanUnencodable)) return key;
  backend_.bell();
  // Polling must not wait, so an unencodable key yields a default Key instead of another read.
  return Key{};
}

std::string Console::inputLine(std::string_view prompt) {
  // Without escapeGivesUp readLine has no path that returns nothing, so the result can be
  // dereferenced.
  return *readLine(prompt, false);
}

std::optional<std::string> Console::inputLineOrEscape(std::string_view prompt) {
  return readLine(prompt, true);
}

std::optional<std::string> Console::readLine(std::string_view prompt, bool escapeGivesUp) {
  print(prompt);
  std::string typed;
  for (;;) {
    Key key = readKey();
    if (key.isExtended()) continue;
    if (key.ch == kEnter) {
      endLine();
      return typed;
    }
    if (key.ch == kEscape && escapeGivesUp) {
      endLine();
      return std::nullopt;
    }
    if (key.ch == kBackspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      // Step back, blank the cell, step back again. Because the left step crosses to the row
      // above, this also erases across a wrapped line.
      putCharacter(kCursorLeft);
      putCharacter(' ');
      putCharacter(kCursorLeft);
      continue;
    }
    // Control characters and anything beyond 255 characters are dropped without a sound. Enter and
    // Backspace are handled above, so a full line can still be ended or shortened.
    if (key.ch < ' ' || static_cast<int>(typed.size()) >= kMaxInputLength) continue;
    typed += static_cast<char>(key.ch);
    putCharacter(key.ch);
  }
}

long Console::inputNumber(std::string_view prompt) {
  for (;;) {
    std::string text = inputLine(prompt);
    auto first = text.find_first_not_of(' ');
    auto last = text.find_last_not_of(' ');
    if (first != std::string::npos) {
      std::string_view digits = std::string_view(text).substr(first, last - first + 1);
      // from_chars takes a minus but no plus, so the plus is removed first.
      if (digits[0] == '+') digits.remove_prefix(1);
      long value = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // The whole text must be used up: "12a" stops early and a value too large for long sets an
      // error, and both ask again, as does an empty answer.
      bool whole = error == std::errc() && end == digits.data() + digits.size() &&
                   !digits.empty() && (isDigitChar(digits.back()));
      if (whole) return value;
    }
    printLine(kRedoMessage);
  }
}

void Console::beep() {
  backend_.bell();
}

void Console::playTune() {
  backend_.chirp();
}

void Console::printerLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  backend_.printerWrite(line);
}

std::string Console::printerFinish(std::string_view title) {
  // What the screen says about the printout (" Printing...") stands while
  // the spooler takes it, which may take a while.
  present();
  return backend_.printerFinish(title);
}

std::string Console::startProgram(const std::string& name) {
  // Text printed since the last key was read would otherwise not be on the terminal when the next
  // program starts.
  backend_.present(page_);
  return backend_.startProgram(name);
}

}  // namespace orvante
