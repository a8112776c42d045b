/*
 * Draws the sequencer's text screen at fixed rows and columns, and the messages shown while saving
 * or leaving. The frame comes first because it clears the screen; the table and the pointer are
 * then drawn onto it. Rows are not slots: empty slots take no row, so rowOf counts the named slots
 * up to the one wanted. The pointer and the typed digits both use that count, which keeps them in
 * line with the table.
 */
#include "orvseq/sequencer_screen.h"

#include <string>

#include "shared/console/ending_message.h"
#include "shared/console/glyph_text.h"
#include "shared/console/pc_colors.h"

namespace orvante {

namespace {

constexpr int kBlinkingRed = kRed + kBlinkOffset;

constexpr int kLegendRow = 25;
constexpr int kMessageColumn = 3;
constexpr int kFirstTableRow = 6;  // the row of sequence number 1
constexpr int kCurrentColumn = 29;
constexpr int kPointerColumn = 44;
constexpr int kEnterNewColumn = 45;

constexpr const char* kProductTitle = "ORVANTE";
constexpr const char* kVersionText = "V/4.04";
constexpr const char* kReturnPrompt = "Press any key to return to ORV.";
constexpr const char* kNothingToSequence = "No function is named: there is nothing to sequence.";

void printAt(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column);
  console.print(text);
}

void drawLegend(Console& console) {
  console.setColor(kWhite, kBlue);
  console.moveCursor(kLegendRow, 1);
  // The blanks leave room for the key names printed over them below: F10 fills columns 16 to 18,
  // right before "-resequence" at 19. The line ends at column 79.
  console.print(repeated(5, ' ') + "-moves" + repeated(7, ' ') + "-resequence" + repeated(6, ' ') +
                "-save & return" + repeated(6, ' ') + "-return without saving  ");
  console.setColor(kBlack, kWhite);
  printAt(console, kLegendRow, 3, glyph(24));
  printAt(console, kLegendRow, 5, glyph(25));
  printAt(console, kLegendRow, 16, "F10");
  printAt(console, kLegendRow, 34, "F5");
  printAt(console, kLegendRow, 53, "Esc");
  console.setColor(kBlinkingRed, kBlue);
  printAt(console, kLegendRow, 12, glyph(kSequencerPointer));
}

int rowOf(const SequencerState& state, int slot) {
  // With slots 1 and 3 named and 2 empty, slot 3 has sequence 2 and stands on row 7; with all 15
  // named the last row is 20.
  return kFirstTableRow - 1 + currentSequenceOf(state.table, slot);
}

void drawTableRow(Console& console, int row, const SequenceSlot& slot, int sequence) {
  console.setColor(kCyan, kBlack);
  console.moveCursor(row, 1);
  console.printFormatted("            \\    \\", slot.name);
  console.moveCursor(row, kCurrentColumn);
  console.printFormatted("##", sequence);
  console.setColor(kBlack, kWhite);
  console.moveCursor(row, kEnterNewColumn);
  // The trailing blank widens the coloured field to three columns, 45 to 47.
  console.printFormatted("## ", sequence);
  console.setColor(kCyan, kBlack);
}

void drawPointerGlyph(SequencerState& state, int character) {
  Console& console = state.console;
  console.setColor(kBlinkingRed, kBlack);
  printAt(console, rowOf(state, state.pointer), kPointerColumn, glyph(character));
}

}  // namespace

void drawSequencerFrame(Console& console) {
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  printAt(console, 1, 29, kProductTitle);
  printAt(console, 2, 1, repeated(20, ' ') + "Change Sequence of Functions");
  printAt(console, 24, 75, kVersionText);
  drawLegend(console);
  console.showCursor(false);
}

void drawSequenceTable(SequencerState& state) {
  Console& console = state.console;
  console.setColor(kWhite, kBlack);
  printAt(console, 4, 13,
          "Function" + repeated(5, ' ') + "Current" + repeated(9, ' ') + "Enter New");
  printAt(
      console, 5, 1,
      repeated(12, ' ') + "Name" + repeated(9, ' ') + "Sequence" + repeated(8, ' ') + "Sequence");
  // This overwrites every newSequence, so numbers typed for a re-sort must have been used before
  // the table is drawn again.
  numberSlots(state.table);
  if (namedCount(state.table) == 0) {
    printAt(console, kFirstTableRow, 13, kNothingToSequence);
    return;
  }
  int sequence = 0;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    const SequenceSlot& entry = state.table.at(slot);
    if (!entry.isNamed()) continue;
    ++sequence;
    drawTableRow(console, kFirstTableRow - 1 + sequence, entry, sequence);
  }
}

void drawPointer(SequencerState& state) {
  drawPointerGlyph(state, kSequencerPointer);
}

void erasePointer(SequencerState& state) {
  // Slot 0 would count no named slots and give row 5, blanking a letter of the second "Sequence"
  // heading.
  if (state.pointer == 0) return;
  drawPointerGlyph(state, ' ');
}

void showTyped(SequencerState& state) {
  Console& console = state.console;
  console.setColor(kBlack, kWhite);
  // A single digit gets a leading blank so that both cells of the old number are overwritten: 7
  // over 12 shows " 7".
  std::string field = state.typed.size() == 1 ? " " + state.typed : state.typed;
  printAt(console, rowOf(state, state.pointer), kEnterNewColumn, field);
}

void showMessageBeforeReturn(Console& console, std::string_view message) {
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  printWrapped(console, message);
  console.endLine();
  console.print(kReturnPrompt);
  console.readKey();
}

void showLegendMessage(Console& console, std::string_view text) {
  console.setColor(kWhite, kBlue);
  console.moveCursor(kLegendRow, kMessageColumn);
  // The messages of the Escape and F5 commands have 28 characters each, so the line runs from
  // column 3 to 77 and covers the legend to its last word; a shorter text would leave its end
  // showing.
  console.print(repeated(20, ' ') + std::string(text) + repeated(27, ' '));
}

}  // namespace orvante
