/*
 * Reserves the data directory, shows a notice, waits for a key and then starts the main program,
 * turning each outcome into an exit status.
 */
#include "placeholder_program.h"

#include <optional>
#include <string>

#include "console/ending_message.h"
#include "data_dir.h"

namespace orvante {
namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailure = 1;
constexpr const char* kMainProgram = "orv";

}  // namespace

int runPlaceholderProgram(Console& console, const char* title) {
  console.clearScreen();
  // Declared outside the try block so that the reservation outlasts it and is still held while the
  // notice is shown and the key awaited.
  std::optional<DataDirLock> lock;
  try {
    std::string prefix = console.environment(kDataDirVariable);
    lock.emplace(DataDirLock::acquire(prefix));
    removeInterruptedSaves(prefix);
  } catch (const FatalError& error) {
    showEndingMessage(console, error.what());
    return kStatusFailure;
  }
  console.printLine(std::string(title) + " is not built yet.");
  console.endLine();
  console.print("Press any key to return to ORV.");
  try {
    console.readKey();
  } catch (const HangUpRequested&) {
    return kStatusOk;  // nothing was changed; nobody is left to return to
  }
  lock->prepareHandOver();
  std::string failure = console.startProgram(kMainProgram);
  // An empty text means the start succeeded; otherwise it is the cause, which goes into the ending
  // message below.
  if (failure.empty()) return kStatusOk;
  lock->release();
  console.endLine();
  showEndingMessage(console, "The program " + std::string(kMainProgram) +
                                 " could not be started: " + failure + ".");
  return kStatusFailure;
}

}  // namespace orvante
