// Every change of the current jobs reaches CURDAT.OVT as it is made: after
// each command, and together with the other file a change also writes (the
// history, the future file) as one change of the journal.
#pragma once

#include "orv/orv_state.h"
#include "shared/store/change_journal.h"

namespace orvante {

// CURDAT.OVT as the current jobs now stand, replaced whole by the change.
void addCurrentJobsTo(OrvState& state, ChangeSet& change);

// Commits the change (see commitChanges). When it replaces CURDAT.OVT, the
// current jobs count as saved from then on, also when the change is left
// pending: it is decided, and the next start makes it. The jobs' identities
// go with it in the same change: next as the change leaves them (the
// future and history lines the caller noted), the current jobs' lines
// noted here when it replaces CURDAT.OVT; ORVJOBS.IDS is written only when
// they differ from what the disk holds.
void commitChange(OrvState& state, const ChangeSet& change, JobIds next,
                  Checkpoint checkpoint = Checkpoint::Now);
void commitChange(OrvState& state, const ChangeSet& change,
                  Checkpoint checkpoint = Checkpoint::Now);

// The save after a command: CURDAT.OVT when anything changed, then the merge
// with the vdir when one is set. A failure is shown with the bell and a key
// wait; the changes stay in memory, to be saved after the next command or at
// the exit. Returns whether the screen is to be drawn afresh (a message
// covered it, or the merge changed the jobs).
bool saveAfterCommand(OrvState& state);

}  // namespace orvante
