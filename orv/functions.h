#pragma once

#include <string>

#include "orv/commands.h"
#include "orv/orv_state.h"

namespace orvante {

// Whether the name in function slot 1..16 begins with c (case-sensitive).
bool functionBeginsWith(const CurrentJobs& jobs, int slot, char c);
// " Current Functions are:" and the names, eight columns each.
void listFunctions(OrvState& state);
// Lists the functions and lets the user choose or create one for the job in
// slot (1..51); stores the chosen function slot in it.
void chooseFunction(OrvState& state, int slot);
// Reads a name of up to 6 characters at the cursor, with echo.
std::string readFunctionName(Console& console);
// Command 9.
Next removeFunction(OrvState& state);

}  // namespace orvante
