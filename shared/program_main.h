// shared/: the program frame every program of the suite runs in (this file
// and command_line), above the layers in the folders beside it.
//
// The common outside of every program of the suite: --help and --version,
// the terminal, and the hand-over to the next program.
#pragma once

#include <functional>
#include <string>

#include "shared/console/console.h"
#include "shared/suite_version.h"

namespace orvante {

inline constexpr const char* kSuiteBuildDate = "7/22/87";

// What a command-line run answers when its arguments are not for it: the
// program then runs full screen as usual.
inline constexpr int kNotACommandLineRun = -1;

struct ProgramInfo {
  const char* name;     // "orv"
  const char* summary;  // one line for --help
  // Runs the program without the screen when the arguments ask for it
  // (before any terminal is set up); returns the exit status, or
  // kNotACommandLineRun.
  int (*commandLine)(int argc, char** argv) = nullptr;
  // Its usage and options for --help, made only when the help is shown.
  std::string (*commandLineHelp)() = nullptr;
  bool printsOut = false;  // it prints (ORV_PRINTER matters)
};

// The text of --help, the data directory the program would use now included.
std::string helpText(const ProgramInfo& info);

// Runs program on a terminal console. Answers --help and --version, hands
// the arguments to info.commandLine first when there is one; any other
// argument is refused.
int programMain(int argc, char** argv, const ProgramInfo& info,
                const std::function<int(Console&)>& program);

}  // namespace orvante
