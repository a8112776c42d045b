#include "program_main.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal_backend.h"

namespace orvante {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Ended by a hang-up that the program did not handle itself: 128 + SIGHUP.
constexpr int kExitHangUp = 129;

void printHelp(const ProgramInfo& info) {
  std::printf(
      "Usage: %s [--help | --version]\n"
      "%s.\n"
      "Runs full screen in a terminal of at least 80 columns by 25 rows.\n"
      "\n"
      "Settings (environment variables):\n"
      "  CAL          the data directory, used as a prefix of every data file name,\n"
      "               so it ends with a slash (for example CAL=$HOME/orvante/)\n"
      "  ORV_PRINTER  a file to which printer output is appended as raw bytes;\n"
      "               when unset, printouts go to the print spooler (lp), or into\n"
      "               a PRINTOUT-*.TXT file in the data directory when that fails\n"
      "\n"
      "Options:\n"
      "  --help       show this help and end\n"
      "  --version    show the version and end\n",
      info.name, info.summary);
}

void printError(const ProgramInfo& info, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
}

// --help and --version; returns the exit status when the arguments settle
// the run, or -1 to go on.
int answerArguments(int argc, char** argv, const ProgramInfo& info) {
  if (argc <= 1) return -1;
  std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") {
    printHelp(info);
    return 0;
  }
  if (argc == 2 && argument == "--version") {
    std::printf("%s (ORVANTE) %s\n", info.name, kSuiteVersion);
    return 0;
  }
  printError(info, "unknown argument '" + std::string(argc == 2 ? argument : argv[argc - 1]) +
                       "' (the program takes none; see " + info.name + " --help)");
  return kExitUsage;
}

}  // namespace

int programMain(int argc, char** argv, const ProgramInfo& info,
                const std::function<int(Console&)>& program) {
  if (int status = answerArguments(argc, argv, info); status >= 0) return status;
  // A write beyond a file-size limit then fails like one on a full disk,
  // which every save reports, instead of ending the program on the spot.
  std::signal(SIGXFSZ, SIG_IGN);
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
  if (!failure.empty()) {
    printError(info, failure);
    status = kExitFailure;
  }
  // The program's own ending message says more than the backend's report of
  // a failed hand-over, so only one of them is printed.
  if (!console.exitMessage().empty()) {
    printError(info, console.exitMessage());
    if (status == 0) status = kExitFailure;
  } else if (!backend->handOverFailure().empty()) {
    printError(info, backend->handOverFailure());
    if (status == 0) status = kExitFailure;
  }
  return status;
}

}  // namespace orvante
