/*
 * Asks the listing questions on the text screen and stores the answers in ViewerState for the
 * picker and the listing. searchScreen draws both function groups and sets the option; for
 * Selected, markFunctions then sets marks in the group entries, which the record filter reads.
 * outputChoice follows and opens the list file if one is wanted, and orderQuestion comes last,
 * after the period picker. The screen is cleared only by searchScreen, so the later questions
 * build on its layout: outputChoice needs questionsRow from it, and orderQuestion needs orderRow
 * from the picker.
 */
#include "orvhist/search_screen.h"

#include <algorithm>
#include <cstdint>

#include "orvhist/list_output.h"
#include "shared/console/glyph_text.h"

namespace orvante::viewer {
namespace {

constexpr int kTitleColumn = 25;
constexpr int kRuleWidth = 79;
constexpr int kEscLineRow = 25;
constexpr int kEscLineColumn = 20;
constexpr int kFirstNameRow = 4;
constexpr int kCurrentTitleColumn = 8;
constexpr int kCurrentNameColumn = 15;
constexpr int kArchivedTitleColumn = 40;
constexpr int kArchivedNameColumn = 50;
// The prompt's 42 characters start in column 5 and end in column 46, so the answer stands after
// one blank.
constexpr int kAnswerColumn = 48;
constexpr int kMarkingStep = 5;  // PgUp and PgDn
constexpr int kFileNameColumn = 8;
constexpr int kOrderColumn = 7;
constexpr std::uint8_t kLastUpperCode = 96;  // codes above are lowered by 32
constexpr int kCaseDistance = 32;

// Indexed by the number of a ListOption, so the titles must stay in the order of that enum.
const char* const kGroupTitles[] = {"", "Current", "Archived", "Current & Archived", "Selected"};

// The search screen's option key, lower-case letters raised.
std::uint8_t raised(std::uint8_t code) {
  // 'c' is 99 and becomes 67, 'C'. Other codes above 96 shift as well, but none but the lower-case
  // option letters lands on an option key.
  return code > kLastUpperCode ? static_cast<std::uint8_t>(code - kCaseDistance) : code;
}

struct OptionKey {
  std::uint8_t key;
  ListOption option;
};
constexpr OptionKey kOptionKeys[] = {
    {'C', ListOption::Current},
    {'A', ListOption::Archived},
    {'B', ListOption::Both},
    {'S', ListOption::Selected},
};

void drawGroupColumns(Console& console, const FunctionGroups& groups) {
  console.setColor(7);
  console.moveCursor(3, kCurrentTitleColumn);
  console.print(" Current Functions:");
  for (int j = 1; j <= groups.current.count; ++j) {
    console.moveCursor(kFirstNameRow + j - 1, kCurrentNameColumn);
    const std::string& name = groups.current.entries[j].name;
    // The blank function's name would be invisible on the screen, so a word stands for it.
    if (name == kBlankFunction) {
      console.print("<space>");
    } else {
      printRecordText(console, name);
    }
  }
  console.moveCursor(3, kArchivedTitleColumn);
  console.print("Archived Functions:");
  // The current group needs no such case, as start-up adds the blank function to it.
  if (groups.archived.count == 0) {
    console.moveCursor(kFirstNameRow, kArchivedNameColumn);
    console.print("(None)");
  }
  for (int j = 1; j <= groups.archived.count; ++j) {
    console.moveCursor(kFirstNameRow + j - 1, kArchivedNameColumn);
    printRecordText(console, groups.archived.entries[j].name);
  }
}

void drawOptionPrompt(Console& console, int y) {
  console.moveCursor(y, 5);
  console.print("Hit key to select Function listing option:");
  console.moveCursor(y + 1, 10);
  console.print("C=Current functions only   A=Archived functions only");
  console.moveCursor(y + 2, 10);
  console.print("B=Both groups");
  console.moveCursor(y + 2, 37);
  console.print("S=Select function option");
}

// ---- Marking ----

// The box beside entry j of group k (1 current, 2 archived).
int boxColumn(int group) {
  // Gives column 10 for group 1 and 45 for group 2, five columns left of the names at 15 and 50.
  return 35 * group - 25;
}

// Both numbers count from 1; entry must stay within 1 and the group's count, as it picks the
// screen row and the entry to mark.
struct MarkingCursor {
  int group = 1;
  int entry = 1;
};

FunctionGroup& groupAt(ViewerState& state, int group) {
  return group == 1 ? state.groups.current : state.groups.archived;
}

void drawBoxes(ViewerState& state) {
  Console& console = state.console;
  console.setColor(15, 1);
  for (int k = 1; k <= 2; ++k) {
    FunctionGroup& group = groupAt(state, k);
    for (int j = 1; j <= group.count; ++j) {
      console.moveCursor(j + 3, boxColumn(k));
      console.printSpaces(3);
    }
    // The boxes are drawn empty, so marks from an earlier selection must go too, or functions
    // would be listed without a visible x.
    group.clearMarks();
  }
  console.moveCursor(1, 1);
  // 20 + 39 + 20 characters fill 79 columns and so cover the whole title row; the next line does
  // the same to the rule with 29 + 21 + 29.
  console.printSpaces(20);
  console.print("Mark with an 'x' the selected functions");
  console.printSpaces(20);
  console.moveCursor(2, 1);
  console.printSpaces(29);
  console.print("Hit <Enter> when done");
  console.printSpaces(29);
}

void nextEntry(MarkingCursor& at, int count) {
  at.entry = at.entry >= count ? 1 : at.entry + 1;
}

// Moves the marking cursor for an extended key.
void moveMarkingCursor(ViewerState& state, MarkingCursor& at, std::uint8_t scan) {
  int count = groupAt(state, at.group).count;
  switch (scan) {
    case kScanHome:
      // Home goes back to the first entry of the current group from either group, while End stays
      // in its own group.
      at = MarkingCursor{};
      return;
    case kScanUp:
      // Single steps wrap round at the ends; the page keys stop there instead, so PgUp on entry 3
      // gives -2 and is held at 1.
      at.entry = at.entry <= 1 ? count : at.entry - 1;
      return;
    case kScanPgUp:
      at.entry = std::max(1, at.entry - kMarkingStep);
      return;
    case kScanLeft:
    case kScanRight:
      // An empty group has no box to stand on, and the limit below would set entry to 0.
      if (state.groups.archived.count == 0) return;
      // 3 - group swaps 1 and 2.
      at.group = 3 - at.group;
      // The row is kept where the other group reaches that far: from entry 9 into a group of 4 the
      // cursor lands on 4.
      at.entry = std::min(at.entry, groupAt(state, at.group).count);
      return;
    case kScanEnd:
      at.entry = count;
      return;
    case kScanDown:
      nextEntry(at, count);
      return;
    case kScanPgDn:
      at.entry = std::min(count, at.entry + kMarkingStep);
      return;
    default:
      return;
  }
}

// Blanks the two instruction rows; the title and rule they replaced are not drawn again.
void endMarking(Console& console) {
  console.setColor(4, 0);
  console.moveCursor(1, 1);
  console.printSpaces(kRuleWidth);
  console.moveCursor(2, 1);
  console.printSpaces(kRuleWidth);
}

// ---- Output choice ----

const char* outputName(ListOutput output) {
  switch (output) {
    case ListOutput::Printer:
      return "Printer";
    case ListOutput::File:
      return "File";
    case ListOutput::Screen:
      break;
  }
  return "Screen";
}

// Enter and every other key mean the screen, so the caller must sort out Esc first.
ListOutput outputOfKey(std::uint8_t key) {
  if (key == 'P' || key == 'p') return ListOutput::Printer;
  if (key == 'F' || key == 'f') return ListOutput::File;
  return ListOutput::Screen;
}

// Asks for the list file's name until it names a file that can be written;
// false when Esc gives up the question.
bool askListFileName(ViewerState& state) {
  Console& console = state.console;
  for (;;) {
    console.printTab(kFileNameColumn);
    std::optional<std::string> typed = console.inputLineOrEscape(kFileNamePrompt);
    if (!typed) return false;
    ListFileOpening opening =
        ListFileOpening::open(state.dataPrefix, *typed, listFileEncodingOfLocale());
    if (opening.file) {
      // Name and file are stored together and only after a successful opening; a refused name
      // leaves the state as it was and the question is asked again.
      state.listFileName = *typed;
      state.listFile = std::move(opening.file);
      return true;
    }
    console.beep();
    console.printTab(kFileNameColumn);
    console.printLine(opening.refusal);
  }
}

}  // namespace

std::string groupNameOf(ListOption option) {
  if (option == ListOption::Both) return " ";
  return kGroupTitles[static_cast<int>(option)];
}

Next searchScreen(ViewerState& state) {
  Console& console = state.console;
  const FunctionGroups& groups = state.groups;
  console.setColor(7, 0);
  console.clearScreen();
  console.moveCursor(1, kTitleColumn, false);
  console.printLine("SEARCH HISTORY FILE");
  console.print(repeated(kRuleWidth, 205));
  console.setColor(6);
  console.moveCursor(kEscLineRow, kEscLineColumn);
  console.print("Hit Esc key to return to Current Jobs");
  console.printSpaces(14);
  console.print(kViewerVersion);
  drawGroupColumns(console, groups);
  // The longer group fixes the row: with 15 entries the names end on row 18, the prompt takes rows
  // 20 to 22 and the output question row 24.
  int y = std::max(groups.current.count, groups.archived.count) + 5;
  state.questionsRow = y;
  drawOptionPrompt(console, y);

  console.moveCursor(y, kAnswerColumn, true);
  std::uint8_t key = console.waitKey();
  // Enter is the default and counts as Current.
  if (key == kEnter) key = 'C';
  key = raised(key);
  for (const OptionKey& option : kOptionKeys) {
    if (option.key != key) continue;
    state.option = option.option;
    console.setColor(3);
    console.printLine(std::string(kGroupTitles[static_cast<int>(option.option)]) + " Functions");
    return option.option == ListOption::Selected ? Next::MarkFunctions : Next::OutputChoice;
  }
  return Next::LeaveForOrv;
}

// Enter goes on even when nothing is marked; filterRecord then lists no record.
Next markFunctions(ViewerState& state) {
  Console& console = state.console;
  drawBoxes(state);
  MarkingCursor at;
  for (;;) {
    console.moveCursor(at.entry + 3, boxColumn(at.group) + 1, true);
    Key key = console.readKey();
    if (key.is(kEnter)) break;
    if (key.is(kEscape)) return Next::LeaveForOrv;
    FunctionGroup& group = groupAt(state, at.group);
    if (key.is(' ') || key.is('x') || key.is('X')) {
      // x sets the mark and the spacebar takes it away; the typed character is shown in the middle
      // of the box and the cursor moves on, from the last entry back to the first.
      group.entries[at.entry].marked = !key.is(' ');
      console.print(glyph(key.ch));
      nextEntry(at, group.count);
    } else if (key.isExtended()) {
      moveMarkingCursor(state, at, key.scan);
    }
  }
  endMarking(console);
  return Next::OutputChoice;
}

Next outputChoice(ViewerState& state) {
  Console& console = state.console;
  console.setColor(3, 0);
  console.moveCursor(state.questionsRow + 4, 4);
  console.printSpaces(6);
  console.print("List to Screen-S, Printer-P, or File-F (default=S)? ");
  std::uint8_t key = console.waitKey();
  // Tested before outputOfKey, which would take Esc for the screen.
  if (key == kEscape) return Next::LeaveForOrv;
  state.output = outputOfKey(key);
  console.printLine(outputName(state.output));
  if (state.output == ListOutput::File) {
    // With 15 functions in the longer group the answer's line end reaches row 25, where the file
    // name question and its refusals could not scroll.
    leaveBottomRow(console);
    if (!askListFileName(state)) return Next::LeaveForOrv;
  }
  // Without jobs there are no months to pick and nothing to order.
  return state.hasJobs() ? Next::PeriodPicker : Next::RunListing;
}

Next orderQuestion(ViewerState& state) {
  Console& console = state.console;
  // Twelve year rows end on row 18, which puts orderRow at 23 and this question on row 25; fewer
  // years leave it higher up.
  int row = state.orderRow + 2;
  if (row == kScreenRows) {
    // Row 25 never scrolls: the search screen's line still stands there.
    console.setColor(7, 0);
    console.moveCursor(row, 1);
    console.printSpaces(kRuleWidth);
  }
  console.setColor(0, 6);
  console.moveCursor(row, kOrderColumn);
  console.print(" Most recent items first? (Y/N, default=Yes): ");
  std::uint8_t key = console.waitKey();
  if (key == kEscape) return Next::LeaveForOrv;
  bool oldestFirst = key == 'N';
  console.printLine(oldestFirst ? "No" : "Yes");
  console.setColor(7, 0);
  // Sets which way RecordOrder::of walks the records and on which side of the period filterRecord
  // stops.
  state.order = oldestFirst ? ReadingOrder::OldestFirst : ReadingOrder::NewestFirst;
  return Next::RunListing;
}

}  // namespace orvante::viewer
