// How fast, and in how much memory, orvhist --export writes the history:
// runs the program of this build on histories of 1,000, 8,000 and 32,766
// jobs (the most the file holds), as CSV and as JSON into a file, and
// reports the best time of the runs and the program's peak memory (its
// resident set, from the kernel's accounting of the child). Memory should
// stay flat whatever the history's size.
//
// Usage: history_export_bench [--program PATH] [--runs N]
// Exit status 0 when the peak memory at 32,766 jobs is within
// kFlatToleranceKb of the one at 1,000, 1 when not, 2 on a setup failure.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 8000, 32766};
constexpr long kFlatToleranceKb = 512;
constexpr int kFirstYear = 1987;
constexpr int kYears = 40;

std::string padded(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// jobs records after the header, dates in order over forty years, five
// functions and jobs without one; some descriptions need CSV quotes.
void writeHistory(const std::string& path, int jobs) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  int last = jobs + 1;
  std::string header{static_cast<char>(last & 0xFF), static_cast<char>(last >> 8)};
  header += std::string(6, ' ') + '#' + std::string(60, ' ');
  out << header;
  const char* functions[] = {"CALLS", "HOME", "BANK", "", "DOCS", "MAIL"};
  for (int n = 0; n < jobs; ++n) {
    long day = static_cast<long>(n) * (kYears * 12 * 28) / jobs;
    int year = kFirstYear + static_cast<int>(day / (12 * 28));
    int month = static_cast<int>(day / 28 % 12) + 1;
    int dayOfMonth = static_cast<int>(day % 28) + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", month, dayOfMonth, year % 100);
    std::string description = "Completed job number " + std::to_string(n + 1);
    if (n % 7 == 0) description += ", with a comma";
    out << date << padded(description, 55) << padded(functions[n % 6], 6);
  }
}

void writeCurrentFile(const std::string& path) {
  orvante::CurrentJobs jobs = orvante::emptyCurrentJobs();
  const char* names[] = {"CALLS", "HOME", "BANK", "DOCS", "MAIL"};
  for (int i = 0; i < 5; ++i) jobs.functions[i + 1] = names[i];
  std::ofstream(path, std::ios::binary)
      << orvante::currentFileBytes(jobs, "07-22-2026", "12:00:00");
}

struct Run {
  double ms = 0;
  long peakKb = 0;
  int status = -1;
};

// One run of the program with its output into outPath.
Run runExport(const std::string& program, const std::string& prefix, const std::string& format,
              const std::string& outPath) {
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    setenv("CAL", prefix.c_str(), 1);
    execl(program.c_str(), program.c_str(), "--export", format.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = std::string(ORVANTE_BIN_DIR) + "/orvhist";
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--program PATH] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  std::string dirPattern = (fs::temp_directory_path() / "orvante-bench-XXXXXX").string();
  if (!mkdtemp(dirPattern.data())) return 2;
  std::string prefix = dirPattern + "/";
  writeCurrentFile(prefix + "CURDAT.OVT");

  std::printf("%8s  %6s  %10s  %12s  %10s\n", "jobs", "format", "best ms", "peak memory", "output");
  long smallestPeak = 0, largestPeak = 0;
  bool failed = false;
  for (int jobs : kSizes) {
    writeHistory(prefix + "HISTORY.OVT", jobs);
    for (const char* format : {"csv", "json"}) {
      Run best{1e9, 0, 0};
      for (int i = 0; i < runs; ++i) {
        Run run = runExport(program, prefix, format, prefix + "export.out");
        if (run.status != 0) failed = true;
        best.ms = std::min(best.ms, run.ms);
        best.peakKb = std::max(best.peakKb, run.peakKb);
      }
      std::printf("%8d  %6s  %10.2f  %9ld KB  %7ld KB\n", jobs, format, best.ms, best.peakKb,
                  static_cast<long>(fs::file_size(prefix + "export.out") / 1024));
      if (jobs == kSizes[0]) smallestPeak = std::max(smallestPeak, best.peakKb);
      if (jobs == kSizes[std::size(kSizes) - 1]) largestPeak = std::max(largestPeak, best.peakKb);
    }
  }
  fs::remove_all(dirPattern);
  if (failed) {
    std::printf("an export failed\n");
    return 2;
  }
  bool flat = largestPeak - smallestPeak <= kFlatToleranceKb;
  std::printf("peak memory at %d jobs less that at %d: %+ld KB (flat: at most %ld): %s\n",
              kSizes[std::size(kSizes) - 1], kSizes[0], largestPeak - smallestPeak,
              kFlatToleranceKb, flat ? "met" : "NOT met");
  return flat ? 0 : 1;
}
