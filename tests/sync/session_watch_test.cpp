// The merges of one session of orv after its saves: the session keeps what
// its last merge saw of the vdir and a watch on the folder, and takes in
// only what the watch reports. Whatever another writer does to the folder
// between two saves, the next merge reads the items a full walk of the
// folder reads, and sees the change; where nothing changed it lists
// nothing, takes no stamp and reads no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>

#include "orv/exit_paths.h"
#include "orv/startup.h"
#include "orv/sync/session_vdir.h"
#include "orv/sync/vdir_watch.h"
#include "orv/sync_module.h"
#include "shared/console/console.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

namespace fs = std::filesystem;

constexpr long kOtherNanoseconds = 987654321;

// Rewrites the file in place (the same inode), not through a new copy.
void writeInPlace(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Two jobs and a to-do completed on the phone, synced, every file aged an
// hour and synced again: the state trusts every stamp.
void syncedAndAged(SyncWorld& world) {
  twoJobsAndADoneToDoSynced(world);
  ageTheVdir(world);
}

// One session of orv over the world's data directory, started as orv
// starts, its first merge made.
struct Session {
  explicit Session(SyncWorld& w) : world(w) {
    backend.setEnv("CAL", world.dir.prefix());
    backend.setEnv(kVdirVariable, world.vdir());
    backend.setDate(kSystemDate);
    EXPECT_EQ(startUp(state), StartOutcome::Ready);
    syncWithVdirInSession(state);
  }
  ~Session() { closeDataFiles(state); }

  // A save of the current jobs, and the merge after it.
  void saveAndMerge() {
    state.jobs.unsavedChanges = true;
    saveChanges(state);
    syncWithVdirInSession(state, SessionMessage::NoWait);
    std::string page;
    for (int row = 1; row <= kScreenRows; ++row) page += console.page().rowText(row);
    EXPECT_EQ(page.find("Sync with the vdir failed"), std::string::npos) << page;
  }
  const SessionVdir& memory() const { return *state.sessionVdir; }

  SyncWorld& world;
  HeadlessBackend backend;
  Console console{backend};
  OrvState state{console};
};

std::string stateText(const SyncState& state) {
  return syncStateBytes(state) + (state.found ? " found " : " none ") +
         std::to_string(state.writtenSecond);
}

std::vector<std::string> readingText(const VdirReading& reading) {
  std::vector<std::string> lines;
  for (const VdirItem& item : reading.items) {
    std::ostringstream line;
    line << item.fileName << " type " << static_cast<int>(item.type) << " uid " << item.uid
         << " print " << item.print << " status " << static_cast<int>(item.status) << " stamp "
         << item.stamp.size << "/" << item.stamp.seconds << "." << item.stamp.nanoseconds << "/"
         << item.stamp.inode << (item.unread ? " unread" : " read") << " " << item.summary << " "
         << item.text.size();
    lines.push_back(line.str());
  }
  lines.push_back(reading.stampsToRenew ? "stamps to renew" : "no stamps to renew");
  return lines;
}

// What the session's memory gives the next merge is what a full walk of
// the vdir reads now, and the state it keeps is the one in the file.
void expectAsTheFullWalk(Session& session) {
  SessionVdir& memory = *session.state.sessionVdir;
  SyncState onDisk = readSyncState(session.world.dir.file(kSyncStateFileName));
  ASSERT_TRUE(memory.state.has_value());
  EXPECT_EQ(stateText(*memory.state), stateText(onDisk));
  std::int64_t now = std::time(nullptr);
  VdirReading walked = readVdirSince(session.world.vdir(), onDisk, now);
  VdirReading kept = readVdirInSession(memory, session.world.vdir(), *memory.state, now);
  EXPECT_EQ(readingText(kept), readingText(walked));
}

struct OtherWriter {
  const char* what;
  std::function<void(SyncWorld&)> change;
  std::vector<std::string> currentAfter;  // the jobs once the session merged
};

TEST(SessionWatch, TheMergeAfterASaveSeesWhatAnotherWriterDidAsAFullWalkWould) {
  const OtherWriter writers[] = {
      {"a new to-do",
       [](SyncWorld& world) {
         world.writeItem("phone-2.ics",
                         otherDeviceItem("phone-2", {"SUMMARY:Fix the bike", "PRIORITY:1"}));
       },
       {"B Home Water the plants", "B Home Pay the rent", "A - Fix the bike"}},
      {"a to-do renamed into the folder",
       [](SyncWorld& world) {
         world.dir.write("phone-3.ics",
                         otherDeviceItem("phone-3", {"SUMMARY:Call the bank", "PRIORITY:1"}));
         ASSERT_EQ(
             ::rename(world.dir.file("phone-3.ics").c_str(), world.itemPath("phone-3.ics").c_str()),
             0);
       },
       {"B Home Water the plants", "B Home Pay the rent", "A - Call the bank"}},
      {"a job's item deleted",
       [](SyncWorld& world) {
         ASSERT_EQ(::unlink(world.itemPath(world.fileOf("Pay the rent")).c_str()), 0);
       },
       {"B Home Water the plants"}},
      {"a job's item written in place, its size and second kept",
       [](SyncWorld& world) {
         std::string path = world.itemPath(world.fileOf("Pay the rent"));
         std::string text = world.readItem(world.fileOf("Pay the rent"));
         std::size_t at = text.find("SUMMARY:Pay the rent");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 20, "SUMMARY:Pay the bill");
         struct timespec was = modificationTime(path);
         writeInPlace(path, text);
         setModificationTime(path, {was.tv_sec, kOtherNanoseconds});
       },
       {"B Home Water the plants", "B Home Pay the bill"}},
      {"a job's item edited through a new copy",
       [](SyncWorld& world) {
         std::string name = world.fileOf("Pay the rent");
         std::string text = world.readItem(name);
         std::size_t at = text.find("PRIORITY:3");
         ASSERT_NE(at, std::string::npos);
         world.dir.write("new-copy.ics", text.replace(at, 10, "PRIORITY:1"));
         ASSERT_EQ(::rename(world.dir.file("new-copy.ics").c_str(), world.itemPath(name).c_str()),
                   0);
       },
       {"B Home Water the plants", "A Home Pay the rent"}},
  };
  for (const OtherWriter& writer : writers) {
    SCOPED_TRACE(writer.what);
    SyncWorld world;
    syncedAndAged(world);
    Session session(world);
    // A save that changes a job: the merge sends it out over its item.
    session.state.jobs.job(1).priority = 2;
    session.saveAndMerge();
    int walks = session.memory().counts.walks;
    writer.change(world);
    expectAsTheFullWalk(session);
    session.saveAndMerge();
    EXPECT_EQ(world.current(), writer.currentAfter);
    EXPECT_EQ(session.memory().counts.walks, walks) << "the change was found without a walk";
    expectAsTheFullWalk(session);
  }
}

TEST(SessionWatch, AnEditBetweenTwoSavesIsSeenAtTheSecond) {
  SyncWorld world;
  syncedAndAged(world);
  Session session(world);
  session.saveAndMerge();
  world.editItem("Pay the rent", "PRIORITY:3", "PRIORITY:1");
  session.saveAndMerge();
  EXPECT_EQ(world.current(),
            (std::vector<std::string>{"A Home Water the plants", "A Home Pay the rent"}));
  world.editItem("Pay the rent", "SUMMARY:Pay the rent", "SUMMARY:Pay the gas");
  session.saveAndMerge();
  EXPECT_EQ(world.current(),
            (std::vector<std::string>{"A Home Water the plants", "A Home Pay the gas"}));
  EXPECT_EQ(session.memory().counts.walks, 1);
  expectAsTheFullWalk(session);
}

// With nothing changed since, the merge takes everything from memory: the
// folder is not listed, no stamp is taken, no file read and the state not
// read again. The merge's own write of an item is taken in after it.
TEST(SessionWatch, NothingChangedMeansNothingListedStampedOrRead) {
  SyncWorld world;
  syncedAndAged(world);
  {
    Session session(world);
    EXPECT_EQ(session.memory().counts.walks, 1);
    EXPECT_EQ(session.memory().counts.stateReads, 1);
    session.state.jobs.job(2).priority = 1;
    session.saveAndMerge();  // sends it out
    session.saveAndMerge();  // reads the item it wrote, as a full walk does
    SessionVdirCounts before = session.memory().counts;
    for (int i = 0; i < 3; ++i) session.saveAndMerge();
    SessionVdirCounts after = session.memory().counts;
    EXPECT_EQ(after.walks, before.walks);
    EXPECT_EQ(after.stamps, before.stamps);
    EXPECT_EQ(after.itemReads, before.itemReads);
    EXPECT_EQ(after.stateReads, 1);
    expectAsTheFullWalk(session);
  }
  // Once the session is closed, a merge from the shell finds it all sent.
  CommandResult fromShell = world.sync();
  EXPECT_NE(fromShell.out.find("nothing to change"), std::string::npos)
      << fromShell.out << fromShell.err;
  EXPECT_EQ(world.current(),
            (std::vector<std::string>{"A Home Water the plants", "A Home Pay the rent"}));
}

TEST(SessionWatch, AFolderReplacedOrAWalkDueMeansAFullWalk) {
  SyncWorld world;
  syncedAndAged(world);
  Session session(world);
  for (int i = 1; i < kMergesBetweenWalks; ++i) session.saveAndMerge();
  EXPECT_EQ(session.memory().counts.walks, 1);
  session.saveAndMerge();  // the safety net
  EXPECT_EQ(session.memory().counts.walks, 2);
  // The folder moved away and another put in its place, with a new to-do.
  fs::rename(world.vdir(), world.dir.file("tasks.old"));
  fs::copy(world.dir.file("tasks.old"), world.vdir());
  world.writeItem("phone-2.ics", otherDeviceItem("phone-2", {"SUMMARY:Fix the bike"}));
  session.saveAndMerge();
  EXPECT_EQ(session.memory().counts.walks, 3);
  EXPECT_EQ(world.current(), (std::vector<std::string>{"A Home Water the plants",
                                                       "B Home Pay the rent", "E - Fix the bike"}));
  expectAsTheFullWalk(session);
}

TEST(SessionWatch, OnlyWhereTheKernelSeesEveryChange) {
  struct Case {
    long type;
    bool watched;
  };
  const Case cases[] = {
      {0xEF53, true},       // ext4
      {0x01021994, true},   // tmpfs
      {0x9123683E, true},   // btrfs
      {0x58465342, true},   // xfs
      {0x6969, false},      // NFS
      {0xFF534D42, false},  // CIFS
      {0xFE534D42, false},  // SMB2
      {0x65735546, false},  // FUSE (sshfs)
      {0x01021997, false},  // 9p
      {0x00C36400, false},  // Ceph
  };
  for (const Case& c : cases) {
    EXPECT_EQ(watchSeesEveryChange(c.type), c.watched) << std::hex << c.type;
  }
  // f_type given as a negative word.
  EXPECT_FALSE(watchSeesEveryChange(static_cast<long>(static_cast<std::int32_t>(0xFF534D42))));
}

}  // namespace
}  // namespace orvante::test
