#include "orvhist/orvhist.h"

#include "placeholder_program.h"

namespace orvante {

int runOrvhist(Console& console) {
  return runPlaceholderProgram(console, "ORVHIST, the history viewer,");
}

}  // namespace orvante
