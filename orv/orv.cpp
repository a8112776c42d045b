#include "orv/orv.h"

namespace orvante {

// Not built yet: the program starts and ends at once.
int runOrv(Console& console) {
  console.clearScreen();
  return 0;
}

}  // namespace orvante
