/*
 * Decides for one history record at a time whether a listing shows it, and gives the range of
 * record numbers to walk. filterRecord turns the date into a month number, tests it against the
 * period and then asks listedByOption about the function. Both the filter and RecordOrder::of read
 * state.order, so the order must not change during a listing.
 */
#include "orvhist/record_filter.h"

#include "orvhist/archived_functions.h"

namespace orvante::viewer {
namespace {

bool listedByOption(const ViewerState& state, const std::string& function) {
  const FunctionGroups& groups = state.groups;
  switch (state.option) {
    case ListOption::Current:
      return findFunction(groups.current, function) != 0;
    case ListOption::Archived:
      return findFunction(groups.archived, function) != 0;
    case ListOption::Both:
      return true;
    case ListOption::Selected:
      // findFunction answers 0 for no match; a name found in both groups follows its mark in the
      // current group.
      if (int i = findFunction(groups.current, function)) return groups.current.entries[i].marked;
      if (int i = findFunction(groups.archived, function)) return groups.archived.entries[i].marked;
      return false;
  }
  return false;
}

}  // namespace

HistoryMonth historyMonthOf(const HistorySpan& span, const DateText& date) {
  DateParts parts = parseDateText(date);
  // With a first year of 1998, a date in March 1999 gives 12 * 1 + 3 = 15.
  return kMonthsPerYear * (fullYear(parts.year) - span.firstYear) + parts.month;
}

FilterAnswer filterRecord(const ViewerState& state, const HistoryRecord& record) {
  // A date without a digit ("  -  -  ") lies in no month: neither listed
  // nor an end of the period, whichever way the history is read.
  if (hasNoDigit(record.date)) return FilterAnswer::Skip;
  bool newestFirst = state.order == ReadingOrder::NewestFirst;
  HistoryMonth month = historyMonthOf(state.span, record.date);
  // Newest first, the records still to come are older, so a month before the period ends the
  // listing.
  if (month < state.period.startMonth) return newestFirst ? FilterAnswer::Stop : FilterAnswer::Skip;
  if (month > state.period.endMonth) return newestFirst ? FilterAnswer::Skip : FilterAnswer::Stop;
  return listedByOption(state, record.function) ? FilterAnswer::List : FilterAnswer::Skip;
}

RecordOrder RecordOrder::of(const ViewerState& state) {
  if (state.order == ReadingOrder::NewestFirst) return {state.lastRecord, kFirstRecord, -1};
  return {kFirstRecord, state.lastRecord, 1};
}

}  // namespace orvante::viewer
