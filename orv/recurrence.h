// The steps of the recurring kinds: the next effective date activation
// gives a recurring job, and that the calendar export tells a calendar.
#pragma once

#include <optional>

#include "orv/orv_tables.h"
#include "shared/dates/dates.h"

namespace orvante {

// The step of a recurring kind (2..7).
const RecurrenceStep& recurrenceStep(int kind);

// The date one step of a recurring kind after date, its year held in full;
// nothing when it would lie past the last year the files can hold. A month
// or year step keeps the day even past the end of a shorter month, so that
// a job of the 31st comes due on each month's last day and returns to the
// 31st where the month has it.
std::optional<DateParts> nextEffectiveDate(const DateParts& date, int kind);

}  // namespace orvante
