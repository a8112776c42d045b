// The console on a real terminal, through ncursesw: shows the text page
// (only the cells that changed, moving scrolled rectangles instead of
// redrawing them), reads and decodes the keyboard, rings the bell, prints,
// and hands over to another program of the suite. The only part of the suite
// that knows curses.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console_backend.h"
#include "console/key_decoder.h"
#include "console/printer.h"

struct screen;  // curses' SCREEN

namespace orvante {

class TerminalBackend : public ConsoleBackend {
 public:
  // Takes over the terminal on standard input and output. Throws
  // std::runtime_error when it cannot be used (unknown terminal type).
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back as it was found; safe to call more than once.
  void restore();
  // The reason the last hand-over failed, for the program's last words.
  const std::string& handOverFailure() const { return handOverFailure_; }
  // The signal that ended the run (SIGHUP when the terminal went away,
  // SIGINT for Ctrl-C on the too-small screen), 0 when none did.
  int endingSignal() const { return endingSignal_; }

  // ConsoleBackend
  void present(TextPage& page) override;
  Key nextKey(const TextPage& page) override;
  Key pollKey() override;
  void bell() override;
  void chirp() override { bell(); }
  void printerWrite(std::string_view bytes) override { printer_.write(bytes); }
  std::string printerFinish(std::string_view title) override { return printer_.finish(title); }
  std::string environment(const std::string& name) override;
  std::optional<std::string> lookupEnvironment(const std::string& name) override;
  std::string systemDate() override;
  std::string systemTime() override;
  std::string startProgram(const std::string& name) override;

 private:
  enum class ColorMode { Mono, Eight, Sixteen };
  // A cell as shown: the page's character and attribute, with blanks in one
  // canonical colour (a space looks the same in any foreground).
  struct ShownCell {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool known = false;  // false: the terminal's content here is not ours
    friend bool operator==(const ShownCell&, const ShownCell&) = default;
  };

  void resume();
  void leaveTerminal();
  void suspend();
  void repaint();
  bool consoleKey(Key key);
  bool takeScreenKey(Key& key);
  void setUpColors();
  int colorPair(int foreground, int background) const;
  void drawCell(int row, int column, ShownCell cell);
  void drawChanges(const TextPage& page);
  void placeCursor(const CursorState& cursor);
  void forgetShown();
  void redrawAll();
  void showTooSmall();
  void checkSize();
  void serviceSignals();
  bool readInput(int timeoutMs);
  void throwIfHungUp();

  ::screen* screen_ = nullptr;
  bool active_ = false;
  bool utf8_ = true;
  ColorMode colorMode_ = ColorMode::Mono;
  bool pairZeroIsWhiteOnBlack_ = false;
  bool tooSmall_ = false;
  int endingSignal_ = 0;
  int shownShape_ = -1;  // the cursor shape last set (a DECSCUSR number), -1 none yet
  std::array<ShownCell, kScreenRows * kScreenColumns> shown_{};
  TextPage lastPage_;
  KeyDecoder decoder_;
  Printer printer_;
  std::string handOverFailure_;
};

// Today as MM-DD-YYYY: ORVANTE_DATE when it holds such a date (a run on a
// day of a test's choosing), otherwise the clock's. The screens and the
// commands without them take it alike.
std::string systemDateText();

}  // namespace orvante
