// The real orv open in a terminal, and changes given from another shell
// meanwhile: orv --add, orv --done and orv --undo each go to the open
// session, which saves the change and shows it on its list within a couple
// of seconds, while it waits for a key.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/future_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

constexpr const char* kHanded = "(handed to the orv session open on this data set)";
// Far more than the session takes (it looks for changes every half second):
// a slow machine is no failure.
constexpr std::chrono::seconds kGenerousWait{20};

// orv run from another shell on the data set; what it printed, and its status.
std::string fromShell(const TempDataDir& dir, const std::vector<std::string>& arguments,
                      int* status) {
  std::vector<std::string> argv{suiteProgram("orv")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ::setenv("CAL", dir.prefix().c_str(), 1);
  std::string said = runCommand(argv, status);
  ::unsetenv("CAL");
  return said;
}

// The number orv --list gives the job, 0 when it lists none such.
int listedNumberOf(const TempDataDir& dir, const std::string& description) {
  int status = -1;
  std::istringstream listed(fromShell(dir, {"--list"}, &status));
  std::string line;
  while (std::getline(listed, line)) {
    if (line.find(description) == std::string::npos) continue;
    return std::atoi(line.c_str());
  }
  return 0;
}

// Polls the pane until the job is shown, or no longer shown.
bool listShows(TmuxSession& orv, const std::string& job, bool shown) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if ((orv.screen().find(job) != std::string::npos) == shown) return true;
    usleep(50000);
  }
  return false;
}

class SessionHandoverInTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(SessionHandoverInTerminal, AddDoneAndUndoFromAnotherShellShowOnTheOpenList) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  TmuxSession orv(suiteProgram("orv"), dir.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();

  int status = -1;
  std::string said = fromShell(dir, {"--add", "Buy stamps", "--priority", "A"}, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find(kHanded), std::string::npos) << said;
  ASSERT_TRUE(listShows(orv, "Buy stamps", true)) << orv.screen();

  const int number = listedNumberOf(dir, "Buy stamps");
  ASSERT_GT(number, 0);
  said = fromShell(dir, {"--done", std::to_string(number)}, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("Into the history, completed"), std::string::npos) << said;
  EXPECT_NE(said.find(kHanded), std::string::npos) << said;
  ASSERT_TRUE(listShows(orv, "Buy stamps", false)) << orv.screen();

  said = fromShell(dir, {"--undo"}, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("took back: 'Buy stamps' removed into the history"), std::string::npos)
      << said;
  ASSERT_TRUE(listShows(orv, "Buy stamps", true)) << orv.screen();
  EXPECT_TRUE(listShows(orv, "Call the printer man", true)) << orv.screen();

  orv.type("X");
  EXPECT_EQ(orv.waitForExit(kGenerousWait), 0) << orv.screen();
}

}  // namespace
}  // namespace orvante::test
