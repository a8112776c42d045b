/*
 * Shows the version and the named colors, then lets the user change the color of each priority
 * until an empty answer ends the loop. A new color goes straight into state.jobs, which is marked
 * unsaved; nothing is written to disk here.
 */
#include "orv/terms_screen.h"

#include <string>

#include "orv/orv_tables.h"
#include "shared/program_main.h"

namespace orvante {
namespace {

constexpr int kTitleRow = 3;
constexpr int kTitleColumn = 20;
constexpr int kNamedColors = 7;
constexpr int kReturnNoteIndent = 43;
constexpr int kLetterBase = 64;  // "A" is 65
constexpr int kDarkGrey = 8;     // not offered: hardly visible on black
constexpr int kLastColor = 31;   // 16..31 blink
constexpr int kNoPriority = 0;

void drawTerms(Console& console) {
  console.moveCursor(kTitleRow, kTitleColumn);
  console.printLine(std::string("ORVANTE LIST   Version ") + kSuiteVersion + " (" +
                    kSuiteBuildDate + ")");
  console.endLine();
  console.printLine("Available Priority Colors:");
  for (int color = 1; color <= kNamedColors; ++color) {
    console.setColor(color);
    console.print("    " + std::to_string(color) + "=" + ColorNames[color - 1]);
  }
  console.setColor(kWhite);
  console.endLine();
  console.endLine();
  console.printSpaces(kReturnNoteIndent);
  console.print("(Hit Enter to return to program)");
}

// The priority an answer names: its first letter in either case, A to E.
int priorityOfAnswer(const std::string& answer) {
  // "C" is 67 and gives 3; "c" is 99, gives 35, and less the 32 between the cases is 3 too. The
  // cast keeps bytes above 127 from turning negative.
  int code = static_cast<unsigned char>(answer[0]) - kLetterBase;
  if (code > kCaseDistance) code -= kCaseDistance;
  return (code >= 1 && code <= kPriorityCount) ? code : kNoPriority;
}

// Takes a long so that the range is tested before changeColor narrows the number to int: 7 and 9
// pass, 0, 8 and 32 do not.
bool isOfferedColor(long color) {
  return color >= 1 && color != kDarkGrey && color <= kLastColor;
}

void changeColor(OrvState& state, int priority) {
  Console& console = state.console;
  // Set before the number is asked for, so entering the same color again also counts as a change.
  state.jobs.unsavedChanges = true;
  // A reference, so the assignment below changes the jobs' own table; priority is 1 to 5 and
  // indexes it without a shift.
  int& color = state.jobs.priorityColors[priority];
  console.setColor(color);
  console.print("     CURRENT color is ");
  console.printNumber(color);
  console.endLine();
  long chosen = console.inputNumber("     NEW color to be ");
  while (!isOfferedColor(chosen)) chosen = console.inputNumber("     NEW color to be ");
  color = static_cast<int>(chosen);
  console.setColor(kWhite);
}

}  // namespace

Next showTermsAndColors(OrvState& state) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  console.showCursor(true);
  drawTerms(console);
  for (;;) {
    console.endLine();
    std::string answer = console.inputLine("  Enter Priority for color change (A to E): ");
    if (answer.empty()) break;
    int priority = priorityOfAnswer(answer);
    if (priority != kNoPriority) changeColor(state, priority);
  }
  console.clearScreen();
  return Next::SavedOrderFromTop;
}

}  // namespace orvante
