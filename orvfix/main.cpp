/*
 * Hands the program's name, title, help text, command-line entry and screen entry to programMain,
 * whose result becomes the exit status.
 */
#include "orvfix/orvfix.h"
#include "orvfix/orvfix_command_line.h"
#include "shared/program_main.h"

int main(int argc, char** argv) {
  return orvante::programMain(
      argc, argv,
      {"orvfix", "ORVANTE first run and repair of the data files", orvante::orvfixCommandLine,
       [] { return std::string(orvante::kOrvfixCommandLineHelp); }},
      orvante::runOrvfix);
}
