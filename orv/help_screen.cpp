/*
 * Puts the command summary on the screen in layers whose order matters: showHelp clears the window
 * area, drawFrame sets the blue background and draws the border, and drawCommands writes the texts
 * inside it. The wait for a key comes last. The texts sit at fixed rows and columns that have to
 * stay inside the frame.
 */
#include "orv/help_screen.h"

#include <string>

#include "orv/orv_tables.h"
#include "orv/session_requests.h"

namespace orvante {
namespace {

constexpr int kTopRow = 12;
constexpr int kBottomRow = 24;
constexpr int kLeftColumn = 7;
constexpr int kRightColumn = 73;
// Both border columns are left out: 73 - 7 - 1 = 65 cells, columns 8 to 72.
constexpr int kFrameInnerWidth = kRightColumn - kLeftColumn - 1;  // 65
constexpr int kCommandColumn = 12;
constexpr int kSecondColumn = 44;
constexpr int kColorsColumn = 40;

void textAt(Console& console, int row, int column, const std::string& text) {
  console.moveCursor(row, column);
  console.print(text);
}

void drawFrame(Console& console) {
  console.setColor(kCyan, kBlue);
  std::string doubleRule(kFrameInnerWidth, static_cast<char>(205));
  textAt(console, kTopRow, kLeftColumn, glyph(201) + doubleRule + glyph(187));
  for (int row = kTopRow + 1; row <= kBottomRow; ++row) {
    textAt(console, row, kLeftColumn, glyph(186));
    textAt(console, row, kRightColumn, glyph(186));
  }
  // The loop above also put side bars on the bottom row, so this line is drawn after it to replace
  // them with the corners.
  textAt(console, kBottomRow, kLeftColumn, glyph(200) + doubleRule + glyph(188));
}

// One row of the window with up to two texts; a null second means the row has only its command,
// and secondColumn is then not used.
struct HelpLine {
  int row;
  const char* command;
  int secondColumn;
  const char* second;
};

constexpr HelpLine kHelpLines[] = {
    {18, "2=Add a job", kSecondColumn, "7=Print to printer"},
    {19, "3=Edit a job", kSecondColumn, "8=Option sort selection"},
    {20, "4=Remove a job", kSecondColumn, "9=remove a function"},
    {21, "5=Defer a job", kColorsColumn, "F10=change priority colors"},
    {23, "6=eXit     F=Future     H=History     S=Sequence functions", 0, nullptr},
};
// Has to equal the row of the F10 entry in kHelpLines, since drawCommands finds that entry by its
// row alone.
constexpr int kColorsRow = 21;

void drawCommands(OrvState& state) {
  Console& console = state.console;
  console.setColor(kWhite);
  textAt(console, 13, 29, "COMMAND OPTIONS");
  console.setColor(kBrown);
  textAt(console, 14, 9, "Commands may be entered by hitting either the number key or");
  textAt(console, 15, 9, "   the letter that is in Upper case for the command");
  console.setColor(kWhite);
  textAt(
      console, 17, kCommandColumn,
      "1=List 1 Function's jobs" + std::string(7, ' ') + glyph(17) + glyph(217) + " List all jobs");
  // The colour line only where the list is coloured by priority.
  const bool byPriority = state.jobs.sortOption == ListOrder::ByPriority;
  for (const HelpLine& line : kHelpLines) {
    textAt(console, line.row, kCommandColumn, line.command);
    // Only the second text is skipped: in another sort order row 21 still shows "5=Defer a job".
    if (line.second == nullptr || (line.row == kColorsRow && !byPriority)) continue;
    textAt(console, line.row, line.secondColumn, line.second);
  }
}

}  // namespace

Key showHelp(OrvState& state, bool& changesTaken) {
  Console& console = state.console;
  // The frame and the texts write only their own cells, so without this clearing the job list
  // would show through between them.
  console.scrollWindow(HelpWindowClear);
  drawFrame(console);
  drawCommands(state);
  // The window shows no job: a change a shell hands over while it is up
  // is on the list drawn once it closes.
  Key key = readKeyTakingRequests(state, [&] { changesTaken = true; });
  console.setBackground(kBlack);
  return key;
}

}  // namespace orvante
