// Where the data files are: the prefix put in front of every data file name.
// CAL, when it is set (even to an empty text), names it; a value without a
// trailing separator that names an existing directory is that directory.
// Without CAL the config file's data key names it the same way; without
// either the data files live in the user's data directory,
// ${XDG_DATA_HOME:-$HOME/.local/share}/orvante/.
#pragma once

#include <optional>
#include <string>

#include "shared/settings/user_settings.h"

namespace orvante {

inline constexpr const char* kXdgDataHomeVariable = "XDG_DATA_HOME";
inline constexpr const char* kHomeVariable = "HOME";
inline constexpr const char* kSuiteDataDirectory = "orvante";

// The values of CAL, XDG_DATA_HOME and HOME, each empty when unset.
struct PrefixSources {
  std::optional<std::string> cal;
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
};

struct DataPrefix {
  std::string prefix;  // put directly in front of every data file name
  // How it was found, for --help and orvfix: "CAL", "CAL, a directory",
  // the config file and line, "XDG_DATA_HOME" or "HOME".
  std::string origin;
};

// The default data directory of the suite, with its trailing separator:
// XDG_DATA_HOME/orvante/ when that is an absolute path, else
// HOME/.local/share/orvante/; empty when neither is known.
std::string defaultDataPrefix(const PrefixSources& sources);

// Whether the prefix was named by the config file.
bool fromConfigFile(const DataPrefix& where);

// The prefix the programs use, from the three variables and the config
// file's data key.
DataPrefix resolveDataPrefix(const PrefixSources& sources,
                             const std::optional<FileSetting>& configData = std::nullopt);

// The prefix from the environment (HOME unset: the home directory of the
// user's account) and the config file it names. A config file that cannot be
// read or holds a bad setting is left out here: every program refuses to
// start on one before it asks where the data files are.
DataPrefix dataPrefix(const EnvironmentLookup& environment);
// The same from this process's environment.
DataPrefix dataPrefixFromProcess();

}  // namespace orvante
