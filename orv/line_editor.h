#pragma once

#include <string>

#include "shared/console/console.h"

namespace orvante {

// Edits a 55-character field shown on row from column 2; returns it when
// Enter is pressed. A draft, when given, holds the field as typed so far at
// every key wait, for a caller that keeps it when the terminal goes.
std::string lineEditor(Console& console, int row, std::string field, std::string* draft = nullptr);

}  // namespace orvante
