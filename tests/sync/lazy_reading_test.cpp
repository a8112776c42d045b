// A merge reads again only the items whose file changed since the last one
// read it: for a file of the same size, modification time and inode the
// sync state stands in, and the item is read only when the merge needs its
// text. A file changed so that its stamp cannot be trusted is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shared/store/sync_state.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNothingToChange = "nothing to change.";
// Two jobs and a to-do completed on the phone, synced, their files aged.
void syncedAndAged(SyncWorld& world) {
  twoJobsAndADoneToDoSynced(world);
  world.addProperty("Water the plants", "X-PHONE-COLOUR:green");
  ageTheVdir(world);
  CommandResult again = world.sync();
  ASSERT_NE(again.out.find(kNothingToChange), std::string::npos) << again.out;
}

// The bytes of the file replaced in place (the same inode), its
// modification time then set to when.
void rewriteInPlace(const std::string& path, const std::string& text, struct timespec when) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  setModificationTime(path, when);
}

struct StampCase {
  const char* name;
  // The new text of the item (of the same size unless grown) and the file
  // left with its stamp, or one that cannot be trusted.
  bool grown;
  bool newInode;
  enum { Kept, WithinTheStatesSecond, WholeSeconds } time;
  bool seen;
};

TEST(LazyReading, AnItemIsReadAgainOnlyWhenItsStampChangedOrCannotBeTrusted) {
  const StampCase cases[] = {
      {"the same size, time and inode", false, false, StampCase::Kept, false},
      {"grown", true, false, StampCase::Kept, true},
      {"a new file in its place", false, true, StampCase::Kept, true},
      {"changed within the second the state was written", false, false,
       StampCase::WithinTheStatesSecond, true},
      {"on a file system of whole seconds", false, false, StampCase::WholeSeconds, true},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncWorld world;
    syncedAndAged(world);
    std::string path = world.itemPath(world.fileOf("Pay the rent"));
    std::string text = world.readItem(world.fileOf("Pay the rent"));
    std::size_t at = text.find("SUMMARY:Pay the rent");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 20, c.grown ? "SUMMARY:Pay the rents" : "SUMMARY:Pay the rant");
    struct timespec when = modificationTime(path);
    if (c.time == StampCase::WithinTheStatesSecond) {
      // As if the state had been written in the second the item was last
      // changed in.
      setModificationTime(world.dir.file(kSyncStateFileName), when);
    } else if (c.time == StampCase::WholeSeconds) {
      when.tv_nsec = 0;
      setModificationTime(path, when);
      ASSERT_EQ(world.sync().status, kExitOk);  // its stamp of whole seconds kept
    }
    if (c.newInode) {
      // Written beside it and renamed over it, as vdirsyncer replaces an
      // item: the new file's inode is taken while the old one still is.
      rewriteInPlace(path + ".new", text, when);
      fs::rename(path + ".new", path);
    } else {
      rewriteInPlace(path, text, when);
    }
    CommandResult result = world.sync();
    ASSERT_EQ(result.status, kExitOk) << result.err;
    if (c.seen) {
      EXPECT_NE(result.out.find(c.grown ? "brought in: \"Pay the rents\" (changed elsewhere)"
                                        : "brought in: \"Pay the rant\" (changed elsewhere)"),
                std::string::npos)
          << result.out;
    } else {
      EXPECT_NE(result.out.find(kNothingToChange), std::string::npos) << result.out;
      EXPECT_EQ(world.current(),
                (std::vector<std::string>{"A Home Water the plants", "B Home Pay the rent"}));
    }
  }
}

// What a job done here makes of its item, which the merge did not read:
// read when the change needs its text, changed in place.
TEST(LazyReading, AChangeHereIsWrittenOverTheItemReadForIt) {
  struct Change {
    const char* name;
    std::function<void(SyncWorld&)> make;
    const char* says;
    std::map<std::string, std::vector<std::string>> lines;  // the lines changed in place
  } changes[] = {
      {"its priority changed here",
       [](SyncWorld& w) {
         CurrentJobs jobs = w.jobs();
         jobs.job(1).priority = 3;
         w.saveJobs(jobs);
       },
       "sent out: \"Water the plants\" (changed here)",
       {{"PRIORITY", {"PRIORITY:5"}}}},
      {"its description changed here",
       [](SyncWorld& w) {
         CurrentJobs jobs = w.jobs();
         jobs.job(1).description = fitDescription("Water the roses");
         w.saveJobs(jobs);
       },
       "sent out: \"Water the roses\" (changed here)",
       {{"SUMMARY", {"SUMMARY:Water the roses"}}}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    SyncWorld world;
    syncedAndAged(world);
    std::string name = world.fileOf("Water the plants");
    std::string before = world.readItem(name);
    c.make(world);
    CommandResult result = world.sync();
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
    expectChangedInPlace(before, world.readItem(name), c.lines, 1);
  }
}

TEST(LazyReading, AJobCompletedHereGoesOutCompletedOverItsUnreadItem) {
  SyncWorld world;
  syncedAndAged(world);
  std::string name = world.fileOf("Water the plants");
  std::string before = world.readItem(name);
  CurrentJobs jobs = world.jobs();
  // Done here: into the history, out of the current jobs.
  writeHistory(world.dir, {{" 7-22-87", fitDescription("Water the plants"), "Home  "}});
  jobs.job(1) = jobs.job(2);
  jobs.job(2) = JobRecord{};
  jobs.count = 1;
  world.saveJobs(jobs);
  CommandResult result = world.sync();
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(result.out.find("completed: \"Water the plants\" on 1987-07-22 here"),
            std::string::npos)
      << result.out;
  std::string after = world.readItem(name);
  EXPECT_NE(after.find("X-PHONE-COLOUR:green\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("STATUS:COMPLETED\r\n"), std::string::npos) << after;
}

// The state keeps the items read and left as they are, the completed one
// and the jobs' own, with their stamps; a state of the first version (no
// items) is read, and the merge after it keeps them.
TEST(LazyReading, TheStateKeepsTheItemsLeftAsTheyAreAndReadsTheFirstVersion) {
  SyncWorld world;
  syncedAndAged(world);
  SyncState state = readSyncState(world.dir.file(kSyncStateFileName));
  ASSERT_EQ(state.items.size(), 3u);
  for (const SeenItem& item : state.items) {
    struct timespec when = modificationTime(world.itemPath(item.fileName));
    EXPECT_EQ(item.stamp.seconds, when.tv_sec) << item.fileName;
    EXPECT_EQ(item.stamp.nanoseconds, kSomeNanoseconds) << item.fileName;
    EXPECT_EQ(item.status, item.fileName == "phone-1.ics" ? 'C' : 'O') << item.fileName;
  }
  std::string bytes = world.dir.read(kSyncStateFileName);
  ASSERT_EQ(bytes.rfind("ORVSYNC 2\r\n", 0), 0u) << bytes;
  std::string first = "ORVSYNC 1" + bytes.substr(9, bytes.find("ITEMS ") - 9);
  world.dir.write(kSyncStateFileName, first);
  SyncState firstRead = readSyncState(world.dir.file(kSyncStateFileName));
  EXPECT_EQ(firstRead.pairs.size(), 2u);
  EXPECT_TRUE(firstRead.items.empty());
  CommandResult result = world.sync();
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(result.out.find(kNothingToChange), std::string::npos) << result.out;
  EXPECT_EQ(readSyncState(world.dir.file(kSyncStateFileName)).items, state.items);
}

// Items read only because they changed too close to the state's writing
// are trusted once the state is written again later.
TEST(LazyReading, TheStateIsWrittenAgainForStampsTooNewWhenItWasWritten) {
  SyncWorld world;
  syncedAndAged(world);
  std::string statePath = world.dir.file(kSyncStateFileName);
  std::string path = world.itemPath(world.fileOf("Pay the rent"));
  setModificationTime(statePath, modificationTime(path));
  ASSERT_EQ(world.sync().status, kExitOk);
  EXPECT_GT(modificationTime(statePath).tv_sec, modificationTime(path).tv_sec + 1);
  std::string text = world.readItem(world.fileOf("Pay the rent"));
  text.replace(text.find("SUMMARY:Pay the rent"), 20, "SUMMARY:Pay the rant");
  rewriteInPlace(path, text, modificationTime(path));
  CommandResult result = world.sync();
  EXPECT_NE(result.out.find(kNothingToChange), std::string::npos) << result.out;
}

}  // namespace
}  // namespace orvante::test
