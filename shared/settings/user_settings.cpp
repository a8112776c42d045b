/*
 * Finds, checks and reads the config file, then lays the environment variables over it to give the
 * settings in use. readConfigFile opens the file, checks who else may write to it, parses the text
 * and only then expands paths; readUserSettings merges the result with the environment. Faults
 * travel as SettingsError with the file, and for a bad line its number, in the message. Each value
 * keeps its origin beside it, which the messages and the settings text show.
 */
#include "shared/settings/user_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shared/store/stranger_access.h"
#include "shared/store/unique_fd.h"
#include "shared/text/nearest_name.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr char kSeparator = '/';
constexpr char kComment = '#';
// The carriage return is among the blanks so that a file with CRLF line ends reads the same as one
// with plain newlines.
constexpr std::string_view kBlanks = " \t\r";
constexpr const char* kConfigBelowHome = "/.config";
constexpr const char* kConfigFileName = "/orvante/config";
constexpr const char* kStateBelowHome = "/.local/state";
constexpr const char* kSuiteStateDirectory = "/orvante";
constexpr const char* kHomeName = "HOME";

constexpr std::string_view kDataKey = "data";
constexpr std::string_view kPrinterKey = "printer";
constexpr std::string_view kVdirKey = "vdir";
constexpr std::string_view kColorKey = "color";
constexpr std::array<std::string_view, 4> kKeys = {kDataKey, kPrinterKey, kVdirKey, kColorKey};

constexpr std::string_view kColorAuto = "auto";
constexpr std::string_view kColorNever = "never";
// Characters a print queue's name cannot hold.
constexpr std::string_view kNotInQueueNames = " \t/#";

// The result is a view into the given text and copies nothing, so that text must outlive it.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Where a setting came from, as the messages and --help show it.
std::string lineOrigin(const std::string& path, int line) {
  // parseConfigFile searches an origin for ", line " to cut out the line number, so a change of
  // this wording must be made there too.
  return shownValue(path) + ", line " + std::to_string(line);
}

// The home directory: HOME, else the account's.
std::optional<std::string> homeDirectory(const EnvironmentLookup& environment) {
  std::optional<std::string> home = environment(kHomeName);
  // An empty HOME counts as unset and falls through to the account's entry.
  if (home && !home->empty()) return home;
  if (const passwd* account = ::getpwuid(::getuid());
      account != nullptr && account->pw_dir != nullptr && *account->pw_dir != '\0') {
    return std::string(account->pw_dir);
  }
  return std::nullopt;
}

// Why value is no good for key; empty when it is good.
std::string valueFault(std::string_view key, std::string_view value) {
  // Refusing an empty value for every key lets later code, such as fullPath, look at the first
  // character without a test of its own.
  if (value.empty()) return "needs a value";
  if (key == kColorKey && value != kColorAuto && value != kColorNever) {
    return "is 'auto' or 'never', not '" + shownValue(value) + "'";
  }
  if (key == kPrinterKey) {
    // A printer value is either "file:" and a path or the name of a queue. The queue rules are
    // skipped for the first kind, since a path may well hold blanks and slashes.
    if (value.starts_with(kPrinterFilePrefix)) {
      if (value.size() == kPrinterFilePrefix.size()) return "file: needs a file name after it";
    } else if (value.find_first_of(kNotInQueueNames) != std::string_view::npos) {
      return "names a print queue, which has no blank, '/' or '#' ('" + shownValue(value) +
             "'; file:PATH names a file)";
    }
  }
  return "";
}

// A key that matches none of the tests ends up in the color slot, so a key added to kKeys needs
// its own line here. parseConfigFile checks the key against kKeys before it calls this.
std::optional<FileSetting>& slotOf(ConfigFile& file, std::string_view key) {
  if (key == kDataKey) return file.data;
  if (key == kPrinterKey) return file.printer;
  if (key == kVdirKey) return file.vdir;
  return file.color;
}

std::string unknownKeyMessage(const std::string& where, std::string_view key) {
  std::string message = where + ": unknown key '" + shownValue(key) + "'";
  std::string nearest = nearestName(key, kKeys);
  if (!nearest.empty()) return message + " (did you mean '" + nearest + "'?)";
  return message + " (the keys are data, printer, vdir and color)";
}

// "~/" at the start of a path is the home directory, as in a shell.
std::string expandHome(const std::string& value, const EnvironmentLookup& environment) {
  // With HOME=/home/u, "~/jobs" loses its first character and becomes "/home/u/jobs", and "~"
  // alone becomes "/home/u". A form such as "~ann/jobs" is not expanded and stays as it is, and so
  // does "~/" when no home directory is known; fullPath then refuses them for not starting with a
  // separator.
  if (value != "~" && !value.starts_with("~/")) return value;
  std::optional<std::string> home = homeDirectory(environment);
  return home ? *home + value.substr(1) : value;
}

// Reads all of fd into text; 0, or the errno of the failure.
int readWhole(int fd, std::string& text) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  // Opening a directory for reading succeeds, so it is told apart here and reported under its own
  // error.
  if (S_ISDIR(status.st_mode)) return EISDIR;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read broken off by a signal before it got any bytes is no failure and is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The path a setting names, "~/" expanded; one that is neither absolute nor
// from the home directory would depend on where a program is started.
std::string fullPath(std::string_view key, const FileSetting& setting,
                     const EnvironmentLookup& environment) {
  std::string path = expandHome(setting.value, environment);
  // The test is made on the expanded path, while the message shows the value as it was written in
  // the file.
  if (path.front() != kSeparator) {
    throw SettingsError(setting.origin + ": " + std::string(key) +
                        " names a path from / or ~/, not '" + shownValue(setting.value) + "'");
  }
  return path;
}

// Refuses a config file another user could change, or one in a directory
// where another user could put a file of their own in its place: its
// settings name where the programs write. What is no plain file (a
// directory, /dev/null) is left to the reading.
void checkConfigFileAccess(int fd, const std::string& path) {
  const std::string shown = shownValue(path);
  struct stat status {};
  // Asks about the open descriptor and not the path, so that the file judged is the one readWhole
  // reads afterwards.
  if (::fstat(fd, &status) != 0) {
    throw SettingsError(shown + ": cannot be read (" + std::strerror(errno) + ")");
  }
  if (std::optional<StrangerAccess> access =
          S_ISREG(status.st_mode) ? strangerAccess(shown, status, kGroupOrOthersWrite)
                                  : std::nullopt) {
    throw SettingsError(
        shown + ": the config file " + access->why +
        ", so another user could change the settings in it; to fix it: " + access->remedy);
  }
  // For "/home/u/.config/orvante/config" this is "/home/u/.config/orvante". The lower bound of 1
  // keeps "/" for a file directly below the root, where the last separator is at position 0.
  const std::string directory = path.substr(0, std::max<std::size_t>(path.rfind(kSeparator), 1));
  if (::stat(directory.c_str(), &status) != 0) return;
  const std::string shownDirectory = shownValue(directory);
  if (std::optional<StrangerAccess> access =
          strangerAccess(shownDirectory, status, kGroupOrOthersWrite)) {
    throw SettingsError(
        shownDirectory + ": the directory of the config file " + access->why +
        ", so another user could put other settings in it; to fix it: " + access->remedy);
  }
}

}  // namespace

ColorSetting ConfigFile::colorValue() const {
  // A file without a color key gives Auto, the same as one that says "auto".
  return color && color->value == kColorNever ? ColorSetting::Never : ColorSetting::Auto;
}

std::string configFilePath(const EnvironmentLookup& environment) {
  std::optional<std::string> xdg = environment(kXdgConfigHomeVariable);
  // A relative or empty XDG_CONFIG_HOME is passed over, and the home directory is used as if it
  // were unset.
  if (xdg && !xdg->empty() && xdg->front() == kSeparator) {
    while (xdg->size() > 1 && xdg->back() == kSeparator) xdg->pop_back();
    return *xdg + kConfigFileName;
  }
  std::optional<std::string> home = homeDirectory(environment);
  if (!home) return "";
  std::string base = *home;
  while (!base.empty() && base.back() == kSeparator) base.pop_back();
  return base + kConfigBelowHome + kConfigFileName;
}

// Takes the same steps as configFilePath, with XDG_STATE_HOME and ".local/state" in place of the
// config names, and is likewise empty without a home directory.
std::string stateDirectoryPath(const EnvironmentLookup& environment) {
  std::optional<std::string> xdg = environment(kXdgStateHomeVariable);
  if (xdg && !xdg->empty() && xdg->front() == kSeparator) {
    while (xdg->size() > 1 && xdg->back() == kSeparator) xdg->pop_back();
    return *xdg + kSuiteStateDirectory;
  }
  std::optional<std::string> home = homeDirectory(environment);
  if (!home) return "";
  std::string base = *home;
  while (!base.empty() && base.back() == kSeparator) base.pop_back();
  return base + kStateBelowHome + kSuiteStateDirectory;
}

std::string runStateDirectoryPath(const EnvironmentLookup& environment) {
  std::optional<std::string> runtime = environment(kXdgRuntimeDirVariable);
  if (runtime && !runtime->empty() && runtime->front() == kSeparator) {
    while (runtime->size() > 1 && runtime->back() == kSeparator) runtime->pop_back();
    return *runtime + kSuiteStateDirectory;
  }
  // Without an absolute XDG_RUNTIME_DIR the state directory serves instead, so the result is empty
  // only when that one is.
  return stateDirectoryPath(environment);
}

// Takes one line at a time off the front of text. The first bad line ends the parsing with a
// SettingsError, so a caller gets no half-filled result. Paths are left as written here;
// readConfigFile expands them.
ConfigFile parseConfigFile(const std::string& path, std::string_view text) {
  ConfigFile file;
  file.path = path;
  file.found = true;
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // For a last line without a newline, end is npos and substr takes all that is left.
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and comments are skipped, so that the number matches what an
    // editor shows.
    ++lineNumber;
    if (line.empty() || line.front() == kComment) continue;
    const std::string where = lineOrigin(path, lineNumber);
    // Only the first '=' divides the line, so "data = /srv/a=b" gives the value "/srv/a=b". A '#'
    // after the start of the line is part of the value too and begins no comment.
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      throw SettingsError(where + ": '" + shownValue(line) +
                          "' is no setting (a line is key = value, or a # comment)");
    }
    std::string_view key = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
      throw SettingsError(unknownKeyMessage(where, key));
    }
    if (std::string fault = valueFault(key, value); !fault.empty()) {
      throw SettingsError(where + ": " + std::string(key) + " " + fault);
    }
    std::optional<FileSetting>& slot = slotOf(file, key);
    if (slot) {
      throw SettingsError(where + ": " + std::string(key) + " is set a second time (first at " +
                          slot->origin.substr(slot->origin.rfind(", line ") + 2) + ")");
    }
    slot = FileSetting{std::string(value), where};
  }
  return file;
}

ConfigFile readConfigFile(const EnvironmentLookup& environment) {
  ConfigFile file;
  file.path = configFilePath(environment);
  if (file.path.empty()) return file;
  UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
  // A missing file is no error: the result has no settings and found is not set, but it keeps the
  // path so that the settings text can say where the file was looked for.
  if (!fd && (errno == ENOENT || errno == ENOTDIR)) return file;
  if (fd) checkConfigFileAccess(fd.get(), file.path);
  std::string text;
  // When the open failed, errno still holds its cause, as nothing before this line makes another
  // system call in that case. A call put in between could overwrite it.
  if (int error = fd ? readWhole(fd.get(), text) : errno; error != 0) {
    throw SettingsError(shownValue(file.path) + ": cannot be read (" + std::strerror(error) + ")");
  }
  ConfigFile read = parseConfigFile(file.path, text);
  if (read.data) read.data->value = fullPath(kDataKey, *read.data, environment);
  if (read.vdir) read.vdir->value = fullPath(kVdirKey, *read.vdir, environment);
  // "file:" is taken off, the path behind it expanded and the lead put back: "file:~/out" becomes
  // "file:/home/u/out". The name of a queue stays untouched.
  if (read.printer && read.printer->value.starts_with(kPrinterFilePrefix)) {
    FileSetting file{read.printer->value.substr(kPrinterFilePrefix.size()), read.printer->origin};
    read.printer->value =
        std::string(kPrinterFilePrefix) + fullPath(kPrinterKey, file, environment);
  }
  return read;
}

EnvironmentLookup processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // Unset and empty are kept apart because CAL set to an empty text has a meaning of its own.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// The config file is read first, so a fault in it throws even when the environment would override
// the setting concerned. A variable that is set but empty does not override the file.
UserSettings readUserSettings(const EnvironmentLookup& environment) {
  UserSettings settings;
  settings.file = readConfigFile(environment);
  const ConfigFile& file = settings.file;
  if (std::optional<std::string> printer = environment(kPrinterVariable);
      printer && !printer->empty()) {
    // The variable holds a bare path, so "file:" is put in front to give it the form the config
    // file uses. It does not pass through fullPath, so a relative path stays relative.
    settings.printer =
        EffectiveSetting{std::string(kPrinterFilePrefix) + *printer, kPrinterVariable};
  } else if (file.printer) {
    settings.printer = EffectiveSetting{file.printer->value, file.printer->origin};
  }
  if (std::optional<std::string> vdir = environment(kVdirVariable); vdir && !vdir->empty()) {
    settings.vdir = EffectiveSetting{*vdir, kVdirVariable};
  } else if (file.vdir) {
    settings.vdir = EffectiveSetting{file.vdir->value, file.vdir->origin};
  }
  // Any value of NO_COLOR but an empty one asks for no colour.
  if (std::optional<std::string> noColor = environment(kNoColorVariable);
      noColor && !noColor->empty()) {
    settings.color = ColorSetting::Never;
    settings.colorOrigin = kNoColorVariable;
  } else if (file.color) {
    settings.color = file.colorValue();
    settings.colorOrigin = file.color->origin;
  }
  return settings;
}

ColorSetting colorSetting() {
  try {
    return readUserSettings(processEnvironment()).color;
  } catch (const SettingsError&) {
    return ColorSetting::Auto;
  }
}

// Gives no directory when the settings cannot be read, as when none is set, so a caller that must
// tell these apart has to call readUserSettings. Trailing separators are dropped, "/srv/cal/"
// becoming "/srv/cal", but "/" alone stays.
std::optional<std::string> vdirSetting(const EnvironmentLookup& environment) {
  std::optional<EffectiveSetting> setting;
  try {
    setting = readUserSettings(environment).vdir;
  } catch (const SettingsError&) {
    return std::nullopt;
  }
  if (!setting || setting->value.empty()) return std::nullopt;
  std::string value = setting->value;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

// Builds whole lines, each with its newline, so that helpText can append them as they are. Paths
// and values go through shownValue first.
std::string settingsInUseText(const UserSettings& settings, bool printsOut) {
  std::string text;
  if (settings.file.path.empty()) {
    text += "Config file: none (no home directory)\n";
  } else {
    text += "Config file: " + shownValue(settings.file.path) +
            (settings.file.found ? "" : " (none there)") + "\n";
  }
  // A program that does not print gets no printer line, even when a printer is set.
  if (printsOut && settings.printer) {
    text += "Printer now: " + shownValue(settings.printer->value) + " (from " +
            settings.printer->origin + ")\n";
  } else if (printsOut) {
    text += "Printer now: the print spooler's default queue (lp)\n";
  }
  // An empty colorOrigin means that neither NO_COLOR nor the config file chose, which is how a
  // default "auto" is told from one written in the file.
  text +=
      std::string("Colour now: ") + (settings.color == ColorSetting::Never ? "never" : "auto") +
      (settings.colorOrigin.empty() ? " (the default)" : " (from " + settings.colorOrigin + ")") +
      "\n";
  if (settings.vdir) {
    text += "Calendar directory now: " + shownValue(settings.vdir->value) + " (from " +
            settings.vdir->origin + ")\n";
  }
  return text;
}

}  // namespace orvante
