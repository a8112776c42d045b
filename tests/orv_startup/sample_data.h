// Data files written out byte by byte for the start-up and repair tests, and
// the bytes the programs are expected to leave.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/program_run.h"

namespace orvante::test {

inline constexpr const char* kCrLf = "\r\n";

inline std::string crlfLines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + kCrLf;
  return bytes;
}

// Everything of CURDAT.OVT before the job records.
inline std::string currentHead(const std::string& dateTime, int records, int order,
                               const std::string& colorLines = "12\r\n14\r\n11\r\n10\r\n15\r\n") {
  std::string bytes =
      dateTime + "," + std::to_string(records) + "," + std::to_string(order) + kCrLf + colorLines;
  for (int slot = 1; slot <= 15; ++slot) bytes += std::string("\"xxxxxx\"") + kCrLf;
  return bytes;
}

inline std::string description(const std::string& text) {
  std::string field = text;
  field.resize(55, ' ');
  return field;
}

// A store with one live job (slot 16, no function; priority B).
inline std::string storeWithOneJob() {
  return currentHead("\"07-20-1987\",\"09:30:00\"", 1, 0) +
         crlfLines({"1,16,2,\" 7-20-87\"", description("Call the printer man")});
}

// The store orvfix makes, saved on 07-22-1987 at 12:00:00.
inline std::string emptyStoreSavedByTest() {
  return currentHead("\"07-22-1987\",\"12:00:00\"", 0, 0);
}

inline std::string le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string futureHeader(const std::string& nextDue, int lastRecord, int nextDueRecord,
                                int deleted, const std::string& tag = "V4") {
  return nextDue + le16(lastRecord) + le16(nextDueRecord) + std::string(6, ' ') + le16(deleted) +
         std::string(53, ' ') + tag;
}

inline std::string emptyFutureFile() {
  return futureHeader("12-31-99", 1, 0, 0);
}

// A future file of an older version: a header and one record under "V3".
inline std::string foreignFutureFile() {
  return futureHeader("08-01-87", 2, 2, 0, "V3") + " 8- 1-87" + le16(16) + " 7-01-87" +
         description("Renew the car insurance") + le16(1);
}

// The data files of a directory, for checking that nothing changed.
inline std::map<std::string, std::string> dataFilesOf(const TempDataDir& dir,
                                                      const std::string& stem = "") {
  std::map<std::string, std::string> files;
  for (const char* name : {"CURDAT.OVT", "FUTDAT.OVT", "HISTORY.OVT", "HISTARK.OVT"}) {
    std::string file = stem + name;
    if (dir.exists(file)) files[file] = dir.read(file);
  }
  return files;
}

// A run in this process must not take a descriptor handed over by an
// earlier run for its own reservation.
inline void forgetHandedOverReservation() {
  ::unsetenv("ORVANTE_LOCK_FD");
}

}  // namespace orvante::test
