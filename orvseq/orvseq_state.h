// Everything the sequencer holds while it runs: one object, made at its start
// and passed to the screen and the commands.
#pragma once

#include <optional>
#include <string>

#include "orvseq/job_files.h"
#include "orvseq/sequence_table.h"
#include "shared/console/console.h"
#include "shared/store/data_dir.h"

namespace orvante {

struct SequencerState {
  explicit SequencerState(Console& c) : console(c) {}

  Console& console;
  std::string dataPrefix;           // the CAL value, put before every file name
  std::optional<DataDirLock> lock;  // the reservation of the data directory
  SequencedFiles files;             // both job files as read at the start
  SequenceTable table;

  int pointer = 0;    // the slot being worked on; 0 when no slot is named
  std::string typed;  // up to two digits
  int direction = kNoDirection;
};

}  // namespace orvante
