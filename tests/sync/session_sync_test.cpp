// orv's own merges with the vdir: at its start, before the due future jobs
// come in, so that the first screen shows what other devices did; at its
// exit, after the save; and a merge that fails there costs nothing but one
// message.
#include <gtest/gtest.h>

#include "orv/orv.h"
#include "tests/support/screen.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

std::string screenText(const TextPage& page) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += rowOf(page, row) + "\n";
  return text;
}

void syncedOnce(SyncWorld& world) {
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Water the plants"}}));
  writeFuture(world.dir, {});
  ASSERT_EQ(world.sync().status, kExitOk);
}

TEST(SessionSync, TheFirstScreenShowsWhatOtherDevicesDid) {
  SyncWorld world;
  syncedOnce(world);
  world.writeItem("phone-1.ics", otherDeviceItem("phone-1", {"SUMMARY:Fix the bike",
                                                             "CATEGORIES:Home", "PRIORITY:1"}));
  // Due today and weekly: it comes in as a future job, and at once becomes
  // a current one (its priority asked), stepping on to next week.
  world.writeItem("phone-2.ics",
                  otherDeviceItem("phone-2", {"SUMMARY:Put the bins out", "DUE;VALUE=DATE:19870722",
                                              "RRULE:FREQ=WEEKLY"}));
  world.editItem("Water the plants", "STATUS:NEEDS-ACTION",
                 "STATUS:COMPLETED\r\nCOMPLETED:19870721T120000Z");
  HeadlessBackend backend = backendFor(world.dir, "b<Enter><snap:list>6");
  backend.setEnv(kVdirVariable, world.vdir());
  RunOutcome outcome = runProgram(runOrv, backend);
  ASSERT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(outcome.status, 0);
  std::string list = screenText(backend.snapshot("list"));
  EXPECT_NE(list.find("Fix the bike"), std::string::npos) << list;
  EXPECT_NE(list.find("Put the bins out"), std::string::npos) << list;
  EXPECT_EQ(list.find("Water the plants"), std::string::npos) << list;
  EXPECT_EQ(world.current(),
            (std::vector<std::string>{"A Home Fix the bike", "B - Put the bins out"}));
  EXPECT_EQ(world.future(), (std::vector<std::string>{"1987-07-29 Weekly - Put the bins out"}));
  EXPECT_EQ(world.history(), (std::vector<std::string>{" 7-21-87 Home Water the plants"}));
  // At its exit orv sent out what it did: the new current job of the weekly
  // one, due on the day it came due, and the weekly one's next date.
  std::vector<std::string> items = world.items();
  EXPECT_NE(std::find(items.begin(), items.end(), "Put the bins out|-|P3|1987-07-22|open"),
            items.end());
  EXPECT_NE(
      std::find(items.begin(), items.end(), "Put the bins out|-|P0|1987-07-29 FREQ=WEEKLY|open"),
      items.end())
      << testing::PrintToString(items);
  CommandResult after = world.sync();
  EXPECT_EQ(after.status, kExitOk);
  EXPECT_NE(after.out.find("nothing to change"), std::string::npos) << after.out;
}

// Each change goes out as soon as it is saved, not only at the exit: the run
// is cut off (no exit, no save of its own) right after an add.
TEST(SessionSync, AChangeReachesTheVdirBeforeTheNextKey) {
  SyncWorld world;
  syncedOnce(world);
  HeadlessBackend backend = backendFor(world.dir, "<Enter>2Buy stamps<Enter><Esc>c");
  backend.setEnv(kVdirVariable, world.vdir());
  RunOutcome outcome = runProgram(runOrv, backend);
  ASSERT_TRUE(outcome.scriptEnded) << "the run was to be cut off after the add";
  std::vector<std::string> items = world.items();
  EXPECT_NE(std::find(items.begin(), items.end(), "Buy stamps|-|P5|-|open"), items.end())
      << ::testing::PrintToString(items);
  EXPECT_EQ(world.current(),
            (std::vector<std::string>{"A Home Water the plants", "C - Buy stamps"}));
}

TEST(SessionSync, AFailedMergeShowsOneMessageAndTheSessionGoesOn) {
  SyncWorld world;
  syncedOnce(world);
  HeadlessBackend backend = backendFor(world.dir, "<snap:menu><Enter><snap:list>6");
  backend.setEnv(kVdirVariable, world.dir.file("no-such-folder"));
  RunOutcome outcome = runProgram(runOrv, backend);
  ASSERT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(outcome.status, 0);
  std::string menu = screenText(backend.snapshot("menu"));
  EXPECT_NE(menu.find("Sync with the vdir failed:"), std::string::npos) << menu;
  EXPECT_NE(screenText(backend.snapshot("list")).find("Water the plants"), std::string::npos);
  EXPECT_EQ(world.current(), (std::vector<std::string>{"A Home Water the plants"}));
}

}  // namespace
}  // namespace orvante::test
