// Future-file fixtures: FUTDAT.OVT records and files written out byte by
// byte, and whole ORV runs over a data directory holding them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/console/headless_backend.h"
#include "shared/store/current_jobs.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"

namespace orvante::test {

// One future job as its record stores it.
struct FixtureFutureJob {
  std::string date;  // effectiveDate as stored, e.g. " 7- 1-87"
  int functionSlot = 16;
  std::string entered = " 6- 1-87";
  std::string description;
  int recurrence = 1;
};

// The 75 bytes of a job record.
std::string futureRecord(const FixtureFutureJob& job);
// A deleted record ("00-00-00", "EMPTY") that kept the other fields of job.
std::string deletedFutureRecord(const FixtureFutureJob& job);
// A header naming nextDue / nextDueRecord, with lastRecord 1 + the number of
// records, followed by the records.
std::string futureFile(const std::string& nextDue, int nextDueRecord, int deleted,
                       const std::vector<std::string>& records);
// count one-time records "Job 01", "Job 02" ... on 8-1-87, 8-2-87 ... (days
// past 31 make dates that are never listed).
std::vector<std::string> numberedFutureRecords(int count);
// Record n (2..) of a future file's bytes.
std::string recordOf(const std::string& file, int n);

// A CURDAT.OVT job line pair: active, slot, priority, entry date; description.
std::string currentJobLines(int active, int slot, int priority, const std::string& entered,
                            const std::string& text);

// Whole ORV runs in-process over a fresh data directory.
class FutureRunTest : public ::testing::Test {
 protected:
  void SetUp() override { forgetHandedOverReservation(); }
  void TearDown() override { forgetHandedOverReservation(); }

  // CURDAT.OVT for the store, saved 07-20-1987 09:30:00.
  void writeStore(const CurrentJobs& store);
  void writeFuture(const std::string& bytes) { dir.write("FUTDAT.OVT", bytes); }
  std::string future() const { return dir.read("FUTDAT.OVT"); }
  std::string current() const { return dir.read("CURDAT.OVT"); }

  // Runs orv with the keys on the date (MM-DD-YYYY); backend keeps its pages.
  RunOutcome run(std::string_view keys, const std::string& date = "07-22-1987");
  const TextPage& snap(const std::string& name) const { return backend.snapshot(name); }

  TempDataDir dir;
  HeadlessBackend backend;
};

}  // namespace orvante::test
