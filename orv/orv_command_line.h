// orv without its screen: --add, --list and --ical.
#pragma once

#include <span>
#include <string>

#include "command_line.h"
#include "program_main.h"

namespace orvante {

extern const char* const kOrvCommandLineHelp;

// Runs the arguments (without the program name) as a command; returns the
// exit status, or kNotACommandLineRun for --help and --version alone.
int runOrvCommandLine(std::span<const std::string> arguments, CommandContext& context);
// The same for main, with the real clock and standard output.
int orvCommandLine(int argc, char** argv);

}  // namespace orvante
