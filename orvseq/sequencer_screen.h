// The sequencer's screen: title, key legend, the table of named functions
// with their "Enter New" fields, and the pointer.
#pragma once

#include <string_view>

#include "orvseq/orvseq_state.h"

namespace orvante {

inline constexpr int kSequencerPointer = 16;  // the pointer's glyph

// White on black, cleared, the title, the version text and the key legend.
void drawSequencerFrame(Console& console);
// The column headings and a row per named slot (or the line saying there is
// nothing to sequence); numbers the slots as it goes.
void drawSequenceTable(SequencerState& state);
// The pointer at the pointer's slot; hidden again by erasePointer.
void drawPointer(SequencerState& state);
void erasePointer(SequencerState& state);
// The typed digits in the pointer's "Enter New" field: " 7" or "42".
void showTyped(SequencerState& state);
// A message on a cleared screen in whole words, read before the return to
// orv ("Press any key to return to ORV.").
void showMessageBeforeReturn(Console& console, std::string_view message);
// A message over the key legend, in white on blue.
void showLegendMessage(Console& console, std::string_view text);

}  // namespace orvante
