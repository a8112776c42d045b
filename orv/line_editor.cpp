// Placeholder until this command is built.
#include "orv/line_editor.h"

namespace orvante {

std::string lineEditor(Console&, int, std::string field) {
  return field;
}

}  // namespace orvante
