#include "shared/console/frame_writer.h"

#include <term.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "shared/text/cp437.h"

// term.h defines the capabilities as macros named as the short names; none
// of them is used here (the strings are read by name), so they go.
#undef bell
#undef columns
#undef lines

namespace orvante {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr int kPcColors = 8;
constexpr int kWhiteColor = 7;
// Terminal colour numbers (ANSI) of PC colours 0-7: black, blue, green,
// cyan, red, magenta, brown, white.
constexpr int kAnsiColor[kPcColors] = {0, 4, 2, 6, 1, 5, 3, 7};
// About what a move costs, and a scroll (its region set and reset, a move
// and a line feed): a scroll is sent when it and the drawing after it cost
// less than the drawing without it.
constexpr int kMoveCost = 8;
constexpr int kScrollCost = 20;
// More cells than this to change: clearing and drawing afresh is shorter.
constexpr int kClearWorthCells = 1200;
// Gaps up to this long between changed cells are written over instead of
// moved across, when their cells are drawn as they stand.
constexpr int kLongestRewrittenGap = 6;
// DECSCUSR 0: the terminal's own default cursor.
constexpr int kCursorStyleDefault = 0;
constexpr int kCursorStyleBlock = 1;
constexpr int kCursorStyleUnderline = 3;
constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;
constexpr int kCursorVeryVisible = 2;

std::string withoutPadding(std::string text) {
  for (std::size_t at; (at = text.find("$<")) != std::string::npos;) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

std::string stringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return withoutPadding(value);
}

bool flagCapability(const char* name) {
  return tigetflag(name) > 0;
}

// Plain ASCII stand-ins for terminals that cannot show the PC's glyphs.
char asciiGlyph(std::uint8_t c) {
  static constexpr char kAccented[] = "CueaaaaceeeiiiAAEaAooouuyOU";  // 128-154
  static constexpr char kAccented2[] = "aiounN";                      // 160-165
  if (c >= ' ' && c < 127) return static_cast<char>(c);
  if (c == 0 || c == 255) return ' ';
  if (c >= 128 && c <= 154) return kAccented[c - 128];
  if (c >= 160 && c <= 165) return kAccented2[c - 160];
  if (c == 179 || c == 186) return '|';
  if (c == 196) return '-';
  if (c == 205) return '=';
  if (c >= 180 && c <= 218) return '+';  // corners and junctions
  if ((c >= 176 && c <= 178) || (c >= 219 && c <= 223)) return '#';
  if (c == 24 || c == 30) return '^';
  if (c == 25 || c == 31) return 'v';
  if (c == 16 || c == 26) return '>';
  if (c == 17 || c == 27) return '<';
  if (c == 7 || c == 249 || c == 250) return '.';
  return '?';
}

// The terminal's line-drawing set: the CP437 glyphs that have a counterpart
// there, by the set's letter (the VT100 letters the terminfo acsc pairs
// name). Double lines are drawn single.
struct LineDrawing {
  char letter;
  std::array<std::uint8_t, 4> glyphs;  // 0: no more
};
constexpr LineDrawing kLineDrawing[] = {
    {'x', {179, 186}},
    {'q', {196, 205}},
    {'l', {218, 201, 213, 214}},
    {'k', {191, 187, 184, 183}},
    {'m', {192, 200, 212, 211}},
    {'j', {217, 188, 190, 189}},
    {'t', {195, 204, 198, 199}},
    {'u', {180, 185, 181, 182}},
    {'w', {194, 203, 209, 210}},
    {'v', {193, 202, 207, 208}},
    {'n', {197, 206, 215, 216}},
    {'0', {219}},
    {'a', {176, 177, 178}},
    {'`', {4}},
    {'f', {248}},
    {'g', {241}},
    {'~', {7, 249, 250}},
    {'-', {24, 30}},
    {'.', {25, 31}},
    {'+', {26, 16}},
    {',', {27, 17}},
    {'z', {242}},
    {'y', {243}},
    {'{', {227}},
    {'}', {156}},
};

char lineDrawingLetter(std::uint8_t c) {
  for (const LineDrawing& entry : kLineDrawing) {
    for (std::uint8_t glyph : entry.glyphs) {
      if (glyph == c && glyph != 0) return entry.letter;
    }
  }
  return 0;
}

// The character the terminal's acsc pairs give for a line-drawing letter, 0
// when it has none.
char lineDrawingCharacter(const std::string& pairs, char letter) {
  for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
    if (pairs[at] == letter) return pairs[at + 1];
  }
  return 0;
}

bool isBlank(std::uint8_t c) {
  return c == 0 || c == ' ' || c == 255;
}

std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
}

}  // namespace

TerminalCapabilities TerminalCapabilities::fromTerminfo() {
  TerminalCapabilities t;
  t.clearScreen = stringCapability("clear");
  t.cursorAddress = stringCapability("cup");
  t.scrollRegion = stringCapability("csr");
  t.scrollForward = stringCapability("ind");
  t.scrollForwardLines = stringCapability("indn");
  t.scrollReverse = stringCapability("ri");
  t.scrollReverseLines = stringCapability("rin");
  t.columnAddress = stringCapability("hpa");
  t.rowAddress = stringCapability("vpa");
  t.cursorRight = stringCapability("cuf");
  t.clearToLineEnd = stringCapability("el");
  t.carriageReturn = stringCapability("cr");
  t.attributesOff = stringCapability("sgr0");
  t.bold = stringCapability("bold");
  t.reverse = stringCapability("rev");
  t.blink = stringCapability("blink");
  t.foreground = stringCapability("setaf");
  t.background = stringCapability("setab");
  t.alternateCharsetOn = stringCapability("smacs");
  t.alternateCharsetOff = stringCapability("rmacs");
  t.enableAlternateCharset = stringCapability("enacs");
  t.lineDrawingPairs = stringCapability("acsc");
  t.cursorInvisible = stringCapability("civis");
  t.cursorNormal = stringCapability("cnorm");
  t.cursorVeryVisible = stringCapability("cvvis");
  t.cursorStyle = stringCapability("Ss");
  t.bell = stringCapability("bel");
  t.enterFullScreen = stringCapability("smcup");
  t.leaveFullScreen = stringCapability("rmcup");
  t.colors = std::max(0, tigetnum("colors"));
  t.backgroundColorErase = flagCapability("bce");
  t.autoMargins = flagCapability("am");
  t.lateWrap = flagCapability("xenl");
  t.moveInAttributes = flagCapability("msgr");
  return t;
}

ColorMode colorModeFor(const TerminalCapabilities& terminal, bool colorWanted) {
  bool canColor = !terminal.foreground.empty() && !terminal.background.empty();
  if (!colorWanted || !canColor || terminal.colors < kPcColors) return ColorMode::Mono;
  return terminal.colors >= 2 * kPcColors ? ColorMode::Sixteen : ColorMode::Eight;
}

std::string FrameWriter::filled(const std::string& capability, int first, int second) {
  if (capability.empty()) return "";
  return withoutPadding(tiparm(capability.c_str(), first, second));
}

FrameWriter::FrameWriter(TerminalCapabilities terminal, DrawingChoice choice)
    : terminal_(std::move(terminal)),
      choice_(choice),
      shown_(kScreenRows * kScreenColumns),
      wanted_(kScreenRows * kScreenColumns) {
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    std::string& text = glyphs_[byte];
    if (isBlank(byte)) {
      text.assign(1, ' ');
    } else if (choice_.utf8) {
      char32_t glyph = cp437ToUnicode(byte);
      if (::wcwidth(static_cast<wchar_t>(glyph)) == 1) {
        appendUtf8(text, glyph);
      } else {
        text = std::string(1, asciiGlyph(byte));
      }
    } else {
      char letter = lineDrawingLetter(byte);
      char shown = letter != 0 && !terminal_.alternateCharsetOn.empty()
                       ? lineDrawingCharacter(terminal_.lineDrawingPairs, letter)
                       : 0;
      lineDrawing_[byte] = shown != 0;
      text = std::string(1, shown != 0 ? shown : asciiGlyph(byte));
    }
  }
  // A scroll region given as DECSTBM can be reset to the whole screen by
  // its short form, which leaves out both margins.
  shortRegionReset_ = filled(terminal_.scrollRegion, 0, 9) == "\x1b[1;10r";
}

void FrameWriter::forget() {
  std::fill(shown_.begin(), shown_.end(), Cell{});
  state_.row = state_.column = 0;
}

FrameWriter::Look FrameWriter::lookOf(std::uint8_t attribute, bool blank) const {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  Look look;
  look.blank = blank;
  if (choice_.colors == ColorMode::Mono) {
    // Attributes only: reverse video where a background stands out (the
    // bars, the marked choices), bold for the bright colours and, with
    // colour not wanted, where a colour told text apart.
    look.reverse = background != 0;
    if (blank) return look;
    int hue = foreground & 0x07;
    bool toldApart = choice_.boldForColors && hue != kWhiteColor && hue != 0;
    look.bold = (foreground & kBrightBit) != 0 || toldApart;
  } else {
    look.background = kAnsiColor[background];
    if (blank) return look;
    look.foreground = kAnsiColor[foreground & 0x07];
    if (foreground & kBrightBit) {
      if (choice_.colors == ColorMode::Sixteen) {
        look.foreground += kPcColors;
      } else {
        look.bold = true;
      }
    }
  }
  look.blink = (attribute & kBlinkBit) != 0;
  return look;
}

FrameWriter::Cell FrameWriter::cellOf(const TextPage& page, int row, int column) const {
  std::uint8_t character = page.character(row, column);
  bool blank = isBlank(character);
  Cell cell{blank ? std::uint8_t{' '} : character, lookOf(page.attribute(row, column), blank),
            true};
  cell.look.lineDrawing = !blank && lineDrawing_[character];
  return cell;
}

// Whether the cell can be drawn without sending any attribute or colour.
bool FrameWriter::fits(const Look& wanted) const {
  if (wanted.blank) {
    return state_.reverse == wanted.reverse && state_.background == wanted.background &&
           (wanted.foreground < 0 || state_.foreground == wanted.foreground);
  }
  return state_.foreground == wanted.foreground && state_.background == wanted.background &&
         state_.bold == wanted.bold && state_.blink == wanted.blink &&
         state_.reverse == wanted.reverse && state_.lineDrawing == (wanted.lineDrawing ? 1 : 0);
}

void FrameWriter::attributesOff() {
  emit(terminal_.attributesOff);
  bool leavesLineDrawing =
      !terminal_.alternateCharsetOff.empty() &&
      terminal_.attributesOff.find(terminal_.alternateCharsetOff) != std::string::npos;
  state_.foreground = state_.background = -1;
  state_.bold = state_.blink = state_.reverse = false;
  state_.lineDrawing = leavesLineDrawing ? 0 : -1;
}

void FrameWriter::setLook(const Look& wanted) {
  if (fits(wanted)) return;
  bool dropsAttribute =
      (state_.reverse && !wanted.reverse) ||
      (!wanted.blank && ((state_.bold && !wanted.bold) || (state_.blink && !wanted.blink)));
  if (dropsAttribute) attributesOff();
  if (wanted.reverse && !state_.reverse) {
    emit(terminal_.reverse);
    state_.reverse = true;
  }
  if (!wanted.blank) {
    if (wanted.bold && !state_.bold) {
      emit(terminal_.bold);
      state_.bold = true;
    }
    if (wanted.blink && !state_.blink) {
      emit(terminal_.blink);
      state_.blink = true;
    }
    int set = wanted.lineDrawing ? 1 : 0;
    if (state_.lineDrawing != set) {
      emit(set ? terminal_.alternateCharsetOn : terminal_.alternateCharsetOff);
      state_.lineDrawing = set;
    }
  }
  if (wanted.foreground >= 0 && state_.foreground != wanted.foreground) {
    emit(filled(terminal_.foreground, wanted.foreground));
    state_.foreground = wanted.foreground;
  }
  if (wanted.background >= 0 && state_.background != wanted.background) {
    emit(filled(terminal_.background, wanted.background));
    state_.background = wanted.background;
  }
}

// Whether a cell shown looks as the page wants it. A blank at the end of its
// row may stand in any foreground.
bool FrameWriter::shows(const Cell& shown, const Cell& wanted) {
  if (!shown.known) return false;
  // A blank the terminal erased (in no foreground of ours) stands for any
  // blank of its background, as it looks the same; one drawn in a
  // foreground is drawn again where the row wants another.
  bool erased = shown.look.blank && shown.look.foreground < 0;
  if (wanted.look.blank && (wanted.look.foreground < 0 || erased)) {
    return shown.look.blank && shown.look.background == wanted.look.background &&
           shown.look.reverse == wanted.look.reverse;
  }
  return shown == wanted;
}

// The cells from..to of the row are shown as they must be and can be sent
// again as they stand: with the attributes set now, or (blanks before it)
// with those the cell after them needs anyway.
bool FrameWriter::canRewriteGap(int row, int from, int to, const Look& next) const {
  for (int column = from; column <= to; ++column) {
    const Cell& cell = wanted_[cellIndex(row, column)];
    if (!shows(shown_[cellIndex(row, column)], cell)) return false;
    bool likeNext = cell.look.blank && cell.look.background == next.background &&
                    cell.look.reverse == next.reverse &&
                    (cell.look.foreground < 0 || cell.look.foreground == next.foreground);
    if (!fits(cell.look) && !likeNext) return false;
  }
  return true;
}

void FrameWriter::moveTo(int row, int column) {
  if (state_.row == row && state_.column == column) return;
  if (!terminal_.moveInAttributes && (state_.bold || state_.blink || state_.reverse)) {
    attributesOff();
  }
  std::string best = filled(terminal_.cursorAddress, row - 1, column - 1);
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  bool sameRow = state_.row == row && state_.column > 0;
  if (sameRow) {
    consider(filled(terminal_.columnAddress, column - 1));
    if (column == 1) consider(terminal_.carriageReturn);
    if (column > state_.column) consider(filled(terminal_.cursorRight, column - state_.column));
  }
  if (state_.column == column && state_.row > 0) consider(filled(terminal_.rowAddress, row - 1));
  // A short gap is written over rather than moved across.
  if (sameRow && column > state_.column && column - state_.column <= kLongestRewrittenGap &&
      canRewriteGap(row, state_.column, column - 1, wanted_[cellIndex(row, column)].look)) {
    std::size_t gapBytes = 0;
    for (int c = state_.column; c < column; ++c) {
      gapBytes += glyphs_[wanted_[cellIndex(row, c)].character].size();
    }
    if (gapBytes <= best.size()) {
      for (int c = state_.column; c < column; ++c) put(row, c);
      return;
    }
  }
  emit(best);
  state_.row = row;
  state_.column = column;
}

void FrameWriter::put(int row, int column) {
  const Cell& cell = wanted_[cellIndex(row, column)];
  // Without the late wrap, the last cell of the last row would scroll the
  // whole screen: it is left as it is.
  bool wrapsAtOnce = terminal_.autoMargins && !terminal_.lateWrap && column == kScreenColumns;
  if (wrapsAtOnce && row == terminalRows_) return;
  // Nor may it wrap at the bottom of a scroll region still set, which would
  // scroll the region once more.
  if (wrapsAtOnce && regionSet_ && row == regionBottom_) resetRegion();
  moveTo(row, column);
  setLook(cell.look);
  emit(glyphs_[cell.character]);
  shown_[cellIndex(row, column)] = cell;
  if (column == kScreenColumns) {
    state_.row = state_.column = 0;  // where the cursor waits after the last column differs
  } else {
    ++state_.column;
  }
}

// About how many bytes the rows top..bottom cost to draw when the terminal
// shows each row from shift rows below (above when negative), the rows the
// scroll frees as freed: a move and the span from the first cell wrong to
// the last.
int FrameWriter::drawingCost(const std::vector<Cell>& wanted, int top, int bottom, int shift,
                             const Cell& freed) const {
  int cost = 0;
  for (int row = top; row <= bottom; ++row) {
    int from = row + shift;
    bool isFreed = from < top || from > bottom;
    int first = 0, last = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& shown = isFreed ? freed : shown_[cellIndex(from, column)];
      if (shows(shown, wanted[cellIndex(row, column)])) continue;
      if (first == 0) first = column;
      last = column;
    }
    if (first != 0) cost += kMoveCost + last - first + 1;
  }
  return cost;
}

// A rectangle the page scrolled: the terminal scrolls the same rows when
// that leaves enough more cells right, and the picture follows.
void FrameWriter::applyScroll(const ScrollEvent& scroll, const std::vector<Cell>& wanted) {
  bool up = scroll.direction == ScrollDirection::Up;
  const std::string& one = up ? terminal_.scrollForward : terminal_.scrollReverse;
  const std::string& many = up ? terminal_.scrollForwardLines : terminal_.scrollReverseLines;
  int height = scroll.bottom - scroll.top + 1;
  // The terminal scrolls whole rows: cells beside a narrower rectangle move
  // too, and are drawn again where that leaves them wrong (a box's sides
  // move onto the same sides).
  if (scroll.lines <= 0 || scroll.lines >= height || terminal_.scrollRegion.empty() ||
      (one.empty() && many.empty())) {
    return;
  }
  int shift = up ? scroll.lines : -scroll.lines;
  // The rows the scroll frees: blank in the background set now where the
  // terminal erases in it, otherwise not known.
  Look freedLook = lookOf(scroll.attribute, true);
  bool freedKnown =
      choice_.colors == ColorMode::Mono ? !freedLook.reverse : terminal_.backgroundColorErase;
  Cell freed = freedKnown ? Cell{' ', freedLook, true} : Cell{};
  int scrolled = kScrollCost + drawingCost(wanted, scroll.top, scroll.bottom, shift, freed);
  if (scrolled >= drawingCost(wanted, scroll.top, scroll.bottom, 0, freed)) return;
  if (choice_.colors == ColorMode::Mono) {
    if (state_.reverse) attributesOff();
  } else if (freedKnown) {
    setLook(freedLook);
  }
  emit(filled(terminal_.scrollRegion, scroll.top - 1, scroll.bottom - 1));
  regionSet_ = true;
  regionBottom_ = scroll.bottom;
  state_.row = state_.column = 0;
  // The line feed keeps the column: start where the freed row first differs.
  int edge = up ? scroll.bottom : scroll.top;
  int firstColumn = 1;
  while (firstColumn < kScreenColumns && shows(freed, wanted[cellIndex(edge, firstColumn)])) {
    ++firstColumn;
  }
  moveTo(edge, firstColumn);
  if (scroll.lines == 1 || many.empty()) {
    for (int i = 0; i < scroll.lines; ++i) emit(one);
  } else {
    emit(filled(many, scroll.lines));
  }
  if (up) {
    for (int row = scroll.top; row <= scroll.bottom; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        shown_[cellIndex(row, column)] =
            row + shift <= scroll.bottom ? shown_[cellIndex(row + shift, column)] : freed;
      }
    }
  } else {
    for (int row = scroll.bottom; row >= scroll.top; --row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        shown_[cellIndex(row, column)] =
            row + shift >= scroll.top ? shown_[cellIndex(row + shift, column)] : freed;
      }
    }
  }
}

void FrameWriter::clearAll(const Look& blank) {
  bool erasedKnown;
  if (choice_.colors == ColorMode::Mono) {
    if (state_.reverse) attributesOff();
    erasedKnown = !blank.reverse;
  } else if (terminal_.backgroundColorErase) {
    setLook(blank);
    erasedKnown = true;
  } else {
    attributesOff();
    erasedKnown = false;
  }
  emit(terminal_.clearScreen);
  Cell erased = erasedKnown ? Cell{' ', blank, true} : Cell{};
  std::fill(shown_.begin(), shown_.end(), erased);
  state_.row = state_.column = 1;
}

// The rest of the row, from column on, is blanks of one look: erased in one
// go when that is shorter than writing them.
bool FrameWriter::clearRowEnd(int row, int column, const std::vector<Cell>& wanted) {
  if (terminal_.clearToLineEnd.empty()) return false;
  const Cell& first = wanted[cellIndex(row, column)];
  if (!first.look.blank) return false;
  bool erasable =
      choice_.colors == ColorMode::Mono ? !first.look.reverse : terminal_.backgroundColorErase;
  if (!erasable) return false;
  int lastChanged = column;
  for (int c = column; c <= kScreenColumns; ++c) {
    const Cell& cell = wanted[cellIndex(row, c)];
    if (!(cell == first)) return false;
    if (!shows(shown_[cellIndex(row, c)], cell)) lastChanged = c;
  }
  if (lastChanged - column + 1 <= static_cast<int>(terminal_.clearToLineEnd.size())) return false;
  moveTo(row, column);
  if (choice_.colors == ColorMode::Mono) {
    if (state_.reverse) attributesOff();
  } else {
    setLook(first.look);
  }
  emit(terminal_.clearToLineEnd);
  for (int c = column; c <= kScreenColumns; ++c) shown_[cellIndex(row, c)] = first;
  return true;
}

void FrameWriter::drawRow(int row, const std::vector<Cell>& wanted) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (shows(shown_[cellIndex(row, column)], wanted[cellIndex(row, column)])) continue;
    if (clearRowEnd(row, column, wanted)) return;
    put(row, column);
  }
}

void FrameWriter::resetRegion() {
  if (shortRegionReset_) {
    emit("\x1b[r");
    state_.row = state_.column = 1;  // DECSTBM homes the cursor
  } else {
    emit(filled(terminal_.scrollRegion, 0, terminalRows_ - 1));
    state_.row = state_.column = 0;
  }
  regionSet_ = false;
}

void FrameWriter::placeCursor(const CursorState& cursor) {
  int row = std::clamp(cursor.row, 1, kScreenRows);
  int column = std::clamp(cursor.column, 1, kScreenColumns);
  int shown = kCursorHidden;
  int style = -1;
  if (cursor.visible) {
    bool block = cursor.shapeStart <= kHalfBlockStart;
    if (!terminal_.cursorStyle.empty()) {
      shown = kCursorNormal;
      style = block ? kCursorStyleBlock : kCursorStyleUnderline;
    } else {
      shown = block && !terminal_.cursorVeryVisible.empty() ? kCursorVeryVisible : kCursorNormal;
    }
  }
  if (shown == kCursorHidden && state_.cursorShown != kCursorHidden) {
    emit(terminal_.cursorInvisible);
    state_.cursorShown = kCursorHidden;
  }
  // Hidden or not, the cursor stands where the page has it: on the bar of a
  // choice, for screen readers and magnifiers to follow.
  moveTo(row, column);
  if (shown != kCursorHidden && state_.cursorShown != shown) {
    emit(shown == kCursorVeryVisible ? terminal_.cursorVeryVisible : terminal_.cursorNormal);
    state_.cursorShown = shown;
  }
  if (style >= 0 && style != state_.cursorStyle) {
    emit(filled(terminal_.cursorStyle, style));
    state_.cursorStyle = style;
  }
}

std::string FrameWriter::frame(const TextPage& page, const std::vector<ScrollEvent>& scrolls) {
  out_.clear();
  // A blank is shown in the foreground of the next character on its row, as
  // the terminal keeps it for the characters around (the blanks before a
  // word take the word's colour); those after the row's last character in
  // any foreground at all.
  for (int row = 1; row <= kScreenRows; ++row) {
    int nextForeground = -1;
    for (int column = kScreenColumns; column >= 1; --column) {
      Cell cell = cellOf(page, row, column);
      if (cell.look.blank) {
        if (choice_.colors != ColorMode::Mono) cell.look.foreground = nextForeground;
      } else {
        nextForeground = cell.look.foreground;
      }
      wanted_[cellIndex(row, column)] = cell;
    }
  }
  int changed = 0;
  for (std::size_t i = 0; i < shown_.size(); ++i) changed += shows(shown_[i], wanted_[i]) ? 0 : 1;
  if (changed > kClearWorthCells) {
    // The blank most of the page has, the one the terminal is cleared to.
    std::array<int, kPcColors * 2> counts{};
    auto blankKey = [](const Look& look) {
      return look.reverse ? kPcColors : std::max(0, look.background);
    };
    for (const Cell& cell : wanted_) {
      if (cell.look.blank) ++counts[static_cast<std::size_t>(blankKey(cell.look))];
    }
    auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    Look blank = lookOf(kDefaultAttribute, true);
    for (const Cell& cell : wanted_) {
      if (cell.look.blank && blankKey(cell.look) == most) {
        blank = cell.look;
        break;
      }
    }
    clearAll(blank);
  } else {
    for (const ScrollEvent& scroll : scrolls) applyScroll(scroll, wanted_);
  }
  for (int row = 1; row <= kScreenRows; ++row) drawRow(row, wanted_);
  if (regionSet_) resetRegion();
  placeCursor(page.cursor);
  return std::move(out_);
}

std::string FrameWriter::messageScreen(const std::vector<std::string>& lines, int columns) {
  out_.clear();
  if (regionSet_) resetRegion();
  attributesOff();
  emit(terminal_.clearScreen);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    emit(filled(terminal_.cursorAddress, static_cast<int>(i), 0));
    emit(lines[i].substr(0, static_cast<std::size_t>(std::max(0, columns))));
  }
  if (state_.cursorShown != kCursorHidden) emit(terminal_.cursorInvisible);
  state_.cursorShown = kCursorHidden;
  forget();
  return std::move(out_);
}

std::string FrameWriter::leaving() {
  out_.clear();
  if (regionSet_) resetRegion();
  attributesOff();
  if (state_.cursorStyle >= 0) emit(filled(terminal_.cursorStyle, kCursorStyleDefault));
  // The shell goes on from the last row, as after any full-screen program.
  emit(filled(terminal_.cursorAddress, terminalRows_ - 1, 0));
  emit(terminal_.cursorNormal);
  state_ = State{};
  forget();
  return std::move(out_);
}

}  // namespace orvante
