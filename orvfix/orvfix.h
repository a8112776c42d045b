// orvfix/: first run and repair of a data set.
#pragma once

#include "shared/console/console.h"

namespace orvante {

// Runs orvfix on the console from its start to its end or hand-over; returns
// the exit status.
int runOrvfix(Console& console);

}  // namespace orvante
