// ./run.sh from the source tree: the arguments go on to orv, and with
// nothing to build it says nothing of the build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/program_run.h"

namespace orvante::test {
namespace {

struct ScriptOutput {
  int status = -1;
  std::string out;
};

ScriptOutput runScript(const std::string& command) {
  ScriptOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, got);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(RunScript, PassesItsArgumentsOnAndIsQuietWithNothingToBuild) {
  namespace fs = std::filesystem;
  const fs::path source = ORVANTE_SOURCE_DIR;
  // run.sh builds into the build directory of the source tree; another one
  // would be configured and built anew.
  if (fs::weakly_canonical(source / "build") != fs::weakly_canonical(ORVANTE_BIN_DIR)) {
    GTEST_SKIP() << "this build is not the source tree's build directory";
  }
  TempDataDir dir;
  const std::string script = "'" + (source / "run.sh").string() + "'";
  ScriptOutput version = runScript(script + " --version 2>&1");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orv (ORVANTE) 4.06\n");
  ScriptOutput listed = runScript("CAL='" + dir.prefix() + "' " + script + " --list 2>&1");
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.out.find("no data set yet"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace orvante::test
