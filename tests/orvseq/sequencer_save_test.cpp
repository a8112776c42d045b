// orvseq's F5 and its refusals, run whole on the headless console: the bytes
// of both job files afterwards, and what is left when a file is damaged or a
// write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/job_ids.h"
#include "tests/orvseq/sequencer_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

std::set<std::string> filesIn(const TempDataDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The screen's rows joined by spaces, for messages wrapped over lines.
std::string shownText(const TextPage& page) {
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += rowOf(page, row) + " ";
  return shown;
}

const std::set<std::string> kOnlyTheDataFiles = {"CURDAT.OVT", "FUTDAT.OVT", "ORVANTE.LCK"};
// After a save: the undo log keeps what it replaced.
const std::set<std::string> kDataFilesAndUndoLog = {"CURDAT.OVT", "FUTDAT.OVT", "ORVANTE.LCK",
                                                    "ORVUNDO.LOG"};

using SequencerSave = SequencerTest;

struct UnchangedCase {
  const char* name;
  const char* keys;
};

// Nothing re-sorted: both files written with every slot as it was, the
// store in the sequencer's layout with the new date and time.
TEST_F(SequencerSave, WithoutAResortF5WritesEverySlotAsItWas) {
  std::vector<StoredJob> jobs = {liveJob(3, "Plant tulips"), liveJob(1, "Fix the roof")};
  std::string future = futureFile({futureRecord(" 8- 1-87", 2, "Renew the car insurance", 7)});
  const UnchangedCase cases[] = {
      {"F5 at once", "<F5>"},
      {"a digit, then F5: the digit is dropped", "<Down>7<F5>"},
      {"a number committed, not re-sorted", "<Down>07<Down><F5>"},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    writeFiles(orvStore(kFiveFunctions, jobs, 1), future);
    auto outcome = run(c.keys);
    expectBackInOrv(outcome);
    EXPECT_EQ(dir.read("CURDAT.OVT"), sequencedStore(kFiveFunctions, jobs, 1));
    EXPECT_EQ(dir.read("FUTDAT.OVT"), future);
    EXPECT_EQ(filesIn(dir), kDataFilesAndUndoLog);
    const TextPage& page = backend.lastPage();
    EXPECT_ROW(page, 25, std::string(22, ' ') + "Saving and revising files...");
    EXPECT_ATTRIBUTES(page, 25, 1, 79, 0x17);
    EXPECT_EQ(page.cursor.row, 1);
    EXPECT_EQ(page.cursor.column, 1);
  }
}

TEST_F(SequencerSave, EveryJobFollowsItsFunctionToItsNewSlot) {
  std::string beyondTheLastRecord = futureRecord(" 9- 1-87", 3, "Left over from a compaction");
  std::vector<std::string> futureJobs = {
      futureRecord(" 8- 1-87", 3, "Clean the pond", 2),
      deletedFutureRecord(3),
      futureRecord(" 8-15-87", 16, "No function"),
      futureRecord(" 9- 1-87", 1, "Service the boiler", 4),
      futureRecord(" 9-15-87", 5, "Race", 1),
      futureRecord(" 9-20-87", 17, "Damaged slot"),
  };
  std::string future = futureFile(futureJobs, 1) + beyondTheLastRecord;
  writeFiles(orvStore(kFiveFunctions, {liveJob(3, "Plant tulips"),
                                       {"1,16,4,\" 7- 2-87\"", description("Call Bob")},
                                       {"0,0,0,\"00-00-00\"", "EMPTY"},
                                       {"0,1,5,\"07-03-87\"", description("Deferred roof job")},
                                       {"0,-3,0,\"07-04-87\"", description("Damaged slot")},
                                       liveJob(2, "Write report")}),
             future);
  // Garden (slot 3) first: Garden, Home, Work, Car, Sport. Slots 16 and 0
  // stay, and so do values that name no slot at all.
  auto outcome = run("<Down><Down>0<F10><F5>");
  expectBackInOrv(outcome);
  EXPECT_EQ(dir.read("CURDAT.OVT"),
            sequencedStore({"Garden", "Home", "Work", "Car", "Sport"},
                           {liveJob(1, "Plant tulips"),
                            {"1,16,4,\" 7- 2-87\"", description("Call Bob")},
                            {"0,0,0,\"00-00-00\"", "EMPTY"},
                            {"0,2,5,\"07-03-87\"", description("Deferred roof job")},
                            {"0,-3,0,\"07-04-87\"", description("Damaged slot")},
                            liveJob(3, "Write report")}));
  std::vector<std::string> moved = {
      futureRecord(" 8- 1-87", 1, "Clean the pond", 2),
      deletedFutureRecord(1),
      futureRecord(" 8-15-87", 16, "No function"),
      futureRecord(" 9- 1-87", 2, "Service the boiler", 4),
      futureRecord(" 9-15-87", 5, "Race", 1),
      futureRecord(" 9-20-87", 17, "Damaged slot"),
  };
  // The header and the record beyond the last one are as they were.
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureFile(moved, 1) + beyondTheLastRecord);
  EXPECT_EQ(filesIn(dir), kDataFilesAndUndoLog);
}

// A new order of the functions changes no job: every job keeps the
// identity it had (ORVJOBS.IDS still names each record it named).
TEST_F(SequencerSave, EveryJobKeepsItsIdentity) {
  writeFiles(orvStore(kFiveFunctions, {liveJob(3, "Plant tulips"), liveJob(2, "Write report")}),
             futureFile({futureRecord(" 8- 1-87", 3, "Clean the pond", 2)}, 1));
  CurrentJobs jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  FutureFile future = FutureFile::openForReading(dir.file("FUTDAT.OVT"));
  future.takeHeader();
  std::vector<FutureJobRecord> records = future.readAllRecords();
  JobIds ids;
  noteCurrentIds(ids, jobs);
  noteAllFutureIds(ids, records);
  dir.write("ORVJOBS.IDS", jobIdsBytes(ids));

  expectBackInOrv(run("<Down><Down>0<F10><F5>"));
  CurrentJobs after = loadCurrentJobs(dir.file("CURDAT.OVT"));
  ASSERT_NE(after.job(1).functionSlot, jobs.job(1).functionSlot) << "the order was to change";
  takeCurrentIds(ids, after);
  EXPECT_EQ(after.job(1).id, jobs.job(1).id);
  EXPECT_EQ(after.job(2).id, jobs.job(2).id);
  FutureFile moved = FutureFile::openForReading(dir.file("FUTDAT.OVT"));
  moved.takeHeader();
  EXPECT_EQ(futureIdOf(ids, 2, moved.readRecord(2)), records[2].id);
  EXPECT_FALSE(records[2].id.empty());
}

// All fifteen slots named and numbered 15 down to 1, and a future file of 99
// records (the most it holds) whose slots run through 0..18: every slot
// turns round (s becomes 16 - s), 0 and 16 stay, and so do 17 and 18.
TEST_F(SequencerSave, FifteenFunctionsTurnedRoundWithAFullFutureFile) {
  std::vector<std::string> names;
  for (char letter = 'A'; letter < 'A' + 15; ++letter)
    names.push_back(std::string(1, letter) + "fn");
  std::vector<StoredJob> jobs;
  for (int slot = 1; slot <= 16; ++slot)
    jobs.push_back(liveJob(slot, "Job of " + std::to_string(slot)));
  std::vector<std::string> records, moved;
  for (int n = 0; n < 99; ++n) {
    int slot = n % 19;
    int now = slot >= 1 && slot <= 15 ? 16 - slot : slot;
    std::string text = "Future " + std::to_string(n);
    records.push_back(n % 7 == 0 ? deletedFutureRecord(slot)
                                 : futureRecord(" 8- 1-87", slot, text));
    moved.push_back(n % 7 == 0 ? deletedFutureRecord(now) : futureRecord(" 8- 1-87", now, text));
  }
  writeFiles(orvStore(names, jobs), futureFile(records, 15));
  // 15 stays on the first row (no movement yet); from the second row on each
  // number moves the pointer down.
  std::string keys = "15<Down>";
  for (int number = 14; number >= 1; --number)
    keys += (number < 10 ? "0" : "") + std::to_string(number);
  auto outcome = run(keys + "<F10><F5>");
  expectBackInOrv(outcome);

  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<StoredJob> remapped;
  for (int slot = 1; slot <= 16; ++slot) {
    remapped.push_back(liveJob(slot == 16 ? 16 : 16 - slot, "Job of " + std::to_string(slot)));
  }
  EXPECT_EQ(dir.read("CURDAT.OVT"), sequencedStore(reversed, remapped));
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureFile(moved, 15));
}

struct FailedWriteCase {
  const char* name;
  rlim_t limit;
  const char* failedCopy;
};

TEST_F(SequencerSave, AFailedWriteLeavesBothFilesAsTheyWere) {
  std::vector<std::string> many;
  for (int n = 0; n < 30; ++n) many.push_back(futureRecord(" 8- 1-87", 3, "Weekly job"));
  const std::string store = orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")});
  const std::string future = futureFile(many);
  ASSERT_LT(store.size(), 1000u);
  ASSERT_GT(future.size(), 1000u);
  const FailedWriteCase cases[] = {
      // Both new files go into the journal first: cut off within the store
      // or within the future file, nothing reaches either file.
      {"the journal is cut within the new store", 100, "ORVANTE.JNL"},
      {"the journal is cut within the new future file", 1000, "ORVANTE.JNL"},
  };
  for (const FailedWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    writeFiles(store, future);
    backend = backendFor(dir, "<Up>0<F10><F5><snap:failed>x");
    RunOutcome outcome;
    {
      FileSizeLimit limit(c.limit);
      outcome = runProgram(runOrvseq, backend);
    }
    expectBackInOrv(outcome, 1);
    EXPECT_EQ(dir.read("CURDAT.OVT"), store);
    EXPECT_EQ(dir.read("FUTDAT.OVT"), future);
    EXPECT_EQ(filesIn(dir), kOnlyTheDataFiles) << "no new copy is left behind";
    const TextPage& page = backend.snapshot("failed");
    std::string shown = shownText(page);
    for (std::string part : {std::string("The new order of the functions could not be saved: ") +
                                 dir.file(c.failedCopy) + ": cannot write (File too large).",
                             std::string("CURDAT.OVT and FUTDAT.OVT are both as they were."),
                             std::string("Press any key to return to ORV.")}) {
      EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << dump(page);
    }
  }
}

// A backend that changes the data directory while the sequencer waits for
// its first key, after it has read the files.
class ChangingBackend : public HeadlessBackend {
 public:
  explicit ChangingBackend(std::function<void()> change) : change_(std::move(change)) {}
  Key nextKey(const TextPage& page) override {
    if (change_) std::exchange(change_, nullptr)();
    return HeadlessBackend::nextKey(page);
  }

 private:
  std::function<void()> change_;
};

TEST_F(SequencerSave, AFailureAfterBothCopiesAreCompleteLeavesTheSaveToTheNextStart) {
  const std::string store = orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")});
  const std::string future = futureFile({futureRecord(" 8- 1-87", 3, "Clean the pond")});
  writeFiles(store, future);
  // The future file cannot be replaced: a directory with a file in it has
  // taken its place.
  ChangingBackend changing([&] {
    std::filesystem::remove(dir.file("FUTDAT.OVT"));
    std::filesystem::create_directory(dir.file("FUTDAT.OVT"));
    dir.write("FUTDAT.OVT/in the way", "");
  });
  changing.setEnv("CAL", dir.prefix());
  changing.keys("<Down><Down>0<F10><F5><snap:failed>x");
  RunOutcome outcome = runProgram(runOrvseq, changing);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(changing.startedPrograms(), std::vector<std::string>{"orv"});
  std::string shown = shownText(changing.snapshot("failed"));
  for (std::string part : {dir.file("FUTDAT.OVT") + ": cannot replace (Is a directory).",
                           std::string("is made in full the next time a program of the suite "
                                       "starts.")}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  }
  // The store is in place; the change waits in the journal.
  EXPECT_EQ(dir.read("CURDAT.OVT"), sequencedStore({"Garden", "Home", "Work", "Car", "Sport"},
                                                   {liveJob(1, "Plant tulips")}));
  EXPECT_TRUE(dir.exists("ORVANTE.JNL"));

  // Once the way is clear, the next start puts the future file in place.
  std::filesystem::remove_all(dir.file("FUTDAT.OVT"));
  forgetHandedOverReservation();
  EXPECT_EQ(run("<Esc>").status, 0);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureFile({futureRecord(" 8- 1-87", 1, "Clean the pond")}));
  EXPECT_EQ(filesIn(dir), kOnlyTheDataFiles);
}

struct RefusalCase {
  const char* name;
  std::string store;   // empty: no CURDAT.OVT
  std::string future;  // empty: no FUTDAT.OVT
  std::string says;
};

TEST_F(SequencerSave, ADamagedOrMissingFileIsRefusedAndNothingIsWritten) {
  const std::string store = orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")});
  const std::string future = futureFile({futureRecord(" 8- 1-87", 3, "Clean the pond")});
  std::string shortStore = store.substr(0, store.rfind("1,3,2"));
  std::string badCount = store;
  badCount.replace(badCount.find(",1,0"), 4, ",x,0");
  std::string badSlot = store;
  badSlot.replace(badSlot.find("1,3,2"), 5, "1,17,2");
  std::string otherVersion = future;
  otherVersion.replace(73, 2, "V3");
  std::string lastZero = future;
  lastZero.replace(8, 2, le16(0));
  std::string lastTooHigh = future;
  lastTooHigh.replace(8, 2, le16(101));
  std::string lastBeyondFile = future;
  lastBeyondFile.replace(8, 2, le16(5));

  const RefusalCase cases[] = {
      {"no store", "", future,
       "CURDAT.OVT: cannot open (No such file or directory). The sequencer changed nothing."},
      {"a store shorter than its header", shortStore, future,
       "CURDAT.OVT, line 22: the file ends after 0 of the 1 records its header announces"},
      {"a malformed count", badCount, future,
       "CURDAT.OVT, line 1: the record count is not a number"},
      {"a live job in slot 17", badSlot, future,
       "CURDAT.OVT, line 22: the function slot of record 1 is 17; it must be 1 to 16"},
      {"no future file", store, "",
       "FUTDAT.OVT: cannot open (No such file or directory). The sequencer changed nothing."},
      {"a future file of another version", store, otherVersion,
       "FUTDAT.OVT, record 1: the version tag \"V4\" is missing"},
      {"an empty future file", store, std::string(1, '\0'),
       "FUTDAT.OVT, record 1: the version tag \"V4\" is missing"},
      {"last record 0", store, lastZero,
       "FUTDAT.OVT, record 1: the last record number is 0; it must be 1 to 100."},
      {"last record 101", store, lastTooHigh,
       "FUTDAT.OVT, record 1: the last record number is 101; it must be 1 to 100."},
      {"fewer records than the header names", store, lastBeyondFile,
       "FUTDAT.OVT, record 1: the header names 5 records but the file holds only 2."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    std::filesystem::remove(dir.file("CURDAT.OVT"));
    std::filesystem::remove(dir.file("FUTDAT.OVT"));
    if (!c.store.empty()) dir.write("CURDAT.OVT", c.store);
    if (!c.future.empty()) dir.write("FUTDAT.OVT", c.future);
    auto before = dataFilesOf(dir);
    auto outcome = run("<snap:refused>x");
    expectBackInOrv(outcome, 1);
    EXPECT_EQ(dataFilesOf(dir), before);
    const TextPage& page = backend.snapshot("refused");
    std::string shown = shownText(page);
    EXPECT_NE(shown.find(dir.path()), std::string::npos) << dump(page);
    EXPECT_NE(shown.find(c.says), std::string::npos) << dump(page);
    EXPECT_SCREEN_CONTAINS(page, "The sequencer changed nothing.");
    EXPECT_SCREEN_CONTAINS(page, "Press any key to return to ORV.");
    EXPECT_FALSE(screenContains(page, "Change Sequence of Functions"));
  }
}

TEST_F(SequencerSave, IsRefusedWhileAnotherProgramHoldsTheDirectory) {
  writeFiles(orvStore(kFiveFunctions, {}), futureFile({}));
  auto before = dataFilesOf(dir);
  DataDirLock holder = DataDirLock::acquire(dir.prefix());
  auto outcome = run("<F5>x");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.exitMessage.find("is in use by another ORVANTE program"), std::string::npos)
      << outcome.exitMessage;
  EXPECT_TRUE(backend.startedPrograms().empty()) << "orv would be refused as well";
  EXPECT_EQ(dataFilesOf(dir), before);
}

}  // namespace
}  // namespace orvante::test
