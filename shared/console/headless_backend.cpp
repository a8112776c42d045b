/*
 * Plays a prepared script to a program in place of a keyboard, and records what the program does
 * in return. The script builders append steps to one queue, and the key waits consume it from the
 * front, so the script's order decides what the program meets at each wait. Snapshots due at the
 * front are taken before a wait looks for its key. A wait that finds the script used up, or a
 * hang-up step, ends in an exception instead of a key.
 */
#include "shared/console/headless_backend.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "shared/text/cp437.h"

namespace orvante {
namespace {

struct NamedKey {
  const char* name;
  Key key;
};

// An <idle> step asks its check this often, and gives up (the script ends
// there) when nothing came after this many times: far longer than any
// other process of a test takes to hand something over.
constexpr std::chrono::milliseconds kIdleRound{10};
// At 10 ms a round, an idle step waits at least 20 seconds before it gives up.
constexpr int kMostIdleRounds = 2000;

constexpr NamedKey kNamedKeys[] = {
    {"Enter", Key::character(kEnter)},
    {"Esc", Key::character(kEscape)},
    {"Tab", Key::character(kTab)},
    {"BS", Key::character(kBackspace)},
    {"lt", Key::character('<')},
    {"Up", Key::extended(kScanUp)},
    {"Down", Key::extended(kScanDown)},
    {"Left", Key::extended(kScanLeft)},
    {"Right", Key::extended(kScanRight)},
    {"Home", Key::extended(kScanHome)},
    {"End", Key::extended(kScanEnd)},
    {"PgUp", Key::extended(kScanPgUp)},
    {"PgDn", Key::extended(kScanPgDn)},
    {"Ins", Key::extended(kScanIns)},
    {"Del", Key::extended(kScanDel)},
    {"ShiftTab", Key::extended(kScanShiftTab)},
    {"CtrlLeft", Key::extended(kScanCtrlLeft)},
    {"CtrlRight", Key::extended(kScanCtrlRight)},
};

// Function keys are computed rather than listed: F3 gives kScanF1 + 2, which is 61. F11 and above
// yield no key, so keys() rejects them as unknown.
std::optional<Key> keyNamed(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (name == named.name) return named.key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int number = std::stoi(std::string(name.substr(1)));
    if (number >= 1 && number <= 10) return Key::extended(kScanF1 + number - 1);
  }
  return std::nullopt;
}

// The length of the UTF-8 sequence a lead byte begins.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // For example, 0xC3 >> 5 is 6, so that lead byte begins a two-byte sequence.
  if ((lead >> 5) == 6) return 2;
  if ((lead >> 4) == 14) return 3;
  return 4;
}

}  // namespace

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend& HeadlessBackend::keys(std::string_view script) {
  std::string plain;
  // Each character typed: its CP437 byte, or the key of one that CP437
  // lacks, as the terminal's key decoder gives it.
  auto flushPlain = [&] {
    for (std::size_t at = 0; at < plain.size();) {
      std::size_t length = utf8Length(static_cast<std::uint8_t>(plain[at]));
      std::string cp437 = utf8ToCp437(std::string_view(plain).substr(at, length));
      at += length;
      if (cp437.empty()) {
        script_.push_back({Step::Press, Key::extended(kScanUnencodable), {}});
      }
      for (char c : cp437) {
        script_.push_back({Step::Press, Key::character(static_cast<std::uint8_t>(c)), {}});
      }
    }
    plain.clear();
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    // A "<" with no ">" anywhere after it is typed as itself: "a<b" becomes three presses.
    std::size_t close = script[i] == '<' ? script.find('>', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      plain += script[i];
      continue;
    }
    // The characters gathered so far must be queued before the named step, or "ab<Enter>" would
    // put Enter first.
    flushPlain();
    std::string_view name = script.substr(i + 1, close - i - 1);
    if (name.substr(0, 5) == "snap:") {
      script_.push_back({Step::Snapshot, {}, std::string(name.substr(5))});
    } else if (name == "idle") {
      script_.push_back({Step::Idle, {}, {}});
    } else if (name == "HUP") {
      script_.push_back({Step::HangUp, {}, {}});
    } else if (auto key = keyNamed(name)) {
      script_.push_back({Step::Press, *key, {}});
    } else {
      throw std::invalid_argument("unknown key name in script: " + std::string(name));
    }
    // Leaves i on the ">", which the loop's increment then steps past.
    i = close;
  }
  flushPlain();
  return *this;
}

HeadlessBackend& HeadlessBackend::press(Key key) {
  script_.push_back({Step::Press, key, {}});
  return *this;
}

const TextPage& HeadlessBackend::snapshot(const std::string& name) const {
  auto found = snapshots_.find(name);
  if (found == snapshots_.end()) throw std::out_of_range("no snapshot named " + name);
  return found->second;
}

// Snapshot, hang-up and idle steps still in the queue are not counted.
int HeadlessBackend::keysLeft() const {
  int count = 0;
  for (const auto& step : script_) count += step.kind == Step::Press;
  return count;
}

void HeadlessBackend::present(TextPage& page) {
  page.takeScrolls();
  last_ = page;
}

// Consecutive snapshot steps all store the same page, and a repeated name replaces the earlier
// one. The name is copied because pop_front destroys the step; the action runs after that, so it
// finds the script already past its own snapshot.
void HeadlessBackend::takeSnapshots(const TextPage& page) {
  while (!script_.empty() && script_.front().kind == Step::Snapshot) {
    const std::string name = script_.front().name;
    snapshots_[name] = page;
    script_.pop_front();
    auto action = snapshotActions_.find(name);
    if (action != snapshotActions_.end()) action->second();
  }
}

Key HeadlessBackend::nextKey(const TextPage& page) {
  ++keyWaits_;
  last_ = page;
  takeSnapshots(page);
  // Checked after the snapshots, so a script may end with one and still have it taken.
  if (script_.empty()) throw ScriptEnded{};
  Step step = script_.front();
  script_.pop_front();
  if (step.kind == Step::HangUp) throw HangUpRequested{};
  if (step.kind == Step::Idle) {
    throw std::logic_error("an <idle> step where the program waits without a check");
  }
  return step.key;
}

// Without an idle step in front, the check is asked once before any key is taken; if it did
// something, the next step stays queued for a later wait. An idle step is used up first, then the
// check is repeated with a pause after each refusal.
std::optional<Key> HeadlessBackend::nextKeyUnless(const TextPage& page, const WaitCheck& check) {
  last_ = page;
  takeSnapshots(page);
  if (script_.empty() || script_.front().kind != Step::Idle) {
    if (check()) return std::nullopt;
    return nextKey(page);
  }
  script_.pop_front();
  for (int round = 0; round < kMostIdleRounds; ++round) {
    if (check()) return std::nullopt;
    std::this_thread::sleep_for(kIdleRound);
  }
  throw ScriptEnded{};
}

// Never waits or takes snapshots: any step other than a press stays in front, hiding the presses
// behind it until a key wait consumes it. An empty Key means no key.
Key HeadlessBackend::pollKey() {
  if (script_.empty() || script_.front().kind != Step::Press) return Key{};
  Key key = script_.front().key;
  script_.pop_front();
  return key;
}

// A printout is counted and its title kept even when a failure is reported. The failure message is
// not cleared, so later printouts report it too.
std::string HeadlessBackend::printerFinish(std::string_view title) {
  ++printouts_;
  printoutTitles_.emplace_back(title);
  return printerFailure_;
}

std::string HeadlessBackend::environment(const std::string& name) {
  auto found = env_.find(name);
  return found == env_.end() ? std::string() : found->second;
}

// Unlike environment(), this tells an unset variable from one set to an empty string.
std::optional<std::string> HeadlessBackend::lookupEnvironment(const std::string& name) {
  auto found = env_.find(name);
  if (found == env_.end()) return std::nullopt;
  return found->second;
}

std::string HeadlessBackend::startProgram(const std::string& name) {
  started_.push_back(name);
  return {};
}

}  // namespace orvante
