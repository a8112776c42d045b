#include "orvhist/orvhist.h"

#include "orvhist/list_output.h"
#include "orvhist/period_picker.h"
#include "orvhist/search_screen.h"
#include "orvhist/viewer_startup.h"
#include "orvhist/viewer_state.h"
#include "shared/console/ending_message.h"
#include "shared/exit_status.h"
#include "shared/store/data_dir.h"

namespace orvante {

namespace {

using viewer::Next;
using viewer::ViewerState;

// One step of the viewer: the screen or prompt that next asks.
Next runStep(ViewerState& state, Next next) {
  switch (next) {
    case Next::SearchScreen:
      return viewer::searchScreen(state);
    case Next::MarkFunctions:
      return viewer::markFunctions(state);
    case Next::OutputChoice:
      return viewer::outputChoice(state);
    case Next::PeriodPicker:
      return viewer::pickListPeriod(state);
    case Next::OrderQuestion:
      return viewer::orderQuestion(state);
    case Next::RunListing:
      return viewer::runListing(state);
    case Next::EndOfListPrompt:
      return viewer::endOfListPrompt(state);
    case Next::LeaveForOrv:
    case Next::LeaveForShell:
      break;
  }
  return next;
}

bool leaves(Next next) {
  return next == Next::LeaveForOrv || next == Next::LeaveForShell;
}

// A message that ends the viewer, on a cleared screen; the files are closed
// first and stand as the last completed write left them.
int endWithMessage(ViewerState& state, const std::string& message) {
  state.history.reset();
  state.archiveAppender.reset();
  state.listFile.reset();
  state.console.setColor(7, 0);
  state.console.clearScreen();
  showEndingMessage(state.console, message);
  return kExitFailure;
}

}  // namespace

int runOrvhist(Console& console) {
  ViewerState state(console);
  try {
    Next next = viewer::startUp(state);
    while (!leaves(next)) next = runStep(state, next);
    return viewer::leaveViewer(state, next);
  } catch (const FatalError& error) {
    return endWithMessage(state, error.what());
  }
}

}  // namespace orvante
