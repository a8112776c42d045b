// The function slots as the sequencer holds them: for each of the 15 slots
// the function now in it, the number that decides its place at the next
// re-sort, and the slot it stood in when the sequencer started.
#pragma once

#include <array>
#include <string>

#include "shared/store/current_jobs.h"

namespace orvante {

inline constexpr int kEmptySlotSequenceOffset = 100;  // an empty slot sorts as slot + 100
inline constexpr int kNoDirection = 0;                // no movement key pressed yet
inline constexpr int kDown = 1;
inline constexpr int kUp = -1;

struct SequenceSlot {
  std::string name;     // "xxxxxx" when empty
  int newSequence = 0;  // typed 0..99, or the current sequence number
  int startSlot = 0;    // 1..15: where this function stood at the start
  bool isNamed() const { return name != kEmptyFunctionName; }
};

struct SequenceTable {
  std::array<SequenceSlot, kStoredFunctions + 1> slots{};  // 1..15; 0 unused

  SequenceSlot& at(int slot) { return slots[slot]; }
  const SequenceSlot& at(int slot) const { return slots[slot]; }
};

// For every old slot 0..16, the slot its function stands in now: 0 (a
// removed record) and 16 (no function) stay as they are.
struct SlotMap {
  std::array<int, kNoFunction + 1> newSlot{};
  // Values outside 0..16 are left as they are.
  int operator()(int oldSlot) const;
};

// The names of slots 1..15, each in its own start slot, numbered.
SequenceTable tableOf(const CurrentJobs& jobs);
// Gives every named slot its current sequence number and every empty one
// its slot + 100, as drawing the table does.
void numberSlots(SequenceTable& table);
int namedCount(const SequenceTable& table);
// The position of a named slot among the named ones, from 1.
int currentSequenceOf(const SequenceTable& table, int slot);
// The first named slot, 0 when none is named.
int firstNamedSlot(const SequenceTable& table);
// One step from slot in direction (kDown or kUp), wrapping from 15 to 1 and
// back, stepping over empty slots. At least one slot must be named.
int nextNamedSlot(const SequenceTable& table, int slot, int direction);
// Sorts the slots by newSequence, ascending; slots with equal numbers keep
// their order. Name, newSequence and startSlot move together.
void resort(SequenceTable& table);
SlotMap slotMapOf(const SequenceTable& table);

}  // namespace orvante
