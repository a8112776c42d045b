// orvseq before it is built: it holds the data directory like every program
// of the suite and hands back to orv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "data_dir.h"
#include "orvseq/orvseq.h"
#include "support/program_run.h"
#include "support/screen.h"

namespace orvante {
namespace {

using test::backendFor;
using test::runProgram;
using test::TempDataDir;

struct PlaceholderCase {
  const char* name;
  std::function<int(Console&)> program;
  const char* says;
};

// Both tests loop over this table, so a further program needs only a row with its name, its entry
// function and the text of its first screen line.
const PlaceholderCase kPrograms[] = {
    {"orvseq", runOrvseq, "ORVSEQ, the function sequencer, is not built yet."},
};

class Placeholder : public ::testing::Test {
 protected:
  // The variable belongs to the whole process and a run can leave it set, so it is cleared on both
  // sides of each test to keep one test's reservation out of the next.
  void SetUp() override { ::unsetenv(kLockFdVariable); }
  void TearDown() override { ::unsetenv(kLockFdVariable); }
  TempDataDir dir;
};

TEST_F(Placeholder, SaysItIsNotBuiltAndHandsBackToOrv) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ::unsetenv(kLockFdVariable);
    // The screen is captured before the x, which is the key press the prompt waits for.
    HeadlessBackend backend = backendFor(dir, "<snap:shown>x");
    auto outcome = runProgram(program.program, backend);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_SCREEN_IS(backend.snapshot("shown"),
                     {{1, program.says}, {3, "Press any key to return to ORV."}});
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
    EXPECT_NE(std::getenv(kLockFdVariable), nullptr) << "the reservation passes on to orv";
  }
}

TEST_F(Placeholder, IsRefusedWhileAnotherProgramHoldsTheDirectory) {
  // The holder has to live until the loop is over, so that each run meets a directory already
  // held.
  DataDirLock holder = DataDirLock::acquire(dir.prefix());
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    HeadlessBackend backend = backendFor(dir, "x");
    auto outcome = runProgram(program.program, backend);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.exitMessage.find(dir.path()), std::string::npos) << outcome.exitMessage;
    // A refused program must not hand back to orv either.
    EXPECT_TRUE(backend.startedPrograms().empty());
  }
}

}  // namespace
}  // namespace orvante
