// shared/console: the 80x25 page the screens draw on, the keyboard, the
// printer and the clock, and the backends behind them (the terminal, and a
// headless one for the tests).
//
// The console every screen of the suite draws on: the PC text page with its
// print position, colours and cursor, the keyboard, the bell, the printer and
// the clock. All screen code goes through this class; only a backend talks to
// a real terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shared/console/console_backend.h"
#include "shared/console/key.h"
#include "shared/console/text_page.h"

namespace orvante {

inline constexpr int kPrintZoneWidth = 14;  // zones start at 1, 15, 29, 43, 57, 71
inline constexpr int kLastScrollingRow = 24;

// Text of a number as print shows it: a space or a minus, the digits, a space.
std::string numberText(long value);
// printFormatted's layouts, as text (also used for printer lines).
std::string formatUsing(std::string_view format, std::string_view text);
std::string formatUsing(std::string_view format, long number);

// The video BIOS register words of a window scroll or clear (as the constant
// tables hold them): AX = function (6 up, 7 down) and line count, BX = blank
// attribute in the high byte, CX = top-left row/column, DX = bottom-right
// row/column, both counted from 0.
struct ScrollRegisters {
  std::uint16_t ax, bx, cx, dx;
};

class Console {
 public:
  explicit Console(ConsoleBackend& backend) : backend_(backend) {}

  // Colours: foreground 0-15, 16-31 blinking; background 0-7.
  void setColor(int foreground) { foreground_ = foreground; }
  void setColor(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
  }
  void setBackground(int background) { background_ = background; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  std::uint8_t currentAttribute() const { return makeAttribute(foreground_, background_); }

  void clearScreen();
  void moveCursor(int row, int column);
  void moveCursor(int row, int column, bool visible);
  void showCursor(bool visible);
  void setCursorShape(int startLine, int endLine);
  int cursorRow() const { return page_.cursor.row; }
  int cursorColumn() const { return column_; }

  // print items. Each call continues where the last one stopped; endLine()
  // ends the line (the print statement without a trailing semicolon).
  void print(std::string_view text);
  void printNumber(long value);
  void printSpaces(int count);
  void printTab(int column);
  void printZone();
  void endLine();
  void printLine(std::string_view text) {
    print(text);
    endLine();
  }
  void printFormatted(std::string_view format, std::string_view text);
  void printFormatted(std::string_view format, long number);

  void scrollWindow(ScrollDirection direction, int lines, std::uint8_t attribute, int top, int left,
                    int bottom, int right);
  void scrollWindow(const ScrollRegisters& registers);

  void setCellAttribute(int row, int column, std::uint8_t attribute);
  void setCellCharacter(int row, int column, std::uint8_t character);

  // Keyboard. readKey waits until a key arrives and returns it whole;
  // waitKey returns only its first character (0 for an extended key).
  Key readKey();
  std::uint8_t waitKey() { return readKey().ch; }
  // readKey with the terminal's cursor at row, column while it waits (on the
  // row of a choosing bar, where screen readers and magnifiers follow it);
  // the print position and the cursor are as they were afterwards.
  Key readKeyWithCursorAt(int row, int column);
  Key pollKey();
  // readKey, asking check before the wait and every half second while it
  // lasts (see ConsoleBackend::nextKeyUnless): nothing when check said true,
  // having done work the page may have to show.
  std::optional<Key> readKeyUnless(const WaitCheck& check);

  // The prompt unchanged, then a line typed with echo until Enter.
  std::string inputLine(std::string_view prompt);
  // As inputLine, but Esc gives up the question: nothing is returned then.
  std::optional<std::string> inputLineOrEscape(std::string_view prompt);
  // As inputLine, asking again until the answer is a whole number.
  long inputNumber(std::string_view prompt);

  void beep();
  void playTune();  // the two-note chirp

  // Printer: one line, with the control characters 12, 13 and 14 passed
  // through, ended with CR LF; printerFinish ends one printout, its title
  // naming the spooler's job, the screen shown first.
  void printerLine(std::string_view text);
  // Printer text without a line end (a closing line before a form feed).
  void printerText(std::string_view text) { backend_.printerWrite(text); }
  std::string printerFinish(std::string_view title);

  std::string environment(const std::string& name) { return backend_.environment(name); }
  std::optional<std::string> lookupEnvironment(const std::string& name) {
    return backend_.lookupEnvironment(name);
  }
  // The same as a lookup, for the settings to read the environment through.
  std::function<std::optional<std::string>(const std::string&)> environmentLookup() {
    return [this](const std::string& name) { return lookupEnvironment(name); };
  }
  std::string systemDate() { return backend_.systemDate(); }
  std::string systemTime() { return backend_.systemTime(); }
  // Ends this program and starts another of the suite; see ConsoleBackend.
  std::string startProgram(const std::string& name);

  // Shows the page now (keys and hand-over do this themselves).
  void present() { backend_.present(page_); }

  const TextPage& page() const { return page_; }

  // A message the program ended with, printed again after the terminal is
  // restored so that it stays readable.
  void setExitMessage(std::string message) { exitMessage_ = std::move(message); }
  const std::string& exitMessage() const { return exitMessage_; }
  // The program's last line on a good ending, printed again on the restored
  // terminal so that it stays on the screen the program was started from.
  void setClosingLine(std::string line) { closingLine_ = std::move(line); }
  const std::string& closingLine() const { return closingLine_; }

 private:
  std::optional<std::string> readLine(std::string_view prompt, bool escapeGivesUp);
  void putCharacter(std::uint8_t c);
  void newLine();
  void wrapIfPending();

  ConsoleBackend& backend_;
  TextPage page_;
  int foreground_ = 7;
  int background_ = 0;
  int column_ = 1;  // print position; 81 after column 80 was written (wrap pending)
  std::string exitMessage_;
  std::string closingLine_;
};

}  // namespace orvante
