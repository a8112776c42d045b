// The signals that end a run without a terminal (SIGTERM, SIGHUP, SIGINT)
// held off while a change is being made, so that the change is made whole:
// a signal that comes in the meantime takes effect when the hold ends, as
// it would have a moment before.
#pragma once

#include <signal.h>

namespace orvante {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace orvante
