// A to-do from elsewhere as a job: the one mapping by which orv --sync
// brings a vdir item in and orv --import takes a file's to-dos and tasks
// (each read into a VdirItem first). Its text fitted to what the data files
// hold, its dates to a current or a future job, its category to a function
// slot; what cannot come in is refused with the reason.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/sync/vdir_item.h"
#include "shared/dates/calendar_dates.h"
#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/sync_state.h"

namespace orvante {

struct FittedText {
  std::string text;  // code page 437, no trailing blanks
  bool replaced = false;
  bool cut = false;
};

// UTF-8 text as a data file holds it: each character code page 437 lacks
// becomes "?", line breaks and other control characters a blank, and the
// text is cut to width.
FittedText fittedText(std::string_view utf8, std::size_t width);

// What the warnings and refusals call the item's fields: an iCalendar
// item's summary and category, a task's description and project.
struct ItemWords {
  const char* summary = "summary";
  const char* category = "category";
};

struct Incoming {
  std::optional<SyncedJob> job;
  std::string refusal;  // why it cannot come in
  std::vector<std::string> warnings;
};

// Whether a date lies in the years the data files hold (1985 to 2084).
bool withinStoredYears(const CalendarDate& date);

// The job an open item makes: a future job when it is due after today or
// recurs (of the kind its rule is), else a current job of its priority;
// entered on its CREATED day, else today. Its summary and category fitted
// to the fields, with a warning (named by item.fileName) for each cut or
// replaced text; refused without a summary, with a date outside the years
// held, or a recurrence none of orv's kinds is.
Incoming incomingJob(const VdirItem& item, const Today& today, const ItemWords& words = {});

// Why an item of the type does not come in (empty for a to-do).
std::string typeRefusal(ItemType type);

// The function slot of a name: the slot so named, or a free slot named for
// it (named set); kNoFunction for no name, or when no slot is free.
struct FunctionSlot {
  int slot = kNoFunction;
  bool named = false;
};
FunctionSlot functionSlotFor(CurrentJobs& jobs, const std::string& name);

}  // namespace orvante
