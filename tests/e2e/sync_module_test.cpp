// orv loads its merge with a vdir (orvsync.so, with libical) only when a
// merge runs: a run that does not sync loads no iCalendar library, and orv
// without the module does everything but sync. The terminfo library is
// loaded only by a session on the terminal, never by a run that prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCalendarLibrary = "libical.so";
constexpr const char* kTerminfoLibrary = "libtinfo";
// Linked: every run loads it, so its line shows the loader's log is there.
constexpr const char* kLinkedLibrary = "libstdc++";

// What the dynamic loader wrote of the files it loaded (LD_DEBUG=files),
// every process's log under the prefix.
std::string loaderLogs(const TempDataDir& dir) {
  std::string logs;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    logs += text.str();
  }
  return logs;
}

class SyncModule : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("CURDAT.OVT", storeWithOneJob());
    dir_.write("FUTDAT.OVT", emptyFutureFile());
    fs::create_directory(dir_.file("tasks"));
  }

  // orv run with the arguments, the loader's log in the data directory;
  // with the vdir named when vdir is set.
  std::string run(const std::string& program, const std::vector<std::string>& arguments, bool vdir,
                  int* status) {
    std::vector<std::string> command = {"env",
                                        "CAL=" + dir_.path() + "/",
                                        "LD_DEBUG=files",
                                        "LD_DEBUG_OUTPUT=" + dir_.file("ld"),
                                        "ORVANTE_DATE=07-22-1987",
                                        "XDG_CONFIG_HOME=" + dir_.file("config")};
    if (vdir) command.push_back("ORVANTE_VDIR=" + dir_.file("tasks"));
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommand(command, status);
  }

  TempDataDir dir_;
};

TEST_F(SyncModule, OnlyAMergeLoadsTheCalendarLibrary) {
  const struct {
    std::vector<std::string> arguments;
    bool vdir;
    bool loads;
  } runs[] = {
      {{"--list", "--format", "json"}, true, false},
      {{"--list", "--future"}, true, false},
      {{"--ical"}, true, false},
      {{"--add", "Buy stamps"}, true, false},
      {{"--functions"}, true, false},
      {{"--sync"}, true, true},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.arguments[0]);
    SetUp();
    int status = -1;
    std::string output = run(suiteProgram("orv"), c.arguments, c.vdir, &status);
    EXPECT_EQ(status, 0) << output;
    std::string logs = loaderLogs(dir_);
    EXPECT_NE(logs.find(kLinkedLibrary), std::string::npos) << "no log of the loader";
    EXPECT_EQ(logs.find(kCalendarLibrary) != std::string::npos, c.loads) << logs;
    EXPECT_EQ(logs.find(kTerminfoLibrary), std::string::npos) << logs;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().rfind("ld.", 0) == 0) fs::remove(entry.path());
    }
  }
}

TEST_F(SyncModule, ASessionLoadsItOnlyWithAVdirNamed) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  for (bool vdir : {false, true}) {
    SCOPED_TRACE(vdir ? "a vdir named" : "no vdir");
    std::map<std::string, std::string> environment = {{"LD_DEBUG", "files"},
                                                      {"LD_DEBUG_OUTPUT", dir_.file("ld")}};
    if (vdir) environment["ORVANTE_VDIR"] = dir_.file("tasks");
    TmuxSession orv(suiteProgram("orv"), dir_.path() + "/", environment);
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("x");
    EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
    std::string logs = loaderLogs(dir_);
    EXPECT_EQ(logs.find(kCalendarLibrary) != std::string::npos, vdir) << logs;
    EXPECT_NE(logs.find(kTerminfoLibrary), std::string::npos) << logs;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().rfind("ld.", 0) == 0) fs::remove(entry.path());
    }
    // The module's merge sent the job out.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.file("tasks")), fs::directory_iterator()),
              vdir ? 1 : 0);
  }
}

// What the module throws reaches orv's message and exit status.
TEST_F(SyncModule, AFailedMergeEndsWithItsMessage) {
  fs::remove(dir_.file("tasks"));
  int status = -1;
  std::string output = run(suiteProgram("orv"), {"--sync"}, true, &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("orv: " + dir_.file("tasks") +
                        ": (the vdir of ORVANTE_VDIR) cannot be read (No such file or directory)"),
            std::string::npos)
      << output;
}

TEST_F(SyncModule, WithoutItOrvDoesAllButSyncAndSaysWhatIsMissing) {
  std::string alone = dir_.file("bin/orv");
  fs::create_directories(dir_.file("bin"));
  fs::copy_file(suiteProgram("orv"), alone);
  int status = -1;
  std::string output = run(alone, {"--sync"}, true, &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("orv: the merge with a vdir (orvsync.so) is missing: it is neither "
                        "beside orv nor in " +
                        dir_.file("bin/../lib/")),
            std::string::npos)
      << output;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--list"}, {"--ical"}}) {
    output = run(alone, arguments, true, &status);
    EXPECT_EQ(status, 0) << arguments[0] << ": " << output;
  }
}

}  // namespace
}  // namespace orvante::test
