/*
 * Builds each order by walking the record slots in passes and appending the slot numbers that
 * match to a fresh JobView; the records themselves are not moved or changed. Slots rise within a
 * pass, so jobs of equal rank keep their slot order. orderedJobs picks the builder and returns its
 * view.
 */
#include "orv/job_order.h"

#include "orv/functions.h"

namespace orvante {
namespace {

bool isLive(const JobRecord& job) {
  return job.active == kActiveJob;
}

void addToView(JobView& view, int slot) {
  // Counts first, then stores: the first job lands in slots[1] and slots[0] stays unused.
  view.slots[++view.count] = slot;
}

// One pass per priority: with priorities 2, 1, 2 in slots 1 to 3, the view becomes 2, 1, 3.
void orderByPriority(const CurrentJobs& jobs, JobView& view) {
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    for (int slot = 1; slot <= jobs.count; ++slot) {
      const JobRecord& job = jobs.job(slot);
      if (isLive(job) && job.priority == priority) addToView(view, slot);
    }
  }
}

// Named functions in slot order, each by priority; then the jobs of emptied
// function slots in slot order, whatever their priority.
void orderByFunction(const CurrentJobs& jobs, JobView& view) {
  for (int function = 1; function <= kNoFunction; ++function) {
    // Jobs of a free function slot are left to the last loop, which takes no others, so no job is
    // listed twice.
    if (jobs.isFunctionFree(function)) continue;
    for (int priority = 1; priority <= kPriorityCount; ++priority) {
      for (int slot = 1; slot <= jobs.count; ++slot) {
        const JobRecord& job = jobs.job(slot);
        if (isLive(job) && job.functionSlot == function && job.priority == priority) {
          addToView(view, slot);
        }
      }
    }
  }
  // Ends early once the view holds as many entries as there are records.
  for (int slot = 1; slot <= jobs.count && view.count < jobs.count; ++slot) {
    const JobRecord& job = jobs.job(slot);
    if (isLive(job) && jobs.isFunctionFree(job.functionSlot)) addToView(view, slot);
  }
}

void orderOneFunction(const CurrentJobs& jobs, char letter, JobView& view) {
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    for (int slot = 1; slot <= jobs.count; ++slot) {
      const JobRecord& job = jobs.job(slot);
      if (isLive(job) && job.priority == priority &&
          functionBeginsWith(jobs, job.functionSlot, letter)) {
        addToView(view, slot);
      }
    }
  }
}

}  // namespace

JobView orderedJobs(const CurrentJobs& jobs, ListOrder order, char letter) {
  JobView view;
  switch (order) {
    case ListOrder::ByPriority:
      orderByPriority(jobs, view);
      break;
    case ListOrder::ByFunction:
      orderByFunction(jobs, view);
      break;
    case ListOrder::OneFunction:
      orderOneFunction(jobs, letter, view);
      break;
  }
  return view;
}

}  // namespace orvante
