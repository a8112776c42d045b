#include "orvseq/orvseq.h"

#include <string>

#include "orvseq/job_files.h"
#include "orvseq/orvseq_state.h"
#include "orvseq/sequencer_keys.h"
#include "orvseq/sequencer_screen.h"
#include "shared/console/ending_message.h"
#include "shared/exit_status.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"

namespace orvante {

namespace {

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
  return kExitFailure;
}

enum class Opened { Ready, NotReserved, Refused };

// The reservation taken and an interrupted save finished, then both job
// files read. A refusal once the reservation is held hands it back to orv
// (the message has been read); without it the sequencer just ends.
Opened openJobFiles(SequencerState& state) {
  try {
    lockAndRecover(state.dataPrefix, state.lock);
    state.lock->announce(SuiteProgram::Orvseq);  // a shell's command says to leave orvseq
    state.files = readSequencedFiles(state.dataPrefix);
  } catch (const FatalError& error) {
    if (!state.lock) {
      showEndingMessage(state.console, error.what());
      return Opened::NotReserved;
    }
    showRefusal(state.console, error.what());
    return Opened::Refused;
  }
  return Opened::Ready;
}

}  // namespace

int runOrvseq(Console& console) {
  SequencerState state(console);
  state.dataPrefix = dataPrefix(console.environmentLookup()).prefix;
  clearInWhiteOnBlack(console);
  Opened opened = openJobFiles(state);
  if (opened == Opened::NotReserved) return kExitFailure;
  if (opened == Opened::Refused) return returnToOrv(state, kExitFailure);

  state.table = tableOf(state.files.current);
  drawSequencerFrame(console);
  drawSequenceTable(state);
  state.pointer = firstNamedSlot(state.table);
  if (state.pointer != 0) drawPointer(state);
  SequencerNext left = runSequencerKeys(state);
  return returnToOrv(state, left == SequencerNext::ReturnAfterFailure ? kExitFailure : kExitOk);
}

}  // namespace orvante
