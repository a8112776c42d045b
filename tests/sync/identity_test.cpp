// A job keeps its own item: the programs carry each job's identity through
// their changes, and a merge pairs a job with the item whose UID it is,
// whatever else changed in between, also when the sync state is lost.
#include <gtest/gtest.h>

#include <filesystem>

#include "orv/orv.h"
#include "shared/store/job_ids.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

// Two jobs of one function, synced once: each has its item.
void twoJobsSynced(SyncWorld& world) {
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Pay the rent"}, {1, 2, "Call the plumber"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(world.sync().status, kExitOk);
  ASSERT_EQ(world.items().size(), 2u);
}

RunOutcome runSession(SyncWorld& world, const std::string& keys, bool withVdir) {
  HeadlessBackend backend = backendFor(world.dir, keys);
  if (withVdir) backend.setEnv(kVdirVariable, world.vdir());
  return runProgram(runOrv, backend);
}

struct RemoveAndEdit {
  const char* name;
  const char* removeKey;  // H into the history, D deleted
  bool inSession;         // the merges of the session, or orv --sync after it
  std::vector<std::string> items;
  std::vector<std::string> history;
};

void PrintTo(const RemoveAndEdit& road, std::ostream* out) {
  *out << road.name;
}

class RemoveOneEditAnother : public testing::TestWithParam<RemoveAndEdit> {};

// The first job leaves, the second's text is edited, before any merge sees
// either: the edited text goes to the second job's own item, and the first
// job's item is completed (or removed), never given the other's text.
TEST_P(RemoveOneEditAnother, EachJobKeepsItsOwnItem) {
  const RemoveAndEdit& road = GetParam();
  SyncWorld world;
  twoJobsSynced(world);
  const std::string rentItem = world.fileOf("Pay the rent");
  const std::string plumberItem = world.fileOf("Call the plumber");
  std::string keys =
      std::string("<Enter>4<Enter>") + road.removeKey + "3<Enter><End> today<Enter>y<Enter>X";
  RunOutcome outcome = runSession(world, keys, road.inSession);
  ASSERT_FALSE(outcome.scriptEnded);
  ASSERT_EQ(outcome.status, 0);
  if (!road.inSession) {
    CommandResult merged = world.sync();
    ASSERT_EQ(merged.status, kExitOk) << merged.err;
  }
  EXPECT_EQ(world.current(), (std::vector<std::string>{"B Home Call the plumber today"}));
  EXPECT_EQ(world.items(), road.items);
  EXPECT_EQ(world.history(), road.history);
  EXPECT_EQ(world.fileOf("Call the plumber today"), plumberItem);
  EXPECT_EQ(std::filesystem::exists(world.itemPath(rentItem)), road.removeKey[0] == 'H');
  CommandResult again = world.sync();
  EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RemoveOneEditAnother,
    testing::Values(
        RemoveAndEdit{"IntoTheHistoryInASession",
                      "H",
                      true,
                      {"Call the plumber today|Home|P3|-|open",
                       "Pay the rent|Home|P1|-|completed 1987-07-22"},
                      {" 7-22-87 Home Pay the rent"}},
        RemoveAndEdit{"IntoTheHistoryThenSync",
                      "H",
                      false,
                      {"Call the plumber today|Home|P3|-|open",
                       "Pay the rent|Home|P1|-|completed 1987-07-22"},
                      {" 7-22-87 Home Pay the rent"}},
        RemoveAndEdit{
            "DeletedInASession", "D", true, {"Call the plumber today|Home|P3|-|open"}, {}},
        RemoveAndEdit{
            "DeletedThenSync", "D", false, {"Call the plumber today|Home|P3|-|open"}, {}}),
    [](const testing::TestParamInfo<RemoveAndEdit>& info) { return info.param.name; });

// The state file removed (as its damage message advises): the jobs are
// known by their identities, so nothing is doubled, a completion made
// elsewhere reaches the history, and one made here goes out.
TEST(JobIdentity, ALostStateFileDoublesNothingAndLosesNoCompletion) {
  SyncWorld world;
  world.saveJobs(storeWith(
      {"Home"}, {{1, 1, "Pay the rent"}, {1, 2, "Call the plumber"}, {1, 3, "Sell the bike"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(world.sync().status, kExitOk);
  // The plumber's job done on the phone; the bike's here.
  world.editItem("Call the plumber", "STATUS:NEEDS-ACTION",
                 "STATUS:COMPLETED\r\nCOMPLETED:19870721T120000Z");
  RunOutcome outcome = runSession(world, "<Enter>4<Down><Down><Enter>HX", false);
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(world.history(), (std::vector<std::string>{" 7-22-87 Home Sell the bike"}));
  std::filesystem::remove(world.dir.file(kSyncStateFileName));

  CommandResult merged = world.sync();
  ASSERT_EQ(merged.status, kExitOk) << merged.err;
  EXPECT_EQ(world.current(), (std::vector<std::string>{"A Home Pay the rent"}));
  EXPECT_EQ(world.history(), (std::vector<std::string>{" 7-22-87 Home Sell the bike",
                                                       " 7-21-87 Home Call the plumber"}));
  EXPECT_EQ(world.items(), (std::vector<std::string>{
                               "Call the plumber|Home|P3|-|completed 1987-07-21",
                               "Pay the rent|Home|P1|-|open",
                               "Sell the bike|Home|P5|-|completed 1987-07-22",
                           }))
      << merged.out;
  CommandResult again = world.sync();
  EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
}

// A job's item carries its identity for a UID, and the identity outlives a
// deferral and the job's coming back: the same item all along.
TEST(JobIdentity, ADeferredJobKeepsItsItem) {
  SyncWorld world;
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Pay the rent"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(world.sync().status, kExitOk);
  const std::string item = world.fileOf("Pay the rent");
  JobIds ids = readJobIds(world.dir.file(kJobIdsFileName)).ids;
  ASSERT_EQ(ids.current.size(), 1u);
  EXPECT_EQ(ids.current[0].id + ".ics", item);

  // Deferred by a week: it comes back at that day's start.
  RunOutcome deferred = runSession(world, "<Enter>5<Enter>1<Enter>yX", true);
  ASSERT_EQ(deferred.status, 0);
  EXPECT_EQ(world.future(), (std::vector<std::string>{"1987-07-29 One-time Home Pay the rent"}));
  // Changed in place: its priority stays, the day it is due comes in.
  EXPECT_EQ(world.items(), (std::vector<std::string>{"Pay the rent|Home|P1|1987-07-29|open"}));
  EXPECT_EQ(world.fileOf("Pay the rent"), item);
  HeadlessBackend nextDay = backendFor(world.dir, "aX", "07-29-1987");
  nextDay.setEnv(kVdirVariable, world.vdir());
  ASSERT_EQ(runProgram(runOrv, nextDay).status, 0);
  EXPECT_EQ(world.current(), (std::vector<std::string>{"A Home Pay the rent"}));
  // A current job now, due on the day it came due.
  EXPECT_EQ(world.items(), (std::vector<std::string>{"Pay the rent|Home|P1|1987-07-29|open"}));
  EXPECT_EQ(world.fileOf("Pay the rent"), item);
}

}  // namespace
}  // namespace orvante::test
