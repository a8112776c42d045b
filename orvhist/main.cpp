/*
 * Hands programMain the viewer's name, title, command line handling and help text, with runOrvhist
 * as the body to run.
 */
#include "orvhist/history_export.h"
#include "orvhist/orvhist.h"
#include "shared/program_main.h"

int main(int argc, char** argv) {
  return orvante::programMain(argc, argv,
                              {"orvhist", "ORVANTE history viewer", orvante::orvhistCommandLine,
                               [] { return std::string(orvante::kOrvhistCommandLineHelp); }, true},
                              orvante::runOrvhist);
}
