// The period picker: a year-by-month grid written straight into the text
// page, with a start marker and an end marker moved by the cursor keys
// between the first and the last month of the history.
#pragma once

#include "orvhist/viewer_state.h"

namespace orvante::viewer {

inline constexpr int kFirstYearRow = 7;
// Year rows that fit above the instructions and the order question.
inline constexpr int kYearRowsShown = 12;

// Draws the picker, handles keys until Enter (OrderQuestion, with the period
// set and the order question's row known) or Esc (LeaveForOrv).
Next pickListPeriod(ViewerState& state);

}  // namespace orvante::viewer
