// The undo log on its own: what is kept of each change, a change never made
// passed over, a piece cut short left dead, upkeep joined to its change.
#include "shared/store/undo_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

FileWrite wholeStore(const std::string& bytes) {
  return FileWrite{kCurrentFileName, true, 0, bytes};
}

// A write whose undo piece went into the log, but which never reached the
// file (a run stopped between them, a save that failed): the undo passes it
// over and takes back the change before it.
TEST(UndoLog, AChangeNeverMadeIsPassedOverForTheOneBefore) {
  TempDataDir dir;
  dir.write(kCurrentFileName, "first");
  replaceDataFileRecorded(dir.prefix(), kCurrentFileName, "second");
  recordBeforeImages(dir.prefix(), {wholeStore("never written")});
  ASSERT_EQ(keptChangeLabels(dir.prefix()).size(), 2u);

  std::optional<TakenBack> taken = takeBackLastChange(dir.prefix());
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->before.at(kCurrentFileName), "first");
  EXPECT_EQ(taken->after.at(kCurrentFileName), "second");
  EXPECT_EQ(dir.read(kCurrentFileName), "first");
  EXPECT_TRUE(keptChangeLabels(dir.prefix()).empty());
  EXPECT_FALSE(takeBackLastChange(dir.prefix()));
}

TEST(UndoLog, APieceCutShortIsDeadAndTheNextChangeCutsItOff) {
  TempDataDir dir;
  dir.write(kCurrentFileName, "first");
  replaceDataFileRecorded(dir.prefix(), kCurrentFileName, "second");
  dir.write(kUndoLogFileName, dir.read(kUndoLogFileName) + "UNDO L NEW change 1\r\nFILE CUR");
  EXPECT_EQ(keptChangeLabels(dir.prefix()).size(), 1u);
  replaceDataFileRecorded(dir.prefix(), kCurrentFileName, "third");
  EXPECT_EQ(dir.read(kUndoLogFileName).find("FILE CURUNDO"), std::string::npos)
      << "the new piece goes where the cut-short one began";
  ASSERT_EQ(keptChangeLabels(dir.prefix()).size(), 2u);
  ASSERT_TRUE(takeBackLastChange(dir.prefix()));
  ASSERT_TRUE(takeBackLastChange(dir.prefix()));
  EXPECT_EQ(dir.read(kCurrentFileName), "first");
}

// Upkeep of the future file (its header brought up to date) is taken back
// with the change before it; with no change kept it is not kept either.
TEST(UndoLog, UpkeepGoesWithTheChangeBeforeIt) {
  TempDataDir dir;
  const std::string header(kFutureRecordSize, 'h');
  const std::string record(kFutureRecordSize, 'r');
  dir.write(kFutureFileName, header);
  recordFileWrite(dir.file(kFutureFileName),
                  FileWrite{kFutureFileName, false, 0, std::string(kFutureRecordSize, 'H')},
                  UndoStep::FollowsTheLast);
  EXPECT_FALSE(dir.exists(kUndoLogFileName)) << "nothing to follow";

  recordFileWrite(dir.file(kFutureFileName),
                  FileWrite{kFutureFileName, false, kFutureRecordSize, record});
  dir.write(kFutureFileName, header + record);
  const std::string newHeader = "H" + header.substr(1);
  recordFileWrite(dir.file(kFutureFileName), FileWrite{kFutureFileName, false, 0, newHeader},
                  UndoStep::FollowsTheLast);
  dir.write(kFutureFileName, newHeader + record);
  EXPECT_EQ(keptChangeLabels(dir.prefix()), std::vector<std::string>{"change"});

  ASSERT_TRUE(takeBackLastChange(dir.prefix()));
  EXPECT_EQ(dir.read(kFutureFileName), header) << "the record and the header, both";
}

}  // namespace
}  // namespace orvante::test
