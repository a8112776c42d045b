// How fast orv --sync merges a full data set with a vdir that other devices
// share: 50 current jobs and 99 future jobs (every one of them an item
// already, from an earlier merge) and 1,000 to-dos completed on other
// devices in the same folder. Run in-process, as the command line runs it.
// Reports the merge that finds nothing to change (the one a timer runs
// again and again) and the first merge, which sends every job out.
// Target: the merge with nothing to change under 50 ms.
//
// Then the same merge over vdirs of 100, 1,000 and 10,000 items (50 of them
// the current jobs', the rest completed elsewhere, every file last changed
// an hour before), as a process (orv --sync) against the least any merge
// costs: listing the vdir and taking each item's stamp, as
// find VDIR -name '*.ics' -printf '%T@%s\n' does, measured in the same run;
// and at 1,000 items the merge after a save in one session of orv, as orv
// makes it, the session holding what its last merge saw and its watch on
// the vdir from one save to the next (one job changed here, sent out over
// its item; and nothing changed).
// Targets: at 10,000 items at most 2 times find; each item from 1,000 to
// 10,000 adding at most 2 times what it adds to find; the merge after a save
// under 2 ms.
//
// Usage: sync_bench [--runs N]
// Exit status 0 when every target is met, 1 when not.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "orv/exit_paths.h"
#include "orv/orv_state.h"
#include "orv/startup.h"
#include "orv/sync/session_vdir.h"
#include "orv/sync/vdir_item.h"
#include "orv/sync/vdir_sync.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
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
constexpr int kScaleSizes[] = {100, 1000, 10000};
constexpr int kScaleJobs = 50;  // the current jobs of each vdir of the scale
constexpr double kMostTimesFloor = 2.0;
constexpr double kMostSessionMergeMs = 2.0;
constexpr int kSessionSize = 1000;
constexpr time_t kAnHourAgo = 3600;
constexpr long kSomeNanoseconds = 123456789;

extern "C" char** environ;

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

void writeCurrentJobs(const std::string& dir, int count) {
  using namespace orvante;
  CurrentJobs jobs = emptyCurrentJobs();
  jobs.functions[1] = "Home";
  for (int n = 1; n <= count; ++n) {
    jobs.job(++jobs.count) =
        JobRecord{kActiveJob, 1, n % 5 + 1, " 7- 1-26", fitDescription(numbered("Current job", n))};
  }
  writeCurrentFile(dir + "/" + kCurrentFileName, jobs, kToday, "09:00:00");
  writeFile(dir + "/" + kFutureFileName, encodeFutureHeader(FutureFileHeader{}));
}

void writeCompletedElsewhere(const std::string& vdir, int count = kCompletedElsewhere) {
  for (int n = 1; n <= count; ++n) {
    char uid[64];
    std::snprintf(uid, sizeof uid, "phone-%05d", n);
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

double medianOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median time of a program run with its output thrown away.
double runMs(const std::vector<std::string>& command, int runs) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    pid_t child = 0;
    Clock::time_point start = Clock::now();
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      std::perror(argv[0]);
      std::exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << "sync_bench: " << command[0] << " failed\n";
      std::exit(2);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return medianOf(times);
}

// Every item last changed an hour ago, as a vdir synced a while before.
void ageTheItems(const std::string& vdir) {
  struct timespec past {
    ::time(nullptr) - kAnHourAgo, kSomeNanoseconds
  };
  struct timespec times[2] = {past, past};
  for (const auto& entry : fs::directory_iterator(vdir)) {
    ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  }
}

struct ScaleRun {
  int items = 0;
  double findMs = 0;
  double mergeMs = 0;      // orv --sync, a process
  double inProcessMs = 0;  // the same merge in-process
};

// A vdir of the size, synced, aged and synced again (the stamps kept), in
// a new folder under base.
std::string syncedVdirOf(const std::string& base, int size) {
  std::string dir = base + "/scale-" + std::to_string(size);
  fs::create_directories(dir + "/tasks");
  ::setenv(orvante::kVdirVariable, (dir + "/tasks").c_str(), 1);
  writeCurrentJobs(dir, kScaleJobs);
  writeCompletedElsewhere(dir + "/tasks", size - kScaleJobs);
  syncMs(dir + "/", nullptr);
  ageTheItems(dir + "/tasks");
  syncMs(dir + "/", nullptr);
  return dir;
}

ScaleRun scaleRun(const std::string& base, int size, int runs) {
  std::string dir = syncedVdirOf(base, size);
  std::string vdir = dir + "/tasks";
  ScaleRun run;
  run.items = size;
  run.findMs = runMs({"find", vdir, "-name", "*.ics", "-printf", "%T@%s\n"}, runs);
  ::setenv("CAL", (dir + "/").c_str(), 1);
  ::setenv("ORVANTE_DATE", kToday, 1);
  run.mergeMs = runMs({std::string(ORVANTE_BIN_DIR) + "/orv", "--sync"}, runs);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(syncMs(dir + "/", nullptr));
  run.inProcessMs = medianOf(times);
  return run;
}

// The session's merge failed when it said so on the screen.
bool saysSyncFailed(const orvante::TextPage& page) {
  for (int row = 1; row <= orvante::kScreenRows; ++row) {
    if (page.rowText(row).find("Sync with the vdir failed") != std::string::npos) return true;
  }
  return false;
}

struct SessionRun {
  double afterChangeMs = 0;  // one job changed, sent out over its item
  double afterSaveMs = 0;    // nothing changed
  int merges = 0;
  int walks = 0;  // of the merges, those that listed the whole vdir
};

// The merge after a save in one session of orv, as orv makes it: the data
// directory reserved and the future file open from its start, its first
// merge made there, and the session's memory of the last merge and its
// watch on the vdir held from one save to the next. Each run saves the
// current jobs (one job's priority changed, or none) and times the merge
// that follows.
SessionRun sessionMerges(const std::string& dir, int runs) {
  using namespace orvante;
  HeadlessBackend backend;
  backend.setEnv("CAL", dir + "/");
  backend.setEnv(kVdirVariable, dir + "/tasks");
  backend.setDate(kToday);
  Console console(backend);
  OrvState state(console);
  if (startUp(state) != StartOutcome::Ready) {
    std::cerr << "sync_bench: the session did not start\n";
    std::exit(2);
  }
  syncWithVdirInSession(state);  // at the session's start
  SessionRun run;
  for (bool changeOne : {true, false}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      if (changeOne) state.jobs.job(1).priority = state.jobs.job(1).priority % 5 + 1;
      state.jobs.unsavedChanges = true;
      saveChanges(state);
      Clock::time_point start = Clock::now();
      syncWithVdirInSession(state, SessionMessage::NoWait);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (saysSyncFailed(console.page())) {
        std::cerr << "sync_bench: the merge in the session failed\n";
        std::exit(2);
      }
    }
    (changeOne ? run.afterChangeMs : run.afterSaveMs) = medianOf(times);
  }
  run.merges = 2 * runs + 1;
  run.walks = state.sessionVdir->counts.walks;
  closeDataFiles(state);
  return run;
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
  bool met = median < kTargetMs;

  std::printf("\nmerge with nothing to change, as a process, against find (listing and stat):\n");
  std::vector<ScaleRun> scale;
  for (int size : kScaleSizes) {
    ScaleRun run = scaleRun(dir, size, runs);
    scale.push_back(run);
    std::printf(
        "  %6d items: orv --sync %.1f ms (in-process %.1f ms), find %.1f ms: %.2f times find\n",
        run.items, run.mergeMs, run.inProcessMs, run.findMs, run.mergeMs / run.findMs);
  }
  const ScaleRun& thousand = scale[1];
  const ScaleRun& tenThousand = scale[2];
  double perItem = (tenThousand.mergeMs - thousand.mergeMs) / (tenThousand.items - thousand.items);
  double findPerItem =
      (tenThousand.findMs - thousand.findMs) / (tenThousand.items - thousand.items);
  std::printf("  at 10,000 items: %.2f times find (target at most %.1f)\n",
              tenThousand.mergeMs / tenThousand.findMs, kMostTimesFloor);
  std::printf(
      "  each item from 1,000 to 10,000: %.2f us, find %.2f us: %.2f times (target at most "
      "%.1f)\n",
      perItem * 1000, findPerItem * 1000, perItem / findPerItem, kMostTimesFloor);
  met = met && tenThousand.mergeMs <= kMostTimesFloor * tenThousand.findMs &&
        perItem <= kMostTimesFloor * findPerItem;

  std::string sessionDir = dir + "/scale-" + std::to_string(kSessionSize);
  ::setenv(orvante::kVdirVariable, (sessionDir + "/tasks").c_str(), 1);
  SessionRun session = sessionMerges(sessionDir, runs);
  // Every change the session made went out: a merge from the shell finds
  // nothing left to send.
  std::string after;
  syncMs(sessionDir + "/", &after);
  if (after.find("nothing to change") == std::string::npos) {
    std::cerr << "sync_bench: the session's merges left changes behind:\n" << after;
    return 2;
  }
  std::printf(
      "merge after a save in a session, %d items, nothing new in the vdir: one job changed "
      "(sent out) %.2f ms, nothing changed %.2f ms (target under %.0f ms); %d of its %d merges "
      "listed the whole vdir\n",
      kSessionSize, session.afterChangeMs, session.afterSaveMs, kMostSessionMergeMs, session.walks,
      session.merges);
  met = met && session.afterChangeMs < kMostSessionMergeMs &&
        session.afterSaveMs < kMostSessionMergeMs;
  fs::remove_all(dir);
  return met ? 0 : 1;
}
