/*
 * Fills in the parts of a CurrentJobs store that do not come from its file, and brings texts and
 * removed records into the fixed form the store keeps. Both ways of making an empty store end in
 * setFixedEntries.
 */
#include "shared/store/current_jobs.h"

namespace orvante {

namespace {

constexpr int kEditColor = 3;    // cyan
constexpr int kRemoveColor = 2;  // green
constexpr int kDeferColor = 6;   // brown

}  // namespace

void setFixedEntries(CurrentJobs& jobs) {
  jobs.functions[kNoFunction] = kNoFunctionName;
  jobs.priorityColors[kEditColorIndex] = kEditColor;
  jobs.priorityColors[kRemoveColorIndex] = kRemoveColor;
  jobs.priorityColors[kDeferColorIndex] = kDeferColor;
}

CurrentJobs emptyCurrentJobs(const std::array<int, kPriorityCount>& colors) {
  CurrentJobs jobs;
  for (int slot = 1; slot <= kStoredFunctions; ++slot) jobs.functions[slot] = kEmptyFunctionName;
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    // The store counts priorities from 1 and the given array from 0.
    jobs.priorityColors[priority] = colors[priority - 1];
  }
  setFixedEntries(jobs);
  return jobs;
}

CurrentJobs emptyCurrentJobs() {
  return emptyCurrentJobs(kDefaultPriorityColors);
}

// Cuts a longer text and fills a shorter one with blanks; width must not be negative, as the cast
// would make it huge.
std::string padRight(std::string_view text, int width) {
  std::string result(text.substr(0, static_cast<std::size_t>(width)));
  result.resize(static_cast<std::size_t>(width), ' ');
  return result;
}

std::string fitDescription(std::string_view text) {
  return padRight(text, kDescriptionLength);
}

void clearRemovedRecord(JobRecord& record) {
  record.active = 0;
  record.functionSlot = 0;
  record.priority = 0;
  record.enteredDate = kNoDateText;
  record.description = kRemovedDescription;
}

}  // namespace orvante
