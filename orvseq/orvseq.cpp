#include "orvseq/orvseq.h"

#include <string>

#include "orvseq/job_files.h"
#include "orvseq/orvseq_state.h"
#include "orvseq/sequencer_keys.h"
#include "orvseq/sequencer_screen.h"
#include "shared/console/ending_message.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/data_dir.h"
#include "shared/store/recovery.h"

namespace orvante {

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailure = 1;
constexpr const char* kMainProgram = "orv";

void clearInWhiteOnBlack(Console& console) {
  console.setColor(7, 0);
  console.clearScreen();
}

// A file the sequencer cannot work on: the fault as one sentence, and that
// nothing was changed.
void showRefusal(Console& console, std::string message) {
  if (!message.empty() && message.back() != '.') message += '.';
  showMessageBeforeReturn(console, message + " The sequencer changed nothing.");
}

// Every way out: the cursor home, white on black, and orv started with the
// reservation handed on.
int returnToOrv(SequencerState& state, int status) {
  Console& console = state.console;
  console.moveCursor(1, 1, true);
  console.setColor(7, 0);
  state.lock->prepareHandOver();
  std::string failure = console.startProgram(kMainProgram);
  if (failure.empty()) return status;
  state.lock->release();
  clearInWhiteOnBlack(console);
  showEndingMessage(console, "The program " + std::string(kMainProgram) +
                                 " could not be started: " + failure + ".");
  return kStatusFailure;
}

// An interrupted save finished, then both job files read.
// False when a file was refused (the message has been read).
bool readJobFiles(SequencerState& state) {
  try {
    recoverDataDirectory(state.dataPrefix);
    state.files = readSequencedFiles(state.dataPrefix);
  } catch (const FatalError& error) {
    showRefusal(state.console, error.what());
    return false;
  }
  return true;
}

}  // namespace

int runOrvseq(Console& console) {
  SequencerState state(console);
  state.dataPrefix = dataPrefix(console.environmentLookup()).prefix;
  clearInWhiteOnBlack(console);
  try {
    state.lock.emplace(DataDirLock::acquire(state.dataPrefix));
  } catch (const FatalError& error) {
    showEndingMessage(console, error.what());
    return kStatusFailure;
  }
  if (!readJobFiles(state)) return returnToOrv(state, kStatusFailure);

  state.table = tableOf(state.files.current);
  drawSequencerFrame(console);
  drawSequenceTable(state);
  state.pointer = firstNamedSlot(state.table);
  if (state.pointer != 0) drawPointer(state);
  SequencerNext left = runSequencerKeys(state);
  return returnToOrv(state, left == SequencerNext::ReturnAfterFailure ? kStatusFailure : kStatusOk);
}

}  // namespace orvante
