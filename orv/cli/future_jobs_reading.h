// The future jobs as the listings and the calendar export read them: the
// whole file at once, through a read-only opening, changing nothing, and the
// jobs in the date order the future-jobs screen shows.
#pragma once

#include <string>
#include <vector>

#include "shared/store/future_file.h"

namespace orvante {

struct FutureJobsRead {
  std::vector<FutureJobRecord> records;  // index = record number; 0 and 1 unused
};

// Reads records 2..lastRecord. Throws FatalError naming the file and the
// fault when it is missing, of another version or damaged.
FutureJobsRead readFutureJobs(const std::string& path);

// The record numbers of the live jobs (deleted records and dates that are
// none left out), by date; equal dates in record order.
std::vector<int> futureDateOrder(const FutureJobsRead& jobs);

// "Weekly", "One-time" ...; "kind n" for a number that names no kind.
std::string recurrenceName(int kind);

}  // namespace orvante
