// Where the data files are: CAL, XDG_DATA_HOME and HOME.
#include "shared/settings/data_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

using std::nullopt;

// Checks how the folder or file-name prefix for the data is chosen from three optional values,
// CAL, XDG_DATA_HOME and HOME, in that order of precedence. The table runs resolveDataPrefix on
// values given directly, comparing the prefix and the origin reported with it; a second test uses
// a real temporary directory, since the result depends on what exists on disk. The last goes
// through a console's environment lookup instead.
struct PrefixCase {
  const char* name;
  PrefixSources sources;
  std::string prefix;
  std::string origin;
};

TEST(DataPrefix, FromCalXdgDataHomeAndHome) {
  // The sources stand in the order CAL, XDG_DATA_HOME, HOME. Unset (nullopt) and empty differ for
  // CAL, where empty picks the current directory, but not for XDG_DATA_HOME. With nothing known
  // the origin still reads HOME.
  const PrefixCase cases[] = {
      {"CAL unset, XDG_DATA_HOME unset",
       {nullopt, nullopt, "/home/ann"},
       "/home/ann/.local/share/orvante/",
       "HOME"},
      {"CAL unset, XDG_DATA_HOME set",
       {nullopt, "/data/ann", "/home/ann"},
       "/data/ann/orvante/",
       "XDG_DATA_HOME"},
      {"XDG_DATA_HOME with a trailing separator",
       {nullopt, "/data/ann/", "/home/ann"},
       "/data/ann/orvante/",
       "XDG_DATA_HOME"},
      {"XDG_DATA_HOME empty counts as unset",
       {nullopt, "", "/home/ann"},
       "/home/ann/.local/share/orvante/",
       "HOME"},
      {"XDG_DATA_HOME relative is ignored",
       {nullopt, "data", "/home/ann"},
       "/home/ann/.local/share/orvante/",
       "HOME"},
      {"HOME with a trailing separator",
       {nullopt, nullopt, "/home/ann/"},
       "/home/ann/.local/share/orvante/",
       "HOME"},
      {"HOME is the root", {nullopt, nullopt, "/"}, "/.local/share/orvante/", "HOME"},
      {"neither known: the current directory", {nullopt, nullopt, nullopt}, "", "HOME"},
      {"CAL set wins over both", {"/srv/jobs/", "/data/ann", "/home/ann"}, "/srv/jobs/", "CAL"},
      {"CAL set empty: the current directory", {"", "/data/ann", "/home/ann"}, "", "CAL"},
      {"CAL a prefix of file names",
       {"/nonexistent/work-", nullopt, "/home/ann"},
       "/nonexistent/work-",
       "CAL"},
      {"CAL a directory that does not exist yet",
       {"/nonexistent/orvante", nullopt, "/h"},
       "/nonexistent/orvante",
       "CAL"},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataPrefix found = resolveDataPrefix(c.sources);
    EXPECT_EQ(found.prefix, c.prefix);
    EXPECT_EQ(found.origin, c.origin);
  }
}

TEST(DataPrefix, CalNamingAnExistingDirectoryGetsItsSeparator) {
  TempDataDir dir;
  DataPrefix found = resolveDataPrefix({dir.path(), nullopt, "/home/ann"});
  EXPECT_EQ(found.prefix, dir.path() + "/");
  EXPECT_EQ(found.origin, "CAL, a directory");
  // A value that already ends in its separator must not get a second one.
  EXPECT_EQ(resolveDataPrefix({dir.prefix(), nullopt, nullopt}).prefix, dir.prefix());
  // A file of that name is no directory: the value stays a prefix.
  dir.write("plain", "");
  // Appending a separator here would turn the prefix of file names into a path below a plain file.
  EXPECT_EQ(resolveDataPrefix({dir.file("plain"), nullopt, nullopt}).prefix, dir.file("plain"));
}

TEST(DataPrefix, FromTheConsolesEnvironment) {
  HeadlessBackend backend;
  backend.setEnv("XDG_DATA_HOME", "/data/ann");
  backend.setEnv("HOME", "/home/ann");
  Console console(backend);
  EXPECT_EQ(dataPrefix(console.environmentLookup()).prefix, "/data/ann/orvante/");
  // Set but empty, CAL still wins over the XDG_DATA_HOME set above. The same console is asked
  // again, so the lookup has to see changes made after it was built.
  backend.setEnv("CAL", "");
  EXPECT_EQ(dataPrefix(console.environmentLookup()).prefix, "");
  backend.setEnv("CAL", "/srv/jobs/");
  EXPECT_EQ(dataPrefix(console.environmentLookup()).prefix, "/srv/jobs/");
}

}  // namespace
}  // namespace orvante::test
