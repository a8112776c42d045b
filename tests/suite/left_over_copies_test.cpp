// A save cut short before its rename leaves its new copy beside the data
// file; every program of the suite removes such copies once it holds the data
// directory, and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "orv/orv.h"
#include "orvfix/orvfix.h"
#include "orvhist/orvhist.h"
#include "orvseq/orvseq.h"
#include "shared/store/data_dir.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

struct ProgramCase {
  const char* name;
  std::function<int(Console&)> program;
  const char* keys;
};

TEST(LeftOverCopies, EveryProgramRemovesThemAtItsStart) {
  const ProgramCase programs[] = {
      {"orv", runOrv, "X"},
      {"orvfix", runOrvfix, "x"},
      {"orvhist", runOrvhist, "x"},
      {"orvseq", runOrvseq, "x"},
  };
  for (const ProgramCase& c : programs) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir dir;
    // The program whose save was cut short had made the lock file.
    dir.write("ORVANTE.LCK", "");
    dir.write("CURDAT.OVT", storeWithOneJob());
    dir.write("FUTDAT.OVT", emptyFutureFile());
    dir.write("CURDAT.OVT.saving-q7Zr2K", "half a store");
    dir.write("NOTES.TXT", "mine");
    dir.write("CURDAT.OVT.backup", "my own copy");
    HeadlessBackend backend = backendFor(dir, c.keys);
    runProgram(c.program, backend);
    EXPECT_FALSE(dir.exists("CURDAT.OVT.saving-q7Zr2K"));
    EXPECT_EQ(dir.read("NOTES.TXT"), "mine");
    EXPECT_EQ(dir.read("CURDAT.OVT.backup"), "my own copy");
    EXPECT_EQ(dir.read("CURDAT.OVT"), storeWithOneJob());
  }
  forgetHandedOverReservation();
}

}  // namespace
}  // namespace orvante::test
