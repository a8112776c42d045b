/*
 * Makes the three files a history viewer test starts from, as exact bytes. Entries become
 * fixed-size records behind a header that carries their count and the archive marker, and
 * writeViewerData puts the result into a directory beside the function and archive files. The
 * record helpers also serve to spell out what a file should hold afterwards.
 */
#include "tests/support/history_fixture.h"

#include <cstdio>

#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "tests/support/orv_fixture.h"

namespace orvante::test {

std::string historyRecordBytes(const HistoryEntry& entry) {
  return padRight(entry.date, 8) + padRight(entry.description, 55) + padRight(entry.function, 6);
}

// The number is stored low byte first: 300 gives the bytes 0x2C, 0x01. The parts add up to 2 + 6 +
// 1 + 54 + 6 = 69 bytes, the size of a job's record.
std::string historyHeaderBytes(int lastRecord, char marker) {
  std::string header{static_cast<char>(lastRecord & 0xFF), static_cast<char>(lastRecord >> 8)};
  return header + std::string(6, ' ') + marker + std::string(54, ' ') + std::string(6, ' ');
}

std::string historyBytes(const std::vector<HistoryEntry>& entries, char marker) {
  std::string bytes = historyHeaderBytes(static_cast<int>(entries.size()) + 1, marker);
  for (const HistoryEntry& entry : entries) bytes += historyRecordBytes(entry);
  return bytes;
}

// The header is not among them: lastRecord 1 gives no bytes, 3 gives two records. lastRecord must
// be at least 1, since the subtraction would otherwise wrap to a huge size.
std::string blankRecordsUpTo(int lastRecord) {
  return std::string(static_cast<std::size_t>(lastRecord - 1) * kHistoryRecordSize, ' ');
}

std::string archiveBytes(const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) bytes += "\"" + padRight(name, 6) + "\"\r\n";
  return bytes;
}

std::string currentFileWithFunctions(const std::vector<std::string>& functions) {
  return currentFileBytes(storeWith(functions, {}), "07-22-1987", "12:00:00");
}

std::string dateText(int month, int day, int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year % 100);
  return text;
}

std::string entryDescription(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Entry %03d", n);
  return text;
}

std::vector<HistoryEntry> numberedEntries(int count, int month, int year,
                                          const std::string& function) {
  std::vector<HistoryEntry> entries;
  int day = 1;
  for (int n = 1; n <= count; ++n) {
    entries.push_back({dateText(month, day, year), entryDescription(n), function});
    // Every month has 28 days, so no entry gets a date that does not exist. Starting from month 12
    // of 1987, entry 28 is 12-28-87 and entry 29 is 01-01-88.
    if (++day > 28) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return entries;
}

void writeViewerData(const TempDataDir& dir, const std::vector<std::string>& functions,
                     const std::vector<HistoryEntry>& entries, char marker,
                     const std::vector<std::string>& archived) {
  dir.write("CURDAT.OVT", currentFileWithFunctions(functions));
  dir.write("HISTORY.OVT", historyBytes(entries, marker));
  dir.write("HISTARK.OVT", archiveBytes(archived));
}

}  // namespace orvante::test
