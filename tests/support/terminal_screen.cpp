/*
 * Judges what a terminal shows against a text page. The cells come either from a parsed tmux
 * capture or from a screen model fed with a program's raw bytes, and both pass graphic renditions
 * through the same function. In the model, write sends each byte to a control action, the escape
 * parser or print, which share the cursor, the pen, the scroll region and a pending wrap. The
 * comparison works out each page cell's expected look for the colour mode and tells where it
 * differs. No partial input is kept between writes, so each must hold whole sequences and whole
 * characters.
 */
#include "tests/support/terminal_screen.h"

#include <algorithm>
#include <cwchar>

#include "shared/text/cp437.h"

namespace orvante::test {
namespace {

constexpr int kMostReported = 12;                   // differences told in a failure
// Red and blue trade bits: 1 (blue) becomes 4 and 4 (red) becomes 1, while 2 (green) and 5
// (magenta) keep their numbers.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colours 0-7 as the terminal numbers them
constexpr int kCursorVisibleMode = 25;              // DECTCEM
constexpr char kEscape = '\x1b';
constexpr char kShiftOut = '\x0e';  // SO: the G1 set
constexpr char kShiftIn = '\x0f';   // SI: the G0 set
constexpr int kFirstLineDrawing = 0x5f;
// The DEC special graphics of 0x5f..0x7e, as UTF-8.
constexpr const char* kLineDrawingGlyphs[] = {" ", "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋",
                                              "┘", "┐", "┌", "└", "┼", "⎺", "⎻", "─", "⎼", "⎽", "├",
                                              "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·"};

// How the page's cell must look on the terminal.
struct Expected {
  std::string text;
  bool blank;
  ShownCell look;
};

// Splits the attribute byte into foreground (bits 0-3), background (bits 4-6) and blink (bit 7).
// With sixteen colours, 0x1E gives foreground 14, told as kAnsi[6] + 8 = 11, and background 1,
// told as 4; these are the numbers applyGraphicRendition stores for 93 and 44.
Expected expectedCell(const TextPage& page, int row, int column, Colors colors) {
  std::uint8_t c = page.character(row, column);
  std::uint8_t attribute = page.attribute(row, column);
  Expected e;
  // Codes 0 and 255 count as blank too and are expected as a plain space, so they compare equal to
  // an erased cell.
  e.blank = c == 0 || c == ' ' || c == 255;
  char32_t glyph = e.blank ? U' ' : cp437ToUnicode(c);
  if (::wcwidth(static_cast<wchar_t>(glyph)) != 1) glyph = U'?';  // an ASCII stand-in: not compared
  appendUtf8(e.text, glyph);
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  e.look.blink = (attribute & 0x80) != 0;
  switch (colors) {
    case Colors::Sixteen:
      e.look.foreground = kAnsi[foreground & 7] + (foreground & 8);
      e.look.background = kAnsi[background];
      break;
    // Eight colours leave no number for the bright half, so bit 3 is expected as bold: 14 becomes
    // colour 3 in bold.
    case Colors::EightAndBold:
      e.look.foreground = kAnsi[foreground & 7];
      e.look.background = kAnsi[background];
      e.look.bold = (foreground & 8) != 0;
      break;
    // The expected colours stay at -1 here, so a cell that carries any colour number is a
    // difference. Every background but black is expected as reverse video.
    case Colors::None:
    case Colors::NotWanted:
      e.look.reverse = background != 0;
      e.look.bold = (foreground & 8) != 0 ||
                    (colors == Colors::NotWanted && (foreground & 7) != 7 && (foreground & 7) != 0);
      break;
  }
  return e;
}

// The parameters of a control sequence, missing ones as fallback.
std::vector<int> parametersOf(std::string_view text, int fallback) {
  std::vector<int> values;
  std::size_t at = 0;
  // The bound is inclusive so that an empty last field counts: "5;" gives 5 and the fallback, and
  // empty text gives one fallback. The result is therefore never empty, and callers read element 0
  // without a check.
  while (at <= text.size()) {
    std::size_t end = std::min(text.find(';', at), text.size());
    std::string_view digits = text.substr(at, end - at);
    values.push_back(digits.empty() ? fallback : std::stoi(std::string(digits)));
    at = end + 1;
  }
  return values;
}

// Makes control bytes readable in a failure: ESC becomes \E, and byte 7 becomes ^G, as 7 + '@' is
// 'G'.
std::string shown(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == kEscape) {
      text += "\\E";
    } else if (static_cast<unsigned char>(c) < ' ') {
      text += "^" + std::string(1, static_cast<char>(c + '@'));
    } else {
      text += c;
    }
  }
  return text;
}

// The length follows from the lead byte alone: 0xE2, which starts a line-drawing character, gives
// 3. The caller must stand at a character's start, as a continuation byte would count as 2.
std::size_t utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

// Values apply from left to right, so "0;1" resets the pen and then makes it bold. Empty
// parameters read as 0, a full reset, and values not listed leave the pen as it is.
void applyGraphicRendition(const std::string& parameters, ShownCell& pen) {
  std::vector<int> values = parametersOf(parameters, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      pen = ShownCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = v - 30;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = v - 40;
    } else if (v == 49) {
      pen.background = -1;
    } else if (v >= 90 && v <= 97) {
      pen.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? pen.foreground : pen.background) = values[i + 2];
      // Steps over the 5 and the colour number. Read as values of their own, the rest of "38;5;1"
      // would turn on blink and bold.
      i += 2;
    }
  }
}

std::vector<std::vector<ShownCell>> shownCells(const std::string& capture) {
  std::vector<std::vector<ShownCell>> rows(1);
  // One pen serves the whole capture and is not reset at a newline, because the capture repeats no
  // attribute that carries over to the next row.
  ShownCell pen;
  for (std::size_t at = 0; at < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[at]);
    if (c == '\n') {
      rows.emplace_back();
      ++at;
    } else if (c == kEscape && at + 1 < capture.size() && capture[at + 1] == '[') {
      // Looks for the sequence's final letter. Only 'm' has an effect; the others are skipped, and
      // a sequence with no end stops the parsing with the cells found so far.
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlr", at + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') applyGraphicRendition(capture.substr(at + 2, end - at - 2), pen);
      at = end + 1;
    } else if (c == kEscape) {
      at += 2;
    } else {
      std::size_t length = utf8Length(c);
      ShownCell cell = pen;
      cell.text = capture.substr(at, length);
      rows.back().push_back(cell);
      at += length;
    }
  }
  return rows;
}

std::string differences(const std::vector<std::vector<ShownCell>>& rows, const TextPage& page,
                        Colors colors) {
  std::string found;
  int count = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Expected e = expectedCell(page, row, column, colors);
      // A row absent from the capture is taken as an empty one, so all its columns are past the
      // end. The reference keeps the temporary vector alive for the loop's body.
      const std::vector<ShownCell>& cells =
          rows.size() >= static_cast<std::size_t>(row) ? rows[row - 1] : std::vector<ShownCell>{};
      // Blanks left out after a row's last character, whatever their
      // background, can only be told to be blank.
      bool pastEnd = static_cast<std::size_t>(column) > cells.size();
      // The default cell's text is a space, so a column past the end passes the text test just
      // where the page is blank there.
      ShownCell shown = pastEnd ? ShownCell{} : cells[column - 1];
      bool textRight = e.text == "?" || shown.text == e.text;
      // A blank shows only its background (reverse video without colours).
      bool lookRight =
          pastEnd   ? e.blank
          : e.blank ? shown.background == e.look.background && shown.reverse == e.look.reverse
                    : shown.foreground == e.look.foreground &&
                          shown.background == e.look.background && shown.bold == e.look.bold &&
                          shown.blink == e.look.blink && shown.reverse == e.look.reverse;
      if (textRight && lookRight) continue;
      // Counts before it compares: twelve differences are written out, and the thirteenth ends the
      // search with "...".
      if (++count > kMostReported) return found + "...\n";
      found += "row " + std::to_string(row) + " column " + std::to_string(column) + ": '" +
               shown.text + "' fg " + std::to_string(shown.foreground) + " bg " +
               std::to_string(shown.background) + (shown.bold ? " bold" : "") +
               (shown.blink ? " blink" : "") + (shown.reverse ? " reverse" : "") +
               ", the page has '" + e.text + "' fg " + std::to_string(e.look.foreground) + " bg " +
               std::to_string(e.look.background) + (e.look.bold ? " bold" : "") +
               (e.look.blink ? " blink" : "") + (e.look.reverse ? " reverse" : "") + "\n";
    }
  }
  return found;
}

// ---- The screen model ----

TerminalScreen::TerminalScreen(TerminalHabits habits) : habits_(habits), bottom_(habits.rows) {
  // A cell the program neither writes nor erases keeps this look, so it is told as a difference
  // wherever the page expects a blank.
  ShownCell unknown{"#", 5, 2, false, false, false};
  cells_.assign(static_cast<std::size_t>(habits_.rows),
                std::vector<ShownCell>(static_cast<std::size_t>(habits_.columns), unknown));
}

// Turns the screen's 1-based numbers into vector indices. There is no bounds check: row and column
// must lie within the screen.
const ShownCell& TerminalScreen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// An erased cell: blank, in the background set where the terminal erases in
// it, otherwise in the default one.
ShownCell TerminalScreen::erased() const {
  ShownCell blank;
  // Only the background comes from the pen; bold, blink and reverse do not spread to erased cells.
  if (habits_.backgroundColorErase) blank.background = pen_.background;
  return blank;
}

void TerminalScreen::noteUnknown(std::string_view sequence) {
  unknown_.push_back(shown(sequence));
}

// Clamps to the whole screen, not to the scroll region, so a move of 200 columns left from column
// 5 ends at 1. A deliberate move also cancels a pending wrap; otherwise the next character would
// still jump to a new row.
void TerminalScreen::moveTo(int row, int column) {
  row_ = std::clamp(row, 1, habits_.rows);
  column_ = std::clamp(column, 1, habits_.columns);
  wrapPending_ = false;
}

// Both ends are included, and from greater than to erases nothing. The cursor and a pending wrap
// stay as they are.
void TerminalScreen::eraseCells(int row, int from, int to) {
  for (int column = from; column <= to; ++column) {
    cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = erased();
  }
}

void TerminalScreen::scrollUp(int lines) {
  linesMoved_ += lines;
  for (int i = 0; i < lines; ++i) {
    auto first = cells_.begin() + (top_ - 1);
    // Rotating by one carries the region's top row to its bottom, where it is then blanked: rows A
    // B C become B C A, then B C and a blank. Rows outside top_ to bottom_ are untouched.
    std::rotate(first, first + 1, cells_.begin() + bottom_);
    eraseCells(bottom_, 1, habits_.columns);
  }
}

void TerminalScreen::scrollDown(int lines) {
  linesMoved_ += lines;
  for (int i = 0; i < lines; ++i) {
    auto first = cells_.begin() + (top_ - 1);
    // The mirror of scrollUp: A B C becomes C A B, and the row that came round to the top is
    // blanked.
    std::rotate(first, cells_.begin() + (bottom_ - 1), cells_.begin() + bottom_);
    eraseCells(top_, 1, habits_.columns);
  }
}

// Lines deleted at the cursor's row (the rows below it in the scroll region
// move up, blank rows come in at its bottom) or inserted there (the rows
// move down, the last ones leave); outside the region nothing moves. The
// cursor goes to the row's first column, as xterm puts it.
void TerminalScreen::deleteLines(int lines) {
  if (row_ < top_ || row_ > bottom_) return;
  int savedTop = top_;
  // Narrows the region to start at the cursor's row for the scroll, so the rows above stay put.
  // The limit keeps linesMoved_ to rows that exist: at row 24 of a region ending at 25, deleting 5
  // lines moves 2.
  top_ = row_;
  scrollUp(std::min(lines, bottom_ - row_ + 1));
  top_ = savedTop;
  column_ = 1;
  wrapPending_ = false;
}

void TerminalScreen::insertLines(int lines) {
  if (row_ < top_ || row_ > bottom_) return;
  int savedTop = top_;
  // The same narrowing as in deleteLines; top_ must be put back afterwards, or later line feeds
  // and scrolls would use the smaller region.
  top_ = row_;
  scrollDown(std::min(lines, bottom_ - row_ + 1));
  top_ = savedTop;
  column_ = 1;
  wrapPending_ = false;
}

// The cursor a row down; at the bottom of the scroll region the region
// scrolls instead.
void TerminalScreen::lineFeed() {
  wrapPending_ = false;
  // The column is kept, so a new line from its start also needs a carriage return. Below the
  // region the cursor moves down to the last row and stays there without scrolling.
  if (row_ == bottom_) {
    scrollUp(1);
  } else if (row_ < habits_.rows) {
    ++row_;
  }
}

// The opposite of lineFeed: only at the region's top row does the region scroll down, and above
// the region the cursor stops at row 1.
void TerminalScreen::reverseIndex() {
  wrapPending_ = false;
  if (row_ == top_) {
    scrollDown(1);
  } else if (row_ > 1) {
    --row_;
  }
}

void TerminalScreen::print(const std::string& glyph) {
  // Carries out the wrap left pending by a character in the last column, now that another one
  // follows. Until then the cursor stays in that column, so filling the bottom right cell does not
  // scroll the screen.
  if (wrapPending_ && habits_.autoMargins) {
    column_ = 1;
    lineFeed();
  }
  wrapPending_ = false;
  ShownCell cell = pen_;
  cell.text = glyph;
  auto byte = static_cast<unsigned char>(glyph[0]);
  // The table covers 0x5f to 0x7e, so 0x7f must stay out. With the set in use, 'q' (0x71) takes
  // entry 0x71 - 0x5f = 18, the horizontal line.
  if (lineDrawing_[shifted_] && glyph.size() == 1 && byte >= kFirstLineDrawing && byte < 0x7f) {
    cell.text = kLineDrawingGlyphs[byte - kFirstLineDrawing];
  }
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = cell;
  // In the last column the habits decide: a late wrap is only noted, an early one happens at once,
  // and without margins the cursor stays so that the next character overwrites this one.
  if (column_ < habits_.columns) {
    ++column_;
  } else if (habits_.autoMargins && habits_.lateWrap) {
    wrapPending_ = true;
  } else if (habits_.autoMargins) {
    column_ = 1;
    lineFeed();
  }
}

// CSI: parameters, intermediates and a final byte. Returns where the next
// byte is.
std::size_t TerminalScreen::controlSequence(std::string_view bytes, std::size_t at) {
  std::size_t start = at;
  at += 2;
  bool isPrivate = at < bytes.size() && bytes[at] == '?';
  if (isPrivate) ++at;
  std::size_t parametersStart = at;
  while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3f) ++at;
  std::string_view parameterText = bytes.substr(parametersStart, at - parametersStart);
  std::size_t intermediatesStart = at;
  while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2f) ++at;
  std::string_view intermediates = bytes.substr(intermediatesStart, at - intermediatesStart);
  // The bytes ended before a final byte came. The rest is noted as unknown and consumed, since
  // nothing is carried over to the next write.
  if (at >= bytes.size()) {
    noteUnknown(bytes.substr(start));
    return bytes.size();
  }
  char final = bytes[at++];
  std::string_view sequence = bytes.substr(start, at - start);
  std::vector<int> p = parametersOf(parameterText, 0);
  // For moves and counts a missing or zero parameter means 1: ESC [ 5 H goes to row 5, column 1.
  // Erasing reads p[0] directly, because there 0 is a choice of its own.
  auto count = [&](std::size_t i) { return i < p.size() && p[i] > 0 ? p[i] : 1; };
  if (isPrivate) {
    // Of the private modes only the cursor's visibility counts here; the
    // others a frame sends (the cursor's blinking, the console's cursor
    // size, ESC [ ? n c) are only looks.
    if (final == 'h' || final == 'l') {
      // One sequence may name several modes, as in ESC [ ? 12 ; 25 h, so each is looked at.
      for (int mode : p) {
        if (mode == kCursorVisibleMode) cursorVisible_ = final == 'h';
      }
    } else if (final != 'c') {
      noteUnknown(sequence);
    }
    return at;
  }
  if (intermediates == " " && final == 'q') {
    cursorStyle_ = p[0];
    return at;
  }
  if (!intermediates.empty()) {
    noteUnknown(sequence);
    return at;
  }
  switch (final) {
    case 'H':
    case 'f':
      moveTo(count(0), count(1));
      break;
    case 'd':
      moveTo(count(0), column_);
      break;
    case 'G':
    case '`':
      moveTo(row_, count(0));
      break;
    case 'C':
      moveTo(row_, column_ + count(0));
      break;
    case 'D':
      moveTo(row_, column_ - count(0));
      break;
    case 'A':
      moveTo(row_ - count(0), column_);
      break;
    case 'B':
      moveTo(row_ + count(0), column_);
      break;
    case 'K':
      if (p[0] == 0) eraseCells(row_, column_, habits_.columns);
      if (p[0] == 1) eraseCells(row_, 1, column_);
      if (p[0] == 2) eraseCells(row_, 1, habits_.columns);
      break;
    case 'J':
      if (p[0] == 0) {
        eraseCells(row_, column_, habits_.columns);
        for (int row = row_ + 1; row <= habits_.rows; ++row) eraseCells(row, 1, habits_.columns);
      } else if (p[0] == 2) {
        for (int row = 1; row <= habits_.rows; ++row) eraseCells(row, 1, habits_.columns);
      } else {
        noteUnknown(sequence);
      }
      break;
    case 'r':
      top_ = p.size() > 0 && p[0] > 0 ? p[0] : 1;
      bottom_ = p.size() > 1 && p[1] > 0 ? std::min(p[1], habits_.rows) : habits_.rows;
      // A region needs at least two rows; anything less, such as 5;3, falls back to the whole
      // screen.
      if (top_ >= bottom_) {
        top_ = 1;
        bottom_ = habits_.rows;
      }
      moveTo(1, 1);  // DECSTBM homes the cursor
      break;
    case 'S':
      scrollUp(count(0));
      break;
    case 'M':
      deleteLines(count(0));
      break;
    case 'L':
      insertLines(count(0));
      break;
    case 'T':
      scrollDown(count(0));
      break;
    case 'm':
      applyGraphicRendition(std::string(parameterText), pen_);
      break;
    case 'h':
    case 'l':
      break;  // modes of the terminal's own (screen's cursor visibility, 34): only looks
    default:
      noteUnknown(sequence);
  }
  return at;
}

std::size_t TerminalScreen::escape(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) {
    noteUnknown(bytes.substr(at));
    return bytes.size();
  }
  char next = bytes[at + 1];
  if (next == '[') return controlSequence(bytes, at);
  if ((next == '(' || next == ')') && at + 2 < bytes.size()) {
    // '0' selects line drawing for G0 or G1 and any other letter turns it off. Only 'B' does so
    // without being noted as unknown.
    lineDrawing_[next == '(' ? 0 : 1] = bytes[at + 2] == '0';
    if (bytes[at + 2] != '0' && bytes[at + 2] != 'B') noteUnknown(bytes.substr(at, 3));
    return at + 3;
  }
  if (next == 'D') {
    lineFeed();
  } else if (next == 'M') {
    reverseIndex();
  } else if (next == 'E') {
    column_ = 1;
    lineFeed();
  } else {
    noteUnknown(bytes.substr(at, 2));
  }
  return at + 2;
}

// Each branch moves at past what it used; escape returns the position after its sequence. Unknown
// control bytes are recorded and skipped, so the rest is still drawn.
void TerminalScreen::write(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    char c = bytes[at];
    if (c == kEscape) {
      at = escape(bytes, at);
    } else if (c == '\r') {
      column_ = 1;
      wrapPending_ = false;
      ++at;
    } else if (c == '\n') {
      lineFeed();
      ++at;
    } else if (c == kShiftOut || c == kShiftIn) {
      shifted_ = c == kShiftOut ? 1 : 0;
      ++at;
    } else if (c == '\a') {
      ++at;
    } else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
      noteUnknown(bytes.substr(at, 1));
      ++at;
    } else {
      std::size_t length = std::min(utf8Length(static_cast<unsigned char>(c)), bytes.size() - at);
      print(std::string(bytes.substr(at, length)));
      at += length;
    }
  }
}

}  // namespace orvante::test
