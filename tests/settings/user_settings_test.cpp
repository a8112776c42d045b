// The config file and the environment over it: each key read, comments and
// blank lines passed over, every fault named by file, line and key, and each
// variable winning over its key.
#include "shared/settings/user_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shared/settings/data_prefix.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

// Checks the settings code at two levels. The ConfigFile tests hand text straight to the parser
// under a made-up path, so that path matters only as the start of each origin and message. The
// UserSettingsTest cases put a real file in a temporary directory and read it through a lookup
// backed by a map, so the process's own environment plays no part in what the lookup answers. Both
// check the value and where it came from, as a file and line or a variable's name.
constexpr const char* kPath = "/home/ann/.config/orvante/config";

std::string shown(const std::optional<FileSetting>& setting) {
  return setting ? setting->value + " @ " + setting->origin.substr(std::string(kPath).size() + 2)
                 : "-";
}

TEST(ConfigFile, ReadsEachKeyPastCommentsAndBlankLines) {
  const struct {
    const char* name;
    const char* text;
    const char* data;
    const char* printer;
    const char* vdir;
    const char* color;
  } cases[] = {
      {"empty", "", "-", "-", "-", "-"},
      {"comments and blanks only", "# nothing yet\n\n   \t\n  # indented\n", "-", "-", "-", "-"},
      {"every key", "data = /srv/jobs\nprinter = office\nvdir = /home/ann/cal\ncolor = never\n",
       "/srv/jobs @ line 1", "office @ line 2", "/home/ann/cal @ line 3", "never @ line 4"},
      {"blanks around = and CR LF lines", "  data=/srv/a b  \r\n\tcolor\t=\tauto\r\n",
       "/srv/a b @ line 1", "-", "-", "auto @ line 2"},
      {"a printer file", "# raw stream\nprinter = file:/dev/usb/lp0", "-",
       "file:/dev/usb/lp0 @ line 2", "-", "-"},
      {"a # inside a value is part of it", "data = /srv/job#1/\n", "/srv/job#1/ @ line 1", "-", "-",
       "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFile file = parseConfigFile(kPath, c.text);
    EXPECT_EQ(shown(file.data), c.data);
    EXPECT_EQ(shown(file.printer), c.printer);
    EXPECT_EQ(shown(file.vdir), c.vdir);
    EXPECT_EQ(shown(file.color), c.color);
  }
  // The table compares the text of color; these lines check the enum made from it, including that
  // a file without the key counts as Auto.
  EXPECT_EQ(parseConfigFile(kPath, "color = never\n").colorValue(), ColorSetting::Never);
  EXPECT_EQ(parseConfigFile(kPath, "color = auto\n").colorValue(), ColorSetting::Auto);
  EXPECT_EQ(parseConfigFile(kPath, "").colorValue(), ColorSetting::Auto);
}

TEST(ConfigFile, EveryFaultNamesTheFileTheLineAndTheKey) {
  const struct {
    const char* name;
    const char* text;
    // Only the start of the message after the path and ", ", so text may follow it without failing
    // the case.
    const char* message;
  } cases[] = {
      {"unknown key near a known one", "# mine\ncolour = never\n",
       "line 2: unknown key 'colour' (did you mean 'color'?)"},
      {"unknown key far from all", "editor = vi\n",
       "line 1: unknown key 'editor' (the keys are data, printer, vdir and color)"},
      {"bad colour", "\ncolor = always\n", "line 2: color is 'auto' or 'never', not 'always'"},
      {"empty value", "data =\n", "line 1: data needs a value"},
      {"printer file without a name", "printer = file:\n",
       "line 1: printer file: needs a file name after it"},
      {"queue name with a blank", "printer = office laser\n",
       "line 1: printer names a print queue, which has no blank"},
      {"no = at all", "data /srv/jobs\n", "line 1: 'data /srv/jobs' is no setting"},
      {"a key twice", "vdir = /a\nvdir = /b\n",
       "line 2: vdir is set a second time (first at line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parseConfigFile(kPath, c.text);
      // Reached only when the parser did not throw. An exception of another type passes the
      // handler by and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& error) {
      // Searching backwards from position 0 can match only at the very start, so 0 means the
      // message begins with the expected text and any other result is a mismatch.
      EXPECT_EQ(std::string(error.what()).rfind(std::string(kPath) + ", " + c.message, 0), 0u)
          << error.what();
    }
  }
}

// A config file in a directory of its own, and an environment made up for
// the test around it.
class UserSettingsTest : public testing::Test {
 protected:
  void writeConfig(const std::string& text) { writeConfigFile(configPath(), text); }
  // The lookup holds the fixture's pointer, not a copy of the map: it sees variables as they are
  // when it is called and must not outlive the fixture. An unset name gives nullopt while one set
  // to "" gives an empty string, a difference the tests of empty variables need.
  EnvironmentLookup lookup() const {
    return [this](const std::string& name) -> std::optional<std::string> {
      auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
  }
  // Found by the settings code only once a test sets XDG_CONFIG_HOME to dir.file("config"); until
  // then the lookup leads to /home/ann/.config.
  std::string configPath() const { return dir.file("config/orvante/config"); }

  TempDataDir dir;
  std::map<std::string, std::string> variables = {{"HOME", "/home/ann"}};
};

TEST_F(UserSettingsTest, TheFileIsFoundWhereXdgConfigHomeOrHomeSays) {
  EXPECT_EQ(configFilePath(lookup()), "/home/ann/.config/orvante/config");
  // A relative XDG_CONFIG_HOME counts as unset, so the path falls back to the one under HOME.
  variables["XDG_CONFIG_HOME"] = "relative/ignored";
  EXPECT_EQ(configFilePath(lookup()), "/home/ann/.config/orvante/config");
  variables["XDG_CONFIG_HOME"] = dir.file("config");
  EXPECT_EQ(configFilePath(lookup()), configPath());
  // None there: nothing is set, and nothing is wrong.
  UserSettings none = readUserSettings(lookup());
  EXPECT_FALSE(none.file.found);
  EXPECT_FALSE(none.printer);
  EXPECT_EQ(none.color, ColorSetting::Auto);
}

TEST_F(UserSettingsTest, TheEnvironmentWinsOverTheFile) {
  variables["XDG_CONFIG_HOME"] = dir.file("config");
  writeConfig("data = ~/jobs\nprinter = office\nvdir = ~/cal\ncolor = auto\n");
  const std::string line = configPath() + ", line ";

  UserSettings fromFile = readUserSettings(lookup());
  // Stops the test here if either is missing, as the lines below dereference both.
  ASSERT_TRUE(fromFile.printer && fromFile.vdir);
  EXPECT_EQ(fromFile.printer->value, "office");
  EXPECT_EQ(fromFile.printer->origin, line + "2");
  EXPECT_EQ(fromFile.vdir->value, "/home/ann/cal") << "~/ is the home directory";
  EXPECT_EQ(fromFile.colorOrigin, line + "4");
  // The data key is resolved apart from the other settings. With no variable given, the file's
  // ~/jobs is expanded with the home directory passed as the last member.
  DataPrefix data =
      resolveDataPrefix({std::nullopt, std::nullopt, "/home/ann"}, readConfigFile(lookup()).data);
  EXPECT_EQ(data.prefix, "/home/ann/jobs");
  EXPECT_EQ(data.origin, "data in " + line + "1");
  EXPECT_TRUE(fromConfigFile(data));

  variables["ORV_PRINTER"] = "/tmp/printer.prn";
  variables["ORVANTE_VDIR"] = "/srv/calendar";
  variables["NO_COLOR"] = "1";
  UserSettings fromEnvironment = readUserSettings(lookup());
  // A path in ORV_PRINTER comes back in the form the file's key uses, with "file:" put before it.
  EXPECT_EQ(fromEnvironment.printer->value, "file:/tmp/printer.prn");
  EXPECT_EQ(fromEnvironment.printer->origin, "ORV_PRINTER");
  EXPECT_EQ(fromEnvironment.vdir->value, "/srv/calendar");
  EXPECT_EQ(fromEnvironment.vdir->origin, "ORVANTE_VDIR");
  EXPECT_EQ(fromEnvironment.color, ColorSetting::Never);
  EXPECT_EQ(fromEnvironment.colorOrigin, "NO_COLOR");
  // The first member stands for CAL; given a value, it wins although the file still sets data.
  DataPrefix cal =
      resolveDataPrefix({dir.prefix(), std::nullopt, "/home/ann"}, readConfigFile(lookup()).data);
  EXPECT_EQ(cal.prefix, dir.prefix());
  EXPECT_EQ(cal.origin, "CAL");

  // Set but empty, the variables leave the file's settings standing
  // (no-color.org: an empty NO_COLOR asks for nothing).
  variables["ORV_PRINTER"] = "";
  variables["ORVANTE_VDIR"] = "";
  variables["NO_COLOR"] = "";
  UserSettings emptied = readUserSettings(lookup());
  EXPECT_EQ(emptied.printer->value, "office");
  EXPECT_EQ(emptied.vdir->value, "/home/ann/cal");
  EXPECT_EQ(emptied.color, ColorSetting::Auto);
}

// The vdir the merge uses: the variable over the file, without the
// separators after it (the root itself stays), and none from a bad file.
TEST_F(UserSettingsTest, TheVdirIsTheVariableOrTheFileWithoutTrailingSeparators) {
  variables["XDG_CONFIG_HOME"] = dir.file("config");
  struct Case {
    const char* name;
    const char* file;
    // Here nullopt means the variable is unset and "" that it is set but empty; in the next member
    // nullopt means that no vdir results.
    std::optional<std::string> variable;
    std::optional<std::string> vdir;
  };
  const Case cases[] = {
      {"neither", "", std::nullopt, std::nullopt},
      {"the file's", "vdir = ~/cal//\n", std::nullopt, "/home/ann/cal"},
      {"the variable over the file's", "vdir = ~/cal\n", "/srv/calendar/", "/srv/calendar"},
      {"an empty variable leaves the file's", "vdir = ~/cal\n", "", "/home/ann/cal"},
      {"the root", "", "///", "/"},
      {"a bad file", "vdir = ~/cal\nvdir = ~/other\n", "/srv/calendar", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeConfig(c.file);
    // The cases share one map, so without this a variable set by one case would still be there for
    // the next, such as "neither", if cases were reordered or added.
    variables.erase("ORVANTE_VDIR");
    if (c.variable) variables["ORVANTE_VDIR"] = *c.variable;
    // For the bad file, whose vdir is set twice, the result is nullopt without an exception, even
    // though the variable names a directory.
    EXPECT_EQ(vdirSetting(lookup()), c.vdir);
  }
}

TEST_F(UserSettingsTest, APathFromNeitherRootNorHomeIsAFault) {
  variables["XDG_CONFIG_HOME"] = dir.file("config");
  for (const char* line : {"data = jobs", "vdir = ./calendar", "printer = file:out.prn"}) {
    SCOPED_TRACE(line);
    writeConfig(std::string("# where\n") + line + "\n");
    try {
      readUserSettings(lookup());
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& error) {
      // The position of the first blank serves as the length to copy: 4 for "data = jobs", giving
      // "data", and 7 for the printer line.
      std::string key(line, std::string_view(line).find(' '));
      EXPECT_EQ(std::string(error.what())
                    .rfind(configPath() + ", line 2: " + key + " names a path from / or ~/", 0),
                0u)
          << error.what();
    }
  }
}

TEST_F(UserSettingsTest, AFileThatCannotBeReadIsAFault) {
  variables["XDG_CONFIG_HOME"] = dir.file("config");
  std::filesystem::create_directories(configPath());  // a directory where the file belongs
  // create_directories leaves the mode to the umask; under 002 the parent would be 0775,
  // group-writable, and could be refused for that instead. Mode 0700 leaves the unreadable file as
  // the fault to report.
  std::filesystem::permissions(dir.file("config/orvante"), std::filesystem::perms::owner_all);
  try {
    readUserSettings(lookup());
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(configPath() + ": cannot be read", 0), 0u)
        << error.what();
  }
}

}  // namespace
}  // namespace orvante::test
