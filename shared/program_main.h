// The common outside of every program of the suite: --help and --version,
// the terminal, and the hand-over to the next program.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

namespace orvante {

inline constexpr const char* kSuiteVersion = "4.06";
inline constexpr const char* kSuiteBuildDate = "7/22/87";

struct ProgramInfo {
  const char* name;     // "orv"
  const char* summary;  // one line for --help
  // Lines of --help's option list for options of this program alone, each
  // ending with a new line ("  --list       ...\n"); empty for none.
  const char* optionsHelp = "";
};

// The text of --help, the data directory the program would use now included.
std::string helpText(const ProgramInfo& info);

// Runs program on a terminal console. Answers --help and --version; any
// other argument is refused.
int programMain(int argc, char** argv, const ProgramInfo& info,
                const std::function<int(Console&)>& program);

}  // namespace orvante
