#include "console/color_setting.h"

#include <cstdlib>

namespace orvante {

bool colorWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || noColor[0] == '\0';
}

}  // namespace orvante
