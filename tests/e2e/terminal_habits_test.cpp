// The suite at a real terminal as its users know terminals: Ctrl-L, Ctrl-Z
// and fg, the exit status after a signal, line drawing without UTF-8, the
// too-small screen, the last line left on the shell's screen, Alt chords.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Polls until the screen reads exactly as expected.
bool waitForScreen(TmuxSession& session, const std::string& expected) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (session.screen() != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool directoryReserved(const TempDataDir& dir) {
  forgetHandedOverReservation();
  try {
    DataDirLock::acquire(dir.prefix());
    return false;
  } catch (const DirectoryInUse&) {
    return true;
  }
}

class TerminalHabits : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("CURDAT.OVT", storeWithOneJob());
    dir_.write("FUTDAT.OVT", emptyFutureFile());
  }
  ListOrder savedOrder() { return readCurrentFileHead(dir_.file("CURDAT.OVT")).sortOption; }
  // From the shell's prompt, orv started in the foreground, at its menu.
  static void startOrvFrom(TmuxSession& shell) {
    ASSERT_TRUE(shell.waitFor("shell$")) << shell.screen();
    shell.type(suiteProgram("orv"));
    shell.press({"Enter"});
    ASSERT_TRUE(shell.waitFor("COMMANDS")) << shell.screen();
  }

  TempDataDir dir_;
};

TEST_F(TerminalHabits, CtrlLRepairsAScreenScribbledOnFromOutside) {
  TmuxSession orv(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("Call the printer man")) << orv.screen();
  std::string before = orv.screen();

  orv.writeToTerminal("\x1b[2J\x1b[5;20Hwall: the system goes down at noon");
  ASSERT_TRUE(orv.waitFor("the system goes down")) << orv.screen();
  orv.press({"C-l"});
  EXPECT_TRUE(waitForScreen(orv, before)) << orv.screen();

  // The key went no further: the list still takes its own keys.
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
}

TEST_F(TerminalHabits, CtrlZSuspendsAndFgResumesWithStateAndReservationKept) {
  TmuxSession shell("/bin/bash", dir_.prefix(), {{"PS1", "shell$ "}},
                    {"--norc", "--noprofile", "-i"});
  ASSERT_NO_FATAL_FAILURE(startOrvFrom(shell));
  shell.type("8");  // the sort order changes, saved at once
  ASSERT_TRUE(shell.waitFor("****CURRENT ORVANTE****")) << shell.screen();
  std::string before = shell.screen();

  shell.press({"C-z"});
  ASSERT_TRUE(shell.waitFor("Stopped")) << shell.screen();
  EXPECT_FALSE(contains(shell.screen(), "****CURRENT ORVANTE****")) << "the shell's screen is back";
  EXPECT_TRUE(directoryReserved(dir_)) << "the reservation is kept while suspended";
  EXPECT_EQ(readCurrentFileHead(dir_.file("CURDAT.OVT")).sortOption, ListOrder::ByFunction)
      << "the change is on disk before the next key";

  shell.type("fg");
  shell.press({"Enter"});
  EXPECT_TRUE(waitForScreen(shell, before)) << shell.screen();
  shell.type("x");
  ASSERT_TRUE(shell.waitFor("shell$")) << shell.screen();
  EXPECT_EQ(savedOrder(), ListOrder::ByFunction) << "the change made before Ctrl-Z was kept";
  // The last words stay on the shell's screen.
  EXPECT_TRUE(contains(shell.screen(), "File updating...completed")) << shell.screen();
  shell.type("exit");
  shell.press({"Enter"});
  EXPECT_EQ(shell.waitForExit(), 0) << shell.screen();
}

// The first child process of pid, -1 when it has none.
int childOf(int pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  int child = -1;
  return (children >> child) ? child : -1;
}

// SIGTSTP sent from outside suspends as Ctrl-Z does.
TEST_F(TerminalHabits, SigtstpFromOutsideSuspendsAndFgResumes) {
  TmuxSession shell("/bin/bash", dir_.prefix(), {{"PS1", "shell$ "}},
                    {"--norc", "--noprofile", "-i"});
  ASSERT_NO_FATAL_FAILURE(startOrvFrom(shell));
  std::string before = shell.screen();
  int orv = childOf(shell.programPid());
  ASSERT_GT(orv, 0);
  ASSERT_EQ(::kill(orv, SIGTSTP), 0);
  ASSERT_TRUE(shell.waitFor("Stopped")) << shell.screen();
  shell.type("fg");
  shell.press({"Enter"});
  EXPECT_TRUE(waitForScreen(shell, before)) << shell.screen();
  shell.type("x");
  EXPECT_TRUE(shell.waitFor("File updating...completed")) << shell.screen();
}

// A job killed while it is stopped saves and ends without taking the
// terminal back from the shell.
TEST_F(TerminalHabits, KilledWhileSuspendedSavesAndEnds) {
  TmuxSession shell("/bin/bash", dir_.prefix(), {{"PS1", "shell$ "}},
                    {"--norc", "--noprofile", "-i"});
  ASSERT_NO_FATAL_FAILURE(startOrvFrom(shell));
  shell.type("8");
  ASSERT_TRUE(shell.waitFor("****CURRENT ORVANTE****")) << shell.screen();
  shell.press({"C-z"});
  ASSERT_TRUE(shell.waitFor("Stopped")) << shell.screen();
  shell.type("set -b; kill %1");  // -b: the shell reports the job's end at once
  shell.press({"Enter"});
  ASSERT_TRUE(shell.waitFor("Exit 143")) << shell.screen();
  EXPECT_EQ(savedOrder(), ListOrder::ByFunction);
  EXPECT_FALSE(directoryReserved(dir_));
  EXPECT_FALSE(contains(shell.screen(), "COMMANDS")) << shell.screen();
}

TEST_F(TerminalHabits, SignalsEndWith128PlusTheirNumberAfterTheSave) {
  struct Case {
    int signal;
    int status;
  };
  for (Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    SCOPED_TRACE(c.status);
    dir_.write("CURDAT.OVT", storeWithOneJob());
    TmuxSession orv(suiteProgram("orv"), dir_.prefix());
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("8");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    int pid = orv.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    EXPECT_EQ(orv.waitForExit(), c.status) << orv.screen();
    EXPECT_EQ(savedOrder(), ListOrder::ByFunction) << "saved as at a hang-up";
  }
}

TEST_F(TerminalHabits, BoxesUseTheTerminalsLineDrawingWithoutUtf8) {
  TmuxSession orv(suiteProgram("orv"), dir_.prefix(), {{"LANG", "C"}});
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  // The terminal draws lines from its line-drawing set: tmux reads them back
  // as that set's letters (l q k: corners and a line, x a bar, t a junction),
  // each run shifted into the set. Double lines have no counterpart there
  // and are drawn single; the arrow's stand-in is curses' own.
  std::string screen = orv.screen();
  EXPECT_TRUE(contains(screen, "lqqqqqqqqqqqqqqqqqqqqqqqqqCOMMANDSqqqqqqqqqqqqqqqqqqqqqqqqk"))
      << screen;
  EXPECT_TRUE(contains(screen, "x <j-list all jobs")) << screen;
  EXPECT_TRUE(contains(screen, "tqqqqq")) << screen;
  EXPECT_TRUE(contains(orv.screenWithColors(), "\x0e")) << "shifted into the line-drawing set";
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("Call the printer man")) << orv.screen();
  EXPECT_TRUE(contains(orv.screen(), "lqqqqqqqqqqwqqqqqqqqw")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
}

TEST_F(TerminalHabits, TooSmallTerminalNamesBothSizesAndCtrlCSavesAndEnds) {
  TmuxSession orv(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.type("8");
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  orv.resize(80, 24);
  ASSERT_TRUE(orv.waitFor("This window is too small: 80 x 24 now.")) << orv.screen();
  EXPECT_TRUE(contains(orv.screen(), "ORVANTE needs 80 x 25 (columns x rows).")) << orv.screen();
  EXPECT_TRUE(contains(orv.screen(), "Ctrl-C to save and end")) << orv.screen();
  orv.type("x");  // no screen sees it: nothing ends
  orv.press({"C-l"});
  ASSERT_TRUE(orv.waitFor("too small")) << orv.screen();
  orv.press({"C-c"});
  EXPECT_EQ(orv.waitForExit(), 130) << orv.screen();
  EXPECT_EQ(savedOrder(), ListOrder::ByFunction);
}

// orv under a shell that stays: what orv leaves on the shell's screen is
// read there, before the shell's own line that follows it.
// Started in a terminal of 80x24, the default size of many: the message
// comes first, and Ctrl-C gets out of it.
TEST_F(TerminalHabits, StartedTooSmallCtrlCEndsWithTheFilesAsTheyWere) {
  TmuxSession orv(suiteProgram("orv"), dir_.prefix(), {}, {}, 80, 24);
  ASSERT_TRUE(orv.waitFor("This window is too small: 80 x 24 now.")) << orv.screen();
  orv.press({"C-c"});
  EXPECT_EQ(orv.waitForExit(), 130) << orv.screen();
  EXPECT_EQ(dir_.read("CURDAT.OVT"), storeWithOneJob());
  EXPECT_FALSE(directoryReserved(dir_));
}

TEST_F(TerminalHabits, TheCompletedLineStaysOnTheRestoredScreen) {
  TmuxSession orv("/bin/sh", dir_.prefix(), {},
                  {"-c", "\"$0\"; echo \"ended with $?\"; read -r line", suiteProgram("orv")});
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.type("6");
  ASSERT_TRUE(orv.waitFor("ended with 0")) << orv.screen();
  std::string screen = orv.screen();
  EXPECT_TRUE(contains(screen, "File updating...completed\nended with 0")) << screen;
  EXPECT_FALSE(contains(screen, "COMMANDS")) << "the alternate screen is gone";
  orv.press({"Enter"});
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
}

TEST_F(TerminalHabits, AltAIsIgnoredAtTheMenu) {
  TmuxSession orv(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"M-a"});
  orv.press({"Enter"});  // lists the jobs, unless an add had started
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  EXPECT_FALSE(contains(orv.screen(), "Enter Job description")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  EXPECT_EQ(dir_.read("CURDAT.OVT"), storeWithOneJob());
}

}  // namespace
}  // namespace orvante::test
