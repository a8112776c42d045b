#pragma once

#include <string>

#include "console/console.h"

namespace orvante {

// Edits a 55-character field shown on row from column 2; returns it when
// Enter is pressed.
std::string lineEditor(Console& console, int row, std::string field);

}  // namespace orvante
