// How many times the suite flushes to disk (and what else it changes) for
// the steps a user makes most, each run in-process on a fresh data set of
// five current jobs, nothing due in the future file, an empty history and
// ORVJOBS.IDS naming every job:
//   - a session of orv that removes one job into the history (<Enter>4<Enter>H,
//     then X);
//   - a session of orv that changes nothing (X at once, no vdir);
//   - a session of orv that defers a job to the future file;
//   - a session of orv that adds a job and saves;
//   - orv --add;
//   - orv --sync with a vdir that already holds every job (the merge with
//     nothing to change; the first merge, which sends every job out, is not
//     counted).
// A flush is a call of disk::flush or disk::flushData (fsync or fdatasync
// of a file or a directory); the counts come from the disk layer's own count
// of its calls. Each step is shown beside what it made before the journal
// was kept to the flushes it needs. Targets: the removal session at most 4
// flushes; the session that changes nothing no write, rename, removal,
// truncation or flush at all.
// The removal makes one change of three files and the undo log's piece for
// it, and flushes only what it wrote itself, each once, which the power cuts
// of the crash tables, or a later write they would undo, need: the journal
// (the change decided); the data directory (the journal's entry, and the
// renames of the new copies of CURDAT.OVT and ORVJOBS.IDS, before
// HISTORY.OVT and the undo log are written in place); then the new copies of
// CURDAT.OVT and ORVJOBS.IDS, HISTORY.OVT and the undo log, each through the
// descriptor it was written with, all the writes made before the first of
// them. The journal's removal is not flushed: a later write in place outside
// the journal flushes the directory first.
//
// Usage: flush_count_bench [--dir DIRECTORY] (the system's temporary
// directory when none is given). Exit status 0 when the targets are met.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orv/cli/orv_command_line.h"
#include "orv/orv.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/settings/user_settings.h"
#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"

namespace {

namespace fs = std::filesystem;
using orvante::DiskCall;

constexpr int kCurrentJobs = 5;
constexpr const char* kToday = "07-22-1987";
constexpr const char* kNow = "09:30:00";
constexpr const char* kUtcNow = "19870722T083000Z";
constexpr long kMostRemovalFlushes = 4;

// The calls of a step, by kind.
struct Calls {
  std::array<long, std::size(orvante::kDiskCallKinds)> of{};

  static Calls now() {
    Calls calls;
    for (std::size_t k = 0; k < calls.of.size(); ++k) {
      calls.of[k] = orvante::diskCallsMade(orvante::kDiskCallKinds[k]);
    }
    return calls;
  }
  Calls since(const Calls& start) const {
    Calls made;
    for (std::size_t k = 0; k < of.size(); ++k) made.of[k] = of[k] - start.of[k];
    return made;
  }
  long operator[](DiskCall call) const { return of[static_cast<std::size_t>(call)]; }
  // Everything that changes what the disk holds; an open only to read or
  // write an existing file is left out.
  long changes() const {
    return (*this)[DiskCall::Write] + (*this)[DiskCall::Flush] + (*this)[DiskCall::Rename] +
           (*this)[DiskCall::Unlink] + (*this)[DiskCall::Truncate] +
           (*this)[DiskCall::MakeDirectory];
  }
};

std::string freshDirectory(const std::string& base) {
  std::string pattern = base + "/orvante-flush-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return std::string(name.data()) + "/";
}

orvante::CurrentJobs fiveJobs() {
  orvante::CurrentJobs jobs = orvante::emptyCurrentJobs();
  jobs.functions[1] = "Home  ";
  for (int n = 1; n <= kCurrentJobs; ++n) {
    orvante::JobRecord& job = jobs.job(n);
    job.active = orvante::kActiveJob;
    job.functionSlot = 1;
    job.priority = 1 + n % 5;
    job.enteredDate = " 7-20-87";
    job.description = orvante::fitDescription("Job number " + std::to_string(n));
  }
  jobs.count = kCurrentJobs;
  return jobs;
}

// The data set every step starts from, as an earlier session left it.
void writeDataSet(const std::string& prefix) {
  orvante::CurrentJobs jobs = fiveJobs();
  orvante::JobIds ids;
  orvante::noteCurrentIds(ids, jobs);
  orvante::writeCurrentFile(prefix + orvante::kCurrentFileName, jobs, "07-20-1987", kNow);
  orvante::writeEmptyFutureFile(prefix + orvante::kFutureFileName);
  orvante::HistoryFile::OpenHistory(prefix + orvante::kHistoryFileName);
  orvante::replaceFileAtomically(prefix + orvante::kJobIdsFileName, orvante::jobIdsBytes(ids));
}

void runOrvSession(const std::string& prefix, const std::string& keys) {
  orvante::HeadlessBackend backend;
  backend.setDate(kToday);
  backend.setTime(kNow);
  backend.setEnv("CAL", prefix);
  backend.setEnv("HOME", prefix);
  backend.keys(keys);
  ::unsetenv(orvante::kLockFdVariable);
  orvante::Console console(backend);
  try {
    orvante::runOrv(console);
  } catch (const orvante::ScriptEnded&) {
    std::fprintf(stderr, "flush_count_bench: the session waited for more keys than %s\n",
                 keys.c_str());
    std::exit(2);
  }
}

void runCommandLine(const std::string& prefix, const std::vector<std::string>& arguments) {
  std::ostringstream output, errors;
  orvante::CommandContext context{prefix, kToday, kNow, kUtcNow, output, errors};
  if (orvante::runOrvCommandLine(arguments, context) != 0) {
    std::fprintf(stderr, "flush_count_bench: orv %s failed: %s", arguments[0].c_str(),
                 errors.str().c_str());
    std::exit(2);
  }
}

// What a step is held to.
enum class Target { None, AtMostFourFlushes, NoChange };

struct Step {
  const char* name;
  long flushesBefore;  // counted on the tree before the journal kept to the flushes it needs
  Target target;
  std::function<void(const std::string& prefix)> prepare;  // not counted
  std::function<void(const std::string& prefix)> run;
  // Whether the files show the step made its change (counts of a step that
  // made none would say nothing).
  std::function<bool(const std::string& prefix)> done;
};

int currentJobs(const std::string& prefix) {
  return orvante::loadCurrentJobs(prefix + orvante::kCurrentFileName).count;
}

int historyRecords(const std::string& prefix) {
  return orvante::HistoryFile::openForViewing(prefix + orvante::kHistoryFileName).lastRecord() - 1;
}

int futureRecords(const std::string& prefix) {
  orvante::FutureFile future =
      orvante::FutureFile::openForReading(prefix + orvante::kFutureFileName);
  return future.takeHeader().lastRecord - 1;
}

bool met(Target target, const Calls& made) {
  switch (target) {
    case Target::None:
      return true;
    case Target::AtMostFourFlushes:
      return made[DiskCall::Flush] <= kMostRemovalFlushes;
    case Target::NoChange:
      return made.changes() == 0;
  }
  return false;
}

std::vector<Step> steps() {
  auto nothing = [](const std::string&) {};
  auto session = [](std::string keys) {
    return [keys](const std::string& prefix) { runOrvSession(prefix, keys); };
  };
  auto firstMerge = [](const std::string& prefix) {
    fs::create_directory(prefix + "tasks");
    ::setenv(orvante::kVdirVariable, (prefix + "tasks").c_str(), 1);
    runCommandLine(prefix, {"--sync"});
  };
  return {
      {"orv: one job removed into the history, X", 10, Target::AtMostFourFlushes, nothing,
       session("<Enter>4<Enter>HX"),
       [](const std::string& p) {
         return currentJobs(p) == kCurrentJobs - 1 && historyRecords(p) == 1;
       }},
      {"orv: X at once, nothing changed", 1, Target::NoChange, nothing, session("X"),
       [](const std::string& p) { return currentJobs(p) == kCurrentJobs; }},
      {"orv: one job deferred, X", 10, Target::None, nothing, session("<Enter>5<Enter><Enter>yX"),
       [](const std::string& p) {
         return currentJobs(p) == kCurrentJobs - 1 && futureRecords(p) == 1;
       }},
      {"orv: one job added and saved, X", 9, Target::None, nothing,
       session("2Buy stamps<Enter><Esc>cX"),
       [](const std::string& p) { return currentJobs(p) == kCurrentJobs + 1; }},
      {"orv --add", 2, Target::None, nothing,
       [](const std::string& prefix) {
         runCommandLine(prefix, {"--add", "Buy stamps"});
       },
       [](const std::string& p) { return currentJobs(p) == kCurrentJobs + 1; }},
      {"orv --sync, nothing to change", 0, Target::None, firstMerge,
       [](const std::string& prefix) { runCommandLine(prefix, {"--sync"}); },
       [](const std::string& p) { return fs::exists(p + "tasks") && !fs::is_empty(p + "tasks"); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = fs::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--dir") == 0) base = argv[i + 1];
  }
  ::unsetenv(orvante::kVdirVariable);
  std::printf("%-44s %7s %7s %7s %7s %7s\n", "step", "flushes", "before", "writes", "renames",
              "unlinks");
  bool allMet = true;
  for (const Step& step : steps()) {
    std::string prefix = freshDirectory(base);
    writeDataSet(prefix);
    step.prepare(prefix);
    Calls start = Calls::now();
    step.run(prefix);
    Calls made = Calls::now().since(start);
    ::unsetenv(orvante::kVdirVariable);
    if (!step.done(prefix)) {
      std::fprintf(stderr, "flush_count_bench: \"%s\" did not make its change\n", step.name);
      std::exit(2);
    }
    fs::remove_all(prefix);
    bool stepMet = met(step.target, made);
    allMet = allMet && stepMet;
    std::printf("%-44s %7ld %7ld %7ld %7ld %7ld%s\n", step.name, made[DiskCall::Flush],
                step.flushesBefore, made[DiskCall::Write], made[DiskCall::Rename],
                made[DiskCall::Unlink], stepMet ? "" : "  (target not met)");
  }
  std::printf(
      "targets: the removal session at most %ld flushes; the session changing nothing no "
      "write, flush, rename or removal: %s\n",
      kMostRemovalFlushes, allMet ? "met" : "NOT met");
  return allMet ? 0 : 1;
}
