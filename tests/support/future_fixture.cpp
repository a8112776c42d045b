/*
 * Lays out future-file bytes from job values and runs orv over a directory holding them. A test
 * joins records into a file, writes it and calls run, then takes single records out again with
 * recordOf. The fixture's directory carries the files from one run to the next, while its backend
 * is replaced each time.
 */
#include "tests/support/future_fixture.h"

#include <cstdio>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "tests/support/orv_fixture.h"

namespace orvante::test {

// The dates and numbers take 8 + 2 + 8 + 2 = 20 of the 75 bytes, which leaves 55 for the
// description. A date of more than 8 characters is cut.
std::string futureRecord(const FixtureFutureJob& job) {
  std::string date = job.date;
  date.resize(8, ' ');
  std::string entered = job.entered;
  entered.resize(8, ' ');
  return date + le16(job.functionSlot) + entered + description(job.description) +
         le16(job.recurrence);
}

std::string deletedFutureRecord(const FixtureFutureJob& job) {
  FixtureFutureJob deleted = job;
  deleted.date = "00-00-00";
  deleted.description = "EMPTY";
  return futureRecord(deleted);
}

std::string futureFile(const std::string& nextDue, int nextDueRecord, int deleted,
                       const std::vector<std::string>& records) {
  // The header counts as record 1, so two job records give a last record of 3.
  std::string bytes =
      futureHeader(nextDue, 1 + static_cast<int>(records.size()), nextDueRecord, deleted);
  for (const std::string& record : records) bytes += record;
  return bytes;
}

std::vector<std::string> numberedFutureRecords(int count) {
  std::vector<std::string> records;
  for (int n = 1; n <= count; ++n) {
    char date[24];
    std::snprintf(date, sizeof date, " 8-%2d-87", n);
    records.push_back(futureRecord({date, 16, " 7- 1-87", numberedDescription(n), 1}));
  }
  return records;
}

// Record 2 starts at byte 75, right after the header. A start beyond the end of the bytes throws
// std::out_of_range.
std::string recordOf(const std::string& file, int n) {
  return file.substr(static_cast<std::size_t>(n - 1) * 75, 75);
}

std::string currentJobLines(int active, int slot, int priority, const std::string& entered,
                            const std::string& text) {
  return crlfLines({std::to_string(active) + "," + std::to_string(slot) + "," +
                        std::to_string(priority) + ",\"" + entered + "\"",
                    description(text)});
}

void FutureRunTest::writeStore(const CurrentJobs& store) {
  writeCurrentFile(dir.file("CURDAT.OVT"), store, "07-20-1987", "09:30:00");
}

RunOutcome FutureRunTest::run(std::string_view keys, const std::string& date) {
  forgetHandedOverReservation();
  // Pages kept from an earlier run are gone after this, so check them before running again.
  backend = backendFor(dir, keys, date);
  return runProgram(runOrv, backend);
}

}  // namespace orvante::test
