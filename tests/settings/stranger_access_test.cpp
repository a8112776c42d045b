// Settings and data another user could change are refused: a config file
// writable by its group or others, or in a directory where others can put
// their own (no sticky bit), stops every program before it starts (exit
// status 2, one message saying why and how to fix it, --help still there);
// a data directory writable by others without the sticky bit, or owned by
// another user, is refused with nothing written when a program opens it for
// a change (a group-writable one is the user's choice).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "orvfix/orvfix.h"
#include "orvhist/orvhist.h"
#include "orvseq/orvseq.h"
#include "shared/exit_status.h"
#include "shared/settings/user_settings.h"
#include "tests/command_line/command_fixture.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/screen.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

namespace fs = std::filesystem;

// Every file of a directory and its bytes, for checking that nothing was
// written (the lock file included).
std::map<std::string, std::string> filesOf(const TempDataDir& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? dir.read(name) : "(not a file)";
  }
  return files;
}

void setMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The uid of "nobody" for a foreign owner, when this test may give files
// away (only as root); -1 otherwise.
int foreignUid() {
  if (::geteuid() != 0) return -1;
  const passwd* nobody = ::getpwnam("nobody");
  return nobody == nullptr ? -1 : static_cast<int>(nobody->pw_uid);
}

class ConfigFileAccess : public testing::Test {
 protected:
  ConfigFileAccess() {
    writeStore(data, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
    writeFuture(data, {});
    writeConfigFile(configPath(), "data = " + data.path() + "\n");
  }
  std::string configDirectory() const { return home.file("config/orvante"); }
  std::string configPath() const { return home.file("config/orvante/config"); }

  // The program run with the config file of this test (as config_file_test
  // runs them); standard output and error together.
  std::string run(const std::string& program, const std::vector<std::string>& arguments,
                  int* status) const {
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "CAL",
                                     "-u",
                                     "ORV_PRINTER",
                                     "-u",
                                     "ORVANTE_VDIR",
                                     "HOME=" + home.path(),
                                     "XDG_CONFIG_HOME=" + home.file("config"),
                                     "XDG_DATA_HOME=" + home.file("share"),
                                     suiteProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv, status);
  }

  std::string fileRefusal(const std::string& why, const std::string& remedy) const {
    return configPath() + ": the config file " + why +
           ", so another user could change the settings in it; to fix it: " + remedy;
  }
  std::string directoryRefusal(const std::string& why, const std::string& remedy) const {
    return configDirectory() + ": the directory of the config file " + why +
           ", so another user could put other settings in it; to fix it: " + remedy;
  }

  // orv --list through the config file: the job listed, or the one message
  // and exit status 2.
  void expectListing(const std::string& refusal) const {
    int status = -1;
    std::string output = run("orv", {"--list"}, &status);
    if (refusal.empty()) {
      EXPECT_EQ(status, kExitOk) << output;
      EXPECT_NE(output.find("Water the plants"), std::string::npos) << output;
    } else {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_EQ(output, "orv: " + refusal + "\n");
    }
  }

  TempDataDir home;
  TempDataDir data;
};

TEST_F(ConfigFileAccess, AFileOrDirectoryOthersCanWriteIsRefused) {
  const std::string fileWritable = "is writable by others (mode ";
  const struct {
    mode_t file;
    mode_t directory;
    std::string refusal;  // empty: taken
  } cases[] = {
      {0600, 0700, ""},
      {0644, 0755, ""},
      {0640, 0750, ""},
      {0400, 0500, ""},
      // Group-writable is refused too, as ssh refuses such a config file.
      {0664, 0755, fileRefusal(fileWritable + "0664)", "chmod go-w " + configPath())},
      {0620, 0700, fileRefusal(fileWritable + "0620)", "chmod go-w " + configPath())},
      {0666, 0755, fileRefusal(fileWritable + "0666)", "chmod go-w " + configPath())},
      {0602, 0700, fileRefusal(fileWritable + "0602)", "chmod go-w " + configPath())},
      {0600, 0777, directoryRefusal(fileWritable + "0777)", "chmod go-w " + configDirectory())},
      {0600, 0775, directoryRefusal(fileWritable + "0775)", "chmod go-w " + configDirectory())},
      {0644, 0703, directoryRefusal(fileWritable + "0703)", "chmod go-w " + configDirectory())},
      // Others may add files beside it but not replace the user's.
      {0600, 01777, ""},
      {0644, 01775, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("file " + std::to_string(c.file) + ", directory " + std::to_string(c.directory) +
                 " (decimal)");
    setMode(configPath(), c.file);
    setMode(configDirectory(), c.directory);
    expectListing(c.refusal);
  }
}

TEST_F(ConfigFileAccess, EveryProgramStopsBeforeItStartsAndHelpSaysWhy) {
  setMode(configPath(), 0666);
  const std::string refusal =
      fileRefusal("is writable by others (mode 0666)", "chmod go-w " + configPath());
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } runs[] = {
      {"orv", {}},     {"orv", {"--add", "Buy milk"}},
      {"orvhist", {}}, {"orvhist", {"--export", "csv"}},
      {"orvseq", {}},  {"orvfix", {}},
  };
  const auto before = filesOf(data);
  for (const auto& r : runs) {
    SCOPED_TRACE(std::string(r.program) + (r.arguments.empty() ? "" : " " + r.arguments[0]));
    int status = -1;
    EXPECT_EQ(run(r.program, r.arguments, &status), r.program + std::string(": ") + refusal + "\n");
    EXPECT_EQ(status, kExitUsage);
  }
  EXPECT_EQ(filesOf(data), before);
  for (const char* program : {"orv", "orvfix"}) {
    int status = -1;
    std::string help = run(program, {"--help"}, &status);
    EXPECT_EQ(status, kExitOk);
    EXPECT_NE(help.find("Config file: " + refusal + "\n"), std::string::npos) << help;
  }
}

// A link to /dev/null (root's, writable by all) is an empty config file.
TEST_F(ConfigFileAccess, WhatIsNoPlainFileIsOnlyRead) {
  fs::remove(configPath());
  fs::create_symlink("/dev/null", configPath());
  int status = -1;
  std::string help = run("orv", {"--help"}, &status);
  EXPECT_EQ(status, kExitOk);
  EXPECT_NE(help.find("Config file: " + configPath() + "\n"), std::string::npos) << help;
}

TEST_F(ConfigFileAccess, AFileOrDirectoryOfAnotherUserIsRefused) {
  const int nobody = foreignUid();
  if (nobody < 0) GTEST_SKIP() << "giving a file to another user takes root";
  ASSERT_EQ(::chown(configPath().c_str(), nobody, -1), 0);
  expectListing(fileRefusal("belongs to another user (nobody)", "chown root " + configPath()));
  ASSERT_EQ(::chown(configPath().c_str(), 0, -1), 0);
  ASSERT_EQ(::chown(configDirectory().c_str(), nobody, -1), 0);
  expectListing(
      directoryRefusal("belongs to another user (nobody)", "chown root " + configDirectory()));
  ASSERT_EQ(::chown(configDirectory().c_str(), 0, -1), 0);
  expectListing("");
}

class DataDirectoryAccess : public testing::Test {
 protected:
  void SetUp() override {
    forgetHandedOverReservation();
    writeStore(dir, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
    writeFuture(dir, {});
  }
  void TearDown() override { forgetHandedOverReservation(); }
  std::string refusal(const std::string& why, const std::string& remedy) const {
    return dir.path() + ": the data directory " + why +
           ", so another user could change the jobs in it; to fix it: " + remedy;
  }
  std::string othersWritable(mode_t mode) const {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return refusal("is writable by others (mode " + std::string(text) + ")",
                   "chmod o-w " + dir.path());
  }

  TempDataDir dir;
};

// orv --add and orv's start on a data directory of each mode: refused with
// the message and nothing written, or run as usual.
TEST_F(DataDirectoryAccess, OneWritableByOthersIsRefusedBeforeAnythingIsWritten) {
  const struct {
    mode_t mode;
    bool refused;
  } cases[] = {
      {0700, false},  {0755, false}, {0775, false}, {0770, false},
      {01777, false}, {0777, true},  {0703, true},  {0757, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " (decimal)");
    setMode(dir.path(), c.mode);
    const auto before = filesOf(dir);

    CommandResult added = orv(dir, {"--add", "Buy milk"});
    HeadlessBackend backend = backendFor(dir, "X");
    RunOutcome started = runProgram(runOrv, backend);
    if (c.refused) {
      EXPECT_EQ(added.status, kExitFailure);
      EXPECT_EQ(added.out, "");
      EXPECT_NE(added.err.find(othersWritable(c.mode)), std::string::npos) << added.err;
      EXPECT_EQ(started.status, kExitFailure);
      EXPECT_NE(started.exitMessage.find(othersWritable(c.mode)), std::string::npos)
          << started.exitMessage;
      EXPECT_EQ(filesOf(dir), before);
    } else {
      EXPECT_EQ(added.status, kExitOk) << added.err;
      EXPECT_EQ(started.status, kExitOk) << started.exitMessage;
      EXPECT_TRUE(dir.exists(kLockFileName));
      EXPECT_NE(dir.read(kCurrentFileName).find("Buy milk"), std::string::npos);
    }
  }
}

TEST_F(DataDirectoryAccess, EveryProgramThatChangesTheDataSetRefusesIt) {
  setMode(dir.path(), 0777);
  const auto before = filesOf(dir);
  const struct {
    const char* name;
    int (*program)(Console&);
  } programs[] = {{"orvhist", runOrvhist}, {"orvseq", runOrvseq}, {"orvfix", runOrvfix}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    HeadlessBackend backend = backendFor(dir, "Y<Esc>X");
    RunOutcome outcome = runProgram(p.program, backend);
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_NE(outcome.exitMessage.find(othersWritable(0777)), std::string::npos)
        << outcome.exitMessage;
    EXPECT_TRUE(backend.startedPrograms().empty());
  }
  TempDataDir vdir;
  ::setenv(kVdirVariable, vdir.path().c_str(), 1);
  CommandResult synced = orv(dir, {"--sync"});
  ::unsetenv(kVdirVariable);
  EXPECT_EQ(synced.status, kExitFailure);
  EXPECT_NE(synced.err.find(othersWritable(0777)), std::string::npos) << synced.err;
  EXPECT_EQ(filesOf(dir), before);
  EXPECT_TRUE(filesOf(vdir).empty());
}

// orvfix in an existing directory others can write, with data files missing:
// refused before it asks, nothing created.
TEST_F(DataDirectoryAccess, OrvfixCreatesNothingInIt) {
  TempDataDir empty;
  setMode(empty.path(), 0777);
  HeadlessBackend backend = backendFor(empty, "YY");
  RunOutcome outcome = runProgram(runOrvfix, backend);
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_NE(outcome.exitMessage.find(empty.path() + ": the data directory is writable by others"),
            std::string::npos)
      << outcome.exitMessage;
  EXPECT_FALSE(screenContains(backend.lastPage(), "Create what is missing?"))
      << dump(backend.lastPage());
  EXPECT_TRUE(filesOf(empty).empty());
}

// A prefix that begins the file names (CAL=$HOME/work-): its directory part
// is the data directory.
TEST_F(DataDirectoryAccess, APrefixIsJudgedByItsDirectory) {
  dir.write("work-CURDAT.OVT", dir.read(kCurrentFileName));
  dir.write("work-FUTDAT.OVT", dir.read(kFutureFileName));
  setMode(dir.path(), 0777);
  const auto before = filesOf(dir);
  HeadlessBackend backend = backendFor(dir, "X");
  backend.setEnv("CAL", dir.file("work-"));
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_NE(outcome.exitMessage.find(othersWritable(0777)), std::string::npos)
      << outcome.exitMessage;
  EXPECT_EQ(filesOf(dir), before);
  setMode(dir.path(), 01777);
  EXPECT_EQ(runProgram(runOrv, backend).status, kExitOk);
  EXPECT_TRUE(dir.exists("work-ORVANTE.LCK"));
}

TEST_F(DataDirectoryAccess, OneOfAnotherUserIsRefused) {
  const int nobody = foreignUid();
  if (nobody < 0) GTEST_SKIP() << "giving a directory to another user takes root";
  ASSERT_EQ(::chown(dir.path().c_str(), nobody, -1), 0);
  const auto before = filesOf(dir);
  const std::string message =
      refusal("belongs to another user (nobody)", "chown root " + dir.path());
  CommandResult added = orv(dir, {"--add", "Buy milk"});
  EXPECT_EQ(added.status, kExitFailure);
  EXPECT_NE(added.err.find(message), std::string::npos) << added.err;
  HeadlessBackend backend = backendFor(dir, "X");
  RunOutcome started = runProgram(runOrv, backend);
  EXPECT_EQ(started.status, kExitFailure);
  EXPECT_NE(started.exitMessage.find(message), std::string::npos) << started.exitMessage;
  EXPECT_EQ(filesOf(dir), before);
}

}  // namespace
}  // namespace orvante::test
