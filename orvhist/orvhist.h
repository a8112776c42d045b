#pragma once

#include "console/console.h"

namespace orvante {

// Runs orvhist on the console from its start to its end or hand-over; returns
// the exit status.
int runOrvhist(Console& console);

}  // namespace orvante
