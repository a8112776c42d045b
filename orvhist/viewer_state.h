// Everything the history viewer holds while it runs: one object, created at
// start-up and passed to every screen, and what a screen hands back to say
// what comes next.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "orvhist/history_records.h"
#include "orvhist/list_file.h"
#include "shared/console/console.h"
#include "shared/store/archive_file.h"
#include "shared/store/data_dir.h"

namespace orvante::viewer {

inline constexpr int kMaxGroupEntries = 16;  // 15 function slots and the blank name
inline constexpr int kPageRows = 19;         // list rows 5..23
inline constexpr int kFirstRecord = 2;       // record 1 is the header
inline constexpr int kMonthsPerYear = 12;
inline constexpr const char* kViewerVersion = "V/4.05";
inline constexpr const char* kMainProgram = "orv";
inline constexpr const char* kBlankFunction = "      ";

// One name of a group (6 bytes, filled with spaces) and its mark for the
// Selected option.
struct FunctionEntry {
  std::string name;
  bool marked = false;
};

// Entries 1..count.
struct FunctionGroup {
  std::array<FunctionEntry, kMaxGroupEntries + 1> entries{};
  int count = 0;

  bool full() const { return count >= kMaxGroupEntries; }
  void add(const std::string& name) { entries[++count] = FunctionEntry{name, false}; }
  void clear() { count = 0; }
  void clearMarks() {
    for (auto& entry : entries) entry.marked = false;
  }
};

// Group 1: the current functions in slot order, then the blank name.
// Group 2: the archived functions, as HISTARK.OVT lists them.
struct FunctionGroups {
  FunctionGroup current;
  FunctionGroup archived;
};

// A month counted from January of the history's first year (that month is 1).
using HistoryMonth = int;

// The first and last month and full year of the history (records 2 and L).
struct HistorySpan {
  int firstMonth = 1;  // FM, 1..12
  int firstYear = 0;   // FY
  int lastMonth = 1;   // LM
  int lastYear = 0;    // LY
  int years() const { return lastYear - firstYear + 1; }
};

// The months of the history and the period chosen to list, both ends in.
struct ListPeriod {
  HistoryMonth firstMonth = 1;
  HistoryMonth startMonth = 1;
  HistoryMonth endMonth = 1;
  HistoryMonth lastMonth = 1;
};

enum class ListOption { Current = 1, Archived = 2, Both = 3, Selected = 4 };
enum class ListOutput { Screen, Printer, File };
enum class ReadingOrder { NewestFirst, OldestFirst };

// The record numbers of the rows of the screen page last drawn (rows 1..count
// stand on screen rows 5..).
struct PageTable {
  std::array<int, kPageRows + 1> records{};
  int count = 0;
  void add(int record) { records[++count] = record; }
};

// What comes after a screen or a prompt.
enum class Next {
  SearchScreen,     // the listing questions, from the search screen
  MarkFunctions,    // option S: mark the functions to list
  OutputChoice,     // screen, printer or file
  PeriodPicker,     // the months to list
  OrderQuestion,    // newest or oldest first
  RunListing,       // the chosen output
  EndOfListPrompt,  // the end-of-list prompt at the cursor
  LeaveForOrv,      // leave the viewer and start orv
  LeaveForShell,    // X at a list prompt: leave the viewer and end
};

struct ViewerState {
  explicit ViewerState(Console& c) : console(c) {}

  Console& console;
  std::string dataPrefix;                 // the CAL value, put before every file name
  std::optional<DataDirLock> lock;        // the reservation of the data directory
  std::optional<HistoryRecords> history;  // HISTORY.OVT, open from start-up to the end
  int lastRecord = 0;                     // L; below 2 there are no jobs
  FunctionGroups groups;
  std::optional<ArchiveAppender> archiveAppender;  // HISTARK.OVT open for adding names
  HistorySpan span;
  ListPeriod period;

  // The answers to the listing questions.
  ListOption option = ListOption::Current;
  ListOutput output = ListOutput::Screen;
  std::string listFileName;  // as typed
  std::optional<ListFile> listFile;
  ReadingOrder order = ReadingOrder::NewestFirst;
  int questionsRow = 6;  // Y, where the search screen's prompts hang
  int orderRow = 23;     // R, the row below the period picker's instructions

  PageTable page;  // empty unless the screen shows a list page

  bool hasJobs() const { return lastRecord >= kFirstRecord; }
  std::string path(const char* fileName) const { return dataPrefix + fileName; }
};

}  // namespace orvante::viewer
