// How fast orv --find looks through a full data set: 50 current jobs, 99
// future jobs and a history of 32,767 records (its header and 32,766 jobs,
// the most the file holds), run in-process as the command line runs it,
// reading the files from the disk of the system's temporary directory
// (kept in its cache after the first run). Reports the median and the
// slowest of the runs for a text no job holds, one a job in a hundred
// holds, one in a letter that is folded (code page 437's E acute, in a job
// of ten), and one every job holds (everything found and written).
// Target: every search well under 100 ms, the slowest run under kTargetMs.
//
// Usage: find_bench [--runs N]
// Exit status 0 when the target is met, 1 when not, 2 on a setup failure.
#include <stdlib.h>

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
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCurrentJobs = 50;
constexpr int kFutureJobs = 99;
constexpr int kHistoryJobs = orvante::kMaxHistoryRecord - 1;
constexpr double kTargetMs = 100.0;
constexpr const char* kToday = "07-22-2026";

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// "Job number 0042", with "plumber" in one job of a hundred and "Caf\x82"
// (cafe with E acute) in one of ten.
std::string description(const char* what, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s number %05d%s%s", what, n, n % 100 == 7 ? ", plumber" : "",
                n % 10 == 3 ? ", Caf\x82" : "");
  return text;
}

void writeDataSet(const std::string& dir) {
  using namespace orvante;
  CurrentJobs jobs = emptyCurrentJobs();
  const char* names[] = {"Home", "Work", "Garden", "Car", "Money"};
  for (int slot = 1; slot <= 5; ++slot) {
    jobs.functions[static_cast<std::size_t>(slot)] = names[slot - 1];
  }
  for (int n = 1; n <= kCurrentJobs; ++n) {
    jobs.job(++jobs.count) = JobRecord{kActiveJob, n % 5 + 1, n % 5 + 1, " 7- 1-26",
                                       fitDescription(description("Current job", n))};
  }
  writeCurrentFile(dir + "/" + kCurrentFileName, jobs, kToday, "09:00:00");
  FutureFileHeader header;
  header.lastRecord = 1 + kFutureJobs;
  std::string future = encodeFutureHeader(header);
  for (int n = 1; n <= kFutureJobs; ++n) {
    char date[16];
    std::snprintf(date, sizeof date, "%2d-%2d-27", n % 12 + 1, n % 28 + 1);
    future += encodeFutureRecord(FutureJobRecord{
        date, n % 5 + 1, " 7- 1-26", fitDescription(description("Future job", n)), n % 7 + 1});
  }
  writeFile(dir + "/" + kFutureFileName, future);
  int last = kHistoryJobs + 1;
  std::string history{static_cast<char>(last & 0xFF), static_cast<char>(last >> 8)};
  history.resize(kHistoryRecordSize, ' ');
  for (int n = 0; n < kHistoryJobs; ++n) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", n % 12 + 1, n % 28 + 1, 86 + n / 4000);
    history += encodeHistoryRecord(
        {date, fitDescription(description("Completed job", n)), padRight(names[n % 5], 6)});
  }
  writeFile(dir + "/" + kHistoryFileName, history);
}

struct Search {
  const char* label;
  const char* text;
};

double findMs(const std::string& prefix, const char* text, std::size_t* lines) {
  std::ostringstream output, errors;
  orvante::CommandContext context{prefix, kToday, "09:00:00", "20260722T070000Z", output, errors};
  std::vector<std::string> arguments = {"--find", text};
  Clock::time_point start = Clock::now();
  int status = orvante::runOrvCommandLine(arguments, context);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (status != 0) {
    std::cerr << "find_bench: orv --find failed: " << errors.str();
    std::exit(2);
  }
  std::string out = output.str();
  *lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  if (argc == 3 && std::string(argv[1]) == "--runs") {
    runs = std::max(1, std::atoi(argv[2]));
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
    return 2;
  }
  std::string dir = (fs::temp_directory_path() / "orvante-find-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 2;
  writeDataSet(dir);
  const Search searches[] = {
      {"no job holds it", "zebra"},
      {"one job in a hundred", "PLUMBER"},
      {"E acute, folded, one in ten", "caf\xc3\x89"},
      {"every job", "number"},
  };
  std::printf("%d current, %d future, %d history jobs (%d records); %d runs each\n", kCurrentJobs,
              kFutureJobs, kHistoryJobs, kHistoryJobs + 1, runs);
  std::printf("%-30s  %8s  %10s  %10s\n", "search", "found", "median ms", "slowest ms");
  bool met = true;
  for (const Search& search : searches) {
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < runs; ++i) times.push_back(findMs(dir + "/", search.text, &found));
    std::sort(times.begin(), times.end());
    std::printf("%-30s  %8zu  %10.2f  %10.2f\n", search.label, found, times[times.size() / 2],
                times.back());
    met = met && times.back() < kTargetMs;
  }
  std::printf("every run under %.0f ms: %s\n", kTargetMs, met ? "met" : "NOT met");
  fs::remove_all(dir);
  return met ? 0 : 1;
}
