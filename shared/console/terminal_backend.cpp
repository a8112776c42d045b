#include "shared/console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "shared/console/color_setting.h"
#include "shared/console/terminfo_calls.h"
#include "shared/console/text_encoding.h"
#include "shared/settings/data_prefix.h"

namespace orvante {
namespace {

constexpr int kInputChunk = 256;
constexpr int kTerminfoOk = 0;  // setupterm's success
// DECSCUSR 0: the terminal's own default cursor (terminfo's Se often sets a
// steady block instead).
constexpr int kCursorStyleDefault = 0;
// Keys the console layer answers itself; no screen sees them.
constexpr std::uint8_t kRepaintKey = 12;   // Ctrl-L
constexpr std::uint8_t kSuspendKey = 26;   // Ctrl-Z
constexpr std::uint8_t kInterruptKey = 3;  // Ctrl-C, only on the too-small screen

// What the signal handlers share with the program. Handlers may only set
// flags and write to the wake-up pipe (no drawing in a handler), and the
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
  char* value = terminfoCalls().tigetstr(name);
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

}  // namespace

TerminalBackend::TerminalBackend()
    : printer_(PrinterSettings{environment("ORV_PRINTER"), dataPrefixFromProcess().prefix, "lp"}) {
  std::setlocale(LC_ALL, "");
  // Before anything of the terminal is touched: a terminal library that
  // cannot be loaded leaves it as it was.
  terminfoCalls();
  utf8_ = localeIsUtf8();
  decoder_ = KeyDecoder(utf8_ ? KeyboardEncoding::Utf8 : KeyboardEncoding::Latin1);
  gHaveSavedTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
  if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot set up signal handling: ") + std::strerror(errno));
  }
  installSignalHandlers();
  int found = 0;
  if (terminfoCalls().setupterm(nullptr, STDOUT_FILENO, &found) != kTerminfoOk ||
      !canPlaceCursorAndClear()) {
    removeSignalHandlers();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") +
                             (term != nullptr ? term : "") + "'");
  }
  terminal_ = TerminalCapabilities::fromTerminfo();
  bool color = colorWanted();
  writer_.emplace(terminal_, DrawingChoice{utf8_, colorModeFor(terminal_, color), !color});
  active_ = true;
  gActive = this;
  std::atexit(restoreActive);
  gPreviousTerminate = std::set_terminate(onTerminate);
  gResetLength = 0;
  appendResetText(FrameWriter::filled(terminal_.scrollRegion, 0, terminalRows() - 1).c_str());
  appendResetText(terminal_.attributesOff.c_str());
  appendResetText(terminal_.cursorNormal.c_str());
  if (!terminal_.cursorStyle.empty()) {
    appendResetText(FrameWriter::filled(terminal_.cursorStyle, kCursorStyleDefault).c_str());
  }
  appendResetText(terminal_.leaveFullScreen.c_str());
  takeTerminal();
}

TerminalBackend::~TerminalBackend() {
  restore();
}

void TerminalBackend::restore() {
  if (!active_) return;
  active_ = false;
  leaveTerminal();
  removeSignalHandlers();
  gActive = nullptr;
}

// The terminal's rows as the window has them now.
int TerminalBackend::terminalRows() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return std::max(terminfoCalls().tigetnum("lines"), 1);
}

// Keys come byte by byte as typed, nothing echoed or turned into signals,
// and the output goes out as it is sent (a line feed only moves down).
void TerminalBackend::takeTerminal() {
  if (gHaveSavedTermios) {
    termios raw = gSavedTermios;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  std::string start = terminal_.enterFullScreen + terminal_.enableAlternateCharset +
                      FrameWriter::filled(terminal_.scrollRegion, 0, terminalRows() - 1);
  writeToTerminal(start.c_str());
  writer_->forget();
  checkSize();
}

// The terminal as it was found: plain attributes, the cursor's default
// shape, a visible cursor, the shell's screen and modes.
void TerminalBackend::leaveTerminal() {
  std::string end = writer_->leaving() + terminal_.leaveFullScreen;
  writeToTerminal(end.c_str());
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedTermios);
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
  takeTerminal();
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

// The last page drawn afresh; before the program's first page there is
// nothing to draw (that page clears the screen itself).
void TerminalBackend::redrawAll() {
  writer_->forget();
  if (!presented_) return;
  writeToTerminal(writer_->frame(lastPage_, {}).c_str());
}

void TerminalBackend::showTooSmall() {
  std::string now = std::to_string(columns_) + " x " + std::to_string(rows_);
  std::string needed = std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows);
  std::vector<std::string> lines = {
      "This window is too small: " + now + " now.",
      "ORVANTE needs " + needed + " (columns x rows).",
      "Make the window larger to go on,",
      "or press Ctrl-C to save and end.",
  };
  writeToTerminal(writer_->messageScreen(lines, columns_).c_str());
}

void TerminalBackend::checkSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = std::max(terminfoCalls().tigetnum("lines"), 1);
    columns_ = std::max(terminfoCalls().tigetnum("cols"), 1);
  }
  writer_->setTerminalRows(rows_);
  tooSmall_ = rows_ < kScreenRows || columns_ < kScreenColumns;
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
  // The rectangles the page scrolled go to the terminal as scrolls, so that
  // only the rows they free are drawn.
  std::vector<ScrollEvent> scrolls = page.takeScrolls();
  lastPage_ = page;
  presented_ = true;
  if (tooSmall_ || !active_) return;
  writeToTerminal(writer_->frame(page, scrolls).c_str());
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
  return *keyWatching(nullptr);
}

std::optional<Key> TerminalBackend::nextKeyUnless(const TextPage&, const WaitCheck& check) {
  return keyWatching(&check);
}

// The next key; with a check, the input is watched kWaitCheckPeriodMs at a
// time, and check asked before the wait and whenever that long has passed
// since it was last asked (nothing when it said true).
std::optional<Key> TerminalBackend::keyWatching(const WaitCheck* check) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(kWaitCheckPeriodMs);
  if (check != nullptr && (*check)()) return std::nullopt;
  Clock::time_point asked = Clock::now();
  for (;;) {
    serviceSignals();
    throwIfHungUp();
    Key key;
    if (takeScreenKey(key)) return key;
    throwIfHungUp();
    bool pending = decoder_.pending();
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(asked + period - Clock::now());
    // A key begun is given its whole time: the check waits for it.
    int timeout = pending            ? kEscapeTimeoutMs
                  : check == nullptr ? -1
                                     : static_cast<int>(std::max<long long>(left.count(), 0));
    if (!readInput(timeout) && pending) decoder_.escapeTimeout();
    if (check == nullptr || Clock::now() - asked < period) continue;
    if ((*check)()) return std::nullopt;
    asked = Clock::now();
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
  if (active_) writeToTerminal(terminal_.bell.c_str());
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
  takeTerminal();
}

}  // namespace orvante
