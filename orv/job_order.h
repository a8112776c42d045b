// The orders of the current jobs: by priority, by function, or the jobs of
// one function. The list screen, the printout and the listing for scripts
// all show the jobs in these orders.
#pragma once

#include "orv/orv_state.h"
#include "shared/store/current_jobs.h"

namespace orvante {

// The live records of jobs in the order, as view positions 1..count. For
// OneFunction, letter is the first character of the function names to show.
JobView orderedJobs(const CurrentJobs& jobs, ListOrder order, char letter = kAllFunctions);

}  // namespace orvante
