// orvseq/: the function sequencer.
#pragma once

#include "shared/console/console.h"

namespace orvante {

// Runs orvseq on the console from its start to its end or hand-over; returns
// the exit status.
int runOrvseq(Console& console);

}  // namespace orvante
