/*
 * Breaks text into lines at spaces, and shows a closing message that way until a key or a hang-up
 * ends the wait.
 */
#include "shared/console/ending_message.h"

namespace orvante {

void printWrapped(Console& console, std::string_view text) {
  constexpr std::size_t kWidth = kScreenColumns - 1;
  std::size_t start = 0;
  while (text.size() - start > kWidth) {
    // The search includes the character just past the width, so words that exactly fill a line
    // stay whole.
    std::size_t cut = text.rfind(' ', start + kWidth);
    // A space at start itself is refused too: it would print an empty line.
    if (cut == std::string_view::npos || cut <= start) cut = start + kWidth;
    console.printLine(text.substr(start, cut - start));
    start = text[cut] == ' ' ? cut + 1 : cut;
  }
  console.printLine(text.substr(start));
}

void showEndingMessage(Console& console, const std::string& message) {
  console.setExitMessage(message);
  printWrapped(console, message);
  console.endLine();
  console.print(kEndPrompt);
  try {
    console.readKey();
  } catch (const HangUpRequested&) {
    // Nobody is left to read it; the program ends all the same.
  }
}

}  // namespace orvante
