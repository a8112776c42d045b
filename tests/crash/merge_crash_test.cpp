// A merge with the vdir stopped dead at every disk call, or with any disk
// call failing: through orv --sync, a session's start-up merge and the merge
// after a save. Whatever the stop, the next start's recovery and the next
// merge leave the data files and the vdir as a run that was never stopped:
// every job once on both sides, the history holding only what was
// completed, and a further merge with nothing to change. The same holds
// after a power cut at any of those calls, with what was not flushed by then
// lost (see simulatePowerCut).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "shared/store/data_set.h"
#include "shared/store/disk_calls.h"
#include "tests/crash/failures_so_far.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

constexpr long kMostDiskCalls = 600;  // far more than any merge here makes
constexpr const char* kAdded = "Buy stamps";

// Four jobs synced once; then on each side one new, one changed, one
// completed and one deleted.
void workBothWays(const SyncWorld& world) {
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Changed here"},
                                      {1, 2, "Completed here"},
                                      {1, 3, "Deleted here"},
                                      {1, 1, "Changed there"},
                                      {1, 2, "Completed there"},
                                      {1, 3, "Deleted there"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(runCommandLine(world.dir, Program::Orv, {"--sync"}).status, kExitOk);
  // Here: a priority changed, one job into the history, one deleted, one new.
  CurrentJobs jobs = world.jobs();
  jobs.job(1).priority = 5;
  HistoryRecord done{" 7-22-87", jobs.job(2).description, "Home  "};
  jobs.job(2).active = 0;
  jobs.job(3).active = 0;
  world.saveJobs(jobs);
  writeHistory(world.dir, {done});
  ASSERT_EQ(runCommandLine(world.dir, Program::Orv, {"--add", "New here"}).status, kExitOk);
  // There.
  world.editItem("Changed there", "SUMMARY:Changed there", "SUMMARY:Changed there, later");
  world.editItem("Completed there", "STATUS:NEEDS-ACTION",
                 "STATUS:COMPLETED\r\nCOMPLETED:19870721T120000Z");
  std::filesystem::remove(world.itemPath(world.fileOf("Deleted there")));
  world.writeItem("phone-new.ics", otherDeviceItem("phone-new", {"SUMMARY:New there"}));
}

struct MergeRun {
  const char* name;
  std::function<void(const SyncWorld&)> run;  // in the child, stopped or failing anywhere
};

int syncOnce(const SyncWorld& world) {
  return runCommandLine(world.dir, Program::Orv, {"--sync"}).status;
}

void session(const SyncWorld& world, const char* keys) {
  HeadlessBackend backend = backendFor(world.dir, keys);
  backend.setEnv(kVdirVariable, world.vdir());
  runProgram(runOrv, backend);
}

const std::vector<MergeRun>& mergeRuns() {
  static const std::vector<MergeRun> runs = {
      {"orv --sync", [](const SyncWorld& world) { syncOnce(world); }},
      {"a session's start-up merge", [](const SyncWorld& world) { session(world, "X"); }},
      {"the merge after a save",
       [](const SyncWorld& world) { session(world, "2Buy stamps<Enter><Esc>cX"); }},
  };
  return runs;
}

// What both sides hold, as compared: the jobs, the history and the items as
// text, sorted, without the job the run itself adds (a stop before its save
// loses it, as it would lose any key not yet saved).
struct Sides {
  std::vector<std::string> current, history, items;
  int added = 0;       // the run's own job among the jobs
  int addedItems = 0;  // and among the items

  bool operator==(const Sides&) const = default;
};

template <typename T>
int takeOut(std::vector<std::string>& lines, T matches) {
  auto from = std::remove_if(lines.begin(), lines.end(), matches);
  int taken = static_cast<int>(lines.end() - from);
  lines.erase(from, lines.end());
  return taken;
}

Sides sidesOf(const SyncWorld& world) {
  Sides sides{world.current(), world.history(), world.items()};
  sides.added = takeOut(sides.current, [](const std::string& line) {
    return line.find(kAdded) != std::string::npos;
  });
  sides.addedItems =
      takeOut(sides.items, [](const std::string& line) { return line.rfind(kAdded, 0) == 0; });
  std::sort(sides.current.begin(), sides.current.end());
  std::sort(sides.history.begin(), sides.history.end());
  return sides;
}

std::string printed(const Sides& sides) {
  return testing::PrintToString(sides.current) + "\n" + testing::PrintToString(sides.history) +
         "\n" + testing::PrintToString(sides.items);
}

// What the next start and the next merge make of the files a stopped run
// left, and the check that a further merge has nothing left to do.
Sides afterTheNextMerge(const SyncWorld& world) {
  std::optional<DataDirLock> lock;
  lockAndRecover(world.dir.prefix(), lock);
  lock.reset();
  CommandResult next = runCommandLine(world.dir, Program::Orv, {"--sync"});
  EXPECT_EQ(next.status, kExitOk) << next.err;
  CommandResult further = runCommandLine(world.dir, Program::Orv, {"--sync"});
  EXPECT_NE(further.out.find("nothing to change"), std::string::npos) << further.out;
  return sidesOf(world);
}

constexpr int kFaultNotReached = 3;  // the child's status when the run made fewer such calls

// The child: the run, stopped at disk call n (0: never), or with the nth
// call of a kind failing; returns the child's exit status.
int runInChild(const MergeRun& run, const SyncWorld& world, long stopAt,
               std::optional<std::pair<DiskCall, long>> fault = std::nullopt, int err = 0,
               std::optional<PowerCutKind> powerCut = std::nullopt) {
  pid_t pid = ::fork();
  if (pid == 0) {
    forgetHandedOverReservation();
    if (fault) failDiskCall(fault->first, fault->second, err);
    if (powerCut) simulatePowerCut(*powerCut);
    stopAtDiskCall(stopAt);
    run.run(world);
    if (powerCut) cutPowerNow();  // the power fails once the run is over
    ::_exit(fault && !diskCallFailed() ? kFaultNotReached : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the run died otherwise than stopped";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With what was not flushed lost at the stop when a power cut is chosen.
bool stoppedAt(const MergeRun& run, const SyncWorld& world, long n,
               std::optional<PowerCutKind> powerCut = std::nullopt) {
  return runInChild(run, world, n, std::nullopt, 0, powerCut) == kStoppedAtDiskCall;
}

Sides cleanSides(const MergeRun& run) {
  SyncWorld world;
  workBothWays(world);
  EXPECT_EQ(runInChild(run, world, 0), 0);
  return afterTheNextMerge(world);
}

void checkTheCleanRun(const Sides& clean) {
  EXPECT_EQ(clean.history, (std::vector<std::string>{" 7-21-87 Home Completed there",
                                                     " 7-22-87 Home Completed here"}));
  EXPECT_EQ(clean.added, clean.addedItems);
  EXPECT_LE(clean.added, 1);
}

// Every stop of the run (with a power cut there, if chosen), then the next
// start and merge: both sides as after the clean run. Stops at the first stop
// that went wrong.
void checkEveryStop(const MergeRun& run, const Sides& clean, std::optional<PowerCutKind> powerCut) {
  const int failuresBefore = failuresSoFar();
  long n = 1;
  for (; n <= kMostDiskCalls; ++n) {
    SCOPED_TRACE("stopped at disk call " + std::to_string(n));
    SyncWorld world;
    workBothWays(world);
    bool stopped = stoppedAt(run, world, n, powerCut);
    Sides after = afterTheNextMerge(world);
    EXPECT_EQ(after.current, clean.current) << printed(after);
    EXPECT_EQ(after.history, clean.history) << printed(after);
    EXPECT_EQ(after.items, clean.items) << printed(after);
    EXPECT_LE(after.added, 1);
    EXPECT_EQ(after.added, after.addedItems) << "the added job on one side only";
    if (!stopped || failuresSoFar() > failuresBefore) break;
  }
  if (failuresSoFar() > failuresBefore) return;
  EXPECT_GT(n, 10) << "the run made hardly any disk call";
  EXPECT_LE(n, kMostDiskCalls) << "the run never came to its end";
}

TEST(MergeCrashPoints, EveryJobOnceOnBothSidesAfterAStopAtAnyDiskCall) {
  for (const MergeRun& run : mergeRuns()) {
    SCOPED_TRACE(run.name);
    const Sides clean = cleanSides(run);
    checkTheCleanRun(clean);
    checkEveryStop(run, clean, std::nullopt);
  }
}

// The power-cut column: the same stops, with all that was not flushed there
// lost, as each kind of file system loses it.
TEST(MergeCrashPoints, EveryJobOnceOnBothSidesAfterAPowerCutAtAnyDiskCall) {
  for (const MergeRun& run : mergeRuns()) {
    SCOPED_TRACE(run.name);
    const Sides clean = cleanSides(run);
    for (PowerCutKind powerCut : kPowerCutKinds) {
      SCOPED_TRACE(powerCutName(powerCut));
      checkEveryStop(run, clean, powerCut);
    }
  }
}

// Each call of orv --sync failing in turn with a full disk and with an I/O
// error: the run says so, and the next merge still leaves both sides as a
// clean run does.
TEST(MergeCrashPoints, EveryJobOnceOnBothSidesWhenAnyDiskCallOfASyncFails) {
  const MergeRun& run = mergeRuns().front();
  const Sides clean = cleanSides(run);
  int made = 0;
  for (DiskCall call : {DiskCall::Open, DiskCall::Write, DiskCall::Flush, DiskCall::Rename,
                        DiskCall::Unlink, DiskCall::Truncate}) {
    for (int err : {ENOSPC, EIO}) {
      for (long nth = 1; nth <= kMostDiskCalls; ++nth) {
        SCOPED_TRACE(std::string(diskCallName(call)) + " " + std::to_string(nth) + " failing");
        SyncWorld world;
        workBothWays(world);
        if (runInChild(run, world, 0, std::make_pair(call, nth), err) == kFaultNotReached) break;
        Sides after = afterTheNextMerge(world);
        EXPECT_EQ(after, clean) << printed(after);
        if (testing::Test::HasFailure()) return;
        ++made;
        if (nth > 40) break;  // every call kind's first calls: the rest repeat them
      }
    }
  }
  EXPECT_GT(made, 10);
}

}  // namespace
}  // namespace orvante::test
