/*
 * Collects one printout's byte stream at a time and delivers it when the printout ends. Each piece
 * written is kept in memory and, when a raw file is set, also appended there at once. Ending the
 * printout turns the collected stream into UTF-8 text and either takes the raw file's recorded
 * failure or pipes the text to a spooler process. Both routes report through a cause string, where
 * empty means success. Any other cause makes the whole text go to a fresh file, and the returned
 * message names both the cause and that file.
 */
#include "shared/console/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "shared/console/key.h"
#include "shared/settings/user_settings.h"
#include "shared/text/cp437.h"
#include "shared/text/shown_value.h"

extern char** environ;

namespace orvante {
namespace {

// The first name carries no number, so the numbered ones run from -2 to -100.
constexpr int kMaxSameSecondPrintouts = 100;  // PRINTOUT-...-2.TXT and so on
constexpr std::size_t kMaxCauseLength = 120;
constexpr const char* kTitleOption = "-t";  // the spooler's job title
constexpr const char* kQueueOption = "-d";  // the spooler's queue

std::string errnoText(int error) {
  return std::strerror(error);
}

// Writes all of text to fd; false with errno set on failure.
bool writeAll(int fd, std::string_view text) {
  // A write may take only part of the text, so the rest is offered again until nothing is left.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads to end of file; a read error also ends it, and what came before is returned.
std::string readAll(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > kMaxCauseLength) line.resize(kMaxCauseLength);
  return line;
}

// Ignores SIGPIPE while it lives: a spooler that ends early must not end us.
class IgnoreBrokenPipe {
 public:
  // With the signal ignored, writing to a closed pipe fails with EPIPE, which writeAll reports as
  // false.
  IgnoreBrokenPipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  ~IgnoreBrokenPipe() { std::signal(SIGPIPE, previous_); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  void (*previous_)(int);
};

std::string withFullStop(const std::string& text) {
  return !text.empty() && text.back() == '.' ? text : text + ".";
}

std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string printoutText(std::string_view stream) {
  std::string out;
  bool wide = false;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // Unsigned, so that glyphs from 128 up are not taken for control characters below.
    auto c = static_cast<std::uint8_t>(stream[i]);
    if (c == kEnter || c == kLineFeed) {
      out += '\n';
      wide = false;
      // CR LF counts as one line end: "A", CR, LF, "B" gives two lines with no empty one between.
      if (c == kEnter && i + 1 < stream.size() && stream[i + 1] == kLineFeed) ++i;
    } else if (c == kFormFeed) {
      out += '\f';
      wide = false;
    } else if (c == kDoubleWidth) {
      wide = true;
    } else if (c == kTab) {
      out += '\t';
    } else if (c < ' ') {
      // other control characters do nothing on the printer; 127 is the
      // house, a character of a job's text like any other glyph
    } else {
      appendUtf8(out, cp437ToUnicode(c));
      // In wide mode "AB" becomes "A B " with a trailing space; tabs are not widened.
      if (wide) out += ' ';
    }
  }
  return out;
}

std::string withoutClosingPageBreak(std::string text) {
  // Only one form feed goes, with the line ends after it: "a\n\f\n" becomes "a\n". Text that is
  // empty or all line feeds is returned unchanged.
  std::size_t last = text.find_last_not_of('\n');
  if (last != std::string::npos && text[last] == '\f') text.erase(last);
  return text;
}

std::string runSpooler(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& text) {
  int input[2];
  int errors[2];
  // Close-on-exec keeps the child from inheriting our ends; holding the write end of its own
  // input, it would never see that input end. The copies dup2 makes stay open.
  if (::pipe2(input, O_CLOEXEC) != 0) return errnoText(errno);
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(input[0]);
    ::close(input[1]);
    return errnoText(error);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawnError = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  // Our copies of the child's ends are closed next: with errors[1] still open here, readAll would
  // never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(errors[1]);
  if (spawnError != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    if (spawnError == ENOENT) return "the print spooler " + program + " was not found";
    return program + ": " + errnoText(spawnError);
  }
  bool written;
  int writeError;
  {
    IgnoreBrokenPipe guard;
    written = writeAll(input[1], text);
    // Saved before the guard and the closes can change errno; it is used only when the write
    // failed.
    writeError = errno;
  }
  ::close(input[1]);
  // The spooler's input is already closed here, so one that reads to the end can finish and let
  // this read end too.
  std::string errorText = readAll(errors[0]);
  ::close(errors[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Success needs both exit status 0 and the whole text written. Otherwise the spooler's own first
  // error line is preferred, then the write error, then how the process ended.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written) return "";
  if (!errorText.empty()) return firstLine(errorText);
  if (!written) return program + ": " + errnoText(writeError);
  if (WIFEXITED(status))
    return program + " ended with status " + std::to_string(WEXITSTATUS(status));
  return program + " was stopped by signal " + std::to_string(WTERMSIG(status));
}

Printer::Printer(PrinterSettings settings) : settings_(std::move(settings)) {
  // A raw file given by the caller wins over the user's settings.
  if (!settings_.followUserSettings || !settings_.rawFile.empty()) return;
  std::optional<EffectiveSetting> printer;
  try {
    printer = readUserSettings(processEnvironment()).printer;
  } catch (const SettingsError&) {
    return;  // refused before any printer is made
  }
  if (!printer) return;
  if (printer->value.starts_with(kPrinterFilePrefix)) {
    settings_.rawFile = printer->value.substr(kPrinterFilePrefix.size());
  } else {
    settings_.queue = printer->value;
  }
}

void Printer::write(std::string_view bytes) {
  // Kept even when a raw file is used, so that a failure there can still save the whole printout.
  printout_.append(bytes);
  if (!settings_.rawFile.empty()) appendToRawFile(bytes);
}

void Printer::appendToRawFile(std::string_view bytes) {
  // After one failure the rest of this printout skips the file; finish() clears the failure, so
  // the next one tries again.
  if (!rawFailure_.empty()) return;
  int fd = ::open(settings_.rawFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  int error = 0;
  if (fd < 0 || !writeAll(fd, bytes)) error = errno;
  // A failed close counts as a failed write, but an earlier error keeps its place as the cause.
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    rawFailure_ = "the printer file " + shownValue(settings_.rawFile) + " cannot be written (" +
                  errnoText(error) + ")";
  }
}

std::string Printer::finish(std::string_view title) {
  std::string text = printoutText(printout_);
  printout_.clear();
  std::string cause;
  if (!settings_.rawFile.empty()) {
    cause = rawFailure_;
    rawFailure_.clear();
  } else {
    std::vector<std::string> arguments;
    if (!title.empty()) arguments = {kTitleOption, std::string(title)};
    if (!settings_.queue.empty()) {
      arguments.insert(arguments.end(), {kQueueOption, settings_.queue});
    }
    // Only the spooler's text loses the closing page break; a copy kept in a file still has it.
    cause = runSpooler(settings_.spooler, arguments, withoutClosingPageBreak(text));
  }
  if (cause.empty()) return "";
  return keepInFile(text, cause);
}

std::string Printer::keepInFile(const std::string& text, const std::string& cause) {
  const std::string failed = "Printing failed: " + withFullStop(cause);
  std::string stem = settings_.dataPrefix + "PRINTOUT-" + timeStamp();
  std::string path;
  int fd = -1;
  for (int n = 1; n <= kMaxSameSecondPrintouts && fd < 0; ++n) {
    path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".TXT";
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL refuses a name already in use, so no earlier printout is overwritten. Only that case
    // moves on to the next number; another error would meet every name alike.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    return failed + " The printout could not be kept in " + shownValue(path) +
           " either: " + errnoText(errno) + ".";
  }
  bool written = writeAll(fd, text);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    // A cut printout is no kept copy: it goes, and the message says so.
    ::unlink(path.c_str());
    return failed + " The printout could not be kept in " + shownValue(path) +
           " either: " + errnoText(error) + ".";
  }
  return failed + " The printout is kept in " + shownValue(path) + ".";
}

}  // namespace orvante
