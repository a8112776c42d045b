// CURDAT.OVT, the current-jobs file: a CR LF text file of a header line, the
// five priority colours, the fifteen function names and two lines per job
// record (the record line and the description line).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"

namespace orvante {

inline constexpr const char* kCurrentFileName = "CURDAT.OVT";

// How the colours stand in the file: one per line (as orv writes them), or
// all five on one line, each followed by a comma, with the first function
// name after them (as orvseq writes them). Both read alike.
enum class CurrentFileLayout { ColorLines, ColorsOnOneLine };

// The part before the job records.
struct CurrentFileHead {
  std::string savedDate;  // MM-DD-YYYY, as the file holds it
  std::string savedTime;  // HH:MM:SS
  int recordCount = 0;
  ListOrder sortOption = ListOrder::ByPriority;
  std::array<int, kPriorityCount + 1> priorityColors{};       // 1..5
  std::array<std::string, kStoredFunctions + 1> functions{};  // 1..15, "xxxxxx" when empty
};

// MM-DD-YY (a space for a leading zero), or "00-00-00": an entry date the
// store can hold.
bool isEntryDate(std::string_view text);

// Loads the store: records with active 0 are dropped, the others keep their
// file order and are fitted to 55 characters; slot 16 and the action colours
// are set; unsavedChanges is false. Throws FatalError naming the file, the
// line and the fault when the file cannot be read, is shorter than its header
// announces, holds more than 50 live records, has a malformed line or an
// order other than 0 or 1.
CurrentJobs loadCurrentJobs(const std::string& path);

// As loadCurrentJobs, from the file's bytes; path only names it in a message.
CurrentJobs decodeCurrentJobs(std::string bytes, const std::string& path);

// The header, colours and function names only (the job lines are not read).
CurrentFileHead readCurrentFileHead(const std::string& path);

// Every record as the file holds it, removed and deferred ones included,
// descriptions exactly as read; count is the header's record count (at most
// 50). For a program that rewrites the file with the same records.
CurrentJobs readCurrentFileAsStored(const std::string& path);

// The file's bytes for a store, with the given system date (MM-DD-YYYY) and
// time (HH:MM:SS) in the header; records 1..count in slot order.
std::string currentFileBytes(const CurrentJobs& jobs, const std::string& systemDate,
                             const std::string& systemTime,
                             CurrentFileLayout layout = CurrentFileLayout::ColorLines);

// Replaces the file with currentFileBytes, atomically. Throws SaveError
// naming the file and the cause; the old file then stays as it was.
void writeCurrentFile(const std::string& path, const CurrentJobs& jobs,
                      const std::string& systemDate, const std::string& systemTime,
                      CurrentFileLayout layout = CurrentFileLayout::ColorLines);

// The save at exit and before printing: writes the file only when
// unsavedChanges is set; returns whether it wrote. unsavedChanges is left to
// the caller.
bool saveCurrentJobs(const std::string& path, const CurrentJobs& jobs,
                     const std::string& systemDate, const std::string& systemTime);

}  // namespace orvante
