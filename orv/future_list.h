// ORV's copy of the future jobs in memory, loaded from FUTDAT.OVT when the
// future-jobs screen first needs it, and the order the list shows and prints
// them in: by effective date, the earlier record first on equal dates.
#pragma once

#include <array>
#include <string>

#include "orv/orv_tables.h"
#include "shared/store/future_file.h"

namespace orvante {

struct FutureListEntry {
  DateText effectiveDate = kNoDateText;
  int functionSlot = kNoFunction;
  std::string description;  // 55 characters
  int recurrence = kOneTime;
  DateKey key = kNoDateKey;

  bool isLive() const { return effectiveDate != kNoDateText && key < kNoLiveJobKey; }
};

// Records 2..lastRecord of the file, by record number.
struct FutureList {
  std::array<FutureListEntry, kMaxFutureRecords + 1> records{};
  bool loaded = false;
};

// One flag per recurrence kind 1..7 (index 0 unused): set for every kind read
// from the file or listed since ORV started, never cleared.
using KindsSeen = std::array<bool, kRecurrenceKinds + 1>;

// The record numbers of the live future jobs in display order, positions
// 1..count.
struct FutureListOrder {
  std::array<int, kMaxFutureRecords> records{};
  int count = 0;
};

// Whether a recurrence value names a kind that comes back (Weekly..Annual).
bool isRecurringKind(int kind);
// A recurrence value as a kind 1..7: one-time for a value outside the table.
int knownKind(int kind);
// A function slot as one of 1..16: no function for a value outside them.
int knownFunctionSlot(int slot);
void noteKindSeen(KindsSeen& kindsSeen, int kind);

FutureListEntry entryOf(const FutureJobRecord& record);
// Reads records 2..lastRecord into the list, deleted ones too, noting the
// kind of each; the list is loaded then.
void loadFutureList(FutureFile& file, FutureList& list, KindsSeen& kindsSeen);
// The live records of records 2..lastRecord (not deleted, a real date) by
// date key, the lower record number first among equal keys.
FutureListOrder buildFutureListOrder(const FutureList& list, int lastRecord);

}  // namespace orvante
