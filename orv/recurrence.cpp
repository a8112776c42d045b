#include "orv/recurrence.h"

namespace orvante {
namespace {

constexpr int kFirstRecurringKind = 2;
constexpr int kYearsPerCentury = 100;

}  // namespace

const RecurrenceStep& recurrenceStep(int kind) {
  return RecurrenceSteps[static_cast<std::size_t>(kind - kFirstRecurringKind)];
}

std::optional<DateParts> nextEffectiveDate(const DateParts& date, int kind) {
  const RecurrenceStep& step = recurrenceStep(kind);
  DateParts next = advanceDate(date, static_cast<DateUnit>(step.unit), step.count);
  if (fullYear(date.year) + (next.year - date.year) > kLastYear) return std::nullopt;
  next.year %= kYearsPerCentury;
  return next;
}

}  // namespace orvante
