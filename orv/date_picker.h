// The effective-date picker of a future job: an offset from today picked with
// the arrow and digit keys, or a month typed by its first letters, a day and
// the last digit of the year.
#pragma once

#include <optional>

#include "orv/orv_state.h"

namespace orvante {

struct PickedDate {
  DateParts parts;  // the year held in full
  DateText text;
  DateKey key = kNoDateKey;
};

// Draws below the cursor's line and asks. Returns the date, or nothing when
// the user left with Escape (in the offer or while typing the month). A date
// earlier than the next due one marks the future file changed, so that the
// next maintenance pass moves its header to the new job.
std::optional<PickedDate> pickEffectiveDate(OrvState& state);

}  // namespace orvante
