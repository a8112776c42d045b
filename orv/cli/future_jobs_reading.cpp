/*
 * Loads the future-job records into memory in one pass, after the header check. futureDateOrder
 * then sorts record numbers from that copy, without going back to the file.
 */
#include "orv/cli/future_jobs_reading.h"

#include <algorithm>

#include "orv/future_list.h"
#include "orv/orv_tables.h"
#include "shared/store/data_dir.h"
#include "shared/text/text_export.h"

namespace orvante {

FutureJobsRead readFutureJobs(const std::string& path) {
  FutureFile file = FutureFile::openForReading(path);
  takeCheckedHeader(file);
  FutureJobsRead jobs;
  // One slot more than the last record number, so that index and number agree: a last record of 5
  // gives six slots, with 2 to 5 filled.
  jobs.records.resize(static_cast<std::size_t>(file.lastRecord()) + 1);
  for (int n = kFirstFutureJobRecord; n <= file.lastRecord(); ++n) {
    jobs.records[static_cast<std::size_t>(n)] = file.readRecord(n);
  }
  return jobs;
}

std::vector<int> futureDateOrder(const FutureJobsRead& jobs) {
  FutureList list;
  int lastRecord = static_cast<int>(jobs.records.size()) - 1;
  for (int n = kFirstFutureJobRecord; n <= lastRecord; ++n) {
    list.records[static_cast<std::size_t>(n)] = entryOf(jobs.records[static_cast<std::size_t>(n)]);
  }
  FutureListOrder order = buildFutureListOrder(list, lastRecord);
  // The order's entries start at index 1, so slot 0 is skipped; a count of 0 gives an empty
  // vector.
  return {order.records.begin() + 1, order.records.begin() + 1 + order.count};
}

std::string recurrenceName(int kind) {
  // Kinds count from 1 and the table from 0, so kind 1 reads entry 0. The range test must come
  // before the lookup.
  if (kind < 1 || kind > kRecurrenceKinds) return "kind " + std::to_string(kind);
  const RecurrenceName& name = RecurrenceNames[static_cast<std::size_t>(kind - 1)];
  return std::string(name.first) + std::string(trimRight(name.rest));
}

}  // namespace orvante
