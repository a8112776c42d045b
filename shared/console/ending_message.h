// A message that ends a program of the suite: shown on the screen in whole
// words, read before the program ends, and kept so that it is printed again
// once the terminal is restored.
#pragma once

#include <string>
#include <string_view>

#include "shared/console/console.h"

namespace orvante {

inline constexpr const char* kEndPrompt = "Press any key to end.";

// Prints text as lines of whole words that fit the screen.
void printWrapped(Console& console, std::string_view text);
// The message, an empty line, "Press any key to end." and a key wait.
void showEndingMessage(Console& console, const std::string& message);

}  // namespace orvante
