#include "orvseq/orvseq.h"

#include "placeholder_program.h"

namespace orvante {

int runOrvseq(Console& console) {
  return runPlaceholderProgram(console, "ORVSEQ, the function sequencer,");
}

}  // namespace orvante
