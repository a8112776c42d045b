/*
 * Draws the menu downwards from the cursor's line, each helper ending its own line, so the order
 * of the calls is the order on the screen. The drawing ends behind the prompt, and the state then
 * records that the menu is showing.
 */
#include "orv/main_menu.h"

#include <string>

#include "orv/orv_tables.h"

namespace orvante {
namespace {

constexpr int kTitleColumn = 30;
constexpr int kBoxLeft = 10;
constexpr int kBoxRight = 68;
constexpr int kBoxInnerWidth = kBoxRight - kBoxLeft - 1;  // 57
constexpr int kPromptIndent = 8;

// One line of the box: the left bar in column 10, the text, the right bar in
// column 68.
void boxLine(Console& console, const std::string& text) {
  console.printTab(kBoxLeft);
  console.print(glyph(186) + text);
  // The tab closes the gap after a short text: the "6-eXit" line has 45 characters for the 57
  // columns between the bars.
  console.printTab(kBoxRight);
  console.print(glyph(186));
  console.endLine();
}

void futureLine(Console& console) {
  console.printTab(kBoxLeft);
  console.print(glyph(186));
  console.setColor(kBrown, kBlack);
  console.print("  F-Future jobs   H-History file   S-Sequence functions");
  // The colour stays until it is set again, so white must return before the right bar. The 55
  // brown characters and these two blanks fill the 57 columns.
  console.setColor(kWhite, kBlack);
  console.print("  ");
  console.printTab(kBoxRight);
  console.print(glyph(186));
  console.endLine();
}

void ruleLine(Console& console, unsigned char left, unsigned char fill, unsigned char right) {
  console.printTab(kBoxLeft);
  console.print(glyph(left) + std::string(kBoxInnerWidth, static_cast<char>(fill)) + glyph(right));
  console.endLine();
}

}  // namespace

void drawMainMenu(OrvState& state) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  console.showCursor(true);
  console.endLine();
  console.printTab(kTitleColumn);
  console.printLine(std::string("CURRENT ") + kProductTitle);
  console.printLine(menuBoxTopLine());
  boxLine(console, " " + glyph(17) + glyph(217) + "-list all jobs     " + " 1-List jobs    " +
                       "     2-Add a job   ");
  boxLine(console,
          "  3-Edit a job" + std::string(9, ' ') + "4-Remove a job      " + "5-Defer a job ");
  boxLine(console, std::string(7, ' ') + "6-eXit" + std::string(17, ' ') + "7-Print orvante");
  boxLine(console,
          std::string(7, ' ') + "8-change sort Order    9-remove function" + std::string(10, ' '));
  ruleLine(console, 199, 196, 182);
  futureLine(console);
  ruleLine(console, 200, 205, 188);
  console.endLine();
  console.printSpaces(kPromptIndent);
  // The line is not ended, which leaves the cursor right after the prompt.
  console.print("Command=");
  state.screen = ScreenState::Menu;
  // Replaces the FutureRecord that OrvState starts with.
  state.jobSource = JobSource::Typed;
}

}  // namespace orvante
