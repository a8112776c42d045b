// Every program of the suite finishes a save of both job files that a crash
// interrupted, once it holds the data directory and before it reads a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "orv/orv.h"
#include "orvfix/orvfix.h"
#include "orvhist/orvhist.h"
#include "orvseq/orvseq.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// The store before and after its only function moved from slot 2 to 1, and
// a future job of that function that moves with it.
const std::string kOldStore = currentHead("\"07-20-1987\",\"09:30:00\"", 0, 0);
std::string newStore() {
  std::string bytes = kOldStore;
  bytes.replace(bytes.find("\"xxxxxx\""), 8, "\"Garden\"");
  return bytes;
}
std::string futureWithSlot(int slot) {
  return futureHeader(" 8- 1-87", 2, 2, 0) + " 8- 1-87" + le16(slot) + " 7- 1-87" +
         description("Clean the pond") + le16(1);
}

struct ProgramCase {
  const char* name;
  std::function<int(Console&)> program;
  const char* keys;
};

TEST(InterruptedSave, EveryProgramFinishesItAtItsStart) {
  const ProgramCase cases[] = {
      {"orv", runOrv, "X"},
      {"orvseq", runOrvseq, "<Esc>"},
      {"orvfix", runOrvfix, "x"},
      {"orvhist", runOrvhist, "x"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir dir;
    // The crash came after the new store was put in place and before the
    // new future file was; the sequencer that crashed had made the
    // reservation's lock file.
    dir.write("ORVANTE.LCK", "");
    dir.write("CURDAT.OVT", newStore());
    dir.write("FUTDAT.OVT", futureWithSlot(2));
    dir.write("FUTDAT.OVT.NEW", futureWithSlot(1));
    dir.write("JOBFILES.NEW", "");
    HeadlessBackend backend = backendFor(dir, c.keys);
    RunOutcome outcome = runProgram(c.program, backend);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, 0) << outcome.exitMessage;
    EXPECT_EQ(dir.read("CURDAT.OVT"), newStore());
    EXPECT_EQ(dir.read("FUTDAT.OVT"), futureWithSlot(1));
    EXPECT_FALSE(dir.exists("FUTDAT.OVT.NEW"));
    EXPECT_FALSE(dir.exists("JOBFILES.NEW"));
  }
  forgetHandedOverReservation();
}

TEST(InterruptedSave, OneThatCannotBeFinishedStopsOrvWithAMessage) {
  forgetHandedOverReservation();
  TempDataDir dir;
  dir.write("CURDAT.OVT", newStore());
  dir.write("FUTDAT.OVT", futureWithSlot(2));
  std::filesystem::create_directory(dir.file("FUTDAT.OVT.NEW"));
  dir.write("JOBFILES.NEW", "");
  HeadlessBackend backend = backendFor(dir, "x");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.exitMessage.find("An interrupted save of CURDAT.OVT and FUTDAT.OVT could not "
                                     "be finished: " +
                                     dir.file("FUTDAT.OVT.NEW")),
            std::string::npos)
      << outcome.exitMessage;
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureWithSlot(2)) << "orv read and wrote nothing";
  EXPECT_TRUE(backend.startedPrograms().empty());
  forgetHandedOverReservation();
}

}  // namespace
}  // namespace orvante::test
