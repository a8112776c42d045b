// Data directories for whole runs of orvseq: CURDAT.OVT and FUTDAT.OVT
// written out byte by byte, a run on the headless console, and the bytes
// orvseq is expected to leave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvseq/orvseq.h"
#include "shared/console/headless_backend.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"

namespace orvante::test {

inline const std::vector<std::string> kFiveFunctions = {"Home", "Work", "Garden", "Car", "Sport"};

// A record line and its description line.
struct StoredJob {
  std::string line;  // 1,3,2,"07-01-87"
  std::string text;  // filled out to 55 characters
};

inline StoredJob liveJob(int slot, const std::string& text) {
  return {"1," + std::to_string(slot) + ",2,\" 7- 1-87\"", description(text)};
}

// The fifteen name lines: the names given in slots 1.., "xxxxxx" after them.
inline std::vector<std::string> nameLines(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (std::size_t slot = 0; slot < 15; ++slot) {
    lines.push_back("\"" + (slot < names.size() ? names[slot] : std::string("xxxxxx")) + "\"");
  }
  return lines;
}

inline std::string jobLines(const std::vector<StoredJob>& jobs) {
  std::string bytes;
  for (const StoredJob& job : jobs) bytes += job.line + kCrLf + job.text + kCrLf;
  return bytes;
}

// CURDAT.OVT as orv writes it: saved 07-20-1987 at 09:30:00, the colours one
// per line.
inline std::string orvStore(const std::vector<std::string>& names,
                            const std::vector<StoredJob>& jobs, int order = 0) {
  std::string bytes = "\"07-20-1987\",\"09:30:00\"," + std::to_string(jobs.size()) + "," +
                      std::to_string(order) + kCrLf + "12\r\n14\r\n11\r\n10\r\n15\r\n";
  for (const std::string& line : nameLines(names)) bytes += line + kCrLf;
  return bytes + jobLines(jobs);
}

// CURDAT.OVT as orvseq writes it on 07-22-1987 at 12:00:00: the colours on
// one line, each followed by a comma, and the first name after them.
inline std::string sequencedStore(const std::vector<std::string>& names,
                                  const std::vector<StoredJob>& jobs, int order = 0) {
  std::string bytes = "\"07-22-1987\",\"12:00:00\"," + std::to_string(jobs.size()) + "," +
                      std::to_string(order) + kCrLf + "12,14,11,10,15,";
  for (const std::string& line : nameLines(names)) bytes += line + kCrLf;
  return bytes + jobLines(jobs);
}

// One 75-byte future job record.
inline std::string futureRecord(const std::string& date, int slot, const std::string& text,
                                int recurrence = 1) {
  return date + le16(slot) + " 7- 1-87" + description(text) + le16(recurrence);
}

inline std::string deletedFutureRecord(int slot) {
  return futureRecord("00-00-00", slot, "EMPTY");
}

// A future file: its header for the records given and the records.
inline std::string futureFile(const std::vector<std::string>& records, int deleted = 0) {
  std::string bytes = futureHeader(" 8- 1-87", static_cast<int>(records.size()) + 1,
                                   records.empty() ? 0 : 2, deleted);
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// A data directory and one run of orvseq on it.
class SequencerTest : public ::testing::Test {
 protected:
  void SetUp() override { forgetHandedOverReservation(); }
  void TearDown() override { forgetHandedOverReservation(); }

  void writeFiles(const std::string& store, const std::string& future) {
    dir.write("CURDAT.OVT", store);
    dir.write("FUTDAT.OVT", future);
  }

  RunOutcome run(const std::string& keys) {
    backend = backendFor(dir, keys);
    return runProgram(runOrvseq, backend);
  }

  // The run ended by starting orv, and orv was given the reservation.
  void expectBackInOrv(const RunOutcome& outcome, int status = 0) {
    EXPECT_FALSE(outcome.scriptEnded) << "still waiting for a key";
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
    EXPECT_NE(std::getenv("ORVANTE_LOCK_FD"), nullptr) << "the reservation passes on to orv";
  }

  TempDataDir dir;
  HeadlessBackend backend;
};

}  // namespace orvante::test
