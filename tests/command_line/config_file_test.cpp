// The config file as the programs take it: the data directory it names when
// CAL is not set, --help saying which setting is in use and where it came
// from, and a bad line stopping every program before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/text/shown_value.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// Runs the real programs under env with a controlled environment and compares their merged output
// and exit status with what the config file should lead to. Two temporary directories keep the
// parts separate: home holds the config file and the default locations, and data holds a filled
// data set that is reached only when a setting names it. A test writes the config first, then
// calls run, which hands the exit status back through its pointer. Each test starts with a fresh
// fixture, so settings do not carry over.
class ConfigFileRun : public testing::Test {
 protected:
  ConfigFileRun() {
    writeStore(data, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
    writeFuture(data, {});
  }
  void writeConfig(const std::string& text) const { writeConfigFile(configPath(), text); }
  // Must stay under the directory that run passes as XDG_CONFIG_HOME, or the programs would not
  // find the file written here.
  std::string configPath() const { return home.file("config/orvante/config"); }

  // The program run with CAL, NO_COLOR and the printer variables unset and
  // the config file of this test; standard output and error together.
  std::string run(const std::string& program, const std::vector<std::string>& arguments,
                  int* status, const std::vector<std::string>& settings = {}) const {
    // The -u options drop what the developer's own shell may have set, since such a variable would
    // win over the file under test. HOME and the XDG directories point into home, which keeps the
    // user's real config and data out of the run.
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "CAL",
                                     "-u",
                                     "NO_COLOR",
                                     "-u",
                                     "ORV_PRINTER",
                                     "-u",
                                     "ORVANTE_VDIR",
                                     "HOME=" + home.path(),
                                     "XDG_CONFIG_HOME=" + home.file("config"),
                                     "XDG_DATA_HOME=" + home.file("share")};
    // These come after the -u options, so a test can set again a variable just removed, such as
    // CAL, and before the program, because env takes the first word that is not an assignment as
    // the command.
    argv.insert(argv.end(), settings.begin(), settings.end());
    argv.push_back(suiteProgram(program));
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv, status);
  }

  TempDataDir home;
  TempDataDir data;
};

TEST_F(ConfigFileRun, DataNamesTheDirectoryWhenCalIsNotSet) {
  writeConfig("# where my jobs are\ndata = " + data.path() + "\n");
  int status = -1;
  std::string listed = run("orv", {"--list"}, &status);
  EXPECT_EQ(status, 0) << listed;
  EXPECT_NE(listed.find("Water the plants"), std::string::npos) << listed;

  std::string help = run("orv", {"-h"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("Data directory now: " + data.prefix() + " (from data in " + configPath() +
                      ", line 2)"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("Config file: " + configPath() + "\n"), std::string::npos) << help;

  // CAL wins over the file.
  TempDataDir other;
  // The other directory is empty, so the listing fails with 1 and names it; had the file won, the
  // job would be listed with status 0.
  std::string overridden = run("orv", {"--list"}, &status, {"CAL=" + other.prefix()});
  EXPECT_EQ(status, 1) << overridden;
  EXPECT_NE(overridden.find(other.prefix()), std::string::npos) << overridden;
}

TEST_F(ConfigFileRun, HelpSaysWhereEachSettingCameFrom) {
  writeConfig("printer = office\ncolor = never\n");
  int status = -1;
  // Each setting gets a different source: two from the file, one from the environment, and the
  // data directory from neither, so it falls back to XDG_DATA_HOME.
  std::string help = run("orvhist", {"--help"}, &status, {"ORVANTE_VDIR=/srv/cal"});
  EXPECT_EQ(status, 0);
  // The std::string wrappers give every element one type, which the braced list needs in order to
  // compile.
  for (const std::string& line :
       {"Printer now: office (from " + configPath() + ", line 1)",
        "Colour now: never (from " + configPath() + ", line 2)",
        std::string("Calendar directory now: /srv/cal (from ORVANTE_VDIR)"),
        std::string("Data directory now: ") + home.file("share") +
            "/orvante/ (CAL is not set; from XDG_DATA_HOME)"}) {
    EXPECT_NE(help.find(line + "\n"), std::string::npos) << line << "\n" << help;
  }
  // The file says never as well, so only the source in brackets shows that NO_COLOR wins.
  std::string withNoColor = run("orvseq", {"--help"}, &status, {"NO_COLOR=1"});
  EXPECT_NE(withNoColor.find("Colour now: never (from NO_COLOR)\n"), std::string::npos)
      << withNoColor;
  EXPECT_EQ(withNoColor.find("Printer now"), std::string::npos) << "orvseq prints nothing";
}

TEST_F(ConfigFileRun, ABadLineStopsEveryProgramBeforeItStarts) {
  // The first line is valid and names a filled data set, so a program that went on after the bad
  // line would have something to open.
  writeConfig("data = " + data.path() + "\ncolour = never\n");
  const std::string fault =
      configPath() + ", line 2: unknown key 'colour' (did you mean 'color'?)\n";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } runs[] = {
      {"orv", {}},
      {"orv", {"--list"}},
      {"orv", {"--add", "Buy milk"}},
      {"orvhist", {}},
      {"orvhist", {"--export", "csv"}},
      {"orvseq", {}},
      {"orvfix", {}},
  };
  const std::string before = data.read(kCurrentFileName);
  for (const auto& r : runs) {
    SCOPED_TRACE(std::string(r.program) + (r.arguments.empty() ? "" : " " + r.arguments[0]));
    int status = -1;
    // Output and errors arrive together, so comparing the whole text also shows that nothing but
    // the message was printed.
    EXPECT_EQ(run(r.program, r.arguments, &status), r.program + std::string(": ") + fault);
    EXPECT_EQ(status, 2);
  }
  // Among the runs is an --add, which would have changed this file had it got past the config.
  EXPECT_EQ(data.read(kCurrentFileName), before);
  // Help is still there, and says what is wrong.
  int status = -1;
  std::string help = run("orv", {"--help"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("Config file: " + fault), std::string::npos) << help;
}

TEST_F(ConfigFileRun, ControlCharactersAndHugeValuesAreShownSafely) {
  const std::string dataDir = data.path() + "/in\x1b[2Jside\tdir";
  // At 309 characters the value is too long to be shown whole, so its middle is expected to give
  // way to dots.
  const std::string huge = "/srv/" + std::string(300, 'q') + "/end";
  writeConfig("data = " + dataDir + "\nprinter = file:/tmp/out\x1b]0;x\x07\nvdir = " + huge + "\n");
  // The doubled backslashes stand for visible text: ESC is expected as the four characters \x1b
  // and the tab as the two characters \t.
  const std::string dataShown = data.path() + "/in\\x1b[2Jside\\tdir";
  const std::string hugeShown =
      huge.substr(0, kShownValueHead) + "..." + huge.substr(huge.size() - kShownValueTail);
  for (const char* program : {"orv", "orvhist", "orvseq", "orvfix"}) {
    SCOPED_TRACE(program);
    int status = -1;
    std::string help = run(program, {"--help"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(help.find('\x1b'), std::string::npos) << help;
    // The test does not create this directory, and the file name is expected to follow the value
    // directly, with no slash between.
    EXPECT_NE(help.find("Data files now: " + dataShown + "CURDAT.OVT"), std::string::npos) << help;
    EXPECT_NE(help.find("Calendar directory now: " + hugeShown + " (from "), std::string::npos)
        << help;
    if (std::string(program) == "orv" || std::string(program) == "orvhist") {
      EXPECT_NE(help.find("Printer now: file:/tmp/out\\x1b]0;x\\x07 (from "), std::string::npos)
          << help;
    }
  }
  // A message naming a data file of that directory shows it the same way.
  int status = -1;
  // The config itself is valid here, so the failure is 1 for the data that cannot be found, not
  // the 2 of a bad config line.
  std::string listed = run("orv", {"--list"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(listed.find('\x1b'), std::string::npos) << listed;
  EXPECT_NE(listed.find(dataShown + "CURDAT.OVT"), std::string::npos) << listed;
  // And so does the message about a bad value.
  writeConfig("color = \x1b[31mred\n");
  EXPECT_EQ(run("orv", {}, &status),
            "orv: " + configPath() + ", line 1: color is 'auto' or 'never', not '\\x1b[31mred'\n");
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace orvante::test
