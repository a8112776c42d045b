// A program of the suite that is not built yet: it keeps the data directory
// reserved like the others, says that it is not there yet, and hands back to
// orv, as the finished program will when it is left.
#pragma once

#include "console/console.h"

namespace orvante {

int runPlaceholderProgram(Console& console, const char* title);

}  // namespace orvante
