#include "orvhist/orvhist.h"

namespace orvante {

// Not built yet: the program starts and ends at once.
int runOrvhist(Console& console) {
  console.clearScreen();
  return 0;
}

}  // namespace orvante
