#include "shared/console/frame_writer.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "shared/console/terminfo_calls.h"
#include "shared/text/cp437.h"

namespace orvante {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr int kPcColors = 8;
constexpr int kWhiteColor = 7;
// Terminal colour numbers (ANSI) of PC colours 0-7: black, blue, green,
// cyan, red, magenta, brown, white.
constexpr int kAnsiColor[kPcColors] = {0, 4, 2, 6, 1, 5, 3, 7};
// The cursor's column after the last column is written on a terminal that
// wraps late: the next character would go to the next row.
constexpr int kPendingWrap = kScreenColumns + 1;
// Backspaces sent at most to go left along a row.
constexpr int kMostBackspaces = 4;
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
  char* value = terminfoCalls().tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return withoutPadding(value);
}

bool flagCapability(const char* name) {
  return terminfoCalls().tigetflag(name) > 0;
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
  t.cursorHome = stringCapability("home");
  t.cursorDown = stringCapability("cud1");
  t.cursorLeft = stringCapability("cub1");
  t.insertLine = stringCapability("il1");
  t.insertLines = stringCapability("il");
  t.deleteLine = stringCapability("dl1");
  t.deleteLines = stringCapability("dl");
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
  t.colors = std::max(0, terminfoCalls().tigetnum("colors"));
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
  return withoutPadding(terminfoCalls().tiparm(capability.c_str(), first, second));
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
  contentKnown_ = false;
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

// Whether the cell can be drawn without sending any attribute or colour. A
// blank shows only its background (reverse video): any foreground will do.
bool FrameWriter::fits(const Look& wanted) const {
  if (wanted.blank) {
    return state_.reverse == wanted.reverse && state_.background == wanted.background;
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

// Whether text of this look is drawn after a foreground alone is set.
bool FrameWriter::onlyForegroundDiffers(const Look& wanted) const {
  return !wanted.blank && wanted.foreground >= 0 && state_.foreground != wanted.foreground &&
         state_.background == wanted.background && state_.bold == wanted.bold &&
         state_.blink == wanted.blink && state_.reverse == wanted.reverse &&
         state_.lineDrawing == (wanted.lineDrawing ? 1 : 0) && !terminal_.foreground.empty();
}

// Whether a cell shown looks as the page wants it: a blank is any blank of
// its background (and reverse video), whatever it was drawn or erased in.
bool FrameWriter::shows(const Cell& shown, const Cell& wanted) {
  if (!shown.known) return false;
  if (wanted.look.blank) {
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
                    cell.look.reverse == next.reverse;
    if (!fits(cell.look) && !likeNext) return false;
  }
  return true;
}

// The shortest motion to row that keeps the column: vpa, or line feeds
// that stay inside the scroll region. None when the row is not known.
std::optional<std::string> FrameWriter::rowMotion(int row) const {
  if (state_.row <= 0) return std::nullopt;
  if (state_.row == row) return std::string();
  std::optional<std::string> best;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && (!best || candidate.size() < best->size()))
      best = std::move(candidate);
  };
  consider(filled(terminal_.rowAddress, row - 1));
  int bottom = regionSet_ ? regionBottom_ : terminalRows_;
  bool staysInRegion = state_.row > bottom || row <= bottom;
  if (row > state_.row && staysInRegion && !terminal_.cursorDown.empty()) {
    std::string feeds;
    for (int r = state_.row; r < row; ++r) feeds += terminal_.cursorDown;
    consider(feeds);
  }
  return best;
}

// The shortest motion to column along the row: hpa, a carriage return (and
// cuf), cuf, a few backspaces. None when the row is not known.
std::optional<std::string> FrameWriter::columnMotion(int column) const {
  if (state_.row <= 0) return std::nullopt;
  if (state_.column == column) return std::string();
  std::optional<std::string> best;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && (!best || candidate.size() < best->size()))
      best = std::move(candidate);
  };
  consider(filled(terminal_.columnAddress, column - 1));
  if (!terminal_.carriageReturn.empty()) {
    if (column == 1) consider(terminal_.carriageReturn);
    std::string right = filled(terminal_.cursorRight, column - 1);
    if (column > 1 && !right.empty()) consider(terminal_.carriageReturn + right);
  }
  bool known = state_.column > 0 && state_.column != kPendingWrap;
  if (known && column > state_.column)
    consider(filled(terminal_.cursorRight, column - state_.column));
  if (known && column < state_.column && state_.column - column <= kMostBackspaces &&
      !terminal_.cursorLeft.empty()) {
    std::string back;
    for (int c = column; c < state_.column; ++c) back += terminal_.cursorLeft;
    consider(back);
  }
  return best;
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
  if (row == 1 && column == 1) consider(terminal_.cursorHome);
  std::optional<std::string> across = columnMotion(column);
  std::optional<std::string> along = rowMotion(row);
  if (across && along) {
    // Past the last column the row is left by the column's motion first: a
    // line feed there does not do the same on every terminal.
    bool pending = state_.column == kPendingWrap;
    consider(pending ? *across + *along : *along + *across);
  }
  // A short gap is written over rather than moved across.
  bool sameRow = state_.row == row && state_.column > 0 && state_.column != kPendingWrap;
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

// To row, the column left as it is (or not known): for lines inserted or
// deleted there.
void FrameWriter::moveToRow(int row) {
  if (!terminal_.moveInAttributes && (state_.bold || state_.blink || state_.reverse)) {
    attributesOff();
  }
  std::string best = filled(terminal_.cursorAddress, row - 1, 0);
  int column = 1;
  std::optional<std::string> along = rowMotion(row);
  if (along && state_.column != kPendingWrap && along->size() < best.size()) {
    best = *along;
    column = state_.column;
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
  bool afterBlanks = blanksEnd_ == out_.size();
  if (cell.look.blank) {
    // The run of blanks begins again after anything sent between them.
    std::size_t before = out_.size();
    setLook(cell.look);
    if (!afterBlanks || out_.size() != before) blanksStart_ = out_.size();
  } else if (afterBlanks && onlyForegroundDiffers(cell.look)) {
    // The blanks written just before take the text's foreground too, as
    // the terminal keeps it for the text around: the same bytes, sent first.
    out_.insert(blanksStart_, filled(terminal_.foreground, cell.look.foreground));
    state_.foreground = cell.look.foreground;
  } else {
    setLook(cell.look);
  }
  emit(glyphs_[cell.character]);
  if (cell.look.blank) blanksEnd_ = out_.size();
  shown_[cellIndex(row, column)] = cell;
  if (column == kScreenColumns) {
    // Where the cursor waits after the last column differs, but a terminal
    // that wraps late keeps it on the row.
    bool staysOnRow = terminal_.autoMargins && terminal_.lateWrap;
    state_.column = staysOnRow ? kPendingWrap : 0;
    if (!staysOnRow) state_.row = 0;
  } else {
    ++state_.column;
  }
}

// A rectangle the page scrolled, scrolled by the terminal too (whole rows:
// cells beside a narrower rectangle move with it and are drawn again where
// that leaves them wrong), by a scroll region or by deleting and inserting
// lines. False when the terminal cannot.
bool FrameWriter::applyScroll(const ScrollEvent& scroll, bool byLines) {
  bool up = scroll.direction == ScrollDirection::Up;
  int height = scroll.bottom - scroll.top + 1;
  if (scroll.lines <= 0 || scroll.lines >= height) return false;
  if (byLines) {
    bool canDelete = !terminal_.deleteLine.empty() || !terminal_.deleteLines.empty();
    bool canInsert = !terminal_.insertLine.empty() || !terminal_.insertLines.empty();
    if (!canDelete || !canInsert) return false;
  } else {
    const std::string& one = up ? terminal_.scrollForward : terminal_.scrollReverse;
    const std::string& many = up ? terminal_.scrollForwardLines : terminal_.scrollReverseLines;
    if (terminal_.scrollRegion.empty() || (one.empty() && many.empty())) return false;
  }
  // The rows the scroll frees: blank in the background set now where the
  // terminal erases in it, plain blanks without colours, otherwise not known.
  Look freedLook = lookOf(scroll.attribute, true);
  Cell freed;
  if (choice_.colors == ColorMode::Mono) {
    freed = Cell{' ', lookOf(kDefaultAttribute, true), true};
  } else if (terminal_.backgroundColorErase) {
    freed = Cell{' ', freedLook, true};
  }
  if (byLines) {
    scrollByLines(scroll, freedLook);
  } else {
    scrollByRegion(scroll, freedLook, freed);
  }
  shiftPicture(scroll, freed);
  return true;
}

// The attributes the terminal erases with, set just before it erases: no
// reverse video without colours, the background with them.
void FrameWriter::setErasing(const Look& blank) {
  if (choice_.colors == ColorMode::Mono) {
    if (state_.reverse) attributesOff();
  } else if (terminal_.backgroundColorErase) {
    setLook(blank);
  }
}

// The rows set as the scroll region, a line feed (reverse index) on its
// edge row; the region is reset after the frame's drawing.
void FrameWriter::scrollByRegion(const ScrollEvent& scroll, const Look& freedLook,
                                 const Cell& freed) {
  bool up = scroll.direction == ScrollDirection::Up;
  const std::string& one = up ? terminal_.scrollForward : terminal_.scrollReverse;
  const std::string& many = up ? terminal_.scrollForwardLines : terminal_.scrollReverseLines;
  emit(filled(terminal_.scrollRegion, scroll.top - 1, scroll.bottom - 1));
  regionSet_ = true;
  regionBottom_ = scroll.bottom;
  if (shortRegionReset_) {
    state_.row = state_.column = 1;  // DECSTBM homes the cursor
  } else {
    state_.row = state_.column = 0;
  }
  // The line feed keeps the column: start where the freed row first differs.
  int edge = up ? scroll.bottom : scroll.top;
  int firstColumn = 1;
  while (firstColumn < kScreenColumns && shows(freed, wanted_[cellIndex(edge, firstColumn)])) {
    ++firstColumn;
  }
  moveTo(edge, firstColumn);
  setErasing(freedLook);
  if (scroll.lines == 1 || many.empty()) {
    for (int i = 0; i < scroll.lines; ++i) emit(one);
  } else {
    emit(filled(many, scroll.lines));
  }
}

// Up: the lines deleted at the top and as many inserted where the freed rows
// begin, which puts back the rows below; down: deleted where the last rows
// begin and inserted at the top. At the terminal's last row one of them
// does. The column after either is not known on every terminal.
void FrameWriter::scrollByLines(const ScrollEvent& scroll, const Look& freedLook) {
  bool up = scroll.direction == ScrollDirection::Up;
  int lines = scroll.lines;
  auto change = [&](int row, const std::string& one, const std::string& many) {
    moveToRow(row);
    setErasing(freedLook);
    if (lines == 1 || many.empty()) {
      for (int i = 0; i < lines; ++i) emit(one);
    } else {
      emit(filled(many, lines));
    }
    state_.column = 0;
  };
  bool toLastRow = scroll.bottom >= terminalRows_;
  int lastRowsStart = scroll.bottom - lines + 1;
  if (up) {
    change(scroll.top, terminal_.deleteLine, terminal_.deleteLines);
    if (!toLastRow) change(lastRowsStart, terminal_.insertLine, terminal_.insertLines);
  } else {
    if (!toLastRow) change(lastRowsStart, terminal_.deleteLine, terminal_.deleteLines);
    change(scroll.top, terminal_.insertLine, terminal_.insertLines);
  }
}

// The picture follows a scroll: the rows move, the freed ones are freed.
void FrameWriter::shiftPicture(const ScrollEvent& scroll, const Cell& freed) {
  bool up = scroll.direction == ScrollDirection::Up;
  int shift = up ? scroll.lines : -scroll.lines;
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

// The screen cleared: in blank's background where the terminal erases in
// it, to plain blanks without colours, otherwise to cells not known.
void FrameWriter::clearAll(const Look& blank) {
  Cell erased;
  if (choice_.colors == ColorMode::Mono) {
    if (state_.reverse) attributesOff();
    erased = Cell{' ', lookOf(kDefaultAttribute, true), true};
  } else if (terminal_.backgroundColorErase) {
    setLook(blank);
    erased = Cell{' ', blank, true};
  } else {
    attributesOff();
  }
  emit(terminal_.clearScreen);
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
    if (!shows(first, cell)) return false;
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

// The blank most of the page has, the one the terminal is cleared to.
FrameWriter::Look FrameWriter::clearingBlank() const {
  std::array<int, kPcColors * 2> counts{};
  auto blankKey = [](const Look& look) {
    return look.reverse ? kPcColors : std::max(0, look.background);
  };
  for (const Cell& cell : wanted_) {
    if (cell.look.blank) ++counts[static_cast<std::size_t>(blankKey(cell.look))];
  }
  auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
  for (const Cell& cell : wanted_) {
    if (cell.look.blank && blankKey(cell.look) == most) return cell.look;
  }
  return lookOf(kDefaultAttribute, true);
}

// Whether the terminal shows every cell of the page, but the last cell of
// the screen where writing it would scroll the screen.
bool FrameWriter::showsAll() const {
  bool lastUnwritable =
      terminal_.autoMargins && !terminal_.lateWrap && terminalRows_ == kScreenRows;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (lastUnwritable && i + 1 == shown_.size()) continue;
    if (!shows(shown_[i], wanted_[i])) return false;
  }
  return true;
}

FrameWriter::Picture FrameWriter::picture() const {
  return Picture{shown_, state_, regionSet_, regionBottom_};
}

void FrameWriter::restore(const Picture& picture) {
  shown_ = picture.shown;
  state_ = picture.state;
  regionSet_ = picture.regionSet;
  regionBottom_ = picture.regionBottom;
}

// One way to the page: the opening, the rows then still wrong, the region
// reset and the cursor. None when the opening cannot be made.
std::optional<std::string> FrameWriter::draw(Opening opening,
                                             const std::vector<ScrollEvent>& scrolls,
                                             const CursorState& cursor) {
  out_.clear();
  blanksEnd_ = std::string::npos;
  if (opening == Opening::Clear) {
    clearAll(clearingBlank());
  } else if (opening != Opening::DrawOnly) {
    bool scrolled = false;
    for (const ScrollEvent& scroll : scrolls) {
      scrolled = applyScroll(scroll, opening == Opening::ScrollLines) || scrolled;
    }
    if (!scrolled) return std::nullopt;
  }
  for (int row = 1; row <= kScreenRows; ++row) drawRow(row, wanted_);
  if (regionSet_) resetRegion();
  placeCursor(cursor);
  return std::move(out_);
}

std::string FrameWriter::frame(const TextPage& page, const std::vector<ScrollEvent>& scrolls) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      wanted_[cellIndex(row, column)] = cellOf(page, row, column);
    }
  }
  // Each way is drawn on the picture as it stands; the shortest goes out. A
  // terminal whose content is not known (cells beyond the page too) is
  // cleared.
  Picture start = picture();
  std::optional<std::string> best;
  Picture end;
  for (Opening opening :
       {Opening::DrawOnly, Opening::ScrollRegion, Opening::ScrollLines, Opening::Clear}) {
    bool scrolling = opening == Opening::ScrollRegion || opening == Opening::ScrollLines;
    if (opening != Opening::Clear && !contentKnown_) continue;
    if (scrolling && scrolls.empty()) continue;
    restore(start);
    std::optional<std::string> bytes = draw(opening, scrolls, page.cursor);
    if (!bytes || (opening != Opening::Clear && !showsAll())) continue;
    if (!best || bytes->size() < best->size()) {
      best = std::move(bytes);
      end = picture();
    }
  }
  restore(end);
  contentKnown_ = true;
  return std::move(*best);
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
