// The sequencer's key loop: one key, one command, and what the command
// returns decides whether the loop goes on.
#pragma once

#include "orvseq/orvseq_state.h"

namespace orvante {

enum class SequencerNext {
  WaitForKey,          // go on with the next key
  ReturnToOrv,         // left with Escape, or saved with F5
  ReturnAfterFailure,  // F5 could not save; the message has been read
};

// Runs the key loop over the table as drawn until Escape or F5; returns how
// it was left (never WaitForKey).
SequencerNext runSequencerKeys(SequencerState& state);

}  // namespace orvante
