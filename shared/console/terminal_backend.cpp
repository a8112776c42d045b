#include "console/terminal_backend.h"

// ncursesw: the wide-character interface.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "console/cp437.h"
#include "console/pc_colors.h"
#include "data_prefix.h"

namespace orvante {
namespace {

constexpr int kInputChunk = 256;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr int kPcColors = 8;
// DECSCUSR cursor styles (blinking, as the PC's cursor blinks).
constexpr int kCursorStyleBlock = 1;
constexpr int kCursorStyleUnderline = 3;
constexpr int kCursorHidden = 0;  // curs_set
constexpr int kCursorNormal = 1;
constexpr int kCursorVeryVisible = 2;
// DECSCUSR 0: the terminal's own default cursor (terminfo's Se often sets a
// steady block instead).
constexpr int kCursorStyleDefault = 0;
// Keys the console layer answers itself; no screen sees them.
constexpr std::uint8_t kRepaintKey = 12;   // Ctrl-L
constexpr std::uint8_t kSuspendKey = 26;   // Ctrl-Z
constexpr std::uint8_t kInterruptKey = 3;  // Ctrl-C, only on the too-small screen

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown,
// white) as curses colours.
constexpr short kCursesColor[kPcColors] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What the signal handlers share with the program. Handlers may only set
// flags and write to the wake-up pipe (no curses in a handler), and the
// crash handler needs the saved terminal settings; so these few live at file
// scope, owned by the one TerminalBackend of the process.
volatile std::sig_atomic_t gHangUpSignal = 0;  // the number of the signal that ends the run
volatile std::sig_atomic_t gResizeSignal = 0;
volatile std::sig_atomic_t gSuspendSignal = 0;
volatile std::sig_atomic_t gContinueSignal = 0;
// Started with suspension ignored (no job control above us): Ctrl-Z and
// SIGTSTP then stay without effect, as they were meant to.
bool gSuspendIgnored = false;
bool gSuspendChecked = false;
int gWakePipe[2] = {-1, -1};
termios gSavedTermios{};
bool gHaveSavedTermios = false;
char gResetText[256] = {};  // leaves the alternate screen, shows the cursor, plain colours
std::size_t gResetLength = 0;
TerminalBackend* gActive = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kHangUpSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wakeUp() {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(gWakePipe[1], &byte, 1);
  errno = saved;
}

void onHangUp(int signal) {
  if (gHangUpSignal == 0) gHangUpSignal = signal;
  wakeUp();
}

void onSuspend(int) {
  gSuspendSignal = 1;
  wakeUp();
}

void onContinue(int) {
  gContinueSignal = 1;
  wakeUp();
}

void onResize(int) {
  gResizeSignal = 1;
  wakeUp();
}

// Async-signal-safe: puts the terminal back and lets the signal do its work.
void onCrash(int signal) {
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, gResetText, gResetLength);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void restoreActive() {
  if (gActive != nullptr) gActive->restore();
}

void onTerminate() {
  restoreActive();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

void setHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

void installSignalHandlers() {
  for (int s : kHangUpSignals) setHandler(s, onHangUp, 0);  // no SA_RESTART: wake the poll
  setHandler(SIGWINCH, onResize, 0);
  if (!gSuspendChecked) {
    struct sigaction found {};
    gSuspendIgnored = ::sigaction(SIGTSTP, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
    gSuspendChecked = true;
  }
  if (!gSuspendIgnored) setHandler(SIGTSTP, onSuspend, 0);
  setHandler(SIGCONT, onContinue, SA_RESTART);
  for (int s : kCrashSignals) setHandler(s, onCrash, SA_RESETHAND | SA_NODEFER);
}

void removeSignalHandlers() {
  for (int s : kHangUpSignals) setHandler(s, SIG_DFL, 0);
  setHandler(SIGWINCH, SIG_DFL, 0);
  if (!gSuspendIgnored) setHandler(SIGTSTP, SIG_DFL, 0);
  setHandler(SIGCONT, SIG_DFL, 0);
  for (int s : kCrashSignals) setHandler(s, SIG_DFL, 0);
}

void drainWakePipe() {
  char buffer[64];
  while (::read(gWakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

// A terminfo string capability, or null when the terminal lacks it.
const char* capability(const char* name) {
  char* value = tigetstr(name);
  return (value == nullptr || value == reinterpret_cast<char*>(-1)) ? nullptr : value;
}

// The screens are drawn by placing the cursor anywhere and clearing the
// screen; a terminal that cannot (TERM=dumb) would show them garbled.
bool canPlaceCursorAndClear() {
  return capability("cup") != nullptr && capability("clear") != nullptr;
}

void writeToTerminal(const char* text) {
  if (text == nullptr) return;
  std::string_view rest(text);
  while (!rest.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void appendResetText(const char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  if (gResetLength + length >= sizeof gResetText) return;
  std::memcpy(gResetText + gResetLength, text, length);
  gResetLength += length;
}

// Plain ASCII stand-ins for terminals that cannot show the PC's glyphs.
char asciiGlyph(std::uint8_t c) {
  static constexpr char kAccented[] = "CueaaaaceeeiiiAAEaAooouuyOU";  // 128-154
  static constexpr char kAccented2[] = "aiounN";                      // 160-165
  if (c >= ' ' && c < 127) return static_cast<char>(c);
  if (c == 0 || c == 255) return ' ';
  if (c >= 128 && c <= 154) return kAccented[c - 128];
  if (c >= 160 && c <= 165) return kAccented2[c - 160];
  if (c == 179 || c == 186) return '|';
  if (c == 196) return '-';
  if (c == 205) return '=';
  if (c >= 180 && c <= 218) return '+';  // corners and junctions
  if ((c >= 176 && c <= 178) || (c >= 219 && c <= 223)) return '#';
  if (c == 24 || c == 30) return '^';
  if (c == 25 || c == 31) return 'v';
  if (c == 16 || c == 26) return '>';
  if (c == 17 || c == 27) return '<';
  if (c == 7 || c == 249 || c == 250) return '.';
  return '?';
}

// The terminal's line-drawing set (curses' alternate character set): the
// CP437 glyphs that have a counterpart there, by the set's letter (the VT100
// letters of ACS_VLINE, ACS_HLINE and so on). Double lines are drawn single.
struct LineDrawing {
  char letter;
  std::array<std::uint8_t, 4> glyphs;  // 0: no more
};
constexpr LineDrawing kLineDrawing[] = {
    {'x', {179, 186}},
    {'q', {196, 205}},
    {'l', {218, 201, 213, 214}},
    {'k', {191, 187, 184, 183}},
    {'m', {192, 200, 212, 211}},
    {'j', {217, 188, 190, 189}},
    {'t', {195, 204, 198, 199}},
    {'u', {180, 185, 181, 182}},
    {'w', {194, 203, 209, 210}},
    {'v', {193, 202, 207, 208}},
    {'n', {197, 206, 215, 216}},
    {'0', {219}},
    {'a', {176, 177, 178}},
    {'`', {4}},
    {'f', {248}},
    {'g', {241}},
    {'~', {7, 249, 250}},
    {'-', {24, 30}},
    {'.', {25, 31}},
    {'+', {26, 16}},
    {',', {27, 17}},
    {'z', {242}},
    {'y', {243}},
    {'{', {227}},
    {'}', {156}},
};

// The curses character for a glyph of the line-drawing set (with its
// alternate-set attribute, or curses' own stand-in where the terminal lacks
// the set), or 0 when the glyph has no counterpart. Valid once curses runs.
chtype lineDrawing(std::uint8_t c) {
  for (const LineDrawing& entry : kLineDrawing) {
    for (std::uint8_t glyph : entry.glyphs) {
      if (glyph == c && glyph != 0) return acs_map[static_cast<unsigned char>(entry.letter)];
    }
  }
  return 0;
}

bool isBlank(std::uint8_t c) {
  return c == 0 || c == ' ' || c == 255;
}

int cellIndex(int row, int column) {
  return (row - 1) * kScreenColumns + (column - 1);
}

}  // namespace

TerminalBackend::TerminalBackend()
    : printer_(PrinterSettings{environment("ORV_PRINTER"), dataPrefixFromProcess().prefix, "lp"}) {
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_ ? KeyboardEncoding::Utf8 : KeyboardEncoding::Latin1);
  gHaveSavedTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
  if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot set up signal handling: ") + std::strerror(errno));
  }
  // Our handlers first: curses then leaves SIGWINCH and the rest to us.
  installSignalHandlers();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ != nullptr && !canPlaceCursorAndClear()) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (screen_ == nullptr) {
    removeSignalHandlers();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") +
                             (term != nullptr ? term : "") + "'");
  }
  active_ = true;
  gActive = this;
  std::atexit(restoreActive);
  gPreviousTerminate = std::set_terminate(onTerminate);
  gResetLength = 0;
  appendResetText(capability("sgr0"));
  appendResetText(capability("cnorm"));
  if (const char* setShape = capability("Ss"))
    appendResetText(tiparm(setShape, kCursorStyleDefault));
  appendResetText(capability("rmcup"));

  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded here, from the raw bytes
  typeahead(-1);          // never cut a screen update short for waiting input
  idlok(stdscr, TRUE);    // curses may move lines (scroll) instead of redrawing them
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  setUpColors();
  checkSize();
}

TerminalBackend::~TerminalBackend() {
  restore();
  if (screen_ != nullptr) delscreen(screen_);
}

void TerminalBackend::restore() {
  if (!active_) return;
  active_ = false;
  leaveTerminal();
  removeSignalHandlers();
  gActive = nullptr;
}

// The terminal as it was found: the cursor's default shape, a visible
// cursor, the shell's screen and modes.
void TerminalBackend::leaveTerminal() {
  if (shownShape_ >= 0) {
    if (const char* setShape = capability("Ss"))
      writeToTerminal(tiparm(setShape, kCursorStyleDefault));
  }
  shownShape_ = -1;
  curs_set(kCursorNormal);
  endwin();
  std::fflush(stdout);
}

// Ctrl-Z or SIGTSTP: the terminal goes back to the shell and the program
// stops; on fg it takes the terminal back and shows the page again. The
// program's state, its open files and the reservation stay as they are.
void TerminalBackend::suspend() {
  gSuspendSignal = 0;
  if (!active_ || gSuspendIgnored) return;
  leaveTerminal();
  setHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t suspendOnly;
  sigemptyset(&suspendOnly);
  sigaddset(&suspendOnly, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &suspendOnly, nullptr);
  ::kill(0, SIGTSTP);  // the whole job stops here, and goes on at fg
  setHandler(SIGTSTP, onSuspend, 0);
  gSuspendSignal = 0;
  gContinueSignal = 0;
  if (gHangUpSignal != 0) {
    // Ended while stopped (kill %1, or the terminal closed): the shell keeps
    // the terminal, and the program saves and ends without touching it.
    endingSignal_ = gHangUpSignal;
    active_ = false;
    gActive = nullptr;
    return;
  }
  checkSize();  // the first update after endwin takes the terminal back
}

void TerminalBackend::repaint() {
  if (tooSmall_) {
    showTooSmall();
  } else {
    redrawAll();
  }
}

// Keys the console layer answers itself. True when the key is used up here.
bool TerminalBackend::consoleKey(Key key) {
  if (key == Key::character(kRepaintKey)) {
    repaint();
    return true;
  }
  if (key == Key::character(kSuspendKey)) {
    suspend();
    return true;
  }
  // Alt held with a key: no screen has a command for it, and a screen that
  // takes any key (a "more" prompt, say) must not take it either.
  if (key.isAltChord()) return true;
  if (!tooSmall_) return false;
  // Nothing of the page is to be seen: no key reaches a screen, and Ctrl-C
  // ends the program as an interrupt does, after the save.
  if (key == Key::character(kInterruptKey) && endingSignal_ == 0) endingSignal_ = SIGINT;
  return true;
}

void TerminalBackend::setUpColors() {
  if (!has_colors() || start_color() == ERR) return;
  int foregrounds = kPcColors;
  if (COLORS >= 2 * kPcColors && COLOR_PAIRS > 2 * kPcColors * kPcColors) {
    colorMode_ = ColorMode::Sixteen;
    foregrounds = 2 * kPcColors;
  } else if (COLOR_PAIRS > kPcColors * kPcColors) {
    colorMode_ = ColorMode::Eight;
  } else if (COLOR_PAIRS == kPcColors * kPcColors) {
    // Exactly 64 pairs (Linux console, screen): pair 0 has to serve as one
    // of the grid, white on black.
    colorMode_ = ColorMode::Eight;
    pairZeroIsWhiteOnBlack_ = true;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  } else {
    return;
  }
  for (int background = 0; background < kPcColors; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      int pair = colorPair(foreground, background);
      if (pair == 0) continue;
      short color = kCursesColor[foreground % kPcColors];
      if (foreground >= kPcColors) color += kPcColors;  // the bright half of 16 colours
      init_pair(static_cast<short>(pair), color, kCursesColor[background]);
    }
  }
}

// The fixed pair grid: one pair per foreground (16, or 8 with bold for the
// bright ones) on each of the 8 backgrounds.
int TerminalBackend::colorPair(int foreground, int background) const {
  int foregrounds = colorMode_ == ColorMode::Sixteen ? 2 * kPcColors : kPcColors;
  int index = background * foregrounds + (foreground % foregrounds);
  // With 64 pairs, white on black (index 7) and black on black (index 0)
  // trade places so that white on black is pair 0.
  return pairZeroIsWhiteOnBlack_ ? (index ^ kWhite) : index + 1;
}

void TerminalBackend::drawCell(int row, int column, ShownCell cell) {
  int foreground = cell.attribute & 0x0F;
  int background = (cell.attribute >> 4) & 0x07;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (colorMode_ == ColorMode::Mono) {
    if (background != 0) attributes |= A_REVERSE;
  } else {
    pair = static_cast<short>(colorPair(foreground, background));
  }
  if ((foreground & kBrightBit) && colorMode_ != ColorMode::Sixteen) attributes |= A_BOLD;
  if (cell.attribute & kBlinkBit) attributes |= A_BLINK;
  char32_t glyph = cp437ToUnicode(cell.character);
  if (!utf8_) {
    chtype line = lineDrawing(cell.character);
    if (line != 0) {
      glyph = static_cast<char32_t>(line & A_CHARTEXT);
      attributes |= line & A_ATTRIBUTES;
    } else {
      glyph = static_cast<unsigned char>(asciiGlyph(cell.character));
    }
  } else if (::wcwidth(static_cast<wchar_t>(glyph)) != 1) {
    glyph = static_cast<unsigned char>(asciiGlyph(cell.character));
  }
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attributes, pair, nullptr);
  mvwadd_wchnstr(stdscr, row - 1, column - 1, &shown, 1);
}

// A blank looks the same in every foreground, so it is shown in the
// foreground of the next character on its row (white at the row's end): the
// terminal then needs fewer colour changes, and rows that differ only in
// the colour of blanks stay alike, so they can still be scrolled.
void TerminalBackend::drawChanges(const TextPage& page) {
  for (int row = 1; row <= kScreenRows; ++row) {
    int nextForeground = kWhite;
    for (int column = kScreenColumns; column >= 1; --column) {
      ShownCell cell{page.character(row, column), page.attribute(row, column), true};
      if (isBlank(cell.character)) {
        cell.character = ' ';
        cell.attribute = static_cast<std::uint8_t>((cell.attribute & 0x70) | nextForeground);
      } else {
        nextForeground = cell.attribute & 0x0F;
      }
      ShownCell& shown = shown_[cellIndex(row, column)];
      if (shown == cell) continue;
      drawCell(row, column, cell);
      shown = cell;
    }
  }
}

void TerminalBackend::placeCursor(const CursorState& cursor) {
  int row = std::clamp(cursor.row, 1, kScreenRows);
  int column = std::clamp(cursor.column, 1, kScreenColumns);
  wmove(stdscr, row - 1, column - 1);
  if (!cursor.visible) {
    curs_set(kCursorHidden);
    return;
  }
  bool block = cursor.shapeStart <= kHalfBlockStart;
  const char* setShape = capability("Ss");
  if (setShape == nullptr) {
    curs_set(block ? kCursorVeryVisible : kCursorNormal);
    return;
  }
  curs_set(kCursorNormal);
  int style = block ? kCursorStyleBlock : kCursorStyleUnderline;
  if (style == shownShape_) return;
  shownShape_ = style;
  wnoutrefresh(stdscr);
  doupdate();
  writeToTerminal(tiparm(setShape, style));
}

void TerminalBackend::forgetShown() {
  shown_.fill(ShownCell{});
}

void TerminalBackend::redrawAll() {
  forgetShown();
  werase(stdscr);
  clearok(curscr, TRUE);
  drawChanges(lastPage_);
  placeCursor(lastPage_.cursor);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::showTooSmall() {
  forgetShown();
  werase(stdscr);
  clearok(curscr, TRUE);
  curs_set(kCursorHidden);
  std::string now = std::to_string(COLS) + " x " + std::to_string(LINES);
  std::string needed = std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows);
  const std::string lines[] = {
      "This window is too small: " + now + " now.",
      "ORVANTE needs " + needed + " (columns x rows).",
      "Make the window larger to go on,",
      "or press Ctrl-C to save and end.",
  };
  int row = 0;
  for (const std::string& line : lines) mvwaddnstr(stdscr, row++, 0, line.c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::checkSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  if (tooSmall_) {
    showTooSmall();
  } else {
    redrawAll();
  }
}

void TerminalBackend::serviceSignals() {
  drainWakePipe();
  if (gHangUpSignal != 0 && endingSignal_ == 0) endingSignal_ = gHangUpSignal;
  if (gSuspendSignal && active_) suspend();
  if (gContinueSignal && active_) {
    // Stopped and continued from outside (SIGSTOP): the screen may be stale.
    gContinueSignal = 0;
    repaint();
  }
  if (gResizeSignal && active_) {
    gResizeSignal = 0;
    checkSize();
  }
}

void TerminalBackend::throwIfHungUp() {
  if (endingSignal_ != 0) throw HangUpRequested{};
}

bool TerminalBackend::takeScreenKey(Key& key) {
  while (decoder_.hasKey()) {
    key = decoder_.takeKey();
    if (!consoleKey(key)) return true;
  }
  return false;
}

void TerminalBackend::present(TextPage& page) {
  serviceSignals();
  lastPage_ = page;
  // Scrolled rectangles need no help here: the changed cells go to curses,
  // whose line matching sees rows that moved and scrolls them on the
  // terminal (a scroll region and one line feed), so only the freed row is
  // drawn. Blanks are shown alike (drawChanges) so that rows stay matchable.
  page.takeScrolls();
  if (tooSmall_ || !active_) return;
  drawChanges(page);
  placeCursor(page.cursor);
  wnoutrefresh(stdscr);
  doupdate();
}

// Waits up to timeoutMs (-1: no limit) for key bytes or a signal. Returns
// false when the time ran out with nothing arriving.
bool TerminalBackend::readInput(int timeoutMs) {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
  int ready = ::poll(watched, 2, timeoutMs);
  if (ready == 0) return false;
  if (ready < 0) {
    if (errno != EINTR && endingSignal_ == 0) endingSignal_ = SIGHUP;  // cannot watch it any more
    serviceSignals();
    return true;
  }
  if (watched[1].revents != 0) serviceSignals();
  if (watched[0].revents != 0) {
    char bytes[kInputChunk];
    ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    } else if ((count == 0 || (errno != EINTR && errno != EAGAIN)) && endingSignal_ == 0) {
      endingSignal_ = SIGHUP;  // end of input: the terminal has gone
    }
  }
  return true;
}

Key TerminalBackend::nextKey(const TextPage&) {
  for (;;) {
    serviceSignals();
    throwIfHungUp();
    Key key;
    if (takeScreenKey(key)) return key;
    throwIfHungUp();
    bool pending = decoder_.pending();
    if (!readInput(pending ? kEscapeTimeoutMs : -1) && pending) decoder_.escapeTimeout();
  }
}

Key TerminalBackend::pollKey() {
  serviceSignals();
  throwIfHungUp();
  if (!decoder_.hasKey()) readInput(0);
  if (!decoder_.hasKey() && decoder_.pending() && !readInput(kEscapeTimeoutMs)) {
    decoder_.escapeTimeout();
  }
  Key key;
  bool got = takeScreenKey(key);
  throwIfHungUp();
  return got ? key : Key{};
}

void TerminalBackend::bell() {
  if (active_) beep();
}

std::string TerminalBackend::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

std::optional<std::string> TerminalBackend::lookupEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {
std::string localTimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string executableDirectory() {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string text(path, static_cast<std::size_t>(length));
  return text.substr(0, text.rfind('/'));
}
}  // namespace

namespace {
constexpr int kMonthsPerYear = 12;

// The days of a month of the calendar the clock keeps (leap years included).
int daysOfMonth(int month, int year) {
  static constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  return std::stoi(text.substr(at, count));
}

// ORVANTE_DATE (MM-DD-YYYY) stands in for the clock's date, so that a run in
// a real terminal can be started on a day of a test's choosing. Only a day
// the clock could show: a month 13 or a day 0 would be written into the
// files as an entry date that no start reads back.
bool isSystemDateText(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int month = digitsAt(text, 0, 2);
  int day = digitsAt(text, 3, 2);
  int year = digitsAt(text, 6, 4);
  return month >= 1 && month <= kMonthsPerYear && day >= 1 && day <= daysOfMonth(month, year);
}
}  // namespace

std::string systemDateText() {
  const char* fixed = std::getenv("ORVANTE_DATE");
  if (fixed != nullptr && isSystemDateText(fixed)) return fixed;
  return localTimeText("%m-%d-%Y");
}

std::string TerminalBackend::systemDate() {
  return systemDateText();
}
std::string TerminalBackend::systemTime() {
  return localTimeText("%H:%M:%S");
}

// Replaces this process with another program of the suite. Open files that
// are not marked close-on-exec stay open for it.
std::string TerminalBackend::startProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) {
    handOverFailure_ = "cannot start '" + name + "': not a program of the suite";
    return handOverFailure_;
  }
  std::string besideUs = executableDirectory() + "/" + name;
  restore();
  std::fflush(nullptr);
  std::string argument0 = name;
  char* argv[] = {argument0.data(), nullptr};
  int error = 0;
  if (::access(besideUs.c_str(), X_OK) == 0) {
    ::execv(besideUs.c_str(), argv);
    error = errno;
  }
  ::execvp(name.c_str(), argv);
  if (error == 0) error = errno;
  handOverFailure_ = "cannot start " + name + ": " + std::strerror(error);
  resume();  // the program is still here and may want to say so on the screen
  return handOverFailure_;
}

void TerminalBackend::resume() {
  if (active_) return;
  installSignalHandlers();
  active_ = true;
  gActive = this;
  shownShape_ = -1;
  checkSize();  // the first update after endwin takes the terminal back
}

}  // namespace orvante
