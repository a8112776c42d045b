// The entry editor: corrects the description and the function name of the
// history entries on the screen page last listed, right on the list. Every
// field left is written back to its record at once; the completion date
// never changes.
#pragma once

#include "orvhist/viewer_state.h"

namespace orvante::viewer {

inline constexpr const char* kEditorLine = "Move cursor and Edit.   Hit <Enter> when done";

// Runs the editor on state.page until Enter. The page must show rows.
void runEntryEditor(ViewerState& state);

}  // namespace orvante::viewer
