// The exit statuses every program of the suite ends with, on the screen or
// without it.
#pragma once

#include <csignal>

namespace orvante {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // refused or failed (a command then wrote nothing)
inline constexpr int kExitUsage = 2;    // the arguments or the settings are wrong
// Ended by a signal: 128 + its number, as a shell reports it.
inline constexpr int kExitSignalBase = 128;

constexpr int exitStatusAfterSignal(int signal) {
  return kExitSignalBase + signal;
}
// Ended by a hang-up or a termination request, after saving.
inline constexpr int kExitHangUp = exitStatusAfterSignal(SIGHUP);

}  // namespace orvante
