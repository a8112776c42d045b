// orvfix --yes: the data set created without the screen, for scripts,
// dotfiles and containers. It creates exactly what the answer Y on orvfix's
// screen creates, under the same reservation, and says what it created, one
// line each; a file that holds data it cannot use ends it before anything
// is written.
#pragma once

#include <span>
#include <string>

#include "shared/command_line.h"
#include "shared/program_main.h"

namespace orvante {

extern const char* const kOrvfixCommandLineHelp;

// Runs the arguments (without the program name); kNotACommandLineRun for
// none, and for --help and --version alone.
int runOrvfixCommandLine(std::span<const std::string> arguments, CommandContext& context);
int orvfixCommandLine(int argc, char** argv);

}  // namespace orvante
