/*
 * Starts the sequencer by handing its name, title and runOrvseq to programMain.
 */
#include "orvseq/orvseq.h"
#include "shared/program_main.h"

int main(int argc, char** argv) {
  return orvante::programMain(argc, argv, {"orvseq", "ORVANTE function sequencer"},
                              orvante::runOrvseq);
}
