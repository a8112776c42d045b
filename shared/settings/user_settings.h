// shared/settings: where the data are and how the user wants the programs:
// the config file, the environment and the data-file prefix.
//
// The user's settings: the config file
// ${XDG_CONFIG_HOME:-$HOME/.config}/orvante/config, plain "key = value" lines
// with "#" comment lines, and the environment variables, which win over the
// file: CAL over data, ORV_PRINTER over printer, ORVANTE_VDIR over vdir,
// NO_COLOR over color. A file that is missing sets nothing; one with an
// unknown key or a bad value stops every program before it starts.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvante {

inline constexpr const char* kXdgConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kXdgStateHomeVariable = "XDG_STATE_HOME";
inline constexpr const char* kXdgRuntimeDirVariable = "XDG_RUNTIME_DIR";
inline constexpr const char* kPrinterVariable = "ORV_PRINTER";
inline constexpr const char* kVdirVariable = "ORVANTE_VDIR";
inline constexpr const char* kNoColorVariable = "NO_COLOR";
// A printer setting beginning with this names a file for the raw stream;
// any other names a print queue (lp -d).
inline constexpr std::string_view kPrinterFilePrefix = "file:";

enum class ColorSetting { Auto, Never };

// A value set by the file, with where: "/home/ann/.config/orvante/config,
// line 3".
struct FileSetting {
  std::string value;
  std::string origin;
};

// A setting as a program uses it: its value and where it came from (a
// variable's name or the file and line).
struct EffectiveSetting {
  std::string value;
  std::string origin;
};

struct ConfigFile {
  std::string path;    // where the file is looked for (empty: no home to look in)
  bool found = false;  // it exists and was read
  std::optional<FileSetting> data;
  std::optional<FileSetting> printer;
  std::optional<FileSetting> vdir;
  std::optional<FileSetting> color;
  // The color key's value; Auto when the file does not set it.
  ColorSetting colorValue() const;
};

// An unknown key, a bad value, a line that is no setting, or a file that
// cannot be read; the message names the file, the line and the key.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The value of an environment variable, nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// Where the config file is: XDG_CONFIG_HOME/orvante/config when that is an
// absolute path, else HOME/.config/orvante/config (the account's home when
// HOME is unset); empty when no home is known.
std::string configFilePath(const EnvironmentLookup& environment);

// The suite's state directory (what the programs keep for themselves between
// runs, not data): XDG_STATE_HOME/orvante when that is an absolute path,
// else HOME/.local/state/orvante (the account's home when HOME is unset);
// empty when no home is known.
std::string stateDirectoryPath(const EnvironmentLookup& environment);

// Where a run keeps what only the user's next runs need, and what may go
// with the login session: XDG_RUNTIME_DIR/orvante when that is an absolute
// path, else the state directory (stateDirectoryPath); empty when neither is
// known.
std::string runStateDirectoryPath(const EnvironmentLookup& environment);

// Reads the text of a config file (path for the messages). Throws
// SettingsError.
ConfigFile parseConfigFile(const std::string& path, std::string_view text);
// Reads the config file the environment names; a missing one sets nothing.
// Throws SettingsError.
ConfigFile readConfigFile(const EnvironmentLookup& environment);

// The environment of this process.
EnvironmentLookup processEnvironment();

// The settings in use, the environment over the file.
struct UserSettings {
  ConfigFile file;
  std::optional<EffectiveSetting> printer;  // nothing: the default spooler queue
  std::optional<EffectiveSetting> vdir;     // nothing: no calendar directory
  ColorSetting color = ColorSetting::Auto;
  std::string colorOrigin;  // NO_COLOR, the file and line, or empty for the default
};
// Throws SettingsError.
UserSettings readUserSettings(const EnvironmentLookup& environment);

// The vdir in use, the calendar directory to merge the jobs with:
// ORVANTE_VDIR, else the file's vdir, without the separators after it;
// nothing when neither names one (or the file is bad, which every program
// has refused before it gets here).
std::optional<std::string> vdirSetting(const EnvironmentLookup& environment);

// The colour setting in use: Never for NO_COLOR (set, not empty) or
// color = never in the file, else Auto.
ColorSetting colorSetting();

// Lines for --help: each setting in use and where it came from (the printer
// only for a program that prints).
std::string settingsInUseText(const UserSettings& settings, bool printsOut);

}  // namespace orvante
