// How fast the history viewer lists a full history: 32,766 jobs (records 2
// to 32767, 2.2 MB) over forty years, listed in-process on the headless
// console. Reports the start-up (with and without the archive rebuild) with
// its peak memory, the list file with option Both over the whole period,
// newest first and oldest first, and the screen list's first page.
// Targets: the file listing at most 50 ms, the first page at most 10 ms.
//
// Usage: history_list_bench [--runs N]
// Exit status 0 when the targets are met, 1 when not.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvhist/orvhist.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kJobs = 32766;
constexpr int kRecordSize = 69;
constexpr double kFileTargetMs = 50.0;
constexpr double kPageTargetMs = 10.0;
constexpr int kFirstYear = 1987;
constexpr int kYears = 40;

// The headless console, noting when each key wait begins and ends.
class TimedBackend : public orvante::HeadlessBackend {
 public:
  orvante::Key nextKey(const orvante::TextPage& page) override {
    entered.push_back(Clock::now());
    orvante::Key key = HeadlessBackend::nextKey(page);
    returned.push_back(Clock::now());
    return key;
  }
  std::vector<Clock::time_point> entered;
  std::vector<Clock::time_point> returned;
};

std::string padded(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// Jobs spread evenly over forty years, dates in order, five current
// functions, jobs without a function and three deleted ones.
void writeHistory(const std::string& path, char marker) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  int last = kJobs + 1;
  std::string header{static_cast<char>(last & 0xFF), static_cast<char>(last >> 8)};
  header += std::string(6, ' ') + marker + std::string(60, ' ');
  out << header;
  const char* functions[] = {"CALLS",  "HOME", "BANK",   "",      "DOCS",
                             "GARDEN", "MAIL", "OLDJOB", "TRAVEL"};
  for (int n = 0; n < kJobs; ++n) {
    long day = static_cast<long>(n) * (kYears * 12 * 28) / kJobs;
    int year = kFirstYear + static_cast<int>(day / (12 * 28));
    int month = static_cast<int>(day / 28 % 12) + 1;
    int dayOfMonth = static_cast<int>(day % 28) + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", month, dayOfMonth, year % 100);
    out << date << padded("Completed job number " + std::to_string(n + 1), 55)
        << padded(functions[n % 9], 6);
  }
}

void writeCurrentFile(const std::string& path) {
  orvante::CurrentJobs jobs = orvante::emptyCurrentJobs();
  const char* names[] = {"CALLS", "HOME", "BANK", "DOCS", "MAIL"};
  for (int i = 0; i < 5; ++i) jobs.functions[i + 1] = names[i];
  std::ofstream(path, std::ios::binary)
      << orvante::currentFileBytes(jobs, "07-22-2026", "12:00:00");
}

struct Timing {
  double startupMs = 0;   // to the search screen
  double lastStepMs = 0;  // from the last answer to the next key wait
};

Timing runViewer(const std::string& prefix, const std::string& keys) {
  ::unsetenv(orvante::kLockFdVariable);
  TimedBackend backend;
  backend.setEnv("CAL", prefix);
  backend.setDate("07-22-2026");
  backend.keys(keys);
  orvante::Console console(backend);
  Clock::time_point start = Clock::now();
  try {
    orvante::runOrvhist(console);
  } catch (const orvante::ScriptEnded&) {
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  Timing timing;
  if (!backend.entered.empty()) timing.startupMs = ms(backend.entered.front() - start);
  if (backend.returned.size() >= 1 && backend.entered.size() >= 2) {
    timing.lastStepMs = ms(backend.entered.back() - backend.returned.back());
  }
  return timing;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));

  std::string dirPattern = (fs::temp_directory_path() / "orvante-bench-XXXXXX").string();
  if (!mkdtemp(dirPattern.data())) return 2;
  std::string prefix = dirPattern + "/";
  writeCurrentFile(prefix + "CURDAT.OVT");
  std::string history = prefix + "HISTORY.OVT";

  writeHistory(history, '%');
  std::printf("history: %d jobs, %ld bytes\n", kJobs, static_cast<long>(fs::file_size(history)));
  long before = peakKilobytes();
  Timing rebuilding = runViewer(prefix, "");
  long after = peakKilobytes();
  Timing plain = runViewer(prefix, "");
  std::printf("start-up with the archive rebuild: %.2f ms; without: %.2f ms\n",
              rebuilding.startupMs, plain.startupMs);
  std::printf("peak memory: %ld KB before start-up, %ld KB after (+%ld KB)\n", before, after,
              after - before);

  // Option Both, the whole period (Home moves the start to the first month).
  const std::string fileKeys = "Bflist.txt<Enter><Home><Enter>";
  std::vector<double> newest, oldest, page;
  for (int i = 0; i < runs; ++i) {
    newest.push_back(runViewer(prefix, fileKeys + "Y").lastStepMs);
    oldest.push_back(runViewer(prefix, fileKeys + "N").lastStepMs);
    page.push_back(runViewer(prefix, "B<Enter><Home><Enter><Enter>").lastStepMs);
  }
  std::printf("list file, newest first: %.2f ms (median of %d)\n", median(newest), runs);
  std::printf("list file, oldest first: %.2f ms\n", median(oldest));
  std::printf("list file size: %ld bytes\n", static_cast<long>(fs::file_size(prefix + "list.txt")));
  std::printf("screen list, first page: %.3f ms\n", median(page));

  bool met = median(newest) <= kFileTargetMs && median(oldest) <= kFileTargetMs &&
             median(page) <= kPageTargetMs;
  std::printf("targets (file <= %.0f ms, first page <= %.0f ms): %s\n", kFileTargetMs,
              kPageTargetMs, met ? "met" : "NOT met");
  fs::remove_all(dirPattern);
  return met ? 0 : 1;
}
