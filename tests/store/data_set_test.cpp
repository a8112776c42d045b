// The data set opened for a change: the reservation, the recovery, the
// current jobs and the future file, in that order, and what each kind of
// program gets back when a file is missing, of another version or damaged.
#include "shared/store/data_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/held_reservation.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

const std::string kOldStore = "old store\r\n";
const std::string kNewStore = "new store\r\n";

// The reservation in lock is this one's: no second program gets in.
void expectHeld(const std::optional<DataDirLock>& lock, const std::string& prefix) {
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(lock->held());
  EXPECT_THROW(DataDirLock::acquire(prefix), DirectoryInUse);
}

class DataSet : public ::testing::Test {
 protected:
  void SetUp() override { test::forgetHandedOverReservation(); }
  void TearDown() override { test::forgetHandedOverReservation(); }

  // A sequencer's save of an earlier build cut off after its marker: the
  // recovery puts the new store in place.
  void leaveAnInterruptedSave() {
    dir.write("CURDAT.OVT", kOldStore);
    dir.write("CURDAT.OVT.NEW", kNewStore);
    dir.write("JOBFILES.NEW", "");
  }
  bool recovered() const {
    return !dir.exists("JOBFILES.NEW") && dir.read("CURDAT.OVT") == kNewStore;
  }
  // Every file of the directory, by name, with its content.
  std::string everyFile() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
      std::string name = entry.path().filename().string();
      files[name] = dir.read(name);
    }
    std::string all;
    for (const auto& [name, content] : files) all += name + ":" + content + "\n";
    return all;
  }

  TempDataDir dir;
  std::optional<DataDirLock> lock;
};

// What orv finds before it hands over to orvfix: every gap named, what
// came before it read, and the reservation held for the hand-over.
TEST_F(DataSet, AReportedGapIsAnsweredWithWhatWasReadBeforeIt) {
  struct Case {
    const char* name;
    bool store;
    std::optional<std::string> future;
    DataSetGap gap;
    int jobs;
  };
  const Case cases[] = {
      {"a complete data set", true, test::emptyFutureFile(), DataSetGap::None, 1},
      {"no CURDAT.OVT", false, test::emptyFutureFile(), DataSetGap::NoCurrentFile, 0},
      {"no FUTDAT.OVT", true, std::nullopt, DataSetGap::NoFutureFile, 1},
      {"a FUTDAT.OVT of another version", true, test::foreignFutureFile(),
       DataSetGap::FutureFileOfAnotherVersion, 1},
      {"a FUTDAT.OVT too short for its header", true, std::string("V4"),
       DataSetGap::FutureFileOfAnotherVersion, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir own;
    if (c.store) own.write("CURDAT.OVT", test::storeWithOneJob());
    if (c.future) own.write("FUTDAT.OVT", *c.future);
    std::optional<DataDirLock> ownLock;
    DataSetForChange set =
        openDataSetForChange(own.prefix(), ownLock, {.gaps = DataSetGaps::Reported});
    EXPECT_EQ(set.gap, c.gap);
    EXPECT_EQ(set.jobs.count, c.jobs);
    EXPECT_EQ(set.future.has_value(), c.gap == DataSetGap::None);
    expectHeld(ownLock, own.prefix());
  }
}

TEST_F(DataSet, ACompleteDataSetComesWithItsJobsAndTheFutureFileOpenAtItsHeader) {
  dir.write("CURDAT.OVT", test::storeWithOneJob());
  dir.write("FUTDAT.OVT", test::futureHeader("12-31-99", 1, 0, 3));
  DataSetForChange set = openDataSetForChange(dir.prefix(), lock);
  EXPECT_EQ(set.gap, DataSetGap::None);
  ASSERT_EQ(set.jobs.count, 1);
  EXPECT_EQ(set.jobs.job(1).description, test::description("Call the printer man"));
  EXPECT_FALSE(set.jobs.unsavedChanges);
  EXPECT_EQ(set.jobs.functionName(kNoFunction), kNoFunctionName) << "the fixed entries are set";
  ASSERT_TRUE(set.future.has_value());
  EXPECT_EQ(set.future->path(), dir.file("FUTDAT.OVT"));
  EXPECT_EQ(set.future->deletedCount(), 3) << "the header is taken";
  expectHeld(lock, dir.prefix());
}

// A run without the screens: each gap is the error a reading of its file
// gives, and the reservation stays held until the run lets it go.
TEST_F(DataSet, ARefusedGapIsTheErrorOfItsFile) {
  struct Case {
    const char* name;
    bool store;
    std::optional<std::string> future;
    std::string message;
  };
  const Case cases[] = {
      {"no CURDAT.OVT", false, test::emptyFutureFile(),
       dir.file("CURDAT.OVT") + ": cannot open (No such file or directory)"},
      {"no FUTDAT.OVT", true, std::nullopt,
       dir.file("FUTDAT.OVT") + ": cannot open (No such file or directory)"},
      {"a FUTDAT.OVT of another version", true, test::foreignFutureFile(),
       dir.file("FUTDAT.OVT") +
           ": not a future-jobs file of this version (no \"V4\" tag), which "
           "nothing converts. " +
           kSetAsideRemedy},
      {"a header naming more records than the file holds", true,
       test::futureHeader("12-31-99", 3, 0, 0),
       dir.file("FUTDAT.OVT") +
           ", record 1: the header names 3 records but the file holds only 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.file("CURDAT.OVT"));
    std::filesystem::remove(dir.file("FUTDAT.OVT"));
    if (c.store) dir.write("CURDAT.OVT", test::storeWithOneJob());
    if (c.future) dir.write("FUTDAT.OVT", *c.future);
    lock.reset();
    try {
      openDataSetForChange(dir.prefix(), lock);
      ADD_FAILURE() << "nothing was refused";
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    expectHeld(lock, dir.prefix());
  }
}

TEST_F(DataSet, ARunOnTheCurrentJobsAloneLeavesTheFutureFileUnread) {
  dir.write("CURDAT.OVT", test::storeWithOneJob());
  dir.write("FUTDAT.OVT", test::foreignFutureFile());
  DataSetForChange set =
      openDataSetForChange(dir.prefix(), lock, {.need = DataSetNeed::CurrentJobs});
  EXPECT_EQ(set.gap, DataSetGap::None);
  EXPECT_EQ(set.jobs.count, 1);
  EXPECT_FALSE(set.future.has_value());
}

// The check comes after the recovery: it sees the files as the recovery
// left them, and a refusal there writes nothing more.
TEST_F(DataSet, TheCheckRunsAfterTheRecoveryAndItsRefusalWritesNothingMore) {
  leaveAnInterruptedSave();
  bool sawTheRecoveredFiles = false;
  lockAndRecover(dir.prefix(), lock, [&] { sawTheRecoveredFiles = recovered(); });
  EXPECT_TRUE(sawTheRecoveredFiles);
  EXPECT_TRUE(recovered());

  lock.reset();
  leaveAnInterruptedSave();
  std::string atTheRefusal;
  EXPECT_THROW(lockAndRecover(dir.prefix(), lock,
                              [&] {
                                atTheRefusal = everyFile();
                                throw FatalError("refused");
                              }),
               FatalError);
  EXPECT_TRUE(recovered());
  EXPECT_EQ(everyFile(), atTheRefusal);
  expectHeld(lock, dir.prefix());
}

TEST_F(DataSet, ARecoveryThatFailsKeepsTheReservationForTheMessage) {
  dir.write("CURDAT.OVT", kOldStore);
  std::filesystem::create_directory(dir.file("CURDAT.OVT.NEW"));  // a copy that cannot be read
  dir.write("JOBFILES.NEW", "");
  EXPECT_THROW(lockAndRecover(dir.prefix(), lock), FatalError);
  expectHeld(lock, dir.prefix());
}

TEST_F(DataSet, ADirectoryInUseLeavesNothingTakenAndNothingRecovered) {
  leaveAnInterruptedSave();
  test::HeldReservation other(dir.prefix());
  ASSERT_TRUE(other.held());
  EXPECT_THROW(lockAndRecover(dir.prefix(), lock), DirectoryInUse);
  EXPECT_THROW(openDataSetForChange(dir.prefix(), lock), DirectoryInUse);
  EXPECT_FALSE(lock.has_value());
  EXPECT_TRUE(dir.exists("JOBFILES.NEW"));
}

// Where no program of the suite has been there is no lock file, and none is
// made before orvfix has asked.
TEST_F(DataSet, OnlyWhereTheLockFileIsThereIsTheDirectoryTakenAndRecovered) {
  leaveAnInterruptedSave();
  EXPECT_FALSE(lockAndRecoverIfPresent(dir.prefix(), lock));
  EXPECT_FALSE(lock.has_value());
  EXPECT_FALSE(dir.exists("ORVANTE.LCK"));
  EXPECT_TRUE(dir.exists("JOBFILES.NEW"));

  dir.write("ORVANTE.LCK", "");
  EXPECT_TRUE(lockAndRecoverIfPresent(dir.prefix(), lock));
  EXPECT_TRUE(recovered());
  expectHeld(lock, dir.prefix());
}

}  // namespace
}  // namespace orvante
