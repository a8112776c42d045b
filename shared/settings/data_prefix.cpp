/*
 * Works out the text put in front of the data file names, together with a note of where it came
 * from. The environment is read first; when CAL is unset, the account's home directory and the
 * config file fill in what it lacks. The choice itself is made in resolveDataPrefix from values
 * already gathered, and its only look at the system is whether a path is a directory.
 */
#include "shared/settings/data_prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "shared/store/data_dir.h"

namespace orvante {
namespace {

constexpr char kSeparator = '/';
constexpr const char* kUserDataBelowHome = "/.local/share";
constexpr std::string_view kConfigOriginLead = "data in ";

bool namesDirectory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

std::string withSeparator(std::string directory) {
  if (directory.empty() || directory.back() != kSeparator) directory += kSeparator;
  return directory;
}

// HOME, or the home directory of the account when HOME is unset or empty.
std::optional<std::string> homeOrAccount(std::optional<std::string> home) {
  if (home && !home->empty()) return home;
  if (const passwd* account = ::getpwuid(::getuid());
      account != nullptr && account->pw_dir != nullptr && *account->pw_dir != '\0') {
    return std::string(account->pw_dir);
  }
  // Still unset or empty here; defaultDataPrefix treats both as no home.
  return home;
}

// The config file's data key, when CAL leaves it to the file.
std::optional<FileSetting> configDataOf(const EnvironmentLookup& environment) {
  try {
    return readConfigFile(environment).data;
  } catch (const SettingsError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string defaultDataPrefix(const PrefixSources& sources) {
  // A relative XDG_DATA_HOME is to be ignored, as is an empty one.
  if (sources.xdgDataHome && !sources.xdgDataHome->empty() &&
      sources.xdgDataHome->front() == kSeparator) {
    return withSeparator(*sources.xdgDataHome) + kSuiteDataDirectory + kSeparator;
  }
  if (sources.home && !sources.home->empty()) {
    std::string home = *sources.home;
    while (home.size() > 1 && home.back() == kSeparator) home.pop_back();
    // A HOME of "/" is cleared so that the result starts with one separator:
    // "/.local/share/orvante/".
    if (home == "/") home.clear();
    return home + kUserDataBelowHome + kSeparator + kSuiteDataDirectory + kSeparator;
  }
  return "";
}

bool fromConfigFile(const DataPrefix& where) {
  // Rests on the lead text resolveDataPrefix puts before the config file's origin, so both must
  // keep using the same constant.
  return where.origin.starts_with(kConfigOriginLead);
}

DataPrefix resolveDataPrefix(const PrefixSources& sources,
                             const std::optional<FileSetting>& configData) {
  if (sources.cal) {
    const std::string& value = *sources.cal;
    // With "/srv/jobs" an existing directory the prefix becomes "/srv/jobs/"; without the
    // separator the files would land beside it, as "/srv/jobsCURDAT.OVT".
    if (!value.empty() && value.back() != kSeparator && namesDirectory(value)) {
      return {withSeparator(value), std::string(kDataDirVariable) + ", a directory"};
    }
    return {value, kDataDirVariable};
  }
  if (configData) {
    const std::string& value = configData->value;
    std::string origin = std::string(kConfigOriginLead) + configData->origin;
    // back() needs a value that is not empty; parseConfigFile refuses empty ones.
    if (value.back() != kSeparator && namesDirectory(value)) return {withSeparator(value), origin};
    return {value, origin};
  }
  // The same test as in defaultDataPrefix; the two must agree, or the origin would name the wrong
  // variable.
  bool fromXdg = sources.xdgDataHome && !sources.xdgDataHome->empty() &&
                 sources.xdgDataHome->front() == kSeparator;
  return {defaultDataPrefix(sources), fromXdg ? kXdgDataHomeVariable : kHomeVariable};
}

DataPrefix dataPrefix(const EnvironmentLookup& environment) {
  PrefixSources sources{environment(kDataDirVariable), environment(kXdgDataHomeVariable),
                        environment(kHomeVariable)};
  if (sources.cal) return resolveDataPrefix(sources);
  sources.home = homeOrAccount(sources.home);
  return resolveDataPrefix(sources, configDataOf(environment));
}

DataPrefix dataPrefixFromProcess() {
  return dataPrefix(processEnvironment());
}

}  // namespace orvante
