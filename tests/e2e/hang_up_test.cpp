// The terminal window closed under a running orv: the hang-up reaches the
// program, which saves what changed and ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

std::string afterHeaderLine(const std::string& store) {
  return store.substr(store.find("\r\n") + 2);
}

TEST(HangUp, ClosingTheWindowSavesTheChangedStore) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  {
    TmuxSession orv(suiteProgram("orv"), dir.prefix());
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("8");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  }  // the window goes, and the program with it

  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (readCurrentFileHead(dir.file("CURDAT.OVT")).sortOption != ListOrder::ByFunction &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  CurrentFileHead head = readCurrentFileHead(dir.file("CURDAT.OVT"));
  EXPECT_EQ(head.sortOption, ListOrder::ByFunction) << "the flipped order was not saved";
  EXPECT_EQ(head.recordCount, 1);
  std::string saved = dir.read("CURDAT.OVT");
  EXPECT_EQ(afterHeaderLine(saved), afterHeaderLine(storeWithOneJob())) << saved;
  EXPECT_EQ(dir.read("FUTDAT.OVT"), emptyFutureFile());
  // Nothing half-written left beside the store.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("CURDAT.OVT.", 0), std::string::npos)
        << entry.path();
  }
  // The program has ended: its reservation of the directory is free.
  forgetHandedOverReservation();
  bool freed = false;
  while (!freed && std::chrono::steady_clock::now() < deadline + 5s) {
    try {
      DataDirLock::acquire(dir.prefix());
      freed = true;
    } catch (const DirectoryInUse&) {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(freed);
}

// The window closed at the priority question of a new job: the job is kept.
TEST(HangUp, ClosingTheWindowAtThePriorityQuestionKeepsTheNewJob) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  {
    TmuxSession orv(suiteProgram("orv"), dir.prefix());
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("2");
    ASSERT_TRUE(orv.waitFor("Enter Job description")) << orv.screen();
    orv.type("Mend the gate");
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Enter first letter")) << orv.screen();
    orv.press({"Escape"});
    ASSERT_TRUE(orv.waitFor("Priority (A to E):")) << orv.screen();
  }  // the window goes, and the program with it

  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (readCurrentFileHead(dir.file("CURDAT.OVT")).recordCount != 2 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  forgetHandedOverReservation();
  while (std::chrono::steady_clock::now() < deadline + 5s) {
    try {
      DataDirLock::acquire(dir.prefix());  // the program has ended
      break;
    } catch (const DirectoryInUse&) {
      std::this_thread::sleep_for(20ms);
    }
  }
  CurrentJobs saved = loadCurrentJobs(dir.file("CURDAT.OVT"));
  ASSERT_EQ(saved.count, 2) << dir.read("CURDAT.OVT");
  EXPECT_EQ(saved.job(2).description, description("Mend the gate"));
  EXPECT_EQ(saved.job(2).functionSlot, kNoFunction);
  EXPECT_EQ(saved.job(2).priority, kPriorityCount);
  EXPECT_EQ(saved.job(2).active, kActiveJob);
}

}  // namespace
}  // namespace orvante::test
