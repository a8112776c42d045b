// Data directories for the history viewer: HISTORY.OVT, HISTARK.OVT and
// CURDAT.OVT written byte by byte from entries made up in the test, and the
// record bytes the viewer is expected to leave.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace orvante::test {

struct HistoryEntry {
  std::string date;  // MM-DD-YY as stored
  std::string description;
  std::string function;  // filled to 6 bytes when written
};

// One 69-byte record of a job.
std::string historyRecordBytes(const HistoryEntry& entry);
// Record 1: L, six spaces, the archive marker and 54 spaces, six spaces.
std::string historyHeaderBytes(int lastRecord, char marker = '#');
// A whole history: the header (L = entries + 1) and the records.
std::string historyBytes(const std::vector<HistoryEntry>& entries, char marker = '#');
// Blank records 2..lastRecord: what a file whose header says lastRecord must
// hold after its header.
std::string blankRecordsUpTo(int lastRecord);
// HISTARK.OVT lines for the names.
std::string archiveBytes(const std::vector<std::string>& names);
// CURDAT.OVT with the given names in function slots 1.. (give "xxxxxx" for
// an empty slot) and no jobs.
std::string currentFileWithFunctions(const std::vector<std::string>& functions);

// A date text "MM-DD-YY" for a month, day and full year.
std::string dateText(int month, int day, int year);
// count entries "Entry 001", "Entry 002" ... of one function, all in one
// month (day 1 onwards, at most 28 a month before moving on to the next).
std::vector<HistoryEntry> numberedEntries(int count, int month, int year,
                                          const std::string& function);
// The description numberedEntries gives entry n.
std::string entryDescription(int n);

// Writes the three files into the directory.
void writeViewerData(const TempDataDir& dir, const std::vector<std::string>& functions,
                     const std::vector<HistoryEntry>& entries, char marker = '#',
                     const std::vector<std::string>& archived = {});

}  // namespace orvante::test
