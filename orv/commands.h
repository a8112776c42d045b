// What a command of the current-jobs screen leads to. Each command returns
// one of these; the command loop carries it out.
#pragma once

#include "shared/console/key.h"

namespace orvante {

enum class Next {
  WaitForKey,         // nothing to redraw: wait for the next command key
  Menu,               // draw the main menu from the cursor (after start-up)
  ClearAndMenu,       // clear the screen and draw the main menu
  ReorderFromTop,     // re-order in the current order, show from the first row
  SavedOrderFromTop,  // current order := saved order, re-order, from the first row
  ReorderKeepTop,     // re-order, keep the first shown row
  ReorderUpOne,       // re-order, show from one row earlier
  RedrawSameRows,     // redraw the list as it was, without re-ordering
  SelectStepEscaped,  // indicators and command line redrawn; back to the loop
  Exit,               // 6/X
  ExitToHistory,      // H
  ExitToSequencer,    // S
};

// How ORV ends when the command loop is left.
enum class ExitPath { Exit, History, Sequencer };

}  // namespace orvante
