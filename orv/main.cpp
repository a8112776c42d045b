#include "orv/orv.h"
#include "orv/orv_command_line.h"
#include "program_main.h"

int main(int argc, char** argv) {
  return orvante::programMain(argc, argv,
                              {"orv", "ORVANTE current and future jobs", orvante::orvCommandLine,
                               orvante::kOrvCommandLineHelp, true},
                              orvante::runOrv);
}
