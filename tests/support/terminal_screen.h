// What a terminal shows, cell by cell, and how the 80x25 page must look on
// it: the cells of tmux's capture with its colour escapes, and a small model
// of a terminal screen that takes the bytes a program sends (cursor moves,
// erasing, scroll regions and scrolls, the line-drawing set, graphic
// renditions, the cursor shown or hidden) and keeps the cells they leave.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/console/text_page.h"

namespace orvante::test {

// A cell as the terminal shows it: its text (UTF-8) and its attributes.
struct ShownCell {
  std::string text = " ";
  int foreground = -1;  // -1: the terminal's default
  int background = -1;
  bool bold = false, blink = false, reverse = false;
};

// The pen after a graphic rendition (the parameters of CSI ... m).
void applyGraphicRendition(const std::string& parameters, ShownCell& pen);

// The rows of tmux's capture with its escapes (capture-pane -e), cell by
// cell. The capture sends an attribute only where it changes, from one row to
// the next too, and leaves out a row's blanks after its last character.
std::vector<std::vector<ShownCell>> shownCells(const std::string& capture);

// How a terminal draws the page's colours. None: a terminal without colours
// (reverse video, bold for the bright colours); NotWanted: NO_COLOR (bold
// also for every other colour but white).
enum class Colors { Sixteen, EightAndBold, None, NotWanted };

// The differences between the cells a terminal shows and the page, one line
// each (the first dozen): every character (but those drawn as an ASCII
// stand-in), the colours and attributes of every character, the background
// (or reverse video) of every blank. Cells left out past a row's end can
// only be told to be blank.
std::string differences(const std::vector<std::vector<ShownCell>>& rows, const TextPage& page,
                        Colors colors);

// The habits of the terminal the model is: what its terminfo flags say.
struct TerminalHabits {
  bool autoMargins = true;           // am: writing the last column wraps
  bool lateWrap = true;              // xenl: ... only at the next character
  bool backgroundColorErase = true;  // bce: erased cells take the background set
  int rows = kScreenRows;
  int columns = kScreenColumns;
};

class TerminalScreen {
 public:
  // A screen showing what a program does not know: every cell '#' in
  // magenta on green, the cursor at the top left, line drawing in the G1
  // set (as enabling it, enacs, leaves it).
  explicit TerminalScreen(TerminalHabits habits = {});

  void write(std::string_view bytes);

  // Rows and columns count from 1.
  const ShownCell& cell(int row, int column) const;
  std::vector<std::vector<ShownCell>> rows() const { return cells_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStyle() const { return cursorStyle_; }  // DECSCUSR, -1 never set
  // The sequences and control bytes the model does not know, as sent (ESC
  // as \E): a test fails on them rather than trust a picture they may spoil.
  const std::vector<std::string>& unknown() const { return unknown_; }
  // The lines the terminal moved, whichever way it was made to (a scroll
  // region and a line feed, scrolling by lines, deleting or inserting lines).
  int linesMoved() const { return linesMoved_; }

 private:
  ShownCell erased() const;
  void print(const std::string& glyph);
  void lineFeed();
  void reverseIndex();
  void scrollUp(int lines);
  void scrollDown(int lines);
  void deleteLines(int lines);
  void insertLines(int lines);
  void eraseCells(int row, int from, int to);
  void moveTo(int row, int column);
  std::size_t controlSequence(std::string_view bytes, std::size_t at);
  std::size_t escape(std::string_view bytes, std::size_t at);
  void noteUnknown(std::string_view sequence);

  TerminalHabits habits_;
  std::vector<std::vector<ShownCell>> cells_;
  ShownCell pen_;
  int row_ = 1, column_ = 1;
  bool wrapPending_ = false;
  int top_ = 1, bottom_;
  bool lineDrawing_[2] = {false, true};  // G0, G1
  int shifted_ = 0;                      // the set in use: G0, or G1 after SO
  bool cursorVisible_ = true;
  int cursorStyle_ = -1;
  int linesMoved_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace orvante::test
