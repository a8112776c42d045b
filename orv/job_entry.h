#pragma once

#include <string>

#include "orv/commands.h"
#include "orv/orv_state.h"
#include "shared/console/key.h"

namespace orvante {

// How an entry through jobEntry ended.
enum class EntryOutcome {
  Added,      // the slot was filled (for slot 51: description and function)
  Cancelled,  // a blank description: nothing added
  TableFull,  // no room: the messages were shown and the screen cleared
};

// What a due future job brings into the entry routine when it becomes a
// current job: only its priority is asked.
struct FutureJobFields {
  std::string description;  // 55 characters
  int functionSlot = kNoFunction;
  DateText enteredDate;
};

// Priority 1..5 for a key (anything not A-E or 1-5 is E).
int priorityFromKey(std::uint8_t key);
// " Priority (A to E): ", one key, its mark; stores it in the slot.
void enterPriority(OrvState& state, int slot);
// The entry routine: slot 0 enters a new current job typed in (description,
// function, priority) at the end of the table; kEntrySlot (51) asks only the
// description and the function, into the entry slot, for a future job.
EntryOutcome jobEntry(OrvState& state, int slot);
// The entry routine while due future jobs are activated at start-up: a new
// current job from the future record's fields, asking only the priority.
EntryOutcome activateFutureJob(OrvState& state, const FutureJobFields& fields);
// The terminal went (a hang-up, SIGTERM) while a new future job was typed
// into the entry slot, before its record was written: the job as typed so far
// is kept as a new current job, as a new current job being typed would be.
// Nothing is kept when its description is blank or the table is full.
void keepFutureJobBeingTyped(OrvState& state);
// Where the list goes after an add refused for a full table.
Next fullTableReturn(const OrvState& state);
// Command 2/A: a new current job typed in. Returns the return point.
Next addJob(OrvState& state);

}  // namespace orvante
