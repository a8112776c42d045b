// orvhist/: the history viewer: its start-up and archiving, the listing
// options, the list output, the entry editor and the period picker.
#pragma once

#include "shared/console/console.h"

namespace orvante {

// Runs orvhist on the console from its start to its end or hand-over; returns
// the exit status.
int runOrvhist(Console& console);

}  // namespace orvante
