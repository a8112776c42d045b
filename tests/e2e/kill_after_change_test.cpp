// The real orv in a terminal, killed (SIGKILL: no save, no clean-up) right
// after a command: the change is on disk already, and orv --list run beside
// the session shows what its screen shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/support/future_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> currentDescriptions(const TempDataDir& dir) {
  CurrentJobs jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  std::vector<std::string> found;
  for (int slot = 1; slot <= jobs.count; ++slot)
    found.push_back(trimmed(jobs.job(slot).description));
  return found;
}

// Waits until the screen shows the text and no longer the prompt, the sign
// that the command has ended and the screen was drawn again after it.
bool waitForEnd(TmuxSession& orv, const std::string& shown, const std::string& prompt) {
  for (int tries = 0; tries < 250; ++tries) {
    std::string screen = orv.screen();
    if (screen.find(shown) != std::string::npos && screen.find(prompt) == std::string::npos) {
      return true;
    }
    usleep(20000);
  }
  return false;
}

struct KillCase {
  const char* name;
  std::function<void(TmuxSession&)> command;
  const char* shownAfter;  // on the screen once the command has ended
  const char* prompt;      // on the screen until it has
  std::function<void(const TempDataDir&)> onDisk;
};

class KillAfterChange : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(KillAfterChange, EachCommandsChangeIsOnDiskBeforeTheNextKey) {
  const KillCase cases[] = {
      {"add",
       [](TmuxSession& orv) {
         orv.type("2Buy stamps");
         orv.press({"Enter"});
         orv.waitFor("desired Function");
         orv.press({"Escape"});  // no function; the next key apart from it
         orv.waitFor("(A to E)");
         orv.type("c");
       },
       "Buy stamps", "(A to E)",
       [](const TempDataDir& dir) {
         EXPECT_EQ(currentDescriptions(dir),
                   (std::vector<std::string>{"Call the printer man", "Buy stamps"}));
       }},
      {"edit",
       [](TmuxSession& orv) {
         orv.type("3");
         orv.press({"Enter", "End"});
         orv.type(" today");
         orv.press({"Enter"});
         orv.type("y");
         orv.press({"Enter"});
       },
       "Call the printer man today", "(A to E)",
       [](const TempDataDir& dir) {
         EXPECT_EQ(currentDescriptions(dir),
                   std::vector<std::string>{"Call the printer man today"});
       }},
      {"removal into the history",
       [](TmuxSession& orv) {
         orv.type("4");
         orv.press({"Enter"});
         orv.type("H");
       },
       "1-List  2-Add", "Recorded in History file",
       [](const TempDataDir& dir) {
         EXPECT_EQ(currentDescriptions(dir), std::vector<std::string>{});
         EXPECT_NE(dir.read("HISTORY.OVT").find("Call the printer man"), std::string::npos);
       }},
      {"deferral",
       [](TmuxSession& orv) {
         orv.type("5");
         orv.press({"Enter", "Enter"});
         orv.type("y");
       },
       "1-List  2-Add", "Effective Date",
       [](const TempDataDir& dir) {
         EXPECT_EQ(currentDescriptions(dir), std::vector<std::string>{});
         FutureJobsRead future = readFutureJobs(dir.file("FUTDAT.OVT"));
         std::vector<std::string> live;
         for (const FutureJobRecord& record : future.records) {
           if (!record.description.empty() && !record.isDeleted()) {
             live.push_back(trimmed(record.description));
           }
         }
         EXPECT_EQ(live, std::vector<std::string>{"Call the printer man"});
       }},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.write("CURDAT.OVT", storeWithOneJob());
    dir.write("FUTDAT.OVT", emptyFutureFile());
    TmuxSession orv(suiteProgram("orv"), dir.prefix());
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    c.command(orv);
    ASSERT_TRUE(waitForEnd(orv, c.shownAfter, c.prompt)) << orv.screen();
    // Read beside the running session, as a status bar would.
    ::setenv("CAL", dir.prefix().c_str(), 1);
    std::string listed = runCommand({suiteProgram("orv"), "--list"});
    ::unsetenv("CAL");
    if (std::string(c.name) == "add") {
      EXPECT_NE(listed.find("Buy stamps"), std::string::npos) << listed;
    }
    int pid = orv.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    orv.waitForExit();
    c.onDisk(dir);
  }
}

}  // namespace
}  // namespace orvante::test
