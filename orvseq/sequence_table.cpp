/*
 * Keeps the functions' slot order and works out how old slot numbers translate to new ones.
 * tableOf records where each function starts, numberSlots and typed numbers set newSequence, and
 * resort moves whole entries by that number. slotMapOf then sets positions against startSlot, so
 * it depends on every startSlot staying unique.
 */
#include "orvseq/sequence_table.h"

#include <algorithm>

namespace orvante {

int SlotMap::operator()(int oldSlot) const {
  if (oldSlot < 0 || oldSlot > kNoFunction) return oldSlot;
  return newSlot[oldSlot];
}

SequenceTable tableOf(const CurrentJobs& jobs) {
  SequenceTable table;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    table.at(slot).name = jobs.functionName(slot);
    table.at(slot).startSlot = slot;
  }
  numberSlots(table);
  return table;
}

void numberSlots(SequenceTable& table) {
  int sequence = 0;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    SequenceSlot& entry = table.at(slot);
    // With slots 1 and 3 named and 2 empty, the numbers become 1, 102 and 2; typed numbers end at
    // 99, so empty slots sort last.
    entry.newSequence = entry.isNamed() ? ++sequence : slot + kEmptySlotSequenceOffset;
  }
}

int namedCount(const SequenceTable& table) {
  return static_cast<int>(std::count_if(table.slots.begin() + 1, table.slots.end(),
                                        [](const SequenceSlot& s) { return s.isNamed(); }));
}

int currentSequenceOf(const SequenceTable& table, int slot) {
  int sequence = 0;
  for (int s = 1; s <= slot; ++s) sequence += table.at(s).isNamed() ? 1 : 0;
  return sequence;
}

int firstNamedSlot(const SequenceTable& table) {
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (table.at(slot).isNamed()) return slot;
  }
  return 0;
}

int nextNamedSlot(const SequenceTable& table, int slot, int direction) {
  do {
    slot += direction;
    if (slot > kStoredFunctions) slot = 1;
    if (slot < 1) slot = kStoredFunctions;
  } while (!table.at(slot).isNamed());
  return slot;
}

// For each position i, every later slot with a smaller number moves to i,
// the slots between shifting one place on: position i ends with the first of
// the smallest numbers, and the others keep their order.
void resort(SequenceTable& table) {
  auto& slots = table.slots;
  for (int i = 1; i < kStoredFunctions; ++i) {
    for (int j = i + 1; j <= kStoredFunctions; ++j) {
      if (slots[i].newSequence > slots[j].newSequence) {
        // slots[i] is the smallest of i..j-1, so the entry from j passes only larger numbers and
        // equal ones never swap. Numbers 2, 3, 1 become 1, 2, 3 in one rotation.
        std::rotate(slots.begin() + i, slots.begin() + j, slots.begin() + j + 1);
      }
    }
  }
}

SlotMap slotMapOf(const SequenceTable& table) {
  SlotMap map;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) map.newSlot[table.at(slot).startSlot] = slot;
  map.newSlot[0] = 0;
  // Without this the entry would stay 0, and a job without a function would be turned into a
  // removed one.
  map.newSlot[kNoFunction] = kNoFunction;
  return map;
}

}  // namespace orvante
