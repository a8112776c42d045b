// CURDAT.OVT and FUTDAT.OVT replaced together, as one change, for a save
// that renumbers the function slots in both: one change of the journal, so a
// crash at any point leaves, after the next start of a program of the suite,
// either both old files or both new ones, never one of each.
//
// Earlier builds made the same save through complete new copies under fixed
// names (CURDAT.OVT.NEW, FUTDAT.OVT.NEW) and a marker JOBFILES.NEW written
// once both were on disk. Such leftovers are still finished (with the
// marker) or removed (without it) at the next start.
#pragma once

#include <string>
#include <string_view>

#include "shared/store/suite_files.h"

namespace orvante {

// Replaces both files of the data directory named by prefix with the given
// bytes. Throws SaveError naming the file and the cause; its message also
// tells whether both files are as they were or the save is left to be
// finished by the next start.
void replaceJobFilesTogether(const std::string& prefix, std::string_view currentBytes,
                             std::string_view futureBytes);

enum class InterruptedSave {
  None,       // nothing was left over
  Finished,   // a complete save was put in place
  Discarded,  // the new copies of a save that never completed were removed
};

// Run by every program of the suite once it holds the data directory's
// reservation, before it reads a data file (recoverDataDirectory in
// data_set.h). Throws FatalError naming the file and the cause when the
// leftovers can be neither finished nor removed.
InterruptedSave finishInterruptedSave(const std::string& prefix);

// The file a reader that holds no reservation takes for the job file name
// (CURDAT.OVT or FUTDAT.OVT): while a complete save of both waits to be put
// in place, its new copy (when not in place yet), so that the two files read
// agree; otherwise the file itself.
std::string jobFileToRead(const std::string& prefix, const char* name);

}  // namespace orvante
