// The future-jobs screen (key F): the future menu with its "Command="
// prompt, and the future list in date order with its command line and the
// bar that chooses a job to edit or remove.
#pragma once

#include "orv/commands.h"
#include "orv/future_list.h"
#include "orv/list_window.h"
#include "orv/orv_state.h"

namespace orvante {

// From key F until Esc (the current-jobs menu), C (the current-jobs list) or
// 6/X (exit); the in-memory future list is read afresh at the next visit.
Next futureJobsScreen(OrvState& state);

// Reads the future file into state.futureList when it is not loaded
// (" Reading file..." after the typed key) and builds state.futureOrder;
// false, after "No Future Jobs", when no job is listed.
bool makeFutureListReady(OrvState& state);
// The future jobs of state.futureOrder as rows of the list window.
ListRows futureJobRows(OrvState& state);

}  // namespace orvante
