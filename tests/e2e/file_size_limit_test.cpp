// A save under a file-size limit smaller than the store: the write fails like
// on a full disk, and the program says so instead of being killed by the
// signal the limit sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// A store of 30 jobs: some 2.5 KB, more than the 512 bytes allowed below.
std::string storeOfThirtyJobs() {
  std::string bytes = currentHead("\"07-20-1987\",\"09:30:00\"", 30, 0);
  for (int job = 1; job <= 30; ++job) {
    bytes += crlfLines({"1,16,2,\" 7-20-87\"", description("Job " + std::to_string(job))});
  }
  return bytes;
}

TEST(FileSizeLimit, FailedSaveIsReportedWithTheTerminalRestoredAndTheOldFileKept) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeOfThirtyJobs());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  TempDataDir bin;
  bin.write("limited.sh", "#!/bin/sh\nulimit -f 1\nexec '" + suiteProgram("orv") + "'\n");
  std::filesystem::permissions(bin.file("limited.sh"), std::filesystem::perms::owner_all);
  auto before = dataFilesOf(dir);

  TmuxSession orv(bin.file("limited.sh"), dir.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.type("8");  // the order flipped: the store is saved at once, and cannot be
  ASSERT_TRUE(orv.waitFor("The changes are kept")) << orv.screen();
  EXPECT_TRUE(orv.waitFor("could not be saved")) << orv.screen();
  orv.type(" ");
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  orv.type("6");
  ASSERT_TRUE(orv.waitFor("could not be saved")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 1) << orv.screen();
  // Back on the shell's screen, the message printed again below it (the
  // terminal wraps its long lines).
  std::string screen = orv.screenWithHistory();
  std::erase(screen, '\n');
  EXPECT_EQ(screen.find("****CURRENT ORVANTE****"), std::string::npos) << screen;
  EXPECT_NE(screen.find("orv: The current jobs could not be saved"), std::string::npos) << screen;
  EXPECT_NE(screen.find("File too large"), std::string::npos) << screen;

  EXPECT_EQ(dataFilesOf(dir), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("CURDAT.OVT.", 0), std::string::npos)
        << entry.path();
  }
}

// The command that adds a job without the screen saves the same store: under
// the same limit it reports the failed save and leaves the old file, instead
// of being killed half-way with its new copy left behind.
TEST(FileSizeLimit, CommandLineAddReportsTheFailedSave) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeOfThirtyJobs());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  auto before = dataFilesOf(dir);
  int status = -1;
  std::string output = runCommand({"/bin/sh", "-c",
                                   "ulimit -f 1; CAL='" + dir.prefix() + "' exec '" +
                                       suiteProgram("orv") + "' --add 'One job too many'"},
                                  &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("File too large"), std::string::npos) << output;
  EXPECT_EQ(dataFilesOf(dir), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("CURDAT.OVT.", 0), std::string::npos)
        << entry.path();
  }
}

}  // namespace
}  // namespace orvante::test
