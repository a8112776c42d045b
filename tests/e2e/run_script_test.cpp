// ./run.sh from the source tree: the arguments go on to orv, and with
// nothing to build it says nothing of the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

TEST(RunScript, PassesItsArgumentsOnAndIsQuietWithNothingToBuild) {
  namespace fs = std::filesystem;
  const fs::path source = ORVANTE_SOURCE_DIR;
  // run.sh builds into the build directory of the source tree; another one
  // would be configured and built anew.
  if (fs::weakly_canonical(source / "build") != fs::weakly_canonical(ORVANTE_BIN_DIR)) {
    GTEST_SKIP() << "this build is not the source tree's build directory";
  }
  TempDataDir dir;
  const std::string script = (source / "run.sh").string();
  int status = -1;
  std::string version = runCommand({script, "--version"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, "orv (ORVANTE) 4.06\n");
  std::string listed = runCommand({"env", "CAL=" + dir.prefix(), script, "--list"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(listed.find("no data set yet"), std::string::npos) << listed;
}

}  // namespace
}  // namespace orvante::test
