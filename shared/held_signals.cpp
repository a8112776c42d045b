/*
 * Adds SIGTERM, SIGHUP and SIGINT to the signal mask and restores the earlier mask on destruction,
 * so holds nest.
 */
#include "shared/held_signals.h"

namespace orvante {

HeldSignals::HeldSignals() {
  sigset_t ending;
  ::sigemptyset(&ending);
  ::sigaddset(&ending, SIGTERM);
  ::sigaddset(&ending, SIGHUP);
  ::sigaddset(&ending, SIGINT);
  ::sigprocmask(SIG_BLOCK, &ending, &before_);
}

HeldSignals::~HeldSignals() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace orvante
