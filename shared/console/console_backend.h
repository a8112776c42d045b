// What the console needs from the world outside the text page: a display,
// a keyboard, a bell, a printer, the clock, the environment and program
// hand-over. The terminal backend provides these for real; the headless
// backend provides them for tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shared/console/key.h"
#include "shared/console/text_page.h"

namespace orvante {

// Asked while a key is awaited: true ends the wait without a key (it had
// work done that the screen is to show).
using WaitCheck = std::function<bool()>;
// How often a wait asks its check while no key comes.
inline constexpr int kWaitCheckPeriodMs = 500;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Brings the display up to date with the page (only what changed).
  virtual void present(TextPage& page) = 0;
  // Waits for the next key. The page has been presented just before.
  virtual Key nextKey(const TextPage& page) = 0;
  // As nextKey, asking check before the wait and every kWaitCheckPeriodMs
  // while it lasts; nothing once check said true. The keys typed meanwhile
  // stay for the next wait. This one asks only before the wait.
  virtual std::optional<Key> nextKeyUnless(const TextPage& page, const WaitCheck& check) {
    if (check()) return std::nullopt;
    return nextKey(page);
  }
  // A key if one is waiting, else a Key with ch 0 and scan 0.
  virtual Key pollKey() = 0;
  virtual void bell() = 0;
  // The two-note chirp.
  virtual void chirp() = 0;

  // The raw printer stream: CP437 bytes, control characters 12, 13 and 14
  // as sent, each printed line ended with CR LF.
  virtual void printerWrite(std::string_view bytes) = 0;
  // The end of one printout: a spooler can send the job now, under title.
  // Returns an empty text on success, else a message for the screen (where
  // the printout went).
  virtual std::string printerFinish(std::string_view title) = 0;

  virtual std::string environment(const std::string& name) = 0;
  // The value of a variable, or nothing when it is not set at all (an empty
  // value is set).
  virtual std::optional<std::string> lookupEnvironment(const std::string& name) = 0;
  virtual std::string systemDate() = 0;  // MM-DD-YYYY
  virtual std::string systemTime() = 0;  // HH:MM:SS

  // Ends this program and starts the named one of the suite (its Linux name,
  // e.g. "orvhist"). Returns only when it cannot be started (terminal) or
  // after recording the request (headless); the caller then ends the run.
  // Returns an empty text on success, else the reason it could not start.
  virtual std::string startProgram(const std::string& name) = 0;
};

}  // namespace orvante

namespace orvante {

// Thrown out of a key wait when the terminal was hung up or the program was
// asked to terminate: the program saves as at its exit and ends.
struct HangUpRequested {};

}  // namespace orvante
