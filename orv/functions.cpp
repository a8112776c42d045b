// Placeholder until this command is built.
#include "orv/functions.h"

namespace orvante {

void listFunctions(OrvState&) {}
void chooseFunction(OrvState& state, int slot) {
  state.jobs.job(slot).functionSlot = kNoFunction;
}
std::string readFunctionName(Console&) {
  return {};
}
Next removeFunction(OrvState&) {
  return Next::ReorderFromTop;
}

}  // namespace orvante
