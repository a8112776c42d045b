// Which history records a listing shows: the month of a record, the reading
// order, and the filter that answers list, skip or stop for each record.
#pragma once

#include "orvhist/viewer_state.h"
#include "shared/store/history_file.h"

namespace orvante::viewer {

// The month of a completion date, counted as the viewer counts months: its
// two-digit year read through the century window (85-99 are 1985-1999,
// 00-84 are 2000-2084).
HistoryMonth historyMonthOf(const HistorySpan& span, const DateText& date);

enum class FilterAnswer { List, Skip, Stop };

// Applies the period (stopping at the first record beyond it in the reading
// direction) and the option with its groups and marks.
FilterAnswer filterRecord(const ViewerState& state, const HistoryRecord& record);

// The record numbers of a listing in the chosen order: from L down to 2, or
// from 2 up to L. Empty when the history holds no jobs.
struct RecordOrder {
  int first = 0;
  int last = 0;
  int step = 1;

  static RecordOrder of(const ViewerState& state);
  bool empty() const { return step > 0 ? first > last : first < last; }
  bool contains(int n) const { return step > 0 ? n <= last : n >= last; }
};

}  // namespace orvante::viewer
