// The future-jobs screen: the menu written as running text from the cursor,
// the list made ready (read once, ordered by date), the list drawn into the
// list window on the job list's rows with its paging and scrolling, and the
// choosing bar, which scrolls the window at its ends.
#include "orv/future_menu.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orv/future_entry.h"
#include "orv/job_changes.h"
#include "orv/job_list.h"
#include "orv/orv_tables.h"
#include "orv/print_future.h"
#include "orv/session_requests.h"

namespace orvante {
namespace {

constexpr int kMenuFromRow = 17;
constexpr int kTitleIndent = 29;
constexpr int kMenuIndent = 9;
constexpr int kMenuInsideColumn = kMenuIndent + 2;  // the first column inside the box
constexpr int kMenuInsideWidth = 57;
constexpr int kCurrentJobsColumn = 51;
constexpr int kPromptIndent = 8;
constexpr int kLegendColumn = 4;
constexpr int kCommandLineColumn = 4;
constexpr int kDateWidth = 8;
constexpr int kPrinterQuestionRow = 24;  // the free row below the list's legend

// ---- The menu ----

// Where the menu names a key: line 1 or 2 of its box, from a column.
struct MenuLabel {
  const char* text = nullptr;  // nullptr: the menu does not name the key
  int line = 0;
  int column = 0;
  int color = kWhite;
};

// A key of the menu's "Command=" prompt, what it does and its label.
struct FutureMenuKey {
  std::uint8_t key;
  FutureNext (*run)(OrvState& state);
  MenuLabel label = {};
};

// One line of the box: the labels of the menu's colour within it, then those
// of another colour written over it, the cursor hidden as it goes there.
void drawMenuLine(Console& console, std::span<const FutureMenuKey> keys, int line) {
  std::string inside(kMenuInsideWidth, ' ');
  for (const FutureMenuKey& key : keys) {
    const MenuLabel& label = key.label;
    if (label.text == nullptr || label.line != line || label.color != kWhite) continue;
    std::string_view text = label.text;
    inside.replace(static_cast<std::size_t>(label.column - kMenuInsideColumn), text.size(), text);
  }
  console.printSpaces(kMenuIndent);
  console.print(glyph(186) + inside + glyph(186));
  for (const FutureMenuKey& key : keys) {
    const MenuLabel& label = key.label;
    if (label.text == nullptr || label.line != line || label.color == kWhite) continue;
    console.setColor(label.color);
    console.moveCursor(console.cursorRow(), label.column, false);
    console.print(label.text);
  }
  console.endLine();
  console.setColor(kWhite);
}

void drawFutureMenu(Console& console, std::span<const FutureMenuKey> keys) {
  console.setColor(kBrown, kBlack);
  console.endLine();
  console.printSpaces(kTitleIndent);
  console.print(std::string("FUTURE ") + kProductTitle);
  console.endLine();
  console.setColor(kWhite);
  console.print(menuBoxTopLine() + "  ");
  console.endLine();
  drawMenuLine(console, keys, 1);
  drawMenuLine(console, keys, 2);
  console.printSpaces(kMenuIndent);
  console.print(glyph(200) + repeated(kMenuInsideWidth, 205) + glyph(188));
  console.endLine();
}

void prompt(Console& console) {
  console.endLine();
  console.printSpaces(kPromptIndent);
  console.print("Command=");
}

// The menu shows no job: a change a shell hands over while it waits leaves
// it as it is.
Key echoedKey(OrvState& state) {
  Key key = readKeyTakingRequests(state);
  state.console.print(std::string(1, static_cast<char>(key.ch)));
  return key;
}

// ---- The list ----

void drawFutureRow(OrvState& state, int n) {
  Console& console = state.console;
  const FutureListEntry& entry = state.futureList.records[static_cast<std::size_t>(n)];
  console.setColor(kWhite, kBlack);
  console.print(glyph(179));
  if (isRecurringKind(entry.recurrence)) {
    console.setColor(kCyan);
    console.print(RecurrenceNames[static_cast<std::size_t>(entry.recurrence - 1)].first);
    console.setColor(kWhite);
    noteKindSeen(state.kindsSeen, entry.recurrence);
  } else {
    console.print(" ");
  }
  // The day the job comes due: a stored "02-31-27" shows as " 2-28-27".
  console.print(padRight(dueDateText(entry.effectiveDate), kDateWidth) + " ");
  console.print(glyph(179) + " " +
                padRight(state.jobs.functionName(knownFunctionSlot(entry.functionSlot)),
                         kFunctionNameLength) +
                " ");
  console.print(glyph(179) + " " + padRight(entry.description, kDescriptionLength) + " ");
  console.print(glyph(179));
  console.endLine();
}

void drawFutureList(OrvState& state) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  console.moveCursor(1, 1, false);
  console.print("  Effective" + std::string(13, ' ') + "****FUTURE " + kProductTitle + "****");
  console.moveCursor(2, 1);
  console.print("    Date    Function          Job Description");
  console.moveCursor(3, 1);
  console.print(listTopLine());
  const ListRows rows = futureJobRows(state);
  state.futureWindow = placeWindow(ListWindow{}, PositionRequest::FromTop, rows);
  drawWindowRows(console, state.futureWindow, rows);
}

// A key of the list's command line. What it does leads out of the list, or
// to nothing: the command line again, drawn afresh.
struct FutureListKey {
  std::uint8_t key;
  std::optional<FutureNext> (*run)(OrvState& state);
  const char* label = nullptr;  // on row 25 from labelColumn; nullptr: not named there
  int labelColumn = 0;
};

// Row 25's line of key labels, from the first label's column.
std::string keyLine(std::span<const FutureListKey> keys) {
  std::string line;
  for (const FutureListKey& key : keys) {
    if (key.label == nullptr) continue;
    line.resize(static_cast<std::size_t>(key.labelColumn - kCommandLineColumn), ' ');
    line += key.label;
  }
  return line;
}

// The page indicators, the legend of the kinds seen under the list and the
// command line on row 25.
void drawCommandFrame(OrvState& state, std::span<const FutureListKey> keys) {
  Console& console = state.console;
  drawPageIndicators(console, state.futureWindow, futureJobRows(state));
  console.moveCursor(kFirstListRow + state.futureWindow.shownRows() + 1, kLegendColumn);
  for (int kind = kOneTime + 1; kind <= kRecurrenceKinds; ++kind) {
    if (!state.kindsSeen[static_cast<std::size_t>(kind)]) continue;
    const RecurrenceName& name = RecurrenceNames[static_cast<std::size_t>(kind - 1)];
    console.setColor(kCyan, kBlack);
    console.print(name.first);
    console.setColor(kWhite);
    console.print(name.rest);
  }
  console.moveCursor(kScreenRows, kCommandLineColumn, false);
  console.setColor(kBrown, kBlack);
  console.print(keyLine(keys));
  console.setColor(kWhite);
}

// The bar over the shown rows; at the window's ends it scrolls the window
// while there are jobs beyond, and wraps round only at the list's ends.
// Nothing when Esc sends it back to the command line.
std::optional<FutureNext> chooseJob(OrvState& state, JobAction action) {
  Console& console = state.console;
  ListWindow& window = state.futureWindow;
  const ListRows rows = futureJobRows(state);
  hidePageIndicators(console, rows.screenRows);
  drawActionLine(state, action, kCommandLineColumn);
  const std::uint8_t barAttribute = makeAttribute(kBlack, actionColor(state, action));
  int bar = 1;
  for (;;) {
    const int screenRow = kFirstListRow + bar - 1;
    paintBar(console, screenRow, barAttribute);
    Key key = console.readKeyWithCursorAt(screenRow, kBarFirstColumn);
    paintBar(console, screenRow, makeAttribute(kWhite, kBlack));
    if (key.isExtended(kScanDown)) {
      if (bar < window.shownRows()) {
        ++bar;
      } else if (!scrollOneLine(console, window, rows, ScrollDirection::Up)) {
        bar = 1;
      }
    } else if (key.isExtended(kScanUp)) {
      if (bar > 1) {
        --bar;
      } else if (!scrollOneLine(console, window, rows, ScrollDirection::Down)) {
        bar = window.shownRows();
      }
    } else if (key.is(kEnter)) {
      int n = state.futureOrder.records[static_cast<std::size_t>(window.top + bar - 1)];
      return action == JobAction::Edit ? editFutureJob(state, n) : removeFutureJob(state, n);
    } else if (key.upper() == '2' || key.upper() == 'A') {
      return addFutureJob(state);
    } else if (key.upper() == '6' || key.upper() == 'X') {
      return FutureNext::Exit;
    } else if (key.is(kEscape)) {
      return std::nullopt;
    }
  }
}

// ---- Printing ----

// Reads the future file into the list (" Reading file...") and orders it.
void loadAndOrder(OrvState& state) {
  state.console.print(" Reading file...");
  loadFutureList(*state.future, state.futureList, state.kindsSeen);
  state.futureOrder = buildFutureListOrder(state.futureList, state.future->lastRecord());
}

// 7/P, the list ready and not empty: the Future Reminders. A compaction by
// the saving step renumbers the records, so the list is read and ordered
// again before it is printed.
FutureNext printCommand(OrvState& state) {
  FuturePrintout printout = futurePrintoutFor(state, [&state] {
    loadAndOrder(state);
    return reminderListOf(state);
  });
  FuturePrintEnd end = printFutureJobs(printout, reminderListOf(state));
  return end == FuturePrintEnd::NoFutureJobs ? FutureNext::MenuKey : FutureNext::ShowMenu;
}

// ---- The list's command line ----

std::optional<FutureNext> addFromList(OrvState& state) {
  return addFutureJob(state);
}

std::optional<FutureNext> editFromList(OrvState& state) {
  return chooseJob(state, JobAction::Edit);
}

std::optional<FutureNext> removeFromList(OrvState& state) {
  return chooseJob(state, JobAction::Remove);
}

std::optional<FutureNext> exitFromList(OrvState&) {
  return FutureNext::Exit;
}

std::optional<FutureNext> printFromList(OrvState& state) {
  // The question goes below the list, clear of its command line.
  state.console.moveCursor(kPrinterQuestionRow, 1, true);
  return printCommand(state);
}

std::optional<FutureNext> currentMenuFromList(OrvState&) {
  return FutureNext::CurrentMenu;
}

std::optional<FutureNext> currentListFromList(OrvState&) {
  return FutureNext::CurrentList;
}

constexpr FutureListKey kFutureListKeys[] = {
    {'2', addFromList, "2=Add", kCommandLineColumn},
    {'A', addFromList},
    {'3', editFromList, "3=Edit", 14},
    {'E', editFromList},
    {'4', removeFromList, "4=Remove", 24},
    {'R', removeFromList},
    {'6', exitFromList, "6=eXit", 37},
    {'X', exitFromList},
    {'7', printFromList, "7=Print", 49},
    {'P', printFromList},
    {kEscape, currentMenuFromList, "<Esc> or ", 61},
    {'C', currentListFromList, "C=Current", 70},
};

// Row 25's labels follow one another and end on the screen.
constexpr bool keyLineFits() {
  int free = kCommandLineColumn;
  for (const FutureListKey& key : kFutureListKeys) {
    if (key.label == nullptr) continue;
    if (key.labelColumn < free) return false;
    free = key.labelColumn + static_cast<int>(std::string_view(key.label).size());
  }
  return free <= kScreenColumns + 1;
}
static_assert(keyLineFits());

// The list read again and drawn afresh once a change a shell handed over
// may have changed the future file.
void redrawAfterHandedChange(OrvState& state) {
  loadAndOrder(state);
  drawFutureList(state);
  drawCommandFrame(state, kFutureListKeys);
}

// Waits for a key of the table; the paging keys page the list on the way,
// other keys are passed over.
const FutureListKey& nextListKey(OrvState& state) {
  for (;;) {
    Key key = readKeyTakingRequests(state, [&] { redrawAfterHandedChange(state); });
    if (key.isExtended()) {
      if (state.futureOrder.count >= kListRows) {
        applyPagingKey(state.console, state.futureWindow, futureJobRows(state), key);
      }
      continue;
    }
    for (const FutureListKey& command : kFutureListKeys) {
      if (command.key == key.upper()) return command;
    }
  }
}

// The frame and a key of the table, again while the key leads nowhere (Esc
// from the bar).
FutureNext listCommands(OrvState& state) {
  for (;;) {
    drawCommandFrame(state, kFutureListKeys);
    if (std::optional<FutureNext> next = nextListKey(state).run(state)) return *next;
  }
}

// List, Edit and Remove from the menu: the list ready and drawn, then its
// command line, or the bar first for Edit and Remove.
FutureNext showFutureList(OrvState& state, std::optional<JobAction> action) {
  if (!makeFutureListReady(state)) return FutureNext::MenuKey;
  drawFutureList(state);
  if (action) {
    if (std::optional<FutureNext> next = chooseJob(state, *action)) return *next;
  }
  return listCommands(state);
}

// ---- The menu's keys ----

FutureNext listFromMenu(OrvState& state) {
  return showFutureList(state, std::nullopt);
}

FutureNext editFromMenu(OrvState& state) {
  return showFutureList(state, JobAction::Edit);
}

FutureNext removeFromMenu(OrvState& state) {
  return showFutureList(state, JobAction::Remove);
}

FutureNext printFromMenu(OrvState& state) {
  return makeFutureListReady(state) ? printCommand(state) : FutureNext::MenuKey;
}

FutureNext exitFromMenu(OrvState&) {
  return FutureNext::Exit;
}

FutureNext currentMenuFromMenu(OrvState&) {
  return FutureNext::CurrentMenu;
}

FutureNext currentListFromMenu(OrvState&) {
  return FutureNext::CurrentList;
}

constexpr FutureMenuKey kFutureMenuKeys[] = {
    {kEnter, listFromMenu, {"\x11\xd9 List jobs", 1, 12}},  // the Enter key's glyphs, ◄┘
    {'L', listFromMenu},
    {'2', addFutureJob, {"2-Add a job", 1, 33}},
    {'A', addFutureJob},
    {'3', editFromMenu, {"3-Edit a job", 1, 51}},
    {'E', editFromMenu},
    {'4', removeFromMenu, {"4-Remove a job", 2, 12}},
    {'R', removeFromMenu},
    {'6', exitFromMenu, {"6-eXit", 2, 30}},
    {'X', exitFromMenu},
    {'7', printFromMenu, {"7-Print", 2, 40}},
    {'P', printFromMenu},
    {kEscape, currentMenuFromMenu},
    {'C', currentListFromMenu, {"C-Current jobs", 2, kCurrentJobsColumn, kCyan}},
};

// The labels of each line of the box follow one another inside it.
constexpr bool menuLabelsFit() {
  for (int line : {1, 2}) {
    int free = kMenuInsideColumn;
    for (const FutureMenuKey& key : kFutureMenuKeys) {
      const MenuLabel& label = key.label;
      if (label.text == nullptr || label.line != line) continue;
      if (label.column < free) return false;
      free = label.column + static_cast<int>(std::string_view(label.text).size());
    }
    if (free > kMenuInsideColumn + kMenuInsideWidth) return false;
  }
  return true;
}
static_assert(menuLabelsFit());

// The key typed at "Command=".
FutureNext menuCommand(OrvState& state, Key key) {
  for (const FutureMenuKey& command : kFutureMenuKeys) {
    if (command.key == key.upper()) return command.run(state);
  }
  // "1" and every other key: the prompt again.
  state.console.endLine();
  prompt(state.console);
  return FutureNext::MenuKey;
}

}  // namespace

bool makeFutureListReady(OrvState& state) {
  Console& console = state.console;
  if (!state.futureList.loaded) {
    loadAndOrder(state);
  } else {
    state.futureOrder = buildFutureListOrder(state.futureList, state.future->lastRecord());
  }
  if (state.futureOrder.count > 0) return true;
  console.print("No Future Jobs");
  console.endLine();
  return false;
}

ListRows futureJobRows(OrvState& state) {
  return ListRows{kListWindowRows, state.futureOrder.count, [&state](int position) {
                    drawFutureRow(state,
                                  state.futureOrder.records[static_cast<std::size_t>(position)]);
                  }};
}

Next futureJobsScreen(OrvState& state) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  FutureNext next = FutureNext::ShowMenu;
  for (;;) {
    switch (next) {
      case FutureNext::ShowMenuFromRow17:
        console.moveCursor(kMenuFromRow, 1, false);
        [[fallthrough]];
      case FutureNext::ShowMenu:
        drawFutureMenu(console, kFutureMenuKeys);
        prompt(console);
        [[fallthrough]];
      case FutureNext::MenuKey:
        next = menuCommand(state, echoedKey(state));
        // A new function chosen for a future job is on disk before the
        // next key, as every change of the current jobs.
        if (next != FutureNext::Exit && saveAfterCommand(state)) next = FutureNext::ShowMenu;
        continue;
      case FutureNext::CurrentMenu:
        state.futureList.loaded = false;
        return Next::ClearAndMenu;
      case FutureNext::CurrentList:
        state.futureList.loaded = false;
        return Next::ReorderFromTop;
      case FutureNext::Exit:
        return Next::Exit;
    }
  }
}

}  // namespace orvante
