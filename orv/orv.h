#pragma once

#include "console/console.h"

namespace orvante {

// Runs orv on the console from its start to its end or hand-over; returns
// the exit status.
int runOrv(Console& console);

}  // namespace orvante
