// The runs without the screen driven in-process: a data directory made up
// for the test, a fixed clock, and what the run wrote to standard output and
// standard error. Also the distribution's python3 for parsing the output with
// real parsers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "orv/cli/orv_command_line.h"
#include "orvhist/history_export.h"
#include "shared/command_line.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"

namespace orvante::test {

inline constexpr const char* kSystemDate = "07-22-1987";
inline constexpr const char* kSystemTime = "12:00:00";
inline constexpr const char* kStamp = "19870722T100000Z";
// The distribution's own python3, where python3-icalendar lives.
inline constexpr const char* kSystemPython = "/usr/bin/python3";

// Where the runs of a test keep what the next run needs (the job numbers
// listed): beside the data files, gone with them.
inline std::string runStateDirectoryOf(const TempDataDir& dir) {
  return dir.file("run-state");
}

struct CommandResult {
  int status = 0;
  std::string out;
  std::string err;
};

enum class Program { Orv, Orvhist };

inline CommandResult runCommandLine(const TempDataDir& dir, Program program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& date = kSystemDate) {
  std::ostringstream out, err;
  CommandContext context{dir.prefix(), date, kSystemTime, kStamp, out, err};
  context.runStateDirectory = runStateDirectoryOf(dir);
  CommandResult result;
  result.status = program == Program::Orv ? runOrvCommandLine(arguments, context)
                                          : runOrvhistCommandLine(arguments, context);
  result.out = out.str();
  result.err = err.str();
  return result;
}

inline CommandResult orv(const TempDataDir& dir, const std::vector<std::string>& arguments,
                         const std::string& date = kSystemDate) {
  return runCommandLine(dir, Program::Orv, arguments, date);
}

inline CommandResult orvhist(const TempDataDir& dir, const std::vector<std::string>& arguments,
                             const std::string& date = kSystemDate) {
  return runCommandLine(dir, Program::Orvhist, arguments, date);
}

// CURDAT.OVT of a store, saved at the fixed date and time.
inline void writeStore(const TempDataDir& dir, const CurrentJobs& jobs) {
  dir.write(kCurrentFileName, currentFileBytes(jobs, kSystemDate, kSystemTime));
}

inline FutureJobRecord futureJob(const std::string& date, const std::string& description,
                                 int recurrence = kOneTime, int functionSlot = 1,
                                 const std::string& entered = " 7- 1-87") {
  return FutureJobRecord{date, functionSlot, entered, fitDescription(description), recurrence};
}

// FUTDAT.OVT with a header that names its records (next due left to the
// maintenance pass: "12-31-99", record 0) and the given deletion count.
inline std::string futureFileBytes(const std::vector<FutureJobRecord>& records,
                                   int deletedCount = 0) {
  FutureFileHeader header;
  header.lastRecord = 1 + static_cast<int>(records.size());
  header.deletedCount = deletedCount;
  std::string bytes = encodeFutureHeader(header);
  for (const FutureJobRecord& record : records) bytes += encodeFutureRecord(record);
  return bytes;
}

inline void writeFuture(const TempDataDir& dir, const std::vector<FutureJobRecord>& records,
                        int deletedCount = 0) {
  dir.write(kFutureFileName, futureFileBytes(records, deletedCount));
}

// HISTORY.OVT holding the records.
inline void writeHistory(const TempDataDir& dir, const std::vector<HistoryRecord>& records) {
  std::string header(kHistoryRecordSize, ' ');
  int last = 1 + static_cast<int>(records.size());
  header[0] = static_cast<char>(last & 0xFF);
  header[1] = static_cast<char>(last >> 8);
  std::string bytes = header;
  for (const HistoryRecord& record : records) bytes += encodeHistoryRecord(record);
  dir.write(kHistoryFileName, bytes);
}

// How many current jobs, and how many history records, the data set holds
// with this description: 1 for a change made once, 2 for one made twice.
inline int timesCurrent(const TempDataDir& dir, const std::string& description) {
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  int times = 0;
  for (int slot = 1; slot <= jobs.count; ++slot) {
    times += jobs.job(slot).description == fitDescription(description);
  }
  return times;
}

inline int timesInHistory(const TempDataDir& dir, const std::string& description) {
  if (!dir.exists(kHistoryFileName)) return 0;
  HistoryFile history = HistoryFile::openForViewing(dir.file(kHistoryFileName));
  int times = 0;
  for (int n = 2; n <= history.lastRecord(); ++n) {
    times += history.readRecord(n).description == fitDescription(description);
  }
  return times;
}

// The bytes of the job files and the identities, each named (or "-" when
// missing): equal before and after, nothing of them was changed.
inline std::string dataFiles(const TempDataDir& dir) {
  std::string bytes;
  for (const char* name : {kCurrentFileName, kFutureFileName, kHistoryFileName, kJobIdsFileName}) {
    bytes += std::string(name) + ":" + (dir.exists(name) ? dir.read(name) : "-") + "\n";
  }
  return bytes;
}

// Runs the distribution's python3 on a script with the file as its first
// argument; its standard output, or nothing (and a failure) when it fails.
std::string runPython(const std::string& script, const std::string& file, int* status = nullptr);
// Whether the distribution's python3 has the modules; the test is skipped
// with a message naming the package when it lacks one.
bool pythonHas(const std::string& module);

}  // namespace orvante::test

#define SKIP_WITHOUT_PYTHON_MODULE(module, package)                                       \
  do {                                                                                    \
    if (!::orvante::test::pythonHas(module)) {                                            \
      GTEST_SKIP() << kSystemPython << " lacks the module " << module << ": install the " \
                   << package << " package (.ci/run installs it)";                        \
    }                                                                                     \
  } while (0)
