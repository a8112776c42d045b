// What keeping every change on disk costs: the save of CURDAT.OVT after one
// change with 50 current jobs (the atomic replace: a new copy flushed,
// renamed, the directory flushed), a removal into the history made with the
// current jobs as one change of the journal, and the jobs brought in at
// start-up (40 due jobs, each entered and its record moved on as one change,
// the flushes of the files at the checkpoint after the last). Target: the
// save after a change well under 5 ms, each job brought in well under 1 ms.
//
// Usage: save_bench [--runs N] [--dir DIRECTORY] (the disk measured is the
// directory's; the system's temporary directory when none is given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCurrentJobs = 50;
constexpr int kDueJobs = 40;
constexpr double kSaveTargetMs = 5.0;
constexpr double kActivationTargetMs = 1.0;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

orvante::CurrentJobs fullStore() {
  orvante::CurrentJobs jobs = orvante::emptyCurrentJobs();
  jobs.functions[1] = "Home  ";
  for (int n = 1; n <= kCurrentJobs; ++n) {
    orvante::JobRecord& job = jobs.job(n);
    job.active = 1;
    job.functionSlot = 1;
    job.priority = 1 + n % 5;
    job.enteredDate = " 7-20-87";
    job.description = orvante::fitDescription("Job number " + std::to_string(n));
  }
  jobs.count = kCurrentJobs;
  return jobs;
}

std::string freshDirectory(const std::string& base) {
  std::string pattern = base + "/orvante-save-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return std::string(name.data()) + "/";
}

double saveAfterOneChange(const std::string& prefix, int runs) {
  orvante::CurrentJobs jobs = fullStore();
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    jobs.job(1 + run % kCurrentJobs).priority = 1 + run % 5;
    Clock::time_point start = Clock::now();
    orvante::writeCurrentFile(prefix + orvante::kCurrentFileName, jobs, "07-22-1987", "12:00:00");
    times.push_back(millisecondsSince(start));
  }
  return median(times);
}

double removalIntoHistory(const std::string& prefix, int runs) {
  orvante::CurrentJobs jobs = fullStore();
  orvante::HistoryFile history =
      orvante::HistoryFile::OpenHistory(prefix + orvante::kHistoryFileName);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    orvante::ChangeSet change;
    history.prepareAppend({{" 7-22-87", jobs.job(1).description, "Home  "}}, change);
    change.replaceWhole(orvante::kCurrentFileName,
                        orvante::currentFileBytes(jobs, "07-22-1987", "12:00:00"));
    orvante::commitChanges(prefix, change);
    times.push_back(millisecondsSince(start));
  }
  return median(times);
}

// A whole orv run in-process that brings 40 due jobs in, each given its
// priority at once; the time of the run less that of one with none due.
double activationPerJob(const std::string& base, int runs) {
  auto timedRun = [&](int due) {
    std::string prefix = freshDirectory(base);
    orvante::CurrentJobs none = orvante::emptyCurrentJobs();
    orvante::writeCurrentFile(prefix + orvante::kCurrentFileName, none, "07-20-1987", "09:30:00");
    std::string file = orvante::encodeFutureRecord({});
    orvante::FutureFileHeader header;
    header.lastRecord = 1 + due;
    header.nextDueDate = due > 0 ? " 7- 1-87" : "12-31-99";
    header.nextDueRecord = due > 0 ? 2 : 0;
    std::string bytes = orvante::encodeFutureHeader(header);
    for (int n = 0; n < due; ++n) {
      bytes += orvante::encodeFutureRecord(
          {" 7- 1-87", 16, " 6- 1-87", "Due job " + std::to_string(n), orvante::kOneTime});
    }
    orvante::replaceFileAtomically(prefix + orvante::kFutureFileName, bytes);
    orvante::HeadlessBackend backend;
    backend.setDate("07-22-1987");
    backend.setEnv("CAL", prefix);
    backend.keys(std::string(static_cast<std::size_t>(due), 'a') + "X");
    orvante::Console console(backend);
    ::unsetenv(orvante::kLockFdVariable);
    Clock::time_point start = Clock::now();
    orvante::runOrv(console);
    double ms = millisecondsSince(start);
    fs::remove_all(prefix);
    return ms;
  };
  std::vector<double> perJob;
  for (int run = 0; run < runs; ++run) {
    perJob.push_back((timedRun(kDueJobs) - timedRun(0)) / kDueJobs);
  }
  return median(perJob);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  std::string base = fs::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dir") == 0) base = argv[i + 1];
  }
  std::string prefix = freshDirectory(base);
  double save = saveAfterOneChange(prefix, runs);
  double removal = removalIntoHistory(prefix, runs);
  fs::remove_all(prefix);
  double activation = activationPerJob(base, std::max(1, runs / 20));
  std::printf("save of CURDAT.OVT after one change, 50 jobs:   %.3f ms (target < %.1f ms)\n", save,
              kSaveTargetMs);
  std::printf("removal into the history, one change of both:  %.3f ms\n", removal);
  std::printf("each of 40 due jobs brought in at start-up:    %.3f ms (target < %.1f ms)\n",
              activation, kActivationTargetMs);
  return save < kSaveTargetMs && activation < kActivationTargetMs ? 0 : 1;
}
