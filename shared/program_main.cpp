#include "shared/program_main.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/command_line.h"
#include "shared/console/terminal_backend.h"
#include "shared/exit_status.h"
#include "shared/settings/data_prefix.h"
#include "shared/settings/user_settings.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

std::string whereFrom(const DataPrefix& where) {
  if (where.origin == kXdgDataHomeVariable) return "CAL is not set; from XDG_DATA_HOME";
  if (where.origin == kHomeVariable) return "CAL is not set; from HOME";
  if (where.prefix.empty()) return "CAL is empty: the current directory";
  return "from " + where.origin;
}

std::string dataDirectoryLine(const DataPrefix& where) {
  if (where.prefix.empty() || where.prefix.back() == '/') {
    std::string shown = where.prefix.empty() ? "./" : shownValue(where.prefix);
    return "Data directory now: " + shown + " (" + whereFrom(where) + ")\n";
  }
  return "Data files now: " + shownValue(where.prefix) + "CURDAT.OVT and the others (" +
         whereFrom(where) + ")\n";
}

// The settings in use and where each came from, or what is wrong with the
// config file.
std::string settingsLines(const ProgramInfo& info) {
  try {
    return settingsInUseText(readUserSettings(processEnvironment()), info.printsOut);
  } catch (const SettingsError& error) {
    return std::string("Config file: ") + error.what() + "\n";
  }
}

}  // namespace

std::string helpText(const ProgramInfo& info) {
  std::string text = std::string("Usage: ") + info.name + " [OPTION]\n" + info.summary +
                     ".\n"
                     "Runs full screen in a terminal of at least 80 columns by 25 rows.\n"
                     "\n" +
                     dataDirectoryLine(dataPrefixFromProcess()) + settingsLines(info) +
                     "\n"
                     "Settings: the config file ${XDG_CONFIG_HOME:-~/.config}/orvante/config\n"
                     "holds key = value lines and # comments; each variable below wins over\n"
                     "its key.\n"
                     "  data = DIR     the data directory (or prefix), as CAL names it\n";
  if (info.printsOut) {
    text +=
        "  printer = Q    the print queue for lp -d; file:PATH appends the raw\n"
        "                 printer stream to PATH instead (as ORV_PRINTER does)\n";
  }
  text +=
      "  color = C      auto (the default) or never: attributes only, no colour\n"
      "  vdir = DIR     the calendar directory (vdir) every job is kept in step with\n"
      "\n"
      "Environment:\n"
      "  CAL            an existing data directory (CAL=$HOME/orvante), or a\n"
      "                 prefix put in front of every data file name\n"
      "                 (CAL=$HOME/orvante/ or CAL=$HOME/work-); set but empty:\n"
      "                 the current directory\n"
      "  XDG_DATA_HOME  with CAL and data unset, the data directory is\n"
      "                 $XDG_DATA_HOME/orvante/, or ~/.local/share/orvante/\n"
      "                 when XDG_DATA_HOME is unset\n";
  if (info.printsOut) {
    text +=
        "  ORV_PRINTER    a file to which printer output is appended as raw bytes;\n"
        "                 when neither it nor printer is set, printouts go to the\n"
        "                 print spooler (lp), or into a PRINTOUT-*.TXT file in the\n"
        "                 data directory when that fails\n";
  }
  text +=
      "  NO_COLOR       set and not empty: as color = never\n"
      "  ORVANTE_VDIR   the calendar directory, over vdir\n";
  text += "\nOptions:\n";
  text +=
      "  -h, --help     show this help and end\n"
      "  --version      show the version and end\n"
      "\n";
  if (info.commandLineHelp != nullptr) text += info.commandLineHelp() + "\n";
  text += "See the manual page " + std::string(info.name) + "(1).\n";
  return text;
}

namespace {

void printHelp(const ProgramInfo& info) {
  std::fputs(helpText(info).c_str(), stdout);
}

void printError(const ProgramInfo& info, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
}

constexpr std::array<OptionSpec, 2> kEveryProgramOptions = {{{"help"}, {"version"}}};

// --help and --version (and "--", which ends no options); returns the exit
// status when the arguments settle the run, or -1 to go on.
int answerArguments(int argc, char** argv, const ProgramInfo& info) {
  if (argc <= 1) return -1;
  std::vector<std::string> arguments = argumentsOf(argc, argv);
  ParsedOptions options;
  try {
    options = parseOptions(arguments, kEveryProgramOptions);
    if (options.has("help") && options.has("version")) {
      throw UsageError("--help and --version go one at a time");
    }
  } catch (const UsageError& error) {
    printError(info, std::string(error.what()) + " (the program takes only --help and --version" +
                         (info.commandLine != nullptr ? " besides the options --help shows" : "") +
                         "; see " + info.name + " --help)");
    return kExitUsage;
  }
  if (options.has("help")) {
    printHelp(info);
    return kExitOk;
  }
  if (options.has("version")) {
    std::printf("%s (ORVANTE) %s\n", info.name, kSuiteVersion);
    return kExitOk;
  }
  return -1;
}

// A config file that cannot be read or holds a bad setting, as a message;
// empty when the settings are good.
std::string settingsFault() {
  try {
    readUserSettings(processEnvironment());
    return "";
  } catch (const SettingsError& error) {
    return error.what();
  }
}

}  // namespace

int programMain(int argc, char** argv, const ProgramInfo& info,
                const std::function<int(Console&)>& program) {
  // A write beyond a file-size limit then fails like one on a full disk,
  // which every save reports, instead of ending the program on the spot:
  // the commands without the screen save too.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments = argumentsOf(argc, argv);
  // -h or --help among the options asks for the help, whatever else is
  // given, as GNU programs answer it.
  if (asksForHelp(arguments)) {
    printHelp(info);
    return kExitOk;
  }
  // Help and the version are there even when the settings are not good;
  // nothing else starts on a half-read setting.
  if (std::string fault = settingsFault(); !fault.empty() && !isHelpOrVersion(arguments)) {
    printError(info, fault);
    return kExitUsage;
  }
  if (argc > 1 && info.commandLine != nullptr) {
    if (int status = info.commandLine(argc, argv); status != kNotACommandLineRun) return status;
  }
  if (int status = answerArguments(argc, argv, info); status >= 0) return status;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    printError(info, "needs a terminal: standard input and output must be a terminal");
    return kExitFailure;
  }
  std::unique_ptr<TerminalBackend> backend;
  try {
    backend = std::make_unique<TerminalBackend>();
  } catch (const std::exception& error) {
    printError(info, error.what());
    return kExitFailure;
  }
  int status = kExitFailure;
  std::string failure;
  Console console(*backend);
  try {
    status = program(console);
  } catch (const HangUpRequested&) {
    status = kExitHangUp;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unexpected internal error";
  }
  backend->restore();
  // Whatever the program made of it (a save, a message), a run that a signal
  // ended ends as a shell expects of one.
  if (backend->endingSignal() != 0) status = exitStatusAfterSignal(backend->endingSignal());
  if (!console.closingLine().empty()) std::printf("%s\n", console.closingLine().c_str());
  if (!failure.empty()) {
    printError(info, failure);
    status = kExitFailure;
  }
  // The program's own ending message says more than the backend's report of
  // a failed hand-over, so only one of them is printed.
  if (!console.exitMessage().empty()) {
    printError(info, console.exitMessage());
    if (status == kExitOk) status = kExitFailure;
  } else if (!backend->handOverFailure().empty()) {
    printError(info, backend->handOverFailure());
    if (status == kExitOk) status = kExitFailure;
  }
  return status;
}

}  // namespace orvante
