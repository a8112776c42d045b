// The current-jobs screen's command loop: one key, one command, and the
// return point the command hands back decides what is drawn next.
#include "orv/command_loop.h"

#include <cstdint>
#include <optional>

#include "orv/defer_job.h"
#include "orv/edit_job.h"
#include "orv/functions.h"
#include "orv/future_menu.h"
#include "orv/help_screen.h"
#include "orv/job_changes.h"
#include "orv/job_entry.h"
#include "orv/job_list.h"
#include "orv/list_window.h"
#include "orv/main_menu.h"
#include "orv/orv_tables.h"
#include "orv/print_jobs.h"
#include "orv/remove_job.h"
#include "orv/session_requests.h"
#include "orv/sync_module.h"
#include "orv/terms_screen.h"

namespace orvante {
namespace {

constexpr int kHandOverRow = 23;
constexpr int kHandOverColumn = 3;
constexpr int kDigitBase = '0';

Next dispatchKey(OrvState& state, Key key);

// ---- Drawing what a return point asks for ----

void showList(OrvState& state, bool reorder, PositionRequest position) {
  if (reorder) orderView(state);
  state.position = position;
  drawJobList(state);
}

void clearAndMenu(OrvState& state) {
  state.console.setColor(kWhite, kBlack);
  state.console.clearScreen();
  drawMainMenu(state);
}

void carryOut(OrvState& state, Next next) {
  switch (next) {
    case Next::WaitForKey:
    case Next::SelectStepEscaped:  // the highlight bar redrew what it hid
      return;
    case Next::Menu:
      drawMainMenu(state);
      return;
    case Next::ClearAndMenu:
      clearAndMenu(state);
      return;
    case Next::SavedOrderFromTop:
      state.currentOrder = state.jobs.sortOption;
      showList(state, true, PositionRequest::FromTop);
      return;
    case Next::ReorderFromTop:
      showList(state, true, PositionRequest::FromTop);
      return;
    case Next::ReorderKeepTop:
      showList(state, true, PositionRequest::KeepTop);
      return;
    case Next::ReorderUpOne:
      showList(state, true, PositionRequest::UpOne);
      return;
    case Next::RedrawSameRows:
      showList(state, false, PositionRequest::KeepTop);
      return;
    case Next::Exit:
    case Next::ExitToHistory:
    case Next::ExitToSequencer:
      return;  // left by runCommandLoop before anything is drawn
  }
}

std::optional<ExitPath> exitPathOf(Next next) {
  switch (next) {
    case Next::Exit:
      return ExitPath::Exit;
    case Next::ExitToHistory:
      return ExitPath::History;
    case Next::ExitToSequencer:
      return ExitPath::Sequencer;
    default:
      return std::nullopt;
  }
}

// ---- The commands of the key table ----

Next addCommand(OrvState& state) {
  return addJob(state);
}

// Edit, Remove and Defer work on the list: from the menu it is drawn first, bare.
Next chooseJob(OrvState& state, JobAction action, JobCommand command) {
  if (state.screen == ScreenState::Menu) {
    orderView(state);
    if (state.view.count == 0) return Next::WaitForKey;
    state.position = PositionRequest::FromTop;
    drawJobList(state, ListFrame::Bare);
  }
  return selectStep(state, action, command);
}

Next editCommand(OrvState& state) {
  return chooseJob(state, JobAction::Edit, editJob);
}

Next removeCommand(OrvState& state) {
  return chooseJob(state, JobAction::Remove, removeJob);
}

Next deferCommand(OrvState& state) {
  return chooseJob(state, JobAction::Defer, deferJob);
}

Next futureCommand(OrvState& state) {
  return futureJobsScreen(state);
}

Next exitCommand(OrvState&) {
  return Next::Exit;
}

Next historyCommand(OrvState&) {
  return Next::ExitToHistory;
}

Next sequencerCommand(OrvState&) {
  return Next::ExitToSequencer;
}

Next listAllCommand(OrvState& state) {
  state.console.print("List all");
  return Next::SavedOrderFromTop;
}

Next sortOrderCommand(OrvState& state) {
  CurrentJobs& jobs = state.jobs;
  jobs.sortOption =
      jobs.sortOption == ListOrder::ByPriority ? ListOrder::ByFunction : ListOrder::ByPriority;
  jobs.unsavedChanges = true;
  return Next::SavedOrderFromTop;
}

Next removeFunctionCommand(OrvState& state) {
  return removeFunction(state);
}

// The help window over the list; the key that closes it is the next command,
// carried out over the list redrawn as it was.
Next helpCommand(OrvState& state) {
  if (state.screen != ScreenState::List) return Next::WaitForKey;
  bool changesTaken = false;
  Key closing = showHelp(state, changesTaken);
  if (changesTaken) orderView(state);
  state.position = PositionRequest::KeepTop;
  drawJobList(state);
  state.screen = ScreenState::AfterHelp;
  Next next = dispatchKey(state, closing);
  if (state.screen == ScreenState::AfterHelp) state.screen = ScreenState::List;
  return next;
}

struct CommandKey {
  std::uint8_t key;
  Next (*run)(OrvState& state);
};

constexpr CommandKey kCommandKeys[] = {
    {'2', addCommand},
    {'A', addCommand},
    {'3', editCommand},
    {'E', editCommand},
    {'4', removeCommand},
    {'R', removeCommand},
    {'5', deferCommand},
    {'D', deferCommand},
    {'F', futureCommand},
    {'6', exitCommand},
    {'X', exitCommand},
    {'1', listOneFunction},
    {'L', listOneFunction},
    {kEnter, listAllCommand},
    {'H', historyCommand},
    {'S', sequencerCommand},
    {'8', sortOrderCommand},
    {'O', sortOrderCommand},
    {'9', removeFunctionCommand},
    {'7', printJobs},
    {'P', printJobs},
    {'?', helpCommand},
};

// The key's code minus 48 (digits give 0..9); above 48 another 32 less, so
// lower-case letters act as upper-case ones.
std::uint8_t commandCode(Key key) {
  int code = key.ch - kDigitBase;
  if (code > kDigitBase) code -= kCaseDistance;
  return static_cast<std::uint8_t>(code + kDigitBase);
}

bool pagingAllowed(const OrvState& state) {
  return state.screen != ScreenState::Menu && state.view.count >= kListRows;
}

// Steps 3 to 6 of the loop for one key.
Next dispatchKey(OrvState& state, Key key) {
  if (key.isExtended(kScanF10)) return showTermsAndColors(state);
  if (key.isExtended() && pagingAllowed(state)) {
    pageJobList(state, key);
    return Next::WaitForKey;
  }
  if (key.isExtended()) return Next::WaitForKey;
  const std::uint8_t code = commandCode(key);
  for (const CommandKey& command : kCommandKeys) {
    if (command.key == code) return command.run(state);
  }
  return Next::WaitForKey;
}

// The screen to draw once a message has covered it or a merge has changed
// the jobs: what the command asked for when that draws a whole screen, else
// the screen as it was, the list ordered again.
Next redrawAfterMessage(const OrvState& state, Next next) {
  switch (next) {
    case Next::WaitForKey:
    case Next::SelectStepEscaped:
    case Next::Menu:
    case Next::RedrawSameRows:
      return state.screen == ScreenState::Menu ? Next::ClearAndMenu : Next::ReorderKeepTop;
    default:
      return next;
  }
}

ExitPath leave(OrvState& state, ExitPath path) {
  if (path != ExitPath::Exit) state.console.moveCursor(kHandOverRow, kHandOverColumn);
  return path;
}

}  // namespace

ExitPath runCommandLoop(OrvState& state) {
  return runCommandLoop(state, Next::Menu);
}

// The key of the next command. While it is awaited the session takes the
// changes a shell hands to it; nothing when it took one: the vdir then gets
// the change, as after a command.
std::optional<Key> nextCommandKey(OrvState& state) {
  std::optional<Key> key = state.console.readKeyUnless([&] { return takeSessionRequests(state); });
  if (!key) syncWithVdirInSession(state, SessionMessage::WaitForKey);
  return key;
}

ExitPath runCommandLoop(OrvState& state, Next next) {
  for (;;) {
    if (auto path = exitPathOf(next)) return leave(state, *path);
    carryOut(state, next);
    std::optional<Key> key = nextCommandKey(state);
    if (!key) {
      // The list shows the change; the menu shows no job and stays.
      next = state.screen == ScreenState::Menu ? Next::WaitForKey : Next::ReorderKeepTop;
      continue;
    }
    next = dispatchKey(state, *key);
    // Each change is on disk before the next key is read (the exit saves
    // what is left itself).
    if (!exitPathOf(next) && saveAfterCommand(state)) next = redrawAfterMessage(state, next);
  }
}

}  // namespace orvante
