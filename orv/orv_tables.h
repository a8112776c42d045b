// ORV's constant tables and texts, fixed at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shared/console/console.h"
#include "shared/console/glyph_text.h"
#include "shared/console/pc_colors.h"
#include "shared/store/current_jobs.h"

namespace orvante {

inline constexpr const char* kProductTitle = "ORVANTE";

// Lower-case letters lie this far above their upper-case forms.
inline constexpr int kCaseDistance = 32;

// The letter questions take a code above "Z" as 32 less, so that lower-case
// letters count as upper-case ones.
inline constexpr std::uint8_t kLastUpperLetter = 'Z';
inline constexpr std::uint8_t raisedLetter(std::uint8_t code) {
  return code > kLastUpperLetter ? static_cast<std::uint8_t>(code - kCaseDistance) : code;
}

// Clears the help window (rows 12-24, columns 7-73) to white on blue.
inline constexpr ScrollRegisters HelpWindowClear = {0x0600, 0x1700, 0x0B06, 0x1748};

struct RecurrenceName {
  const char* first;
  const char* rest;
};
inline constexpr int kRecurrenceKinds = 7;
inline constexpr std::array<RecurrenceName, kRecurrenceKinds> RecurrenceNames = {{
    {"O", "ne-time  "},
    {"W", "eekly  "},
    {"B", "i-weekly  "},
    {"M", "onthly  "},
    {"Q", "uarterly  "},
    {"S", "emi-annual  "},
    {"A", "nnual  "},
}};

struct RecurrenceStep {
  int unit;  // DateUnit
  int count;
};
// The steps of recurrence kinds 2..7 (index 0 is kind 2).
inline constexpr std::array<RecurrenceStep, 6> RecurrenceSteps = {
    {{2, 1}, {2, 2}, {3, 1}, {3, 3}, {3, 6}, {4, 1}}};

// Colour numbers 1..7 by name (index 0 is colour 1).
inline constexpr std::array<const char*, 7> ColorNames = {"Blue", "Green",   "Cyan", "Red ",
                                                          "Pink", "Mustard", "White"};

// What a priority shows (index 0 is priority A).
inline constexpr std::array<const char*, kPriorityCount> PriorityMarks = {"AAAA", "BBB", "CC", "D",
                                                                          " "};
inline const char* priorityMark(int priority) {
  return PriorityMarks[priority - 1];
}

enum class JobAction { Edit, Remove, Defer };
inline constexpr const char* kActionWords[] = {" EDIT  ", " REMOVE  ", " DEFER TO FUTURE  "};
inline constexpr const char* kActionTrailer = "    6-eXit    <Esc>-back up";

inline constexpr const char* kRemovalPrompt =
    "    Hit H to save in history, D to delete (other keys will abort): ";

// Box lines, as code-page-437 text.
std::string menuBoxTopLine();
std::string listTopLine();
std::string listBottomLine();

}  // namespace orvante
