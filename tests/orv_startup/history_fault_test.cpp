// A history file that cannot be used costs only the operation that needed
// it: the jobs typed or changed earlier in the run are saved at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Runs ORV in-process on scripted keys against a data directory whose HISTORY.OVT is damaged in
// one of four ways, while the current and future files are sound. The fixture lays out the
// directory for the parameter at hand, a test plays its keys, and the results are read back from
// the screen snapshots and from the store on disk. Each test ends by checking that the damaged
// history is still as it was laid down.
struct HistoryDamage {
  const char* name;
  std::string header;  // empty: HISTORY.OVT is a directory
  const char* cause;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the case's name instead of a dump of the struct's bytes.
inline std::ostream& operator<<(std::ostream& out, const HistoryDamage& d) {
  return out << d.name;
}

class HistoryFault : public testing::TestWithParam<HistoryDamage> {
 protected:
  void SetUp() override {
    forgetHandedOverReservation();
    dir.write("CURDAT.OVT", storeWithOneJob());
    dir.write("FUTDAT.OVT", emptyFutureFile());
    if (GetParam().header.empty()) {
      std::filesystem::create_directory(dir.file("HISTORY.OVT"));
    } else {
      dir.write("HISTORY.OVT", GetParam().header);
    }
  }
  void TearDown() override { forgetHandedOverReservation(); }

  void expectHistoryUntouched() {
    if (GetParam().header.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file("HISTORY.OVT")));
    } else {
      EXPECT_EQ(dir.read("HISTORY.OVT"), GetParam().header);
    }
  }

  TempDataDir dir;
};

// Builds 2 + 67 = 69 bytes, which the expected messages count as one record. The number is stored
// low byte first: (3, 0) claims record 3 in a one-record file, and (0xFF, 0xFF) reads as -1
// because the field is signed.
std::string header(int lowByte, int highByte) {
  return std::string{static_cast<char>(lowByte), static_cast<char>(highByte)} +
         std::string(67, ' ');
}

TEST_P(HistoryFault, AtRemoveAndAtFunctionRemovalKeepsTheRunsJobs) {
  HeadlessBackend backend =
      backendFor(dir,
                 "2Paint the fence<Enter><Enter>yHome<Enter>a"  // a job under a new function
                 "2Call the bank<Enter><Esc>b"                  // and one more
                 "4<Enter>h<snap:remove> "                      // into the history: refused
                 "9Home<Enter><snap:function> "                 // the function's removal: refused
                 "6");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_FALSE(outcome.scriptEnded) << dump(backend.lastPage());
  EXPECT_EQ(outcome.status, 0) << outcome.exitMessage;

  for (const char* snap : {"remove", "function"}) {
    SCOPED_TRACE(snap);
    ASSERT_TRUE(backend.hasSnapshot(snap));
    EXPECT_SCREEN_CONTAINS(backend.snapshot(snap), "HISTORY.OVT");
    EXPECT_SCREEN_CONTAINS(backend.snapshot(snap), GetParam().cause);
  }
  EXPECT_SCREEN_CONTAINS(backend.snapshot("remove"), "The job stays a current job.");
  EXPECT_SCREEN_CONTAINS(backend.snapshot("function"), "The function Home stays.");

  CurrentJobs saved = loadCurrentJobs(dir.file("CURDAT.OVT"));
  // One job from the prepared store plus the two typed ones; the refused removal must not have
  // taken any of them away.
  ASSERT_EQ(saved.count, 3);
  EXPECT_EQ(saved.job(1).description, description("Call the printer man"));
  EXPECT_EQ(saved.job(2).description, description("Paint the fence"));
  // Slot 1 must match the name checked in functions[1] below, so the job still points at its
  // function after the reload.
  EXPECT_EQ(saved.job(2).functionSlot, 1);
  EXPECT_EQ(saved.job(3).description, description("Call the bank"));
  EXPECT_EQ(saved.functions[1], "Home");
  expectHistoryUntouched();
}

// Deleting a job (D) needs no history file at all.
TEST_P(HistoryFault, DeleteWorksWithoutTheHistory) {
  HeadlessBackend backend = backendFor(dir, "4<Enter>d6");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_EQ(outcome.status, 0) << outcome.exitMessage;
  // The store held one job, so a count of 0 read from disk proves that the deletion was also
  // saved.
  EXPECT_EQ(loadCurrentJobs(dir.file("CURDAT.OVT")).count, 0);
  expectHistoryUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    OrvRun, HistoryFault,
    testing::Values(
        HistoryDamage{"LastRecordZero", header(0, 0), "the last record number is 0"},
        HistoryDamage{"LastRecordFFFF", header(0xFF, 0xFF), "the last record number is -1"},
        HistoryDamage{"LastRecordBeyondTheFile", header(3, 0), "but the file holds only 1 record."},
        HistoryDamage{"Directory", "", "Is a directory"}),
    [](const testing::TestParamInfo<HistoryDamage>& info) { return info.param.name; });

}  // namespace
}  // namespace orvante::test
