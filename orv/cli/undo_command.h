// orv --undo: the last change of the data files taken back, whichever
// program of the suite made it (the undo log, shared/store/undo_log.h), and
// what it was said in one line.
#pragma once

#include <string>

#include "orv/session_requests.h"
#include "shared/command_line.h"
#include "shared/store/undo_log.h"

namespace orvante {

// What the change did, told by the files before and after it: "'Send the
// report' removed into the history", "the future job 'Clean the pond'
// added", "a merge with the vdir (3 changes)" ...
std::string describeChange(const TakenBack& change);

// Takes the reservation as --add does, then takes the last change back and
// says what it was, or that there is none. Throws FatalError when it cannot
// be taken back (a file changed since by something else).
// While orv is open on the data directory, the undo goes to its session
// (session_handover.h), which takes the last change back through
// undoInSession (its own or a shell's) with the record of the request in
// the same change of the journal, and then reads again what the undo
// changed.
int undoFromCommandLine(const ParsedOptions& options, CommandContext& context);
int undoInSession(SessionRun& run);

}  // namespace orvante
