// orv --sync refusing: nothing written, one message naming the file and the
// cause, exit status 1; and what a merge leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "tests/support/held_reservation.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

// Leaves two current jobs and one future job synced, so the vdir holds three items and the state
// knows of them; the "3 jobs" and the counts of three in the tests below rest on this. The ASSERT
// ends only this helper when it fails, not the test that called it.
void syncedOnce(SyncWorld& world) {
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Water the plants"}, {1, 2, "Mow the lawn"}}));
  writeFuture(world.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 1)});
  ASSERT_EQ(world.sync().status, kExitOk);
}

// Every file of the data directory and the vdir, by name.
std::map<std::string, std::string> everyFile(const SyncWorld& world) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(world.dir.path())) {
    if (entry.is_regular_file()) {
      std::string name = entry.path().string().substr(world.dir.path().size());
      // The lock file's text is left out of the comparison, but its name stays as a key, so its
      // appearing or vanishing would still show as a difference.
      files[name] = name.find("ORVANTE.LCK") != std::string::npos ? "" : world.dir.read(name);
    }
  }
  return files;
}

// One way to make a merge refuse. The fault is applied to a world already synced once, and the
// message need only occur somewhere in the error output.
struct Refusal {
  const char* name;
  std::function<void(SyncWorld&)> fault;
  std::string message;  // part of the message
};

TEST(SyncRefusals, NothingWrittenAndOneMessage) {
  const Refusal refusals[] = {
      {"the vdir emptied",
       [](SyncWorld& w) {
         // Only the items go and the folder stays, which sets this case apart from the missing
         // vdir below.
         for (const VdirItem& item : readVdir(w.vdir()))
           std::filesystem::remove(w.itemPath(item.fileName));
       },
       "holds no items, yet 3 jobs were synced with it"},
      {"the vdir missing", [](SyncWorld& w) { std::filesystem::remove_all(w.vdir()); },
       "(the vdir of ORVANTE_VDIR) cannot be read (No such file or directory)"},
      {"a damaged state file",
       [](SyncWorld& w) {
         w.dir.write(kSyncStateFileName, "ORVSYNC 1\r\nHISTORY 1\r\nnonsense\r\n");
       },
       "ORVSYNC.STA: line 3 is damaged: not ten fields"},
      {"a damaged CURDAT.OVT", [](SyncWorld& w) { w.dir.write(kCurrentFileName, "garbage\r\n"); },
       "CURDAT.OVT"},
      {"ORVANTE_VDIR unset", [](SyncWorld&) { ::unsetenv(kVdirVariable); },
       "ORVANTE_VDIR is not set"},
  };
  // Each case gets its own world, whose constructor sets ORVANTE_VDIR again; the case that unsets
  // it therefore cannot affect another.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    SyncWorld world;
    syncedOnce(world);
    world.editItem("Water the plants", "PRIORITY:1", "PRIORITY:9");  // a change that would come in
    refusal.fault(world);
    // Taken after the fault, so the damage itself belongs to the expected contents and only what
    // the refused merge writes can differ.
    std::map<std::string, std::string> before = everyFile(world);
    CommandResult result = world.sync();
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
    // One line end in the error output means exactly one message line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(everyFile(world), before);
  }
}

TEST(SyncRefusals, WhileAnotherProgramHoldsTheDirectory) {
  SyncWorld world;
  syncedOnce(world);
  world.editItem("Water the plants", "PRIORITY:1", "PRIORITY:9");
  std::map<std::string, std::string> before = everyFile(world);
  HeldReservation other(world.dir.prefix());
  // Without the reservation really held, the merge would not be refused and the checks below would
  // test nothing.
  ASSERT_TRUE(other.held());
  CommandResult result = world.sync();
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_NE(result.err.find("is in use by another ORVANTE program"), std::string::npos)
      << result.err;
  EXPECT_EQ(everyFile(world), before);
}

// The foreign files are put in place before the first merge, so that this merge has to tell them
// from its own items and leftovers.
TEST(SyncFiles, StateOwnerOnlyItemsNamedFromTheirUidOthersLeftAlone) {
  SyncWorld world;
  world.writeItem("notes.txt", "not an item\n");
  world.writeItem(".hidden.ics", "not an item either\n");
  // The new copy of an item a crash cut short goes; a name like it that is
  // no such copy stays.
  world.writeItem("orvante-x.ics.saving-k3Xz9Q", "BEGIN:VCALENDAR\r\n");
  world.writeItem("notes.txt.saving-k3Xz9Q", "mine\n");
  syncedOnce(world);
  EXPECT_EQ(world.readItem("notes.txt.saving-k3Xz9Q"), "mine\n");
  // Removed by hand once it is known to have survived, since the loop below accepts no name with
  // ".saving-" in it and the count expects five files.
  std::filesystem::remove(world.vdir() + "/notes.txt.saving-k3Xz9Q");
  struct stat st {};
  ASSERT_EQ(::stat(world.dir.file(kSyncStateFileName).c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions alone to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<VdirItem> items = readVdir(world.vdir());
  ASSERT_EQ(items.size(), 3u);
  for (const VdirItem& item : items) EXPECT_EQ(item.fileName, item.uid + ".ics");
  std::size_t files = 0;
  // The directory iterator also returns dot files, so .hidden.ics counts: 3 items + 2 others = 5.
  for (const auto& entry : std::filesystem::directory_iterator(world.vdir())) {
    ++files;
    EXPECT_EQ(entry.path().string().find(".saving-"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(files, 5u) << "three items, the two files of others";
  EXPECT_EQ(world.readItem("notes.txt"), "not an item\n");
  EXPECT_EQ(world.readItem(".hidden.ics"), "not an item either\n");
  // A state file made readable by others since is owner-only again after a merge.
  ::chmod(world.dir.file(kSyncStateFileName).c_str(), 0644);
  // Gives the second merge a change to take in after the mode was loosened.
  world.editItem("Water the plants", "PRIORITY:1", "PRIORITY:9");
  ASSERT_EQ(world.sync().status, kExitOk);
  ASSERT_EQ(::stat(world.dir.file(kSyncStateFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace orvante::test
