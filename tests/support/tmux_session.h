// End-to-end runs in a real terminal: a program of the suite started in a
// detached tmux session of exactly 80x25 (TERM=xterm-256color, LANG=C.UTF-8,
// CAL naming a data directory), driven with keys and read back as text, with
// or without its colour escapes. Each session has a tmux server of its own,
// ended with the session, and a temporary directory of its own (the
// server's socket, the program's HOME), removed with it.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvante::test {

// Runs a program with its arguments (no shell), standard input from
// /dev/null; returns its standard output and error together. status gets its
// exit status (-1 when it did not exit normally).
std::string runCommand(const std::vector<std::string>& argv, int* status = nullptr);

#ifdef ORVANTE_BIN_DIR
// The path of a program of this build.
inline std::string suiteProgram(const std::string& name) {
  return std::string(ORVANTE_BIN_DIR) + "/" + name;
}
#endif

// Today as the programs take it under TZ=UTC, MM-DD-YYYY.
std::string systemDateUtc();

// A dataPrefix for TmuxSession that leaves CAL unset.
inline constexpr const char* kUnsetCal = "\x01unset";

class TmuxSession {
 public:
  // True when a tmux program can be run.
  static bool available();

  // Starts the program at programPath (see suiteProgram) with CAL set to
  // dataPrefix (left unset when it is kUnsetCal) and the extra environment
  // and arguments given, in a terminal of columns x rows.
  TmuxSession(const std::string& programPath, const std::string& dataPrefix,
              const std::map<std::string, std::string>& environment = {},
              const std::vector<std::string>& arguments = {}, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types text as it is (UTF-8).
  void type(const std::string& text);
  // Presses keys by tmux's names: Enter, Escape, Up, Down, PageDown, F1, ...
  void press(const std::vector<std::string>& keyNames);

  // Waits until the screen shows text (polling); false when it did not
  // within the timeout.
  bool waitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the program has ended; its exit status, or -1 on timeout.
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // The screen as UTF-8 text, one line per row.
  std::string screen();
  // The screen with the lines scrolled off its top before it.
  std::string screenWithHistory();
  // The same with the terminal's colour and attribute escapes.
  std::string screenWithColors();
  // Where the terminal's cursor is: row and column, counted from 1.
  std::pair<int, int> cursorPosition();
  // The process id of the program started (the child of the pane's shell),
  // -1 when it has none (any more).
  int programPid();
  // Writes text straight to the terminal, behind the program's back.
  void writeToTerminal(const std::string& text);

  // Resizes the terminal.
  void resize(int columns, int rows);
  // One row (1-25) of screen() / screenWithColors().
  std::string row(int row);
  std::string rowWithColors(int row);

 private:
  std::string tmux(std::vector<std::string> arguments, int* status = nullptr);

  std::string directory_;  // the session's own: its socket, configuration and status file
  std::string socket_;
  std::string configFile_;
  std::string statusFile_;
};

}  // namespace orvante::test
