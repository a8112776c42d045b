#include "orvseq/orvseq.h"

namespace orvante {

// Not built yet: the program starts and ends at once.
int runOrvseq(Console& console) {
  console.clearScreen();
  return 0;
}

}  // namespace orvante
