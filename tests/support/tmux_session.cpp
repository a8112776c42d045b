/*
 * Runs a program inside a private, detached tmux server and drives it by starting one short tmux
 * command per request. The constructor writes the configuration and starts a shell that runs the
 * program and then records its exit status in a file. Keys go in through send-keys, and screens
 * come back as captured text. The two waits poll, one the captured screen and the other the status
 * file. The destructor ends the server before it removes the directory that holds its socket.
 */
#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace orvante::test {

std::string systemDateUtc() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &parts);
  return text;
}
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
// One fixed name is enough for all sessions, because each has its own server behind its own
// socket.
const char* const kSessionName = "orvante";

// A word for sh -c, quoted so that the shell takes it as it is.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Forks, runs argv[0] as found on PATH and collects its output through a pipe. argv must hold at
// least the program's name. A failed pipe or fork throws, while a program that cannot be run shows
// as status 127.
std::string runCommand(const std::vector<std::string>& argv, int* status) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    close(output[0]);
    close(output[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp failed. _exit leaves out the parent's exit handlers and buffered
    // output, which the child has a copy of.
    _exit(127);
  }
  // The parent must give up its own write end, or the read below would never see the end of the
  // output. Reading comes before waitpid because a child that fills the pipe would otherwise block
  // while the parent waits for it.
  close(output[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(output[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(output[0]);
  int result = 0;
  waitpid(child, &result, 0);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

namespace {

// Rows count from 1: in "a\nb\n" row 2 starts at 2 and ends at 3, giving "b". A row past the text
// gives an empty string, and a last line without a newline is taken to its end.
std::string lineOf(const std::string& text, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

bool TmuxSession::available() {
  int status = -1;
  runCommand({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& programPath, const std::string& dataPrefix,
                         const std::map<std::string, std::string>& environment,
                         const std::vector<std::string>& arguments, int columns, int rows) {
  // The server's socket, its configuration and the exit status all live in
  // a directory of the session's own, removed with it.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvante-tmux-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory for the tmux session");
  }
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  configFile_ = directory_ + "/tmux.conf";
  // No status line (the pane is the whole 80x25), and a pane whose program
  // ended stays, so that its last screen and exit status can be read.
  std::ofstream(configFile_) << "set -g status off\nset -g remain-on-exit on\n";

  std::map<std::string, std::string> settings = {{"CAL", dataPrefix},
                                                 {"TERM", "xterm-256color"},
                                                 {"LANG", "C.UTF-8"},
                                                 {"PATH", "/usr/bin:/bin"},
                                                 {"HOME", directory_},
                                                 // a shell run in the pane keeps no history
                                                 // file, which it would write as it is hung up
                                                 {"HISTFILE", ""}};
  // The caller's environment wins over the defaults above. CAL is erased after this, so kUnsetCal
  // holds even if the environment names it.
  for (const auto& [name, value] : environment) settings[name] = value;
  if (dataPrefix == std::string(kUnsetCal)) settings.erase("CAL");
  // The program runs under a shell that writes its exit status to a file
  // when it ends: tmux's own record of a dead pane's status is not always
  // there to read.
  statusFile_ = directory_ + "/status";
  // env -i starts from an empty environment, so the program sees the settings listed here and not
  // the test runner's own variables.
  std::string run = "env -i";
  for (const auto& [name, value] : settings) run += " " + shellQuoted(name + "=" + value);
  run += " " + shellQuoted(programPath);
  for (const std::string& argument : arguments) run += " " + shellQuoted(argument);
  // The $? stays outside the quotes so that the shell fills it in. This second command also keeps
  // the shell alive as the program's parent, which programPid depends on.
  run += "; echo $? > " + shellQuoted(statusFile_);
  std::vector<std::string> command = {
      "new-session",        "-d", "-s", kSessionName, "-x", std::to_string(columns), "-y",
      std::to_string(rows), "sh", "-c", run};
  int status = 0;
  tmux(command, &status);
  // This status tells only whether tmux made the session. A program that then fails to start shows
  // up through waitForExit.
  if (status != 0) throw std::runtime_error("tmux could not start " + programPath);
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"});
  // With an error code, remove_all reports a file system failure there and does not throw it out
  // of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> arguments, int* status) {
  // The socket and configuration go before the command's own words, so that every call reaches
  // this session's server.
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_, "-f", configFile_});
  return runCommand(arguments, status);
}

void TmuxSession::type(const std::string& text) {
  // With -l the text is sent literally: "Enter" types five letters, where press would send the
  // key.
  tmux({"send-keys", "-t", kSessionName, "-l", text});
}

void TmuxSession::press(const std::vector<std::string>& keyNames) {
  std::vector<std::string> command = {"send-keys", "-t", kSessionName};
  command.insert(command.end(), keyNames.begin(), keyNames.end());
  tmux(command);
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is looked at before the clock, so even a zero timeout checks once. The rows are
    // joined by newlines, so text that runs across two rows is not found.
    if (screen().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream statusIn(statusFile_);
    int status = -1;
    // The shell creates the file before it writes the number, so a missing or still empty file
    // just means another round. A shell's status is never negative, which keeps -1 free for the
    // timeout.
    if (statusIn >> status) return status;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::screen() {
  return tmux({"capture-pane", "-p", "-t", kSessionName});
}

std::string TmuxSession::screenWithHistory() {
  // "-S -" starts the capture at the beginning of the history.
  return tmux({"capture-pane", "-p", "-S", "-", "-t", kSessionName});
}

std::string TmuxSession::screenWithColors() {
  // The -e escapes are the form shownCells reads.
  return tmux({"capture-pane", "-p", "-e", "-t", kSessionName});
}

std::pair<int, int> TmuxSession::cursorPosition() {
  std::string at = tmux({"display-message", "-p", "-t", kSessionName, "#{cursor_y} #{cursor_x}"});
  int row = -1, column = -1;
  std::sscanf(at.c_str(), "%d %d", &row, &column);
  // tmux counts from 0, so "0 0" becomes row 1, column 1. An answer that cannot be read leaves -1
  // in both and returns 0, 0.
  return {row + 1, column + 1};
}

int TmuxSession::programPid() {
  std::string shell = tmux({"display-message", "-p", "-t", kSessionName, "#{pane_pid}"});
  int shellPid = std::atoi(shell.c_str());
  if (shellPid <= 0) return -1;
  // The pane's own process is the shell. env replaces itself with the program under the same
  // process id, so the shell's first child, as Linux lists it under /proc, is the program.
  std::ifstream children("/proc/" + std::to_string(shellPid) + "/task/" + std::to_string(shellPid) +
                         "/children");
  int child = -1;
  if (children >> child) return child;
  return -1;
}

void TmuxSession::writeToTerminal(const std::string& text) {
  // The answer ends in a newline, which must go before it can be used as a device path. What is
  // written there reaches tmux like the program's own output.
  std::string tty = tmux({"display-message", "-p", "-t", kSessionName, "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  std::ofstream(tty) << text << std::flush;
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

std::string TmuxSession::row(int row) {
  // Each call takes a fresh capture, so two rows read one after the other may come from different
  // moments.
  return lineOf(screen(), row);
}
std::string TmuxSession::rowWithColors(int row) {
  return lineOf(screenWithColors(), row);
}

}  // namespace orvante::test
