// orv/: the main program: its start-up and exit, the current-jobs screen and
// its commands, the future-jobs screen and activation; the sync and the
// command-line modes in the folders below.
#pragma once

#include "shared/console/console.h"

namespace orvante {

// Runs orv on the console from its start to its end or hand-over; returns
// the exit status.
int runOrv(Console& console);

}  // namespace orvante
