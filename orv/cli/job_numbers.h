// The numbers orv --list gives the current jobs: each job's row in the list
// as shown, in the saved list order, from 1. A command that takes a job by
// its number (orv --done N and the like) checks it against the job the
// listing showed under it, by a fingerprint of that row, so that a number
// read before the list changed (a job added, removed, re-prioritised, the
// order changed) never names another job.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"

namespace orvante {

// One row of the listing.
struct ListedJob {
  int number = 0;                 // its row, from 1
  int slot = 0;                   // its record in the store
  std::uint64_t fingerprint = 0;  // of what the listing showed for it
};

// The current jobs as orv --list shows them, row 1 first.
std::vector<ListedJob> listedCurrentJobs(const CurrentJobs& jobs);

// The fingerprint of what the listing shows for a job: its entry date, its
// description, its function's name and its priority.
std::uint64_t listedJobFingerprint(const CurrentJobs& jobs, const JobRecord& job);

// A number that no longer names the job listed under it.
struct StaleJobNumber : FatalError {
  explicit StaleJobNumber(int number);
};

// The slot of the job listed as number, whose row had listedFingerprint
// then. Throws StaleJobNumber when the list has no such row now or another
// job stands there ("job N is not the job listed as N any more: list
// again").
int slotOfListedJob(const CurrentJobs& jobs, int number, std::uint64_t listedFingerprint);

}  // namespace orvante
