// How many bytes orv sends to the terminal to move its job list: runs orv on
// 40 jobs under a pseudo-terminal of 80x25 (TERM=xterm-256color) and counts
// the output of one Down-arrow scroll, one PgDn and one full redraw of the
// list screen. A one-line scroll should cost at most 0.15 of a full redraw.
//
// Usage: list_scroll_bench [--program PATH] [--show]
//   --program  the program to run (default: orv of this build)
//   --show     also print the bytes of the one-line scroll, escaped
// Exit status 0 when the target is met, 1 when not, 2 on a setup failure.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 40;
constexpr int kQuietMs = 400;  // output has ended when none came for this long
constexpr int kLongestWaitMs = 10000;
constexpr double kTargetRatio = 0.15;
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

// CURDAT.OVT with kJobs jobs over three functions and all five priorities.
std::string currentJobsFile() {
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
    int priority = (job % 5) + 1;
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
  char pattern[] = "/tmp/orvante-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  fs::path dir = pattern;
  writeFile(dir / "CURDAT.OVT", currentJobsFile());
  writeFile(dir / "FUTDAT.OVT", emptyFutureFile());

  std::size_t startup, list, scroll, page, redraw;
  std::string scrollBytes;
  {
    PtyRun run(program, {"CAL=" + dir.string() + "/", "TERM=xterm-256color", "LANG=C.UTF-8",
                         "HOME=" + dir.string(), "PATH=/usr/bin:/bin"});
    startup = run.readUntilQuiet();
    list = run.measure("\r");        // Enter on the main menu: the list
    scroll = run.measure("\x1b[B");  // Down arrow: one line
    scrollBytes = run.lastOutput();
    page = run.measure("\x1b[6~");  // PgDn
    redraw = run.measure("\r");     // Enter on the list: shown again from the top
  }
  fs::remove_all(dir);

  double ratio = redraw == 0 ? 1.0 : static_cast<double>(scroll) / static_cast<double>(redraw);
  std::printf("start-up and main menu   %6zu bytes\n", startup);
  std::printf("list from the menu       %6zu bytes\n", list);
  std::printf("one-line scroll (Down)   %6zu bytes\n", scroll);
  std::printf("one page (PgDn)          %6zu bytes\n", page);
  std::printf("full redraw of the list  %6zu bytes\n", redraw);
  std::printf("scroll / redraw          %6.3f (target at most %.2f)\n", ratio, kTargetRatio);
  if (show) std::printf("scroll bytes: %s\n", escaped(scrollBytes).c_str());
  if (scroll == 0 || redraw == 0) {
    std::printf("no output measured: is the job list there yet?\n");
    return 2;
  }
  return ratio <= kTargetRatio ? 0 : 1;
}
