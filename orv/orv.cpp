#include "orv/orv.h"

#include <string>

#include "data_dir.h"
#include "orv/command_loop.h"
#include "orv/exit_paths.h"
#include "orv/orv_state.h"
#include "orv/startup.h"

namespace orvante {

namespace {

inline constexpr const char* kEndPrompt = "Press any key to end.";

// Prints text as lines of whole words that fit the screen.
void printWrapped(Console& console, const std::string& text) {
  constexpr std::size_t kWidth = 79;
  std::size_t start = 0;
  while (text.size() - start > kWidth) {
    std::size_t cut = text.rfind(' ', start + kWidth);
    if (cut == std::string::npos || cut <= start) cut = start + kWidth;
    console.printLine(text.substr(start, cut - start));
    start = text[cut] == ' ' ? cut + 1 : cut;
  }
  console.printLine(text.substr(start));
}

// A message that ends ORV: on a cleared screen, read before the program ends.
void showEndingMessage(Console& console, const std::string& message) {
  console.setColor(7, 0);
  console.clearScreen();
  printWrapped(console, message);
  console.endLine();
  console.print(kEndPrompt);
  try {
    console.readKey();
  } catch (const HangUpRequested&) {
    // The terminal is gone; the program ends all the same.
  }
}

// From the loaded store and the open future file to the way out.
int runLoaded(OrvState& state) {
  // Due future jobs are entered here, between opening the future file and
  // the first drawing of the main menu, once activation is built.
  return leaveOrv(state, runCommandLoop(state));
}

}  // namespace

int runOrv(Console& console) {
  OrvState state(console);
  try {
    if (startUp(state) == StartOutcome::NeedsRepair) {
      closeDataFiles(state);
      return handOver(state, kRepairProgram);
    }
    try {
      return runLoaded(state);
    } catch (const HangUpRequested&) {
      return saveAfterHangUp(state);
    }
  } catch (const FatalError& error) {
    closeDataFiles(state);
    showEndingMessage(console, error.what());
    return kStatusFailure;
  }
}

}  // namespace orvante
