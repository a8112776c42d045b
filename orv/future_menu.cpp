// The future-jobs screen: the menu written as running text from the cursor,
// the list made ready (read once, ordered by date), the list drawn into the
// list window on the job list's rows with its paging and scrolling, and the
// choosing bar, which scrolls the window at its ends.
#include "orv/future_menu.h"

#include <cstdint>
#include <optional>

#include "orv/future_entry.h"
#include "orv/job_changes.h"
#include "orv/job_list.h"
#include "orv/orv_tables.h"
#include "orv/print_future.h"

namespace orvante {
namespace {

constexpr int kMenuFromRow = 17;
constexpr int kTitleIndent = 29;
constexpr int kMenuIndent = 9;
constexpr int kCurrentJobsColumn = 51;
constexpr int kPromptIndent = 8;
constexpr int kLegendColumn = 4;
constexpr int kCommandLineColumn = 4;
constexpr int kDateWidth = 8;
constexpr int kPrinterQuestionRow = 24;  // the free row below the list's legend

// ---- The menu ----

void drawFutureMenu(Console& console) {
  console.setColor(kBrown, kBlack);
  console.endLine();
  console.printSpaces(kTitleIndent);
  console.print(std::string("FUTURE ") + kProductTitle);
  console.endLine();
  console.setColor(kWhite);
  console.print(menuBoxTopLine() + "  ");
  console.endLine();
  console.printSpaces(kMenuIndent);
  console.print(glyph(186) + " " + glyph(17) + glyph(217) + " List jobs" + std::string(9, ' ') +
                "2-Add a job       3-Edit a job     " + glyph(186));
  console.endLine();
  console.printSpaces(kMenuIndent);
  console.print(glyph(186) + " 4-Remove a job    6-eXit    7-Print" + std::string(21, ' ') +
                glyph(186));
  console.setColor(kCyan);
  console.moveCursor(console.cursorRow(), kCurrentJobsColumn, false);
  console.print("C-Current jobs");
  console.endLine();
  console.setColor(kWhite);
  console.printSpaces(kMenuIndent);
  console.print(glyph(200) + repeated(57, 205) + glyph(188));
  console.endLine();
}

void prompt(Console& console) {
  console.endLine();
  console.printSpaces(kPromptIndent);
  console.print("Command=");
}

Key echoedKey(Console& console) {
  Key key = console.readKey();
  console.print(std::string(1, static_cast<char>(key.ch)));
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

// The page indicators, the legend of the kinds seen under the list and the
// command line on row 25.
void drawCommandFrame(OrvState& state) {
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
  console.print("2=Add     3=Edit    4=Remove     6=eXit      7=Print     <Esc> or C=Current");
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

// The list's command line: paging keys, 2 3 4 6, Esc and C.
FutureNext listCommands(OrvState& state) {
  Console& console = state.console;
  for (;;) {
    drawCommandFrame(state);
    for (;;) {
      Key key = console.readKey();
      if (key.isExtended()) {
        if (state.futureOrder.count >= kListRows) {
          applyPagingKey(console, state.futureWindow, futureJobRows(state), key);
        }
        continue;
      }
      std::optional<FutureNext> next;
      switch (key.upper()) {
        case '2':
        case 'A':
          return addFutureJob(state);
        case '3':
        case 'E':
          next = chooseJob(state, JobAction::Edit);
          break;
        case '4':
        case 'R':
          next = chooseJob(state, JobAction::Remove);
          break;
        case '6':
        case 'X':
          return FutureNext::Exit;
        case '7':
        case 'P':
          // The question goes below the list, clear of its command line.
          console.moveCursor(kPrinterQuestionRow, 1, true);
          return printCommand(state);
        case kEscape:
          return FutureNext::CurrentMenu;
        case 'C':
          return FutureNext::CurrentList;
        default:
          continue;
      }
      if (next) return *next;
      break;  // Esc from the bar: the command line again
    }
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

FutureNext menuCommand(OrvState& state, Key key) {
  switch (key.upper()) {
    case kEnter:
    case 'L':
      return showFutureList(state, std::nullopt);
    case '2':
    case 'A':
      return addFutureJob(state);
    case '3':
    case 'E':
      return showFutureList(state, JobAction::Edit);
    case '4':
    case 'R':
      return showFutureList(state, JobAction::Remove);
    case '7':
    case 'P':
      return makeFutureListReady(state) ? printCommand(state) : FutureNext::MenuKey;
    case '6':
    case 'X':
      return FutureNext::Exit;
    case kEscape:
      return FutureNext::CurrentMenu;
    case 'C':
      return FutureNext::CurrentList;
    default:  // "1" and every other key: the prompt again
      state.console.endLine();
      prompt(state.console);
      return FutureNext::MenuKey;
  }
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
        drawFutureMenu(console);
        prompt(console);
        [[fallthrough]];
      case FutureNext::MenuKey:
        next = menuCommand(state, echoedKey(console));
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
