/*
 * Hands programMain the arguments, the program's name and title, its command-line handlers and
 * runOrv, and returns its result as exit status.
 */
#include "orv/cli/orv_command_line.h"
#include "orv/orv.h"
#include "shared/program_main.h"

int main(int argc, char** argv) {
  return orvante::programMain(argc, argv,
                              {"orv", "ORVANTE current and future jobs", orvante::orvCommandLine,
                               orvante::orvCommandLineHelp, true},
                              orvante::runOrv);
}
