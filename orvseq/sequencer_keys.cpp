/*
 * Turns key presses into changes of the sequence table and into the final save. runSequencerKeys
 * reads one key at a time; digits collect in typed, while other keys are looked up in a command
 * table. Numbers first go into newSequence and alter the order only when F10 re-sorts. A pointer
 * of 0 means that no slot is named, and then only Escape and F5 have an effect.
 */
#include "orvseq/sequencer_keys.h"

#include <string>

#include "orvseq/job_files.h"
#include "orvseq/sequencer_screen.h"
#include "shared/store/data_dir.h"
#include "shared/store/recovery.h"

namespace orvante {

namespace {

// F1 to F10 have consecutive scan codes on the PC keyboard.
constexpr std::uint8_t kScanF5 = kScanF1 + 4;
constexpr std::size_t kMaxTypedDigits = 2;

// The typed number becomes the pointer's slot's number, and typing starts
// afresh.
void commitTyped(SequencerState& state) {
  if (state.typed.empty()) return;
  // typed holds one or two digits here, so stoi cannot fail and gives 0 to 99.
  state.table.at(state.pointer).newSequence = std::stoi(state.typed);
  state.typed.clear();
}

void movePointer(SequencerState& state, int direction) {
  state.direction = direction;
  // The old pointer must go first, since its row is worked out from state.pointer.
  erasePointer(state);
  state.pointer = nextNamedSlot(state.table, state.pointer, direction);
  drawPointer(state);
  state.typed.clear();
}

SequencerNext commitAndMove(SequencerState& state, int direction) {
  if (state.pointer == 0) return SequencerNext::WaitForKey;
  commitTyped(state);
  movePointer(state, direction);
  return SequencerNext::WaitForKey;
}

SequencerNext moveUp(SequencerState& state) {
  return commitAndMove(state, kUp);
}

SequencerNext moveDown(SequencerState& state) {
  return commitAndMove(state, kDown);
}

SequencerNext resequence(SequencerState& state) {
  if (state.pointer == 0) return SequencerNext::WaitForKey;
  commitTyped(state);
  // Erased before the re-sort: the row is counted from the named slots up to the pointer, and the
  // sort may change that count.
  erasePointer(state);
  if (namedCount(state.table) < 2) return SequencerNext::WaitForKey;
  resort(state.table);
  drawSequenceTable(state);
  // Empty slots sort behind every named one, so slot 1 is sure to be named here.
  state.pointer = 1;
  drawPointer(state);
  return SequencerNext::WaitForKey;
}

SequencerNext leaveWithoutSaving(SequencerState& state) {
  showLegendMessage(state.console, "Returning without changes...");
  return SequencerNext::ReturnToOrv;
}

// A typed number not yet committed is dropped.
SequencerNext save(SequencerState& state) {
  Console& console = state.console;
  showLegendMessage(console, "Saving and revising files...");
  console.present();
  const SequencedFiles& files = state.files;
  std::string current =
      resequencedCurrentFile(files, state.table, console.systemDate(), console.systemTime());
  // The map follows the entries' present places, so a number committed without a following F10
  // does not affect the files.
  std::string future = resequencedFutureFile(files, slotMapOf(state.table));
  try {
    replaceJobFilesTogether(state.dataPrefix, current, future);
  } catch (const SaveError& error) {
    showMessageBeforeReturn(
        console, std::string("The new order of the functions could not be saved: ") + error.what());
    return SequencerNext::ReturnAfterFailure;
  }
  return SequencerNext::ReturnToOrv;
}

// The first digit waits for a second; the second commits the number and
// moves on the way the last movement key went (or stays without one).
void typeDigit(SequencerState& state, char digit) {
  if (state.pointer == 0) return;
  state.typed += digit;
  // This must precede commitTyped, which empties the digits: 4 then 2 shows " 4", then "42", and
  // stores 42.
  showTyped(state);
  if (state.typed.size() < kMaxTypedDigits) return;
  commitTyped(state);
  if (state.direction != kNoDirection) movePointer(state, state.direction);
}

struct SequencerKey {
  Key key;
  SequencerNext (*run)(SequencerState& state);
};

constexpr SequencerKey kSequencerKeys[] = {
    {Key::character(kEscape), leaveWithoutSaving}, {Key::extended(kScanUp), moveUp},
    {Key::extended(kScanDown), moveDown},          {Key::character(kEnter), moveDown},
    {Key::extended(kScanF10), resequence},         {Key::extended(kScanF5), save},
};

bool isDigit(Key key) {
  return key.ch >= '0' && key.ch <= '9';
}

SequencerNext dispatchKey(SequencerState& state, Key key) {
  if (isDigit(key)) {
    typeDigit(state, static_cast<char>(key.ch));
    return SequencerNext::WaitForKey;
  }
  for (const SequencerKey& command : kSequencerKeys) {
    if (command.key == key) return command.run(state);
  }
  return SequencerNext::WaitForKey;
}

}  // namespace

SequencerNext runSequencerKeys(SequencerState& state) {
  for (;;) {
    SequencerNext next = dispatchKey(state, state.console.readKey());
    if (next != SequencerNext::WaitForKey) return next;
  }
}

}  // namespace orvante
