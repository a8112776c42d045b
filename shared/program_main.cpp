// Placeholder until the terminal backend lands: runs nothing.
#include "program_main.h"

#include <cstdio>

namespace orvante {

int programMain(int, char**, const ProgramInfo& info, const std::function<int(Console&)>&) {
  std::fprintf(stderr, "%s: no terminal backend yet\n", info.name);
  return 1;
}

}  // namespace orvante
