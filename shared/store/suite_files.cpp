/*
 * Holds the table of the suite's own file names and answers questions about a name by its spelling
 * alone, without touching the disk. suiteFileOfTable and isSuiteFileName ignore case by turning
 * the name to capitals first; isSuiteFileName then goes on to the pair copies and to the pattern
 * of a save's new copy. isNewCopyOf is the strict counterpart, comparing byte for byte against one
 * given stem.
 */
#include "shared/store/suite_files.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shared/store/archive_file.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "shared/store/requests.h"
#include "shared/store/sync_pending.h"
#include "shared/store/undo_log.h"

namespace orvante {

namespace {

// The names must be in capitals, since the lookups compare them with an upper-cased name. The
// array size must match the entries: a spare slot would hold a null name, which the comparisons
// cannot take.
constexpr std::array<SuiteFileName, 13> kSuiteFiles = {{
    {kCurrentFileName, true, true},
    {kFutureFileName, true, true},
    {kHistoryFileName, true, false},  // appended and written in place; an undo replaces it
    {kArchiveFileName, true, false},
    {kLockFileName, false, false},
    {kJournalFileName, false, false},
    {kSyncStateFileName, true, false},
    {kJobIdsFileName, true, false},
    {kSyncPendingFileName, true, false},
    {kJobFilesMarkerName, false, false},
    {kUndoLogFileName, true, false},
    {kRequestFolderName, false, false},  // a folder: its files are the session's requests
    {kRequestsMadeFileName, true, false},
}};

// Plain ASCII ranges, so the locale cannot widen what counts as a letter.
bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string upperCase(std::string_view text) {
  std::string upper(text);
  // The unsigned char parameter matters: toupper is undefined for the negative values a plain char
  // may hold.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// Whether name ends in the mark and six letters or digits.
bool endsAsNewCopy(std::string_view name) {
  std::string upperMark = upperCase(kNewCopyMark);
  std::size_t markLength = upperMark.size();
  // Demands at least one character before the mark and keeps the subtractions below from wrapping.
  // The mark has 8 characters and the unique part 6, so a name of 14 is refused and one of 15 goes
  // on.
  if (name.size() <= markLength + kNewCopyUniqueLength) return false;
  std::string_view unique = name.substr(name.size() - kNewCopyUniqueLength);
  std::string_view mark = name.substr(name.size() - kNewCopyUniqueLength - markLength, markLength);
  return upperCase(mark) == upperMark && std::all_of(unique.begin(), unique.end(), isLetterOrDigit);
}

}  // namespace

std::span<const SuiteFileName> suiteFileNames() {
  return kSuiteFiles;
}

bool isNewCopyOf(std::string_view name, std::string_view stem) {
  std::string_view mark = kNewCopyMark;
  // With the length settled first, the pieces cut below are in range, and nothing can follow the
  // six unique characters.
  if (name.size() != stem.size() + mark.size() + kNewCopyUniqueLength) return false;
  if (name.substr(0, stem.size()) != stem || name.substr(stem.size(), mark.size()) != mark) {
    return false;
  }
  std::string_view unique = name.substr(stem.size() + mark.size());
  return std::all_of(unique.begin(), unique.end(), isLetterOrDigit);
}

const char* suiteFileOfTable(std::string_view name) {
  std::string upper = upperCase(name);
  for (const SuiteFileName& file : kSuiteFiles) {
    // Hands back the table's constant, not the caller's spelling, so the pointer stays valid after
    // name is gone.
    if (upper == file.name) return file.name;
  }
  return nullptr;
}

bool isSuiteFileName(std::string_view name) {
  if (suiteFileOfTable(name) != nullptr) return true;
  std::string upper = upperCase(name);
  for (const SuiteFileName& file : kSuiteFiles) {
    // Only the files saved in pairs have such a copy. The marker JOBFILES.NEW is no copy but an
    // entry of the table, so the lookup above has already found it.
    if (file.savedInPairs && upper == std::string(file.name) + kPendingCopySuffix) return true;
  }
  return endsAsNewCopy(name);
}

}  // namespace orvante
