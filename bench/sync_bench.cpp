// How fast orv --sync merges a full data set with a vdir that other devices
// share: 50 current jobs and 99 future jobs (every one of them an item
// already, from an earlier merge) and 1,000 to-dos completed on other
// devices in the same folder. Run in-process, as the command line runs it.
// Reports the merge that finds nothing to change (the one a timer runs
// again and again) and the first merge, which sends every job out.
// Target: the merge with nothing to change under 50 ms.
//
// Usage: sync_bench [--runs N]
// Exit status 0 when the target is met, 1 when not.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "orv/cli/orv_command_line.h"
#include "orv/sync/vdir_sync.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCurrentJobs = 50;
constexpr int kFutureJobs = 99;
constexpr int kCompletedElsewhere = 1000;
constexpr double kTargetMs = 50.0;
constexpr const char* kToday = "07-22-2026";

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string numbered(const char* what, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s number %04d", what, n);
  return text;
}

void writeDataSet(const std::string& dir) {
  using namespace orvante;
  CurrentJobs jobs = emptyCurrentJobs();
  const char* names[] = {"Home", "Work", "Garden", "Car", "Money"};
  for (int slot = 1; slot <= 5; ++slot)
    jobs.functions[static_cast<std::size_t>(slot)] = names[slot - 1];
  for (int n = 1; n <= kCurrentJobs; ++n) {
    jobs.job(++jobs.count) = JobRecord{kActiveJob, n % 5 + 1, n % 5 + 1, " 7- 1-26",
                                       fitDescription(numbered("Current job", n))};
  }
  writeCurrentFile(dir + "/" + kCurrentFileName, jobs, kToday, "09:00:00");
  FutureFileHeader header;
  header.lastRecord = 1 + kFutureJobs;
  std::string bytes = encodeFutureHeader(header);
  for (int n = 1; n <= kFutureJobs; ++n) {
    char date[16];
    std::snprintf(date, sizeof date, "%2d-%2d-27", n % 12 + 1, n % 28 + 1);
    bytes += encodeFutureRecord(FutureJobRecord{
        date, n % 5 + 1, " 7- 1-26", fitDescription(numbered("Future job", n)), n % 7 + 1});
  }
  writeFile(dir + "/" + kFutureFileName, bytes);
}

void writeCompletedElsewhere(const std::string& vdir) {
  for (int n = 1; n <= kCompletedElsewhere; ++n) {
    char uid[64];
    std::snprintf(uid, sizeof uid, "phone-%04d", n);
    writeFile(vdir + "/" + uid + ".ics",
              std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Tasks//EN\r\n"
                          "BEGIN:VTODO\r\nUID:") +
                  uid +
                  "\r\nDTSTAMP:20260701T080000Z\r\nCREATED:20260601T080000Z\r\n"
                  "LAST-MODIFIED:20260702T080000Z\r\nSUMMARY:" +
                  numbered("Done on the phone", n) +
                  "\r\nCATEGORIES:Home\r\nPRIORITY:5\r\nDUE;VALUE=DATE:20260702\r\n"
                  "STATUS:COMPLETED\r\nCOMPLETED:20260702T101500Z\r\nPERCENT-COMPLETE:100\r\n"
                  "END:VTODO\r\nEND:VCALENDAR\r\n");
  }
}

double syncMs(const std::string& prefix, std::string* out) {
  std::ostringstream output, errors;
  orvante::CommandContext context{prefix, kToday, "09:00:00", "20260722T070000Z", output, errors};
  std::vector<std::string> arguments = {"--sync"};
  Clock::time_point start = Clock::now();
  int status = orvante::runOrvCommandLine(arguments, context);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (status != 0) {
    std::cerr << "sync_bench: orv --sync failed: " << errors.str();
    std::exit(2);
  }
  if (out) *out = output.str();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
  std::string dir = (fs::temp_directory_path() / "orvante-sync-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 2;
  std::string vdir = dir + "/tasks";
  fs::create_directory(vdir);
  ::setenv(orvante::kVdirVariable, vdir.c_str(), 1);
  writeDataSet(dir);
  writeCompletedElsewhere(vdir);
  std::string report;
  double first = syncMs(dir + "/", &report);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(syncMs(dir + "/", i == 0 ? &report : nullptr));
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  std::printf("vdir: %d items of jobs, %d completed elsewhere\n", kCurrentJobs + kFutureJobs,
              kCompletedElsewhere);
  std::printf("first merge (every job sent out): %.1f ms\n", first);
  std::printf(
      "merge with nothing to change: median %.1f ms, fastest %.1f ms, slowest %.1f ms "
      "over %d runs (target < %.0f ms)\n",
      median, times.front(), times.back(), runs, kTargetMs);
  std::printf("%s", report.c_str());
  fs::remove_all(dir);
  return median < kTargetMs ? 0 : 1;
}
