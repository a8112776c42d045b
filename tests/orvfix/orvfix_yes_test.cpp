// orvfix --yes: what the answer Y creates, without the screen: the files
// byte for byte, one line on standard output for each directory and file
// made, and the refusals that leave every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvfix/orvfix_command_line.h"
#include "shared/store/data_dir.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/held_reservation.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

struct YesRun {
  int status = 0;
  std::string out;
  std::string err;
};

// orvfix --yes on the data set prefix names, on 07-22-1987 at 12:00:00.
YesRun orvfixYes(const std::string& prefix) {
  std::ostringstream out, err;
  CommandContext context{prefix, "07-22-1987", "12:00:00", "19870722T100000Z", out, err};
  const std::vector<std::string> arguments = {"--yes"};
  YesRun run;
  run.status = runOrvfixCommandLine(arguments, context);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.insert(std::filesystem::relative(entry.path(), directory).string());
  }
  return names;
}

class OrvfixYes : public ::testing::Test {
 protected:
  void SetUp() override { forgetHandedOverReservation(); }
  TempDataDir dir;
};

// Each case starts from the files given (in dir/data/, made when present
// holds any or the case says so) and ends with the files after and exactly
// the lines said on standard output.
TEST_F(OrvfixYes, CreatesWhatTheAnswerYesCreatesAndSaysSoLineByLine) {
  const std::string otherJobs = foreignFutureFile().replace(73, 2, "V4");
  struct Case {
    const char* name;
    bool directoryThere;
    std::map<std::string, std::string> present;
    std::map<std::string, std::string> after;
    std::vector<std::string> lines;  // "@" stands for the data directory's full name
  };
  const std::string current = "Created file @/CURDAT.OVT (the current jobs, none yet)";
  const std::string future = "Created file @/FUTDAT.OVT (the future jobs, none yet)";
  const Case cases[] = {
      {"nothing there",
       false,
       {},
       {{"CURDAT.OVT", emptyStoreSavedByTest()}, {"FUTDAT.OVT", emptyFutureFile()}},
       {"Created directory @", current, future}},
      {"the directory only",
       true,
       {},
       {{"CURDAT.OVT", emptyStoreSavedByTest()}, {"FUTDAT.OVT", emptyFutureFile()}},
       {current, future}},
      {"the current file missing",
       true,
       {{"FUTDAT.OVT", otherJobs}},
       {{"CURDAT.OVT", emptyStoreSavedByTest()}, {"FUTDAT.OVT", otherJobs}},
       {current}},
      {"the future file missing",
       true,
       {{"CURDAT.OVT", storeWithOneJob()}},
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", emptyFutureFile()}},
       {future}},
      {"the future file empty",
       true,
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", ""}},
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", emptyFutureFile()}},
       {"Created file @/FUTDAT.OVT (the future jobs, none yet; it was an empty file)"}},
      {"everything there",
       true,
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", otherJobs}},
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", otherJobs}},
       {"Every data file is in place in @: there is nothing to create."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir own;
    const std::string data = own.file("data");
    if (c.directoryThere) std::filesystem::create_directory(data);
    for (const auto& [name, bytes] : c.present) own.write("data/" + name, bytes);

    YesRun run = orvfixYes(data + "/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string expected;
    for (std::string line : c.lines) {
      line.replace(line.find('@'), 1, data);
      expected += line + "\n";
    }
    EXPECT_EQ(run.out, expected);
    std::map<std::string, std::string> after;
    for (const std::string& name : namesIn(data)) {
      if (name != kLockFileName) after[name] = own.read("data/" + name);
    }
    EXPECT_EQ(after, c.after);
  }
}

// Every directory on the way is made, each for its owner only, and named on
// a line of its own, the outermost first.
TEST_F(OrvfixYes, EachDirectoryMadeIsNamedAndForItsOwnerOnly) {
  YesRun run = orvfixYes(dir.prefix() + "new/orvante/");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string base = dir.path() + "/new/orvante";
  EXPECT_EQ(run.out, "Created directory " + dir.path() + "/new\nCreated directory " + base +
                         "\nCreated file " + base +
                         "/CURDAT.OVT (the current jobs, none yet)\nCreated file " + base +
                         "/FUTDAT.OVT (the future jobs, none yet)\n");
  for (const char* made : {"new", "new/orvante"}) {
    auto perms = std::filesystem::status(dir.file(made)).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all) << made;
  }
  EXPECT_EQ(dir.read("new/orvante/CURDAT.OVT"), emptyStoreSavedByTest());
  EXPECT_TRUE(dir.exists("new/orvante/ORVANTE.LCK")) << "created under the reservation";
}

// A file that holds data orvfix cannot use ends the run with status 1
// before anything is written: no file, no directory, no lock file.
TEST_F(OrvfixYes, ADamagedFileOrAnotherVersionEndsItWithNothingWritten) {
  std::string beyondItsEnd = emptyFutureFile();
  beyondItsEnd[8] = 5;  // the header names five records; the file holds one
  struct Case {
    const char* name;
    std::map<std::string, std::string> present;
    const char* says;
  };
  const Case cases[] = {
      {"a current file that does not load",
       {{"CURDAT.OVT", "not a store\r\n"}},
       "CURDAT.OVT, line 1: "},
      {"a future file of another version",
       {{"FUTDAT.OVT", foreignFutureFile()}},
       "FUTDAT.OVT holds future jobs that this version cannot read: it carries the tag \"V3\""},
      {"a future file too short for its header",
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", "old data"}},
       "is too short to hold its header record"},
      {"a future file whose header names records it lacks",
       {{"FUTDAT.OVT", beyondItsEnd}},
       "FUTDAT.OVT, record 1: the header names 5 records but the file holds only 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir own;
    for (const auto& [name, bytes] : c.present) own.write(name, bytes);
    std::set<std::string> namesBefore = namesIn(own.path());

    YesRun run = orvfixYes(own.prefix());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("orvfix: " + own.path() + "/")) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(namesIn(own.path()), namesBefore);
    for (const auto& [name, bytes] : c.present) EXPECT_EQ(own.read(name), bytes) << name;
  }
}

// The reservation is taken as the screen takes it: while another program of
// the suite holds the directory, nothing is made.
TEST_F(OrvfixYes, ADirectoryInUseIsRefusedAndNothingIsCreated) {
  HeldReservation other(dir.prefix());
  ASSERT_TRUE(other.held());
  YesRun run = orvfixYes(dir.prefix());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_TRUE(dataFilesOf(dir).empty());
}

// Only --yes runs without the screen; --help and --version alone are the
// program frame's, and anything else is a usage error.
TEST(OrvfixCommandLine, OnlyYesRunsWithoutTheScreen) {
  TempDataDir dir;
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* err;
  } cases[] = {
      {{}, kNotACommandLineRun, ""},
      {{"--help"}, kNotACommandLineRun, ""},
      {{"--vers"}, kNotACommandLineRun, ""},
      {{"--yes=now"}, kExitUsage, "orvfix: --yes takes no value (see orvfix --help)\n"},
      {{"--yes", "--yes"},
       kExitUsage,
       "orvfix: --yes is given more than once (see orvfix --help)\n"},
      {{"-x"}, kExitUsage, "orvfix: unknown option '-x' (see orvfix --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments.front());
    std::ostringstream out, err;
    CommandContext context{dir.prefix(), "07-22-1987", "12:00:00", "19870722T100000Z", out, err};
    EXPECT_EQ(runOrvfixCommandLine(c.arguments, context), c.status);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_TRUE(dataFilesOf(dir).empty());
}

}  // namespace
}  // namespace orvante::test
