// The current jobs as held in memory from load to save: the job records, the
// function names, the priority colours and the saved list order. The file
// format itself is in current_file.h.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shared/dates/dates.h"

namespace orvante {

inline constexpr int kMaxJobs = 50;
inline constexpr int kEntrySlot = 51;  // scratch slot, never counted or saved
inline constexpr int kStoredFunctions = 15;
inline constexpr int kNoFunction = 16;  // the slot of jobs given no function
inline constexpr int kPriorityCount = 5;
inline constexpr int kDescriptionLength = 55;
inline constexpr int kFunctionNameLength = 6;
inline constexpr const char* kEmptyFunctionName = "xxxxxx";
inline constexpr const char* kNoFunctionName = " ";
inline constexpr const char* kRemovedDescription = "EMPTY";
inline constexpr int kEditColorIndex = 6;  // PriorityColors 6..8: the action colours
inline constexpr int kRemoveColorIndex = 7;
inline constexpr int kDeferColorIndex = 8;
inline constexpr int kActiveJob = 1;  // JobRecord::active of a live job
// The priority colours A..E of a store made from nothing.
inline constexpr std::array<int, kPriorityCount> kDefaultPriorityColors = {12, 14, 11, 10, 15};

struct JobRecord {
  int active = 0;        // 1 live; 0 removed or deferred during this run
  int functionSlot = 0;  // 1..15, 16 kNoFunction, 0 in a removed record
  int priority = 0;      // 1..5 = A..E, 0 in a removed record
  DateText enteredDate = kNoDateText;
  std::string description;  // 55 characters, space-filled
  std::string id = {};       // the job's identity (job_ids.h), not in the file; empty for none yet
};

enum class ListOrder { ByPriority = 0, ByFunction = 1, OneFunction = 2 };

struct CurrentJobs {
  std::array<JobRecord, kEntrySlot + 1> records{};  // 1..count, 51 entry slot; 0 unused
  int count = 0;
  std::array<std::string, kNoFunction + 1> functions{};    // 1..16; 0 unused
  std::array<int, kDeferColorIndex + 1> priorityColors{};  // 1..5 stored, 6..8 action colours
  ListOrder sortOption = ListOrder::ByPriority;            // the saved order (never OneFunction)
  bool unsavedChanges = false;

  JobRecord& job(int slot) { return records[slot]; }
  const JobRecord& job(int slot) const { return records[slot]; }
  const std::string& functionName(int slot) const { return functions[slot]; }
  bool isFunctionFree(int slot) const { return functions[slot] == kEmptyFunctionName; }
};

// An empty store: no jobs, every function slot free, slot 16 and the action
// colours set, the given priority colours (A..E) or the default ones.
CurrentJobs emptyCurrentJobs(const std::array<int, kPriorityCount>& colors);
CurrentJobs emptyCurrentJobs();
// Slot 16 and the action colours, set at start-up and never stored.
void setFixedEntries(CurrentJobs& jobs);
// A description cut or space-filled to 55 characters.
std::string fitDescription(std::string_view text);
// A text cut or space-filled to width.
std::string padRight(std::string_view text, int width);
// Clears a removed job's record (it keeps its slot until the next load).
void clearRemovedRecord(JobRecord& record);

}  // namespace orvante
