// orv/cli: orv without its screen (quick capture, the listings, the
// iCalendar export, and this: the command line that runs them).
//
// orv without its screen: --add, --list and --ical.
#pragma once

#include <span>
#include <string>

#include "shared/command_line.h"
#include "shared/program_main.h"

namespace orvante {

// The part of --help that shows the commands and their options.
std::string orvCommandLineHelp();

// Runs the arguments (without the program name) as a command; returns the
// exit status, or kNotACommandLineRun for --help and --version alone.
int runOrvCommandLine(std::span<const std::string> arguments, CommandContext& context);
// The same for main, with the real clock and standard output.
int orvCommandLine(int argc, char** argv);

}  // namespace orvante
