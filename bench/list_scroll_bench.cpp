// How many bytes orv sends to the terminal for each change of its screen,
// against the least the change needs. Runs orv on 50 jobs under a
// pseudo-terminal of 80x25 for each terminal type below (xterm-256color with
// and without NO_COLOR, screen, screen-256color, tmux-256color, linux,
// vt100) and counts the output of the first frame (the main menu), the job
// list, one-line scrolls down and up, Home, each PgDn to the list's end and
// a Ctrl-L redraw; the same keys run in-process on the headless console give
// the pages before and after each step, and from them the least each step
// needs in that terminal's own terms (its terminfo strings).
//
// The least is the exact minimum, found by a shortest path over the cells in
// reading order, of every output of this form:
//   - first, optionally, the whole screen cleared (in any background, on a
//     terminal with back-colour erase), or the rectangle the page scrolled
//     moved by the terminal: its rows set as the scroll region, a line feed
//     (reverse index) on the edge row, the region reset (at once or at the
//     end; its short form), or the lines deleted and inserted instead;
//   - then the cells, top to bottom and left to right, each written at most
//     once: any cell may be written (again), a cell is skipped only when it
//     shows what the page wants, the cursor goes to the next cell written by
//     the cheapest of the terminal's motions (cup, home, hpa, vpa, cr, cuf,
//     cuf1, cub, cub1, cud, cud1, cuu, cuu1, and pairs of a vertical and a
//     horizontal one), the rest of a row may be erased (el) and a run
//     of blanks erased (ech) in the background set, a run of one ASCII
//     character repeated (rep);
//   - attributes by setaf, setab, bold, blink, rev, sgr0 and sgr, the
//     attributes as the previous frame left them counted as the best
//     possible;
//   - the cursor placed where the page has it, and shown or hidden (its
//     shape set) when that changed; the first frame also enters the full
//     screen (smcup).
// A cell shows what the page wants when its text and look match, where a
// blank shows only its background (reverse video without colours): its
// foreground and bold do not show. The frames orv writes are of this form,
// so none can come below its least. Left out: tabs (the tab stops are the
// terminal's, set by whoever used it last, so a frame cannot count on them)
// and forms that orv does not use (the screen drawn out of reading order,
// wrapping past the last column, inserting characters, saving and restoring
// the cursor).
//
// Two job lists: rows of several colours (each priority its colour, the box
// lines white) and rows of one colour (every job of the white priority).
// Target: every step at most 1.1 times its least.
//
// Usage: list_scroll_bench [--program PATH] [--term NAME] [--show] [--trace]
//   --program  the program to run (default: orv of this build)
//   --term     only this terminal type (xterm-256color+NO_COLOR for that)
//   --show     also print the bytes of each step, escaped
//   --trace    also print the steps of each least, cell by cell
// Exit status 0 when the target is met, 1 when not, 2 on a setup failure.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <limits>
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
#undef columns

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 50;
constexpr int kRows = orvante::kScreenRows;
constexpr int kColumns = orvante::kScreenColumns;
constexpr int kCells = kRows * kColumns;
constexpr int kQuietMs = 400;  // output has ended when none came for this long
constexpr int kLongestWaitMs = 10000;
constexpr double kTargetRatio = 1.1;
constexpr const char* kToday = "07-22-1987";
constexpr int kFutureRecordBytes = 75;
constexpr int kNever = std::numeric_limits<int>::max() / 4;

// A program under a pseudo-terminal, with its output counted.
class PtyRun {
 public:
  PtyRun(const std::string& program, const std::vector<std::string>& environment) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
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

// ---------------------------------------------------------------------------
// The terminal as the least sees it: the lengths of its capabilities.

enum class Colors { Mono, Eight, Sixteen };

struct TerminalType {
  const char* term;
  bool noColor;
};
constexpr TerminalType kTerminals[] = {
    {"xterm-256color", false},  {"xterm-256color", true}, {"screen", false},
    {"screen-256color", false}, {"tmux-256color", false}, {"linux", false},
    {"vt100", false},
};

std::string capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string text = value;
  for (std::size_t at; (at = text.find("$<")) != std::string::npos;) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

// The length of a capability filled in; kNever when the terminal lacks it.
int filledLength(const std::string& text, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0, long f = 0, long g = 0, long h = 0, long i = 0) {
  if (text.empty()) return kNever;
  std::string filled = tiparm(text.c_str(), a, b, c, d, e, f, g, h, i);
  for (std::size_t at; (at = filled.find("$<")) != std::string::npos;) {
    std::size_t end = filled.find('>', at);
    if (end == std::string::npos) break;
    filled.erase(at, end - at + 1);
  }
  return static_cast<int>(filled.size());
}

int plainLength(const std::string& text) {
  return text.empty() ? kNever : static_cast<int>(text.size());
}

// What a cell must look like on the terminal; for a blank only the
// background and reverse video count.
struct Look {
  int foreground = -1, background = -1;
  bool bold = false, blink = false, reverse = false;
  bool operator==(const Look&) const = default;
};

struct WantedCell {
  bool blank = true;
  std::string glyph = " ";
  Look look;
};

// What the terminal shows in a cell; unknown cells show nothing wanted.
struct ShownCell {
  bool known = false;
  bool blank = true;
  std::string glyph = " ";
  Look look;
};

bool showsWanted(const ShownCell& shown, const WantedCell& wanted) {
  if (!shown.known || shown.blank != wanted.blank) return false;
  if (wanted.blank) {
    return shown.look.background == wanted.look.background &&
           shown.look.reverse == wanted.look.reverse;
  }
  return shown.glyph == wanted.glyph && shown.look == wanted.look;
}

ShownCell shownAs(const WantedCell& cell) {
  return ShownCell{true, cell.blank, cell.glyph, cell.look};
}

// The attributes set on the terminal. kWild: as the previous frame left
// them, counted as whatever suits best.
constexpr int kWild = -2;
struct Pen {
  int foreground = kWild, background = kWild, bold = kWild, blink = kWild, reverse = kWild;
  int key() const {
    return ((((foreground + 2) * 20 + background + 2) * 3 + bold + 2) * 3 + blink + 2) * 3 +
           reverse + 2;
  }
};

struct Position {
  int row = 0;  // 0: anywhere (the terminal's cursor not known)
  int column = 1;
  bool pending = false;  // after the last column: the next character would wrap
};

struct Region {
  int top = 1, bottom = kRows;
};

class TerminalModel {
 public:
  explicit TerminalModel(bool noColor) {
    colors_ = tigetnum("colors");
    bool canColor = !capability("setaf").empty() && !capability("setab").empty();
    mode_ = noColor || !canColor || colors_ < 8 ? Colors::Mono
            : colors_ >= 16                     ? Colors::Sixteen
                                                : Colors::Eight;
    boldForColors_ = noColor;
    bce_ = tigetflag("bce") > 0;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c)
        cup_[r][c] = filledLength(capability("cup"), r - 1, c - 1);
      vpa_[r] = filledLength(capability("vpa"), r - 1);
    }
    for (int n = 0; n <= kColumns; ++n) {
      hpa_[n] = n >= 1 ? filledLength(capability("hpa"), n - 1) : kNever;
      cuf_[n] = filledLength(capability("cuf"), n);
      cub_[n] = filledLength(capability("cub"), n);
      cud_[n] = filledLength(capability("cud"), n);
      cuu_[n] = filledLength(capability("cuu"), n);
      ech_[n] = filledLength(capability("ech"), n);
      rep_[n] = filledLength(capability("rep"), 'x', n);
      dl_[n] = filledLength(capability("dl"), n);
      il_[n] = filledLength(capability("il"), n);
      indn_[n] = filledLength(capability("indn"), n);
      rin_[n] = filledLength(capability("rin"), n);
    }
    for (int color = 0; color < 16; ++color) {
      setaf_[color] = filledLength(capability("setaf"), color);
      setab_[color] = filledLength(capability("setab"), color);
    }
    std::string sgr = capability("sgr");
    for (int mask = 0; mask < 8; ++mask) {
      // sgr's parameters: standout, underline, reverse, blink, dim, bold, ...
      sgr_[mask] = filledLength(sgr, 0, 0, mask & 4 ? 1 : 0, mask & 2 ? 1 : 0, 0, mask & 1 ? 1 : 0);
    }
    home_ = plainLength(capability("home"));
    cr_ = plainLength(capability("cr"));
    cuf1_ = plainLength(capability("cuf1"));
    cub1_ = plainLength(capability("cub1"));
    cud1_ = plainLength(capability("cud1"));
    cuu1_ = plainLength(capability("cuu1"));
    cuu1Scrolls_ = capability("cuu1") == capability("ri");
    cud1Scrolls_ = capability("cud1") == capability("ind") || capability("cud1") == "\n";
    el_ = plainLength(capability("el"));
    clear_ = plainLength(capability("clear"));
    ind_ = plainLength(capability("ind"));
    ri_ = plainLength(capability("ri"));
    dl1_ = plainLength(capability("dl1"));
    il1_ = plainLength(capability("il1"));
    std::string csr = capability("csr");
    csrText_ = csr;
    bool decstbm = !csr.empty() && std::string(tiparm(csr.c_str(), 0, 9)) == "\x1b[1;10r";
    regionReset_ = std::min(filledLength(csr, 0, kRows - 1), decstbm ? 3 : kNever);
    sgr0_ = plainLength(capability("sgr0"));
    boldCap_ = plainLength(capability("bold"));
    blinkCap_ = plainLength(capability("blink"));
    revCap_ = plainLength(capability("rev"));
    smcup_ = capability("smcup").size();
    civis_ = plainLength(capability("civis"));
    cnorm_ = plainLength(capability("cnorm"));
    cvvis_ = plainLength(capability("cvvis"));
    style_ = capability("Ss");
  }

  Colors mode() const { return mode_; }
  bool backColorErase() const { return bce_; }
  int clearLength() const { return clear_; }
  int enterLength() const { return static_cast<int>(smcup_); }

  // The cell of a page as this terminal must show it.
  WantedCell wanted(std::uint8_t c, std::uint8_t attribute) const {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    WantedCell cell;
    cell.blank = c == 0 || c == ' ' || c == 255;
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    if (mode_ == Colors::Mono) {
      cell.look.reverse = background != 0;
    } else {
      cell.look.background = kAnsi[background];
    }
    if (cell.blank) return cell;
    char32_t glyph = orvante::cp437ToUnicode(c);
    cell.glyph.clear();
    if (::wcwidth(static_cast<wchar_t>(glyph)) == 1) {
      orvante::appendUtf8(cell.glyph, glyph);
    } else {
      cell.glyph = "?";  // an ASCII stand-in: one byte
    }
    cell.look.blink = (attribute & 0x80) != 0;
    if (mode_ == Colors::Mono) {
      int hue = foreground & 7;
      cell.look.bold = (foreground & 8) != 0 || (boldForColors_ && hue != 7 && hue != 0);
    } else {
      cell.look.foreground = kAnsi[foreground & 7];
      if (foreground & 8) {
        if (mode_ == Colors::Sixteen) {
          cell.look.foreground += 8;
        } else {
          cell.look.bold = true;
        }
      }
    }
    return cell;
  }

  // A blank the terminal erases with pen set: known only where the erase
  // takes the background (or there are no colours).
  bool erases(const Pen& pen, ShownCell& erased) const {
    erased = ShownCell{true, true, " ", Look{}};
    if (mode_ == Colors::Mono) return true;
    if (!bce_ || pen.background < 0) return false;
    erased.look.background = pen.background;
    return true;
  }

  // The pens reachable from pen that draw cell, with their cost.
  void penSteps(const Pen& pen, const WantedCell& cell,
                std::vector<std::pair<Pen, int>>& out) const {
    out.clear();
    const Look& look = cell.look;
    auto differs = [](int have, int want) { return have != kWild && have != want; };
    auto turnOn = [](int have, bool want, int cost) { return want && have == 0 ? cost : 0; };
    bool colors = mode_ != Colors::Mono;
    int background = colors ? setab_[look.background] : 0;
    int foreground = colors && !cell.blank ? setaf_[look.foreground] : 0;
    bool dropsAttribute = pen.reverse == 1 && !look.reverse;
    if (!cell.blank) {
      dropsAttribute =
          dropsAttribute || (pen.bold == 1 && !look.bold) || (pen.blink == 1 && !look.blink);
    }
    int onCost = turnOn(pen.reverse, look.reverse, revCap_);
    if (!cell.blank) {
      onCost += turnOn(pen.bold, look.bold, boldCap_) + turnOn(pen.blink, look.blink, blinkCap_);
    }
    Pen drawn = pen;
    drawn.reverse = look.reverse;
    if (colors) drawn.background = look.background;
    if (!cell.blank) {
      drawn.foreground = colors ? look.foreground : -1;
      drawn.bold = look.bold;
      drawn.blink = look.blink;
    }
    if (!dropsAttribute) {
      int cost = onCost;
      if (colors && differs(pen.background, look.background)) cost += background;
      if (colors && !cell.blank && differs(pen.foreground, look.foreground)) cost += foreground;
      out.push_back({drawn, cost});
    }
    // Everything off first (sgr0), or the attributes at once (sgr): the
    // colours then go back to the terminal's own.
    Pen reset{-1, -1, 0, 0, 0};
    reset.reverse = look.reverse;
    if (colors) reset.background = look.background;
    if (!cell.blank) {
      reset.foreground = colors ? look.foreground : -1;
      reset.bold = look.bold;
      reset.blink = look.blink;
    }
    int setAgain = (colors ? background + foreground : 0);
    int attributes = (look.reverse ? revCap_ : 0);
    if (!cell.blank) attributes += (look.bold ? boldCap_ : 0) + (look.blink ? blinkCap_ : 0);
    int mask = (reset.bold == 1 ? 1 : 0) | (reset.blink == 1 ? 2 : 0) | (look.reverse ? 4 : 0);
    int cost = std::min(sgr0_ + attributes, sgr_[mask]) + setAgain;
    if (cost < kNever) out.push_back({reset, cost});
  }

  // The fewest bytes that take the cursor from one place to another. The
  // region matters to the line feed (and a reverse index as cuu1).
  int motion(const Position& from, const Position& to, const Region& region) const {
    if (from.row == 0) return 0;
    if (from.row == to.row && from.column == to.column && !from.pending) return 0;
    int best = cup_[to.row][to.column];
    if (to.row == 1 && to.column == 1) best = std::min(best, home_);
    best = std::min(best, home_ + vertical(1, to.row, region) + horizontal(1, false, to.column));
    int rows = vertical(from.row, to.row, region);
    if (from.row != to.row) {
      best = std::min(best, rows + horizontal(from.column, false, to.column));
    } else {
      best = std::min(best, horizontal(from.column, from.pending, to.column));
    }
    return best;
  }

  int eraseLine() const { return el_; }
  int eraseCharacters(int n) const { return ech_[n]; }
  int repeat(int n) const { return rep_[n]; }
  // The cursor shown or hidden, and its shape, as far as the terminal can.
  int cursorLook(const orvante::CursorState& cursor, bool styleChanged) const {
    auto sent = [](int length) { return length < kNever ? length : 0; };
    if (!cursor.visible) return sent(civis_);
    bool block = cursor.shapeStart <= orvante::kHalfBlockStart;
    if (!style_.empty()) {
      return sent(cnorm_) + (styleChanged ? filledLength(style_, block ? 1 : 3) : 0);
    }
    return sent(block && cvvis_ < kNever ? cvvis_ : cnorm_);
  }
  int scrollRegion(int top, int bottom) const {
    return filledLength(csrText_, top - 1, bottom - 1);
  }
  int regionReset() const { return regionReset_; }
  int lineFeeds(bool up, int n) const {
    int one = up ? ind_ : ri_;
    int many = up ? indn_[n] : rin_[n];
    return std::min(one < kNever ? one * n : kNever, many);
  }
  int deleteLines(int n) const { return std::min(dl1_ < kNever ? dl1_ * n : kNever, dl_[n]); }
  int insertLines(int n) const { return std::min(il1_ < kNever ? il1_ * n : kNever, il_[n]); }

 private:
  // Along the column: vpa, or line feeds / cud1 and cuu1 one row at a time,
  // or cud / cuu.
  int vertical(int from, int to, const Region& region) const {
    if (from == to) return 0;
    int best = vpa_[to];
    int n = std::abs(to - from);
    if (to > from) {
      best = std::min(best, cud_[n]);
      bool crossesEdge = cud1Scrolls_ && from <= region.bottom && to > region.bottom;
      if (cud1_ < kNever && !crossesEdge) best = std::min(best, cud1_ * n);
    } else {
      best = std::min(best, cuu_[n]);
      bool crossesEdge = cuu1Scrolls_ && from >= region.top && to < region.top;
      if (cuu1_ < kNever && !crossesEdge) best = std::min(best, cuu1_ * n);
    }
    return best;
  }

  // Along the row: hpa, cr (and right from the first column), cuf, cuf1 and
  // cub1 repeated, cub.
  int horizontal(int from, bool pending, int to) const {
    int best = hpa_[to];
    if (to == 1) best = std::min(best, cr_);
    if (to > 1) best = std::min(best, cr_ + right(1, to));
    if (pending) return best;
    if (from == to) return 0;
    if (to > from) best = std::min(best, right(from, to));
    if (to < from) best = std::min(best, left(from, to));
    return best;
  }
  int right(int from, int to) const {
    int n = to - from;
    return std::min(cuf_[n], cuf1_ < kNever ? cuf1_ * n : kNever);
  }
  int left(int from, int to) const {
    int n = from - to;
    return std::min(cub_[n], cub1_ < kNever ? cub1_ * n : kNever);
  }
  Colors mode_ = Colors::Mono;
  bool boldForColors_ = false;
  bool bce_ = false;
  int colors_ = 0;
  int cup_[kRows + 1][kColumns + 1] = {};
  int vpa_[kRows + 1] = {};
  std::array<int, kColumns + 1> hpa_{}, cuf_{}, cub_{}, cud_{}, cuu_{}, ech_{}, rep_{}, dl_{},
      il_{}, indn_{}, rin_{};
  std::array<int, 16> setaf_{}, setab_{};
  std::array<int, 8> sgr_{};
  int home_, cr_, cuf1_, cub1_, cud1_, cuu1_, el_, clear_, ind_, ri_, dl1_, il1_;
  bool cuu1Scrolls_ = false, cud1Scrolls_ = false;
  std::string csrText_;
  int regionReset_, sgr0_, boldCap_, blinkCap_, revCap_, civis_, cnorm_, cvvis_;
  std::size_t smcup_ = 0;
  std::string style_;
};

// ---------------------------------------------------------------------------
// The least a change of page needs in the terminal set up.

using Picture = std::vector<ShownCell>;
using Wanted = std::vector<WantedCell>;

int rowOf(int index) {
  return index / kColumns + 1;
}
int columnOf(int index) {
  return index % kColumns + 1;
}
int indexOf(int row, int column) {
  return (row - 1) * kColumns + (column - 1);
}

// How the cells are drawn after the first of a frame (a clear, a scroll):
// what the terminal shows then, where the cursor may be and at what cost,
// the pen, the region in force and what its reset costs at the end.
struct Start {
  Picture shown;
  std::vector<std::pair<Position, int>> cursors;
  Pen pen;
  Region region;
  int resetAtEnd = 0;
};

// A shortest path over the cells in reading order; see the file's comment.
class CellPath {
 public:
  CellPath(const TerminalModel& terminal, const Wanted& wanted, const Start& start,
           const Position& finalCursor)
      : t_(terminal), wanted_(wanted), start_(start), final_(finalCursor), states_(kCells + 1) {}

  int least() {
    nextWrong_.assign(kCells + 1, kCells);
    for (int i = kCells - 1; i >= 0; --i) {
      nextWrong_[i] = correct(i, kNoErase) ? nextWrong_[i + 1] : i;
    }
    seed();
    for (int i = 0; i <= kCells; ++i) {
      current_ = i;
      eraseRows(i);
      for (std::size_t s = 0; s < states_[i].size(); ++s) {
        State state = states_[i][s];
        parentCell_ = i;
        parentSlot_ = static_cast<int>(s);
        leave(i, state);
        if (i == kCells) continue;
        if (!state.cursor.pending) {
          write(i, state);
          eraseRun(i, state);
        }
      }
    }
    return best_;
  }

  // The steps of the least, one a line.
  std::string trace() const {
    std::vector<std::string> lines;
    for (int cell = bestCell_, slot = bestSlot_; cell >= 0 && slot >= 0;) {
      const State& state = states_[cell][slot];
      char line[160];
      std::snprintf(line, sizeof line, "      %-8s -> cell %d,%d%s pen fg %d bg %d rev %d cost %d",
                    state.step, rowOf(std::min(cell, kCells - 1)),
                    columnOf(std::min(cell, kCells - 1)), state.cursor.pending ? " (pending)" : "",
                    state.pen.foreground, state.pen.background, state.pen.reverse, state.cost);
      lines.push_back(line);
      int nextCell = state.parentCell, nextSlot = state.parentSlot;
      cell = nextCell;
      slot = nextSlot;
    }
    std::string text;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += *it + "\n";
    return text;
  }

 private:
  static constexpr int kNoErase = -3;
  static constexpr int kLongestOverwrite = 10;  // more than any cup: moving is cheaper
  struct State {
    Pen pen;
    Position cursor;
    int erased = kNoErase;  // the row erased (el) from some column before: its background
    int cost = 0;
    // How it was reached, for --trace: the state before and the step.
    int parentCell = -1, parentSlot = -1;
    const char* step = "";
  };

  bool correct(int i, int erased) const {
    if (erased != kNoErase) {
      ShownCell blank{true, true, " ", Look{}};
      blank.look.background = erased;
      return showsWanted(blank, wanted_[i]);
    }
    return showsWanted(start_.shown[i], wanted_[i]);
  }

  // The first cell from i on that is not shown right; kCells when none.
  int firstWrong(int i, int erased) const {
    if (erased != kNoErase) {
      for (; i < kCells && columnOf(i) != 1; ++i) {
        if (!correct(i, erased)) return i;
      }
    }
    return i < kCells ? nextWrong_[i] : kCells;
  }

  // A state reached; merged with one of the same pen, cursor and erase,
  // except at the cell being worked on, whose states may be done already.
  void add(int i, const State& state) {
    if (state.cost >= kNever) return;
    for (State& s : states_[i]) {
      if (i == current_) break;
      if (s.pen.key() == state.pen.key() && s.cursor.pending == state.cursor.pending &&
          s.erased == state.erased && s.cursor.row == state.cursor.row &&
          s.cursor.column == state.cursor.column) {
        if (state.cost < s.cost) s = withParent(state);
        return;
      }
    }
    states_[i].push_back(withParent(state));
  }

  State withParent(State state) const {
    state.parentCell = parentCell_;
    state.parentSlot = parentSlot_;
    state.step = step_;
    return state;
  }

  Position at(int i) const { return Position{rowOf(i), columnOf(i), false}; }

  // Where to go for the next cell written: up to the first wrong cell, at
  // most kLongestOverwrite cells before it, or the start of its row.
  // A state at the cell done is not reached again where it stands (seeded
  // starts and erased runs are not states there).
  void moveOn(const Position& from, int done, int erased, const Pen& pen, int cost,
              bool fromState = false) {
    int wrong = firstWrong(done, erased);
    if (wrong == kCells) {
      finish(from, cost);
      return;
    }
    int rowStart = indexOf(rowOf(wrong), 1);
    int first = std::max({done, rowStart, wrong - kLongestOverwrite});
    auto go = [&](int target) {
      Position to = at(target);
      if (fromState && !from.pending && target == done) return;
      State next{pen, to, to.row == from.row ? erased : kNoErase, 0};
      next.cost = cost + t_.motion(from, to, start_.region);
      step_ = "move";
      add(target, next);
    };
    for (int target = first; target <= wrong; ++target) go(target);
    if (rowStart >= done && rowStart < first) go(rowStart);
  }

  void finish(const Position& from, int cost) {
    Position home{1, 1, false};
    int place = start_.resetAtEnd > 0 ? start_.resetAtEnd + t_.motion(home, final_, Region{})
                                      : t_.motion(from, final_, start_.region);
    if (cost + place < best_) {
      best_ = cost + place;
      bestCell_ = parentCell_;
      bestSlot_ = parentSlot_;
    }
  }

  void seed() {
    parentCell_ = parentSlot_ = -1;
    for (const auto& [cursor, cost] : start_.cursors) moveOn(cursor, 0, kNoErase, start_.pen, cost);
  }

  // The cursor moves on from cell i without writing it.
  void leave(int i, const State& state) {
    if (i < kCells && !correct(i, state.erased) && !state.cursor.pending) return;
    moveOn(state.cursor, i, state.erased, state.pen, state.cost, true);
  }

  void write(int i, const State& state) {
    const WantedCell& cell = wanted_[i];
    t_.penSteps(state.pen, cell, steps_);
    bool lastColumn = columnOf(i) == kColumns;
    for (const auto& [pen, penCost] : steps_) {
      State next{pen, Position{rowOf(i), lastColumn ? kColumns : columnOf(i) + 1, lastColumn},
                 lastColumn ? kNoErase : state.erased, state.cost + penCost};
      next.cost += static_cast<int>(cell.glyph.size());
      if (lastColumn) next.cursor.pending = true;
      step_ = "write";
      add(i + 1, next);
      // The same character again, repeated by the terminal.
      if (cell.glyph.size() != 1) continue;
      for (int n = 1; columnOf(i) + n <= kColumns; ++n) {
        const WantedCell& again = wanted_[i + n];
        bool same = again.blank == cell.blank && again.glyph == cell.glyph &&
                    (cell.blank ? again.look.background == cell.look.background &&
                                      again.look.reverse == cell.look.reverse
                                : again.look == cell.look);
        if (!same) break;
        int cost = state.cost + penCost + t_.repeat(n + 1);
        if (cost >= kNever) break;
        bool endsRow = columnOf(i) + n == kColumns;
        State repeated{pen, Position{rowOf(i), endsRow ? kColumns : columnOf(i) + n + 1, endsRow},
                       endsRow ? kNoErase : state.erased, cost};
        step_ = "rep";
        add(i + n + 1, repeated);
      }
    }
  }

  // el at cell i: the rest of the row blank in the pen's background.
  void eraseRows(int i) {
    if (i == kCells || !wanted_[i].blank) return;
    std::vector<State> found = states_[i];
    for (std::size_t slot = 0; slot < found.size(); ++slot) {
      const State& state = found[slot];
      parentCell_ = i;
      parentSlot_ = static_cast<int>(slot);
      if (state.cursor.pending || state.erased != kNoErase) continue;
      t_.penSteps(state.pen, wanted_[i], steps_);
      for (const auto& [pen, penCost] : steps_) {
        ShownCell erased;
        if (!t_.erases(pen, erased) || !showsWanted(erased, wanted_[i])) continue;
        State next = state;
        next.pen = pen;
        next.erased = erased.look.background;
        next.cost += penCost + t_.eraseLine();
        step_ = "el";
        if (next.cost < kNever) add(i, next);
      }
    }
  }

  // ech at cell i: a run of blanks erased, the cursor left where it is.
  void eraseRun(int i, const State& state) {
    if (!wanted_[i].blank || t_.eraseCharacters(1) >= kNever) return;
    t_.penSteps(state.pen, wanted_[i], steps_);
    std::vector<std::pair<Pen, int>> steps = steps_;
    for (const auto& [pen, penCost] : steps) {
      ShownCell erased;
      if (!t_.erases(pen, erased)) continue;
      for (int n = 1; columnOf(i) + n - 1 <= kColumns; ++n) {
        if (!showsWanted(erased, wanted_[i + n - 1])) break;
        int cost = state.cost + penCost + t_.eraseCharacters(n);
        step_ = "ech+move";
        moveOn(state.cursor, i + n, state.erased, pen, cost);
      }
    }
  }

  const TerminalModel& t_;
  const Wanted& wanted_;
  const Start& start_;
  Position final_;
  std::vector<std::vector<State>> states_;
  std::vector<std::pair<Pen, int>> steps_;
  std::vector<int> nextWrong_;
  int current_ = -1;
  int best_ = kNever;
  int parentCell_ = -1, parentSlot_ = -1, bestCell_ = -1, bestSlot_ = -1;
  const char* step_ = "";
};

Wanted wantedOf(const TerminalModel& terminal, const orvante::TextPage& page) {
  Wanted cells(kCells);
  for (int i = 0; i < kCells; ++i) {
    cells[i] = terminal.wanted(page.character(rowOf(i), columnOf(i)),
                               page.attribute(rowOf(i), columnOf(i)));
  }
  return cells;
}

Position cursorOf(const orvante::TextPage& page) {
  return Position{std::clamp(page.cursor.row, 1, kRows),
                  std::clamp(page.cursor.column, 1, kColumns), false};
}

// The least for a change of page; shown empty when the terminal's content is
// not known.
int leastChange(const TerminalModel& terminal, const Picture& shown, const Position& cursor,
                const orvante::TextPage& after, const std::vector<orvante::ScrollEvent>& scrolls,
                std::string* trace) {
  Wanted wanted = wantedOf(terminal, after);
  Position final = cursorOf(after);
  int best = kNever;
  auto run = [&](const Start& start, int framing) {
    if (framing >= kNever) return;
    CellPath path(terminal, wanted, start, final);
    int got = framing + path.least();
    if (got >= best) return;
    best = got;
    if (trace != nullptr) *trace = "      first " + std::to_string(framing) + "\n" + path.trace();
  };
  // As it stands.
  run(Start{shown, {{cursor, 0}}, Pen{}, Region{}, 0}, 0);
  // Cleared first, in each background the page has.
  std::vector<int> backgrounds;
  for (const WantedCell& cell : wanted) {
    if (std::find(backgrounds.begin(), backgrounds.end(), cell.look.background) ==
        backgrounds.end()) {
      backgrounds.push_back(cell.look.background);
    }
  }
  for (int background : backgrounds) {
    Pen pen;
    if (terminal.mode() != Colors::Mono) pen.background = background;
    ShownCell erased;
    Picture cleared(kCells, terminal.erases(pen, erased) ? erased : ShownCell{});
    run(Start{cleared, {{Position{1, 1, false}, 0}}, pen, Region{}, 0}, terminal.clearLength());
  }
  // Each rectangle scrolled, moved by the terminal.
  for (const orvante::ScrollEvent& e : scrolls) {
    int height = e.bottom - e.top + 1;
    if (e.lines <= 0 || e.lines >= height) continue;
    bool up = e.direction == orvante::ScrollDirection::Up;
    Pen pen;
    if (terminal.mode() != Colors::Mono) {
      pen.background = terminal.wanted(' ', e.attribute).look.background;
    }
    ShownCell freed;
    if (!terminal.erases(pen, freed)) freed = ShownCell{};
    Picture moved = shown;
    int shift = up ? e.lines : -e.lines;
    for (int r = e.top; r <= e.bottom; ++r) {
      int from = r + shift;
      for (int c = 1; c <= kColumns; ++c) {
        moved[indexOf(r, c)] = from < e.top || from > e.bottom ? freed : shown[indexOf(from, c)];
      }
    }
    // The region set (the cursor goes home), a line feed on its edge row,
    // the region reset at once (the cursor home again) or at the end.
    Position home{1, 1, false};
    Region set{e.top, e.bottom};
    int region = terminal.scrollRegion(e.top, e.bottom) + terminal.lineFeeds(up, e.lines);
    int toEdge = kNever;
    std::vector<std::pair<Position, int>> onEdge;
    for (int c = 1; c <= kColumns; ++c) {
      Position p{up ? e.bottom : e.top, c, false};
      onEdge.push_back({p, terminal.motion(home, p, set)});
      toEdge = std::min(toEdge, onEdge.back().second);
    }
    run(Start{moved, {{home, 0}}, pen, Region{}, 0}, region + toEdge + terminal.regionReset());
    run(Start{moved, onEdge, pen, set, terminal.regionReset()}, region);
    // Lines deleted and inserted: up, deleted at the top and inserted where
    // the rectangle's freed rows begin; down, deleted from the row the
    // rectangle's last rows begin and inserted at the top. At the screen's
    // last row one of them does.
    struct LineChange {
      int row;
      int cost;
    };
    std::vector<LineChange> changes;
    bool toLastRow = e.bottom == kRows;
    int deleted = terminal.deleteLines(e.lines);
    int inserted = terminal.insertLines(e.lines);
    if (up) {
      changes.push_back({e.top, deleted});
      if (!toLastRow) changes.push_back({e.bottom - e.lines + 1, inserted});
    } else {
      if (!toLastRow) changes.push_back({e.bottom - e.lines + 1, deleted});
      changes.push_back({e.top, inserted});
    }
    std::vector<std::pair<Position, int>> reached = {{cursor, 0}};
    for (const LineChange& change : changes) {
      std::vector<std::pair<Position, int>> next;
      for (int c = 1; c <= kColumns; ++c) {
        Position p{change.row, c, false};
        int cost = kNever;
        for (const auto& [q, qc] : reached) {
          cost = std::min(cost, qc + terminal.motion(q, p, Region{}) + change.cost);
        }
        next.push_back({p, cost});
      }
      reached = std::move(next);
    }
    run(Start{moved, reached, pen, Region{}, 0}, 0);
  }
  return best;
}

Picture shownOf(const TerminalModel& terminal, const orvante::TextPage& page) {
  Wanted wanted = wantedOf(terminal, page);
  Picture shown(kCells);
  for (int i = 0; i < kCells; ++i) shown[i] = shownAs(wanted[i]);
  return shown;
}

// ---------------------------------------------------------------------------

struct Step {
  const char* name;
  const char* keys;    // as the terminal sends them
  const char* script;  // as the headless console takes them; null: the page stays
};
constexpr Step kSteps[] = {
    {"job list (Enter)", "\r", "<Enter>"},
    {"first scroll (Down)", "\x1b[B", "<Down>"},
    {"one-line scroll (Down)", "\x1b[B", "<Down>"},
    {"one-line scroll (Down)", "\x1b[B", "<Down>"},
    {"one-line scroll (Up)", "\x1b[A", "<Up>"},
    {"Home", "\x1b[H", "<Home>"},
    {"PgDn 1", "\x1b[6~", "<PgDn>"},
    {"PgDn 2 (to the end)", "\x1b[6~", "<PgDn>"},
    {"Ctrl-L redraw", "\x0c", nullptr},
};

struct Options {
  std::string program = std::string(ORVANTE_BIN_DIR) + "/orv";
  std::string only;
  bool show = false, trace = false;
};

// The pages at every key wait of orv on the jobs, run in-process.
PagesBackend headlessRun(const fs::path& dir) {
  ::unsetenv(orvante::kLockFdVariable);
  PagesBackend backend;
  backend.setEnv("CAL", dir.string() + "/");
  backend.setDate(kToday);
  std::string script;
  for (const Step& step : kSteps) {
    if (step.script != nullptr) script += step.script;
  }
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

std::string terminalName(const TerminalType& type) {
  return std::string(type.term) + (type.noColor ? "+NO_COLOR" : "");
}

// Runs one job list on one terminal; false when a step is over the target.
bool measure(const Options& options, const TerminalType& type, const PagesBackend& pages,
             bool oneColor, bool& setupFailed) {
  int found = 0;
  if (setupterm(type.term, STDOUT_FILENO, &found) != 0) {
    std::printf("no terminfo description of %s\n", type.term);
    setupFailed = true;
    return false;
  }
  TerminalModel terminal(type.noColor);
  fs::path dir = jobsDirectory(oneColor);
  bool met = true;
  std::printf("\n%s, rows of %s:\n", terminalName(type).c_str(),
              oneColor ? "one colour" : "several colours");
  std::printf("  %-26s %7s %7s %7s\n", "step", "bytes", "least", "ratio");
  std::string trace;
  std::string* traced = options.trace ? &trace : nullptr;
  auto report = [&](const char* name, const PtyRun& run, std::size_t bytes, int least) {
    double ratio = least <= 0 ? 0.0 : static_cast<double>(bytes) / least;
    std::printf("  %-26s %7zu %7d %7.3f\n", name, bytes, least, ratio);
    if (options.show) std::printf("    bytes: %s\n", escaped(run.lastOutput()).c_str());
    if (options.trace) std::printf("    least:\n%s", trace.c_str());
    if (bytes == 0) setupFailed = true;
    if (ratio > kTargetRatio || static_cast<int>(bytes) < least) met = false;
  };
  std::vector<std::string> environment = {"CAL=" + dir.string() + "/",
                                          std::string("TERM=") + type.term,
                                          "LANG=C.UTF-8",
                                          "HOME=" + dir.string(),
                                          "PATH=/usr/bin:/bin",
                                          std::string("ORVANTE_DATE=") + kToday};
  if (type.noColor) environment.push_back("NO_COLOR=1");
  {
    PtyRun run(options.program, environment);
    const orvante::TextPage& menu = pages.pages[0];
    Picture unknown(kCells);
    int first = terminal.enterLength() + terminal.cursorLook(menu.cursor, true) +
                leastChange(terminal, unknown, Position{0, 1, false}, menu, {}, traced);
    report("first frame (main menu)", run, run.readUntilQuiet(), first);
    std::size_t page = 0;
    for (const Step& step : kSteps) {
      std::size_t bytes = run.measure(step.keys);
      const orvante::TextPage& before = pages.pages[page];
      int least;
      if (step.script == nullptr) {
        least = leastChange(terminal, unknown, Position{0, 1, false}, before, {}, traced);
      } else {
        const orvante::TextPage& after = pages.pages[page + 1];
        bool lookChanged =
            before.cursor.visible != after.cursor.visible ||
            (after.cursor.visible && (before.cursor.shapeStart <= orvante::kHalfBlockStart) !=
                                         (after.cursor.shapeStart <= orvante::kHalfBlockStart));
        least = leastChange(terminal, shownOf(terminal, before), cursorOf(before), after,
                            pages.scrolls[page + 1], traced) +
                (lookChanged ? terminal.cursorLook(after.cursor, after.cursor.visible) : 0);
        ++page;
      }
      report(step.name, run, bytes, least);
    }
  }
  fs::remove_all(dir);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else if (argument == "--term" && i + 1 < argc) {
      options.only = argv[++i];
    } else if (argument == "--show") {
      options.show = true;
    } else if (argument == "--trace") {
      options.trace = true;
    } else {
      std::fprintf(stderr, "usage: %s [--program PATH] [--term NAME] [--show] [--trace]\n",
                   argv[0]);
      return 2;
    }
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::size_t keyed = 0;
  for (const Step& step : kSteps) keyed += step.script != nullptr ? 1 : 0;
  bool setupFailed = false;
  bool met = true;
  for (bool oneColor : {false, true}) {
    fs::path pagesDir = jobsDirectory(oneColor);
    PagesBackend pages = headlessRun(pagesDir);
    fs::remove_all(pagesDir);
    if (pages.pages.size() < keyed + 1) {
      std::printf("the headless run stopped early\n");
      return 2;
    }
    for (const TerminalType& type : kTerminals) {
      if (!options.only.empty() && terminalName(type) != options.only) continue;
      met = measure(options, type, pages, oneColor, setupFailed) && met;
    }
  }
  if (setupFailed) {
    std::printf("no output measured for a step, or no terminfo description\n");
    return 2;
  }
  std::printf("\nevery step at least its least and at most %.1f times it: %s\n", kTargetRatio,
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}
