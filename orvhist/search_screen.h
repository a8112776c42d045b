// The listing questions: which functions (the search screen, and for option
// S the marking of single functions), where to (screen, printer or a list
// file), and in which order. The months are asked by the period picker
// between the last two.
#pragma once

#include <string>

#include "orvhist/viewer_state.h"

namespace orvante::viewer {

inline constexpr const char* kFileNamePrompt = "Enter Filename: ";

// The name of an option's group as the lists show it: "Current",
// "Archived", a single space for Both, "Selected".
std::string groupNameOf(ListOption option);

// Each question returns the next step, or LeaveForOrv for Esc (and, on the
// search screen, for any key that is not an option).
Next searchScreen(ViewerState& state);
Next markFunctions(ViewerState& state);
Next outputChoice(ViewerState& state);
Next orderQuestion(ViewerState& state);

}  // namespace orvante::viewer
