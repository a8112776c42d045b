// Placeholder until this command is built.
#include "orv/command_loop.h"

namespace orvante {

ExitPath runCommandLoop(OrvState&) {
  return ExitPath::Exit;
}

}  // namespace orvante
