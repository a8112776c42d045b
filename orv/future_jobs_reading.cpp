/*
 * Reads a future-jobs file into a vector indexed by record number, and orders its live jobs by
 * date. The order holds record numbers, so it is only good with the records it was made from.
 */
#include "orv/future_jobs_reading.h"

#include <algorithm>

#include "data_dir.h"
#include "orv/orv_tables.h"
#include "text_export.h"

namespace orvante {

void takeCheckedHeader(FutureFile& file) {
  if (!file.hasVersionTag()) {
    throw FatalError(file.path() + ": not a future-jobs file of this version (no \"" +
                     std::string(kFutureVersionTag) + "\" tag); start orv to have it repaired.");
  }
  file.takeHeader();
}

FutureJobsRead readFutureJobs(const std::string& path) {
  FutureFile file = FutureFile::openForReading(path);
  takeCheckedHeader(file);
  FutureJobsRead jobs;
  // One element beyond the last record number, so that a record's number is its index; those below
  // kFirstFutureJobRecord stay default-made.
  jobs.records.resize(static_cast<std::size_t>(file.lastRecord()) + 1);
  for (int n = kFirstFutureJobRecord; n <= file.lastRecord(); ++n) {
    jobs.records[static_cast<std::size_t>(n)] = file.readRecord(n);
  }
  return jobs;
}

std::vector<int> futureDateOrder(const FutureJobsRead& jobs) {
  std::vector<int> order;
  for (int n = kFirstFutureJobRecord; n < static_cast<int>(jobs.records.size()); ++n) {
    const FutureJobRecord& record = jobs.records[static_cast<std::size_t>(n)];
    if (!record.isDeleted() && dateKeyOf(record.effectiveDate) < kNoLiveJobKey) {
      order.push_back(n);
    }
  }
  // Record numbers went in ascending, so the stable sort leaves the lower one first on equal
  // dates.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return dateKeyOf(jobs.records[static_cast<std::size_t>(a)].effectiveDate) <
           dateKeyOf(jobs.records[static_cast<std::size_t>(b)].effectiveDate);
  });
  return order;
}

std::string recurrenceName(int kind) {
  // Kept from indexing outside the table: 0 comes back as "kind 0".
  if (kind < 1 || kind > kRecurrenceKinds) return "kind " + std::to_string(kind);
  const RecurrenceName& name = RecurrenceNames[static_cast<std::size_t>(kind - 1)];
  return std::string(name.first) + std::string(trimRight(name.rest));
}

}  // namespace orvante
