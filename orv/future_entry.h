// The commands that change FUTDAT.OVT from the future-jobs screen: Add,
// Edit and Remove; and the entry of a new one-time future job, which Add and
// the deferral of a current job share.
#pragma once

#include <string>

#include "orv/orv_state.h"

namespace orvante {

// What the future-jobs screen does after a command.
enum class FutureNext {
  ShowMenu,           // the future menu below the last output
  ShowMenuFromRow17,  // the future menu from row 17, the cursor hidden
  MenuKey,            // the menu's next key, without "Command=" again
  CurrentMenu,        // Esc: back to the current-jobs main menu
  CurrentList,        // C: back to the current-jobs list
  Exit,               // 6/X
};

// What a new future job is made from.
struct FutureJobDraft {
  std::string description;  // 55 characters
  int functionSlot = kNoFunction;
  DateText enteredDate;
};

// NotStored: a deferral whose change could not be written (a full disk), said
// on the screen; the job stays current.
enum class FutureEntryOutcome { Stored, FileFull, Abandoned, NotStored };

// Refuses a full file ("  FUTURE FILE FULL.  MAX.=100"); otherwise asks the
// effective date and appends the job as a one-time record, also to the
// in-memory list when that is loaded. Nothing is stored when the picker is
// left with Escape. With a leaving slot (a current job deferred), that job
// leaves the current jobs in the same change as its record is appended.
inline constexpr int kNoLeavingSlot = 0;
FutureEntryOutcome enterFutureJob(OrvState& state, const FutureJobDraft& draft,
                                  int leavingSlot = kNoLeavingSlot);

// 2/A: description and function typed in, entered today.
FutureNext addFutureJob(OrvState& state);
// Description, function, effective date and recurrence of record n.
FutureNext editFutureJob(OrvState& state, int n);
// Record n into the history (H) or deleted (D).
FutureNext removeFutureJob(OrvState& state, int n);

}  // namespace orvante
