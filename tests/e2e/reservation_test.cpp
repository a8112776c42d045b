// One program at a time on a data directory, in real terminals: a second orv
// or orvfix started while one runs is refused and touches nothing, and the
// reservation passes through a real hand-over without a gap.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

constexpr const char* kInUse = "is in use by another ORVANTE";

// Every file of the directory: its bytes and when it was last written.
using DirectoryState =
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

DirectoryState stateOf(const TempDataDir& dir) {
  DirectoryState files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    files[name] = {dir.read(name), entry.last_write_time()};
  }
  return files;
}

class Reservation : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("CURDAT.OVT", storeWithOneJob());
  }

  // Starts program on the directory, which must refuse it: the message names
  // the directory, waits for a key, and the program ends with status 1 having
  // changed no file.
  void expectRefused(const std::string& program) {
    SCOPED_TRACE(program);
    DirectoryState before = stateOf(dir_);
    TmuxSession second(suiteProgram(program), dir_.prefix());
    ASSERT_TRUE(second.waitFor(kInUse)) << second.screen();
    EXPECT_NE(second.screen().find(dir_.path()), std::string::npos) << second.screen();
    ASSERT_TRUE(second.waitFor("Press any key to end.")) << second.screen();
    second.type("x");
    EXPECT_EQ(second.waitForExit(), 1) << second.screen();
    EXPECT_EQ(stateOf(dir_), before);
  }

  TempDataDir dir_;
};

TEST_F(Reservation, ASecondProgramWhileOrvRunsIsRefusedAndTouchesNothing) {
  dir_.write("FUTDAT.OVT", emptyFutureFile());
  TmuxSession first(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(first.waitFor("COMMANDS")) << first.screen();
  first.press({"Enter"});
  ASSERT_TRUE(first.waitFor("Call the printer man")) << first.screen();

  expectRefused("orv");
  expectRefused("orvfix");

  // The first one carries on undisturbed, and its end frees the directory.
  first.type("8");
  ASSERT_TRUE(first.waitFor("****CURRENT ORVANTE****")) << first.screen();
  first.type("x");
  EXPECT_EQ(first.waitForExit(), 0) << first.screen();
  EXPECT_NE(dir_.read("CURDAT.OVT"), storeWithOneJob()) << "the changed order was saved";

  TmuxSession next(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(next.waitFor("COMMANDS")) << next.screen();
  next.type("x");
  EXPECT_EQ(next.waitForExit(), 0) << next.screen();
}

// orv hands over to orvfix (the future file is missing) and orvfix back to
// orv: at each stage the directory stays reserved.
TEST_F(Reservation, TheReservationPassesThroughRealHandOvers) {
  TmuxSession first(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(first.waitFor("Create what is missing? (Y/N)")) << first.screen();
  EXPECT_NE(first.screen().find("FUTDAT.OVT"), std::string::npos) << first.screen();

  expectRefused("orv");
  expectRefused("orvfix");
  EXPECT_FALSE(dir_.exists("FUTDAT.OVT")) << "nothing created by the refused programs";

  first.type("y");
  ASSERT_TRUE(first.waitFor("Press any key to start orv.")) << first.screen();
  first.type(" ");
  ASSERT_TRUE(first.waitFor("COMMANDS")) << first.screen();
  EXPECT_EQ(dir_.read("FUTDAT.OVT"), emptyFutureFile());

  expectRefused("orv");

  first.type("x");
  EXPECT_EQ(first.waitForExit(), 0) << first.screen();
  EXPECT_EQ(dir_.read("CURDAT.OVT"), storeWithOneJob());
}

}  // namespace
}  // namespace orvante::test
