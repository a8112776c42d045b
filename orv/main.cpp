#include "orv/cli/orv_command_line.h"
#include "orv/orv.h"
#include "shared/program_main.h"

int main(int argc, char** argv) {
  const std::string commandLineHelp = orvante::orvCommandLineHelp();
  return orvante::programMain(argc, argv,
                              {"orv", "ORVANTE current and future jobs", orvante::orvCommandLine,
                               commandLineHelp.c_str(), true},
                              orvante::runOrv);
}
