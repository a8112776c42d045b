/*
 * Copies the future jobs into memory and derives their display order from that copy. The order
 * does not follow later changes to the list, so it has to be built again after them.
 */
#include "orv/future_list.h"

#include <algorithm>

namespace orvante {

bool isRecurringKind(int kind) {
  return kind > kOneTime && kind <= kRecurrenceKinds;
}

int knownKind(int kind) {
  return isRecurringKind(kind) ? kind : kOneTime;
}

int knownFunctionSlot(int slot) {
  return slot >= 1 && slot <= kNoFunction ? slot : kNoFunction;
}

void noteKindSeen(KindsSeen& kindsSeen, int kind) {
  // Through knownKind, so a value outside the table sets the one-time flag instead of writing past
  // the array.
  kindsSeen[static_cast<std::size_t>(knownKind(kind))] = true;
}

FutureListEntry entryOf(const FutureJobRecord& record) {
  FutureListEntry entry;
  entry.effectiveDate = record.effectiveDate;
  entry.functionSlot = record.functionSlot;
  entry.description = record.description;
  entry.recurrence = record.recurrence;
  // Worked out once here; isLive and the sort then compare keys without reading the date text
  // again.
  entry.key = dateKeyOf(record.effectiveDate);
  return entry;
}

void loadFutureList(FutureFile& file, FutureList& list, KindsSeen& kindsSeen) {
  for (int n = kFirstFutureJobRecord; n <= file.lastRecord(); ++n) {
    FutureJobRecord record = file.readRecord(n);
    list.records[static_cast<std::size_t>(n)] = entryOf(record);
    noteKindSeen(kindsSeen, record.recurrence);
  }
  list.loaded = true;
}

FutureListOrder buildFutureListOrder(const FutureList& list, int lastRecord) {
  FutureListOrder order;
  for (int n = kFirstFutureJobRecord; n <= lastRecord; ++n) {
    // Counted up before storing, so position 0 stays unused: live records 2 and 4 land at
    // positions 1 and 2.
    if (list.records[static_cast<std::size_t>(n)].isLive()) order.records[++order.count] = n;
  }
  auto first = order.records.begin() + 1;
  std::stable_sort(first, first + order.count, [&list](int a, int b) {
    return list.records[static_cast<std::size_t>(a)].key <
           list.records[static_cast<std::size_t>(b)].key;
  });
  return order;
}

}  // namespace orvante
