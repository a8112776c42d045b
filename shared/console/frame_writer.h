// The bytes that bring a terminal from the page it shows to the next one,
// in the terminal's own terms (its terminfo description): only the cells
// whose look changed (a blank shows only its background), rectangles the
// page scrolled moved by the terminal itself (a scroll region and a line
// feed, or lines deleted and inserted), the screen cleared first only when
// that comes out shorter, a colour or attribute sent only where it changes,
// and the cursor moved the shortest way. Knows nothing of the
// terminal device: it keeps a picture of what the terminal shows and
// returns text to be written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/console/text_page.h"

namespace orvante {

// What a terminal can do, as its terminfo description says. Strings hold
// the capability as described (parameters still to be filled in), empty
// when the terminal lacks it.
struct TerminalCapabilities {
  std::string clearScreen, cursorAddress, scrollRegion, scrollForward, scrollForwardLines,
      scrollReverse, scrollReverseLines, columnAddress, rowAddress, cursorRight, cursorHome,
      cursorDown, cursorLeft, insertLine, insertLines, deleteLine, deleteLines, clearToLineEnd,
      carriageReturn, attributesOff, bold, reverse, blink, foreground, background,
      alternateCharsetOn, alternateCharsetOff, enableAlternateCharset, lineDrawingPairs,
      cursorInvisible, cursorNormal, cursorVeryVisible, cursorStyle, bell, enterFullScreen,
      leaveFullScreen;
  int colors = 0;
  bool backgroundColorErase = false;  // bce: erased cells take the current background
  bool autoMargins = false;           // am
  bool lateWrap = false;              // xenl: writing the last column does not wrap yet
  bool moveInAttributes = false;      // msgr: moving with attributes on is safe

  // The description of the terminal set up with setupterm.
  static TerminalCapabilities fromTerminfo();
};

enum class ColorMode { Mono, Eight, Sixteen };

// How the cells are drawn: the glyphs (UTF-8, or ASCII and the terminal's
// line-drawing set) and the colours (attributes only in Mono). Colour not
// wanted (as against a terminal without it) also draws in bold the text a
// colour told apart.
struct DrawingChoice {
  bool utf8 = true;
  ColorMode colors = ColorMode::Sixteen;
  bool boldForColors = false;
};

// The colour mode a terminal of these capabilities gets, colour wanted or not.
ColorMode colorModeFor(const TerminalCapabilities& terminal, bool colorWanted);

class FrameWriter {
 public:
  FrameWriter(TerminalCapabilities terminal, DrawingChoice choice);

  // The bytes that make the terminal show page, given the rectangles the
  // page scrolled since the last frame: the shortest of drawing the cells
  // that changed, scrolling the rectangles first (by a scroll region or by
  // deleting and inserting lines) and clearing the screen first. Clears and
  // draws everything when the terminal's content is not known (the first
  // frame, after forget).
  std::string frame(const TextPage& page, const std::vector<ScrollEvent>& scrolls);
  // The terminal's content is no longer ours (a repaint, a resize, the
  // terminal handed back and taken again): the next frame clears and draws
  // all of it.
  void forget();
  // The terminal's rows (a scroll region reset covers them all).
  void setTerminalRows(int rows) { terminalRows_ = rows; }

  // The text of the screen shown when the window is too small: each line at
  // the start of a row, from the top, cut to columns.
  std::string messageScreen(const std::vector<std::string>& lines, int columns);
  // Plain attributes and a normal cursor, for leaving the terminal.
  std::string leaving();
  // A capability filled in with parameters, its padding left out.
  static std::string filled(const std::string& capability, int first = 0, int second = 0);

 private:
  // How a cell looks: for a blank only its background (or reverse) counts,
  // as nothing else of it shows.
  struct Look {
    int foreground = -1;  // a colour number as the terminal counts them
    int background = -1;
    bool bold = false, blink = false, reverse = false, lineDrawing = false;
    bool blank = false;
    bool operator==(const Look&) const = default;
  };
  struct Cell {
    std::uint8_t character = 0;
    Look look;
    bool known = false;
    bool operator==(const Cell&) const = default;
  };
  // The terminal's state: attributes and colours set, where the cursor is.
  struct State {
    int foreground = -1, background = -1;  // -1: the terminal's default, or not known
    bool bold = false, blink = false, reverse = false;
    int lineDrawing = -1;     // -1 not known
    int row = 0, column = 0;  // 0: not known; column kPendingWrap: past the last column
    int cursorShown = -1;     // -1 not known, else the cursor's look
    int cursorStyle = -1;
  };
  // The ways a frame can begin, each tried on the picture of the terminal.
  enum class Opening { DrawOnly, ScrollRegion, ScrollLines, Clear };
  // What a frame changes besides its bytes, kept to go back to.
  struct Picture {
    std::vector<Cell> shown;
    State state;
    bool regionSet = false;
    int regionBottom = 0;
  };

  static bool shows(const Cell& shown, const Cell& wanted);
  Cell cellOf(const TextPage& page, int row, int column) const;
  Look lookOf(std::uint8_t attribute, bool blank) const;
  bool fits(const Look& wanted) const;
  bool onlyForegroundDiffers(const Look& wanted) const;
  void setLook(const Look& wanted);
  void setErasing(const Look& blank);
  void attributesOff();
  void moveTo(int row, int column);
  void moveToRow(int row);
  std::optional<std::string> rowMotion(int row) const;
  std::optional<std::string> columnMotion(int column) const;
  bool canRewriteGap(int row, int from, int to, const Look& next) const;
  void put(int row, int column);
  bool applyScroll(const ScrollEvent& scroll, bool byLines);
  void scrollByRegion(const ScrollEvent& scroll, const Look& freedLook, const Cell& freed);
  void scrollByLines(const ScrollEvent& scroll, const Look& freedLook);
  void shiftPicture(const ScrollEvent& scroll, const Cell& freed);
  std::optional<std::string> draw(Opening opening, const std::vector<ScrollEvent>& scrolls,
                                  const CursorState& cursor);
  Picture picture() const;
  void restore(const Picture& picture);
  Look clearingBlank() const;
  bool showsAll() const;
  void clearAll(const Look& blank);
  void drawRow(int row, const std::vector<Cell>& wanted);
  bool clearRowEnd(int row, int column, const std::vector<Cell>& wanted);
  void placeCursor(const CursorState& cursor);
  void resetRegion();
  void emit(const std::string& capability) { out_ += capability; }

  TerminalCapabilities terminal_;
  DrawingChoice choice_;
  std::array<std::string, 256> glyphs_;  // the bytes each CP437 character is sent as
  std::array<bool, 256> lineDrawing_{};  // sent in the line-drawing set
  std::vector<Cell> shown_;
  std::vector<Cell> wanted_;
  State state_;
  bool regionSet_ = false;
  int regionBottom_ = 0;  // the scroll region's last row, while one is set
  bool contentKnown_ = false;
  bool shortRegionReset_ = false;
  int terminalRows_ = kScreenRows;
  std::string out_;
  // The blanks written last, as offsets in out_: the text right after them
  // may set its foreground before them.
  std::size_t blanksStart_ = 0, blanksEnd_ = std::string::npos;
};

}  // namespace orvante
