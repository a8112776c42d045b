#include "orv/recurrence.h"

namespace orvante {
namespace {

constexpr int kFirstRecurringKind = 2;

}  // namespace

const RecurrenceStep& recurrenceStep(int kind) {
  return RecurrenceSteps[static_cast<std::size_t>(kind - kFirstRecurringKind)];
}

std::optional<DateParts> nextEffectiveDate(const DateParts& date, int kind) {
  const RecurrenceStep& step = recurrenceStep(kind);
  // Worked on with the full year, so that a year of 2000 to 2009 is written
  // with its two digits ("00", not " 0").
  DateParts start{date.month, date.day, fullYear(date.year)};
  DateParts next = advanceDate(start, static_cast<DateUnit>(step.unit), step.count);
  if (next.year > kLastYear) return std::nullopt;
  return next;
}

}  // namespace orvante
