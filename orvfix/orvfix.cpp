#include "orvfix/orvfix.h"

namespace orvante {

// Not built yet: the program starts and ends at once.
int runOrvfix(Console& console) {
  console.clearScreen();
  return 0;
}

}  // namespace orvante
