// What orv sent out and vdirsyncer's conflict resolution ("b wins") put the
// server's version in the place of: a merge within a session cannot know
// whether vdirsyncer has carried orv's change since, so orv's change goes
// out again over the server's version until an orv --sync (which runs after
// vdirsyncer) has seen the item as orv wrote it.
#include <gtest/gtest.h>

#include "orv/orv.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

struct Between {
  const char* name;
  bool session;  // a session of orv opened and left, else orv --sync
  std::vector<std::string> lines;
  std::vector<std::string> current;
  std::vector<std::string> items;
};

void PrintTo(const Between& between, std::ostream* out) {
  *out << between.name;
}

class MergeBetween : public testing::TestWithParam<Between> {};

TEST_P(MergeBetween, DecidesWhetherTheServerHasWhatOrvSent) {
  const Between& between = GetParam();
  SyncWorld world;
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Water the plants"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(world.sync().status, kExitOk);
  const std::string file = world.fileOf("Water the plants");
  std::string server = world.readItem(file);
  // Priority B here, sent out by the merge of a session.
  CurrentJobs jobs = world.jobs();
  jobs.job(1).priority = 2;
  world.saveJobs(jobs);
  HeadlessBackend sent = backendFor(world.dir, "<Enter>X");
  sent.setEnv(kVdirVariable, world.vdir());
  ASSERT_EQ(runProgram(runOrv, sent).status, 0);
  ASSERT_EQ(world.items(), (std::vector<std::string>{"Water the plants|Home|P3|-|open"}));

  if (between.session) {
    HeadlessBackend again = backendFor(world.dir, "<Enter>X");
    again.setEnv(kVdirVariable, world.vdir());
    ASSERT_EQ(runProgram(runOrv, again).status, 0);
  } else {
    CommandResult carried = world.sync();
    EXPECT_NE(carried.out.find("nothing to change"), std::string::npos) << carried.out;
  }
  // The item as the server has it, its summary changed on the phone.
  std::string from = "SUMMARY:Water the plants";
  server.replace(server.find(from), from.size(), "SUMMARY:Water the cactus");
  world.writeItem(file, server);

  CommandResult merged = world.sync();
  ASSERT_EQ(merged.status, kExitOk) << merged.err;
  for (const std::string& line : between.lines) {
    EXPECT_NE(merged.out.find(line), std::string::npos) << merged.out;
  }
  EXPECT_EQ(world.current(), between.current);
  EXPECT_EQ(world.items(), between.items);
  EXPECT_NE(world.sync().out.find("nothing to change"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Merges, MergeBetween,
    testing::Values(
        // The session's merge cannot know: orv's priority goes out again.
        Between{"ASession",
                true,
                {"conflict: \"Water the plants\" was changed here and elsewhere: both changes "
                 "kept, in one job \"Water the cactus\""},
                {"B Home Water the cactus"},
                {"Water the cactus|Home|P3|-|open"}},
        // orv --sync saw the item as orv wrote it after vdirsyncer: the
        // server had it, and the phone's version is a change made after.
        Between{"OrvSync",
                false,
                {"brought in: \"Water the cactus\" (changed elsewhere)"},
                {"A Home Water the cactus"},
                {"Water the cactus|Home|P1|-|open"}}),
    [](const testing::TestParamInfo<Between>& info) { return info.param.name; });

}  // namespace
}  // namespace orvante::test
