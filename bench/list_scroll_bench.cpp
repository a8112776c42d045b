// How many bytes orv sends to the terminal for each change of its screen,
// against the least the change needs (its limit). Runs orv on 40 jobs under
// a pseudo-terminal of 80x25 (TERM=xterm-256color) and counts the output of
// the first screen, the job list, one-line scrolls down and up, a page and a
// full redraw; the same keys run in-process on the headless console give the
// pages before and after each step, and from them the limit in the
// terminal's own terms (its terminfo strings):
//   - every row that changed: a move to its first changed cell and its
//     UTF-8 text to the last changed cell, with a colour sent only where the
//     foreground (or the background) changes;
//   - a step that scrolled a rectangle by one row: the scroll region set, a
//     move to its edge row, one line feed (reverse index upwards), the rows
//     then still wrong as above, and the region reset in its short form;
//   - the first screen: the screen cleared, then its rows as above.
// Two job lists: rows of several colours (each priority its colour, the box
// lines white) and rows of one colour (every job of the white priority).
// Target: every step at most 1.1 times its limit.
//
// Usage: list_scroll_bench [--program PATH] [--show]
//   --program  the program to run (default: orv of this build)
//   --show     also print the bytes of each steady one-line scroll, escaped
// Exit status 0 when the target is met, 1 when not, 2 on a setup failure.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/store/data_dir.h"
#include "shared/text/cp437.h"

// Last: term.h names capabilities by macros.
#include <term.h>
#undef lines

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 40;
constexpr int kQuietMs = 400;  // output has ended when none came for this long
constexpr int kLongestWaitMs = 10000;
constexpr double kTargetRatio = 1.1;
constexpr const char* kToday = "07-22-1987";
constexpr int kFutureRecordBytes = 75;

// A program under a pseudo-terminal, with its output counted.
class PtyRun {
 public:
  PtyRun(const std::string& program, const std::vector<std::string>& environment) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(2);
    }
    if (pid_ == 0) {
      clearenv();
      for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      std::perror(program.c_str());
      _exit(127);
    }
  }
  ~PtyRun() {
    kill(pid_, SIGTERM);
    readUntilQuiet();
    waitpid(pid_, nullptr, 0);
    close(master_);
  }

  void send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("write");
    }
  }

  // Reads until the program has been silent for kQuietMs; the byte count.
  std::size_t readUntilQuiet() {
    std::size_t total = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      pollfd watched{master_, POLLIN, 0};
      if (poll(&watched, 1, kQuietMs) <= 0) return total;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return total;
      total += static_cast<std::size_t>(n);
      last_.append(buffer, static_cast<std::size_t>(n));
      auto waited = std::chrono::steady_clock::now() - start;
      if (waited > std::chrono::milliseconds(kLongestWaitMs)) return total;
    }
  }

  std::size_t measure(const std::string& keys) {
    last_.clear();
    send(keys);
    return readUntilQuiet();
  }
  const std::string& lastOutput() const { return last_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string last_;
};

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// CURDAT.OVT with kJobs jobs over three functions, of all five priorities
// (or, with oneColor, all of the white priority E).
std::string currentJobsFile(bool oneColor) {
  std::string crlf = "\r\n";
  std::string file =
      quoted("07-22-1987") + "," + quoted("12:00:00") + "," + std::to_string(kJobs) + ",0" + crlf;
  for (int color : {4, 6, 2, 3, 7}) file += std::to_string(color) + crlf;
  const char* names[15] = {"Home", "Work", "Garden"};
  for (int slot = 0; slot < 15; ++slot) {
    file += quoted(names[slot] != nullptr ? names[slot] : "xxxxxx") + crlf;
  }
  for (int job = 1; job <= kJobs; ++job) {
    int function = (job % 3) + 1;
    int priority = oneColor ? 5 : (job % 5) + 1;
    file += "1," + std::to_string(function) + "," + std::to_string(priority) + "," +
            quoted(" 7-22-87") + crlf;
    std::string description = "Job number " + std::to_string(job) + " of the benchmark list";
    description.resize(55, ' ');
    file += description + crlf;
  }
  return file;
}

// FUTDAT.OVT holding only its header: nothing due, no job records.
std::string emptyFutureFile() {
  std::string header(kFutureRecordBytes, ' ');
  header.replace(0, 8, "12-31-99");
  auto put16 = [&](int at, int value) {
    header[at] = static_cast<char>(value & 0xFF);
    header[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  put16(8, 1);   // lastRecord
  put16(10, 0);  // nextDueRecord
  put16(18, 0);  // deletedCount
  header.replace(73, 2, "V4");
  return header;
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 27) {
      text += "\\E";
    } else if (c < 32 || c == 127) {
      text += "^" + std::string(1, static_cast<char>(c ^ 64));
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The headless console, keeping the page at every key wait and the
// rectangles scrolled before it.
class PagesBackend : public orvante::HeadlessBackend {
 public:
  void present(orvante::TextPage& page) override {
    for (const orvante::ScrollEvent& e : page.takeScrolls()) pending_.push_back(e);
    HeadlessBackend::present(page);
  }
  orvante::Key nextKey(const orvante::TextPage& page) override {
    pages.push_back(page);
    scrolls.push_back(pending_);
    pending_.clear();
    return HeadlessBackend::nextKey(page);
  }
  std::vector<orvante::TextPage> pages;
  std::vector<std::vector<orvante::ScrollEvent>> scrolls;

 private:
  std::vector<orvante::ScrollEvent> pending_;
};

// The least a terminal of the terminfo description set up needs for a
// change of page.
class Limit {
 public:
  std::size_t firstScreen(const orvante::TextPage& page) const {
    return text("clear").size() + rows(orvante::TextPage(), page);
  }
  std::size_t step(const orvante::TextPage& before, const orvante::TextPage& after,
                   const std::vector<orvante::ScrollEvent>& scrolls) const {
    std::size_t least = rows(before, after);
    for (const orvante::ScrollEvent& e : scrolls) {
      if (e.lines != 1) continue;
      orvante::TextPage moved = before;
      bool up = e.direction == orvante::ScrollDirection::Up;
      for (int r = e.top; r <= e.bottom; ++r) {
        int from = up ? r + 1 : r - 1;
        bool freed = from < e.top || from > e.bottom;
        for (int c = 1; c <= orvante::kScreenColumns; ++c) {
          moved.put(r, c, freed ? ' ' : before.character(from, c),
                    freed ? e.attribute : before.attribute(from, c));
        }
      }
      std::size_t framing = param("csr", e.top - 1, e.bottom - 1).size() +
                            text(up ? "ind" : "ri").size() + std::string("\x1b[r").size();
      least = std::min(least, framing + rows(moved, after));
    }
    return least;
  }

 private:
  static std::string text(const char* name) {
    char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? "" : value;
  }
  static std::string param(const char* name, int a, int b = 0) {
    return tiparm(text(name).c_str(), a, b);
  }
  static bool blank(std::uint8_t c) { return c == 0 || c == ' ' || c == 255; }
  static bool same(const orvante::TextPage& a, const orvante::TextPage& b, int r, int c) {
    if (blank(a.character(r, c)) && blank(b.character(r, c))) {
      return (a.attribute(r, c) & 0x70) == (b.attribute(r, c) & 0x70);
    }
    return a.character(r, c) == b.character(r, c) && a.attribute(r, c) == b.attribute(r, c);
  }
  // Every changed row: a move, then the text of its changed span.
  std::size_t rows(const orvante::TextPage& before, const orvante::TextPage& after) const {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::size_t total = 0;
    int foreground = -1, background = 0;
    for (int r = 1; r <= orvante::kScreenRows; ++r) {
      int first = 0, last = 0;
      for (int c = 1; c <= orvante::kScreenColumns; ++c) {
        if (same(before, after, r, c)) continue;
        if (first == 0) first = c;
        last = c;
      }
      if (first == 0) continue;
      total += param("cup", r - 1, first - 1).size();
      for (int c = first; c <= last; ++c) {
        std::uint8_t ch = after.character(r, c), attribute = after.attribute(r, c);
        int bg = kAnsi[(attribute >> 4) & 7];
        if (bg != background) total += param("setab", background = bg).size();
        if (blank(ch)) {
          total += 1;
          continue;
        }
        int fg = kAnsi[attribute & 7] + ((attribute & 8) ? 8 : 0);
        if (fg != foreground) total += param("setaf", foreground = fg).size();
        std::string utf8;
        orvante::appendUtf8(utf8, orvante::cp437ToUnicode(ch));
        total += utf8.size();
      }
    }
    return total;
  }
};

struct Step {
  const char* name;
  const char* keys;    // as the terminal sends them
  const char* script;  // as the headless console takes them
  bool scroll;         // a one-line scroll: shown with --show
};
constexpr Step kSteps[] = {
    {"job list from the menu", "\r", "<Enter>", false},
    {"first scroll (Down)", "\x1b[B", "<Down>", false},
    {"one-line scroll (Down)", "\x1b[B", "<Down>", true},
    {"one-line scroll (Down)", "\x1b[B", "<Down>", true},
    {"one page (PgDn)", "\x1b[6~", "<PgDn>", false},
    {"one-line scroll (Up)", "\x1b[A", "<Up>", true},
    {"full redraw (Enter)", "\r", "<Enter>", false},
};

// The pages at every key wait of orv on the jobs, run in-process.
PagesBackend headlessRun(const fs::path& dir) {
  ::unsetenv(orvante::kLockFdVariable);
  PagesBackend backend;
  backend.setEnv("CAL", dir.string() + "/");
  backend.setDate(kToday);
  std::string script;
  for (const Step& step : kSteps) script += step.script;
  backend.keys(script);
  orvante::Console console(backend);
  try {
    orvante::runOrv(console);
  } catch (const orvante::ScriptEnded&) {
  }
  return backend;
}

fs::path jobsDirectory(bool oneColor) {
  char pattern[] = "/tmp/orvante-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  fs::path dir = pattern;
  writeFile(dir / "CURDAT.OVT", currentJobsFile(oneColor));
  writeFile(dir / "FUTDAT.OVT", emptyFutureFile());
  return dir;
}

// Runs one job list; false when a step is over the target.
bool measure(const std::string& program, bool oneColor, bool show, bool& setupFailed) {
  fs::path pagesDir = jobsDirectory(oneColor);
  PagesBackend pages = headlessRun(pagesDir);
  fs::remove_all(pagesDir);
  if (pages.pages.size() < std::size(kSteps) + 1) {
    std::printf("the headless run stopped early\n");
    setupFailed = true;
    return false;
  }
  fs::path dir = jobsDirectory(oneColor);
  Limit limit;
  bool met = true;
  std::printf("\nrows of %s:\n", oneColor ? "one colour" : "several colours");
  std::printf("  %-26s %7s %7s %7s\n", "step", "bytes", "limit", "ratio");
  auto report = [&](const char* name, std::size_t bytes, std::size_t least) {
    double ratio = least == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(least);
    std::printf("  %-26s %7zu %7zu %7.3f\n", name, bytes, least, ratio);
    if (bytes == 0) setupFailed = true;
    if (ratio > kTargetRatio) met = false;
  };
  {
    PtyRun run(program, {"CAL=" + dir.string() + "/", "TERM=xterm-256color", "LANG=C.UTF-8",
                         "HOME=" + dir.string(), "PATH=/usr/bin:/bin",
                         std::string("ORVANTE_DATE=") + kToday});
    report("first screen (main menu)", run.readUntilQuiet(), limit.firstScreen(pages.pages[0]));
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      std::size_t bytes = run.measure(kSteps[i].keys);
      report(kSteps[i].name, bytes,
             limit.step(pages.pages[i], pages.pages[i + 1], pages.scrolls[i + 1]));
      if (show && kSteps[i].scroll) {
        std::printf("    bytes: %s\n", escaped(run.lastOutput()).c_str());
      }
    }
  }
  fs::remove_all(dir);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = std::string(ORVANTE_BIN_DIR) + "/orv";
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (argument == "--show") {
      show = true;
    } else {
      std::fprintf(stderr, "usage: %s [--program PATH] [--show]\n", argv[0]);
      return 2;
    }
  }
  int found = 0;
  if (setupterm("xterm-256color", STDOUT_FILENO, &found) != 0) {
    std::printf("no terminfo description of xterm-256color\n");
    return 2;
  }
  bool setupFailed = false;
  bool met = measure(program, false, show, setupFailed);
  met = measure(program, true, show, setupFailed) && met;
  if (setupFailed) {
    std::printf("no output measured for a step: is the job list there?\n");
    return 2;
  }
  std::printf("\nevery step at most %.1f times its limit: %s\n", kTargetRatio,
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}
