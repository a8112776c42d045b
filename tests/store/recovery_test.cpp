// Both job files replaced as one: the save itself, and what the next start
// makes of every state a crash can leave on the way.
#include "shared/store/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "shared/store/data_dir.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

// Four different texts, so reading a file back shows both which file it is and whether it is the
// old or the new one.
const std::string kOldStore = "old store\r\n";
const std::string kNewStore = "new store\r\n";
const std::string kOldFuture = std::string(75, 'o');
const std::string kNewFuture = std::string(75, 'n');

// Names are compared as a whole set, so a missing file and a stray one both fail a test, whatever
// order the directory lists them in. Directories are listed too.
std::set<std::string> filesIn(const TempDataDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

const std::set<std::string> kJobFiles = {"CURDAT.OVT", "FUTDAT.OVT"};
// After a save: the job files, and the undo log keeping what it replaced.
const std::set<std::string> kJobFilesAndUndoLog = {"CURDAT.OVT", "FUTDAT.OVT", "ORVUNDO.LOG"};

TEST(SequenceSave, ReplacesBothFilesKeepingTheirModesAndLeavesNothingElse) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", kOldStore);
  dir.write("FUTDAT.OVT", kOldFuture);
  // The two modes differ, so a mode lost to the umask or carried over to the wrong file shows up.
  ASSERT_EQ(chmod(dir.file("CURDAT.OVT").c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir.file("FUTDAT.OVT").c_str(), 0600), 0);
  replaceJobFilesTogether(dir.prefix(), kNewStore, kNewFuture);
  EXPECT_EQ(dir.read("CURDAT.OVT"), kNewStore);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), kNewFuture);
  // The exact set also proves that the journal is gone once the save has succeeded.
  EXPECT_EQ(filesIn(dir), kJobFilesAndUndoLog);
  struct stat st {};
  stat(dir.file("CURDAT.OVT").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  stat(dir.file("FUTDAT.OVT").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SequenceSave, AFailureBeforeTheChangeIsDecidedLeavesBothOldFilesAndNoJournal) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", kOldStore);
  dir.write("FUTDAT.OVT", kOldFuture);
  // The journal cannot be made: a directory stands in its place.
  std::filesystem::create_directory(dir.file("ORVANTE.JNL"));
  // Caught by hand rather than with EXPECT_THROW because the message is examined: it must name the
  // path that failed and tell the user that neither file changed.
  try {
    replaceJobFilesTogether(dir.prefix(), kNewStore, kNewFuture);
    FAIL() << "the save did not fail";
  } catch (const SaveError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find(dir.file("ORVANTE.JNL")), std::string::npos) << message;
    EXPECT_NE(message.find("are both as they were."), std::string::npos) << message;
  }
  EXPECT_EQ(dir.read("CURDAT.OVT"), kOldStore);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), kOldFuture);
  // The blocking directory goes first, so the set below shows only what the save left. remove
  // throws on a directory that is not empty, so anything put inside it would fail the test as
  // well.
  std::filesystem::remove(dir.file("ORVANTE.JNL"));
  EXPECT_EQ(filesIn(dir), kJobFiles);
}

// An earlier build saved both files through complete copies and a marker.
// What a crash leaves, file by file ("" for a file that is not there), and
// what the next start must make of it.
struct CrashCase {
  const char* name;
  // All four are strings filled by position, so two swapped in a row of the table would still
  // compile.
  std::string store, future, storeCopy, futureCopy;
  bool marker;
  InterruptedSave outcome;
  bool newFiles;  // both new afterwards (else both old)
};

TEST(SequenceSave, TheNextStartLeavesBothOldOrBothNewFilesAfterACrashAnywhere) {
  // A copy cut off after four bytes, "new ". It must never end up as the store.
  const std::string half = kNewStore.substr(0, 4);
  // The marker decides the outcome, not how complete the copies are. Without it even two whole
  // copies are discarded; with it, whatever copies remain are put in place. A copy already gone
  // means its file is already new, as in the row where only the future file's copy is left. With
  // the marker alone there is nothing to move, yet the save still counts as finished because the
  // marker had to be removed.
  const CrashCase cases[] = {
      {"nothing left over", kOldStore, kOldFuture, "", "", false, InterruptedSave::None, false},
      {"while the store's copy was written", kOldStore, kOldFuture, half, "", false,
       InterruptedSave::Discarded, false},
      {"while the future file's copy was written", kOldStore, kOldFuture, kNewStore, "n", false,
       InterruptedSave::Discarded, false},
      {"after both copies, before the marker", kOldStore, kOldFuture, kNewStore, kNewFuture, false,
       InterruptedSave::Discarded, false},
      {"right after the marker", kOldStore, kOldFuture, kNewStore, kNewFuture, true,
       InterruptedSave::Finished, true},
      {"between putting the store and the future file in place", kNewStore, kOldFuture, "",
       kNewFuture, true, InterruptedSave::Finished, true},
      {"after the store was put in place, before its copy was removed", kNewStore, kOldFuture,
       kNewStore, kNewFuture, true, InterruptedSave::Finished, true},
      {"before the marker was removed", kNewStore, kNewFuture, "", "", true,
       InterruptedSave::Finished, true},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.write("CURDAT.OVT", c.store);
    dir.write("FUTDAT.OVT", c.future);
    // An empty text means the file is absent, so it is not written at all; an empty copy on disk
    // would be a different state.
    if (!c.storeCopy.empty()) dir.write("CURDAT.OVT.NEW", c.storeCopy);
    if (!c.futureCopy.empty()) dir.write("FUTDAT.OVT.NEW", c.futureCopy);
    // The marker is an empty file: its presence is what counts.
    if (c.marker) dir.write("JOBFILES.NEW", "");
    EXPECT_EQ(finishInterruptedSave(dir.prefix()), c.outcome);
    EXPECT_EQ(dir.read("CURDAT.OVT"), c.newFiles ? kNewStore : kOldStore);
    EXPECT_EQ(dir.read("FUTDAT.OVT"), c.newFiles ? kNewFuture : kOldFuture);
    EXPECT_EQ(filesIn(dir), kJobFiles) << "every leftover is gone";
    // A second start finds nothing more to do.
    EXPECT_EQ(finishInterruptedSave(dir.prefix()), InterruptedSave::None);
  }
}

TEST(SequenceSave, ACopyThatCannotBeReadIsReportedAndTheSaveStaysToBeFinished) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", kNewStore);
  dir.write("FUTDAT.OVT", kOldFuture);
  // A directory under the copy's name exists but cannot be read as a file, which makes the
  // finishing step fail even when the tests run as root.
  std::filesystem::create_directory(dir.file("FUTDAT.OVT.NEW"));
  dir.write("JOBFILES.NEW", "");
  try {
    finishInterruptedSave(dir.prefix());
    FAIL() << "nothing was reported";
  } catch (const FatalError& error) {
    std::string message = error.what();
    // rfind with position 0 asks whether the message starts with this text; whatever reason
    // follows "cannot read" is left open.
    EXPECT_EQ(message.rfind("An interrupted save of CURDAT.OVT and FUTDAT.OVT could not be "
                            "finished: " +
                                dir.file("FUTDAT.OVT.NEW") + ": cannot read",
                            0),
              0u)
        << message;
  }
  // The store is already new and the future file still old. Without the marker the next start
  // would discard the copy and leave the pair mismatched for good.
  EXPECT_TRUE(dir.exists("JOBFILES.NEW")) << "the next start tries again";
}

}  // namespace
}  // namespace orvante
