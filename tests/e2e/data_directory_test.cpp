// Where a real run keeps its data: the user's data directory when CAL is
// unset, and the directory CAL names even without its trailing separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

class DataDirectory : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDataDir dir_;
};

TEST_F(DataDirectory, WithoutCalTheFirstRunMakesTheDataSetInXdgDataHome) {
  TmuxSession orv(suiteProgram("orv"), kUnsetCal, {{"XDG_DATA_HOME", dir_.file("share")}});
  ASSERT_TRUE(orv.waitFor("Create what is missing? (Y/N)")) << orv.screen();
  EXPECT_NE(orv.screen().find(dir_.path() + "/share/orvante/CURDAT.OVT"), std::string::npos)
      << orv.screen();
  orv.type("y");
  ASSERT_TRUE(orv.waitFor("Press any key to start orv.")) << orv.screen();
  orv.type(" ");
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  EXPECT_TRUE(dir_.exists("share/orvante/CURDAT.OVT"));
  EXPECT_EQ(dir_.read("share/orvante/FUTDAT.OVT"), emptyFutureFile());
}

TEST_F(DataDirectory, CalNamingADirectoryWithoutItsSeparatorUsesTheFilesInIt) {
  dir_.write("CURDAT.OVT", storeWithOneJob());
  dir_.write("FUTDAT.OVT", emptyFutureFile());
  TmuxSession orv(suiteProgram("orv"), dir_.path());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("Call the printer man")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  // Nothing was made beside the directory under a joined name.
  std::string parent = std::filesystem::path(dir_.path()).parent_path().string();
  std::string stem = std::filesystem::path(dir_.path()).filename().string();
  EXPECT_FALSE(std::filesystem::exists(parent + "/" + stem + "ORVANTE.LCK"));
  EXPECT_FALSE(std::filesystem::exists(parent + "/" + stem + "CURDAT.OVT"));
}

}  // namespace
}  // namespace orvante::test
