// The console on a real terminal, drawn in the terms of its terminfo
// description: shows the text page (only the cells that changed, moving
// scrolled rectangles instead of redrawing them; see FrameWriter), reads and
// decodes the keyboard, rings the bell, prints, and hands over to another
// program of the suite. The only part of the suite that knows the terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/console/console_backend.h"
#include "shared/console/frame_writer.h"
#include "shared/console/key_decoder.h"
#include "shared/console/printer.h"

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
  std::optional<Key> nextKeyUnless(const TextPage& page, const WaitCheck& check) override;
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
  void resume();
  void takeTerminal();
  void leaveTerminal();
  void suspend();
  void repaint();
  bool consoleKey(Key key);
  bool takeScreenKey(Key& key);
  std::optional<Key> keyWatching(const WaitCheck* check);
  int terminalRows() const;
  void redrawAll();
  void showTooSmall();
  void checkSize();
  void serviceSignals();
  bool readInput(int timeoutMs);
  void throwIfHungUp();

  bool active_ = false;
  bool utf8_ = true;
  bool tooSmall_ = false;
  bool presented_ = false;  // a page of the program's has been shown
  int endingSignal_ = 0;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  TerminalCapabilities terminal_;
  std::optional<FrameWriter> writer_;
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
