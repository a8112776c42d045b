// What a big item in the vdir costs orv --sync: 50 current jobs, every one an
// item already, and beside them one to-do of 5 MB (a DESCRIPTION on one
// unfolded line, as a program that does not fold its lines writes it). Run
// in-process, as the command line runs it. Reports the merge with nothing to
// change beside the big item and without it, against reading the 5 MB file
// once; and the reading of an item just under the cap (kMostItemBytes, one
// unfolded line too) against reading its bytes.
// Targets: the merge beside the big item costs no more than the merge
// without it and one reading of its 5 MB; the item under the cap is read in
// at most 50 times the time its bytes take to read (its cost linear in its
// size, as a quadratic parse of a 1 MiB line takes seconds).
//
// Usage: big_item_bench [--runs N]
// Exit status 0 when the targets are met, 1 when not.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "orv/cli/orv_command_line.h"
#include "orv/sync/vdir_item.h"
#include "orv/sync/vdir_sync.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCurrentJobs = 50;
constexpr std::size_t kBigItemBytes = 5'000'000;
constexpr double kMostParseTimesRead = 50.0;
constexpr const char* kToday = "07-22-2026";

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void writeDataSet(const std::string& dir) {
  using namespace orvante;
  CurrentJobs jobs = emptyCurrentJobs();
  jobs.functions[1] = "Home";
  for (int n = 1; n <= kCurrentJobs; ++n) {
    char text[64];
    std::snprintf(text, sizeof text, "Current job number %04d", n);
    jobs.job(++jobs.count) = JobRecord{kActiveJob, 1, n % 5 + 1, " 7- 1-26", fitDescription(text)};
  }
  writeCurrentFile(dir + "/" + kCurrentFileName, jobs, kToday, "09:00:00");
  FutureFileHeader header;
  writeFile(dir + "/" + kFutureFileName, encodeFutureHeader(header));
}

// A to-do of about the size given, its DESCRIPTION one line.
std::string itemOfSize(const char* uid, std::size_t size) {
  std::string head = std::string(
                         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Tasks//EN\r\n"
                         "BEGIN:VTODO\r\nUID:") +
                     uid + "\r\nDTSTAMP:20260701T080000Z\r\nSUMMARY:Read the manual\r\n" +
                     "DESCRIPTION:";
  std::string tail = "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  return head + std::string(size - head.size() - tail.size(), 'm') + tail;
}

double msOf(const std::function<void()>& work) {
  Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(msOf(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void sync(const std::string& prefix) {
  std::ostringstream output, errors;
  orvante::CommandContext context{prefix, kToday, "09:00:00", "20260722T070000Z", output, errors};
  std::vector<std::string> arguments = {"--sync"};
  if (orvante::runOrvCommandLine(arguments, context) != 0) {
    std::cerr << "big_item_bench: orv --sync failed: " << errors.str();
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
  std::string dir = (fs::temp_directory_path() / "orvante-big-item-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 2;
  std::string vdir = dir + "/tasks";
  std::string prefix = dir + "/";
  fs::create_directory(vdir);
  ::setenv(orvante::kVdirVariable, vdir.c_str(), 1);
  writeDataSet(dir);
  sync(prefix);  // every job an item

  double without = medianMs(runs, [&] { sync(prefix); });
  std::string bigPath = vdir + "/big.ics";
  writeFile(bigPath, itemOfSize("big-1", kBigItemBytes));
  double beside = medianMs(runs, [&] { sync(prefix); });
  double readBig = medianMs(runs, [&] { orvante::readWholeFile(bigPath); });

  std::string capped = itemOfSize("capped-1", orvante::kMostItemBytes);
  writeFile(dir + "/capped.ics", capped);
  double readCapped = medianMs(runs, [&] { orvante::readWholeFile(dir + "/capped.ics"); });
  double parseCapped = medianMs(runs, [&] { orvante::readVdirItem("capped.ics", capped); });

  bool mergeMet = beside <= without + readBig;
  bool parseMet = parseCapped <= kMostParseTimesRead * readCapped;
  std::printf("vdir: %d items of jobs and one of %zu bytes\n", kCurrentJobs, kBigItemBytes);
  std::printf("merge with nothing to change, without the big item: %.2f ms\n", without);
  std::printf(
      "merge with nothing to change, beside the big item: %.2f ms, %+.2f ms against reading its "
      "%zu bytes once: %.2f ms (target: no more than that reading) %s\n",
      beside, beside - without, kBigItemBytes, readBig, mergeMet ? "met" : "NOT MET");
  std::printf(
      "an item of %zu bytes (the cap) read in: %.2f ms against reading its bytes: "
      "%.2f ms, %.1f times (target at most %.0f) %s\n",
      orvante::kMostItemBytes, parseCapped, readCapped, parseCapped / readCapped,
      kMostParseTimesRead, parseMet ? "met" : "NOT MET");
  fs::remove_all(dir);
  return mergeMet && parseMet ? 0 : 1;
}
