// Every name the suite gives a file of its own in the data directory: the
// data files, the reservation, the journal, the sync state, the undo log,
// the requests a shell hands to the orv session (requests.h), and the
// working copies of saves. The clean-up of cut-off saves, the recovery of an
// interrupted save and the refusal of a name typed for a list file all read
// this one table, so that a new working name is known to each of them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvante {

// The state kept between two synchronisations with a calendar folder.
inline constexpr const char* kSyncStateFileName = "ORVSYNC.STA";
// A save of both job files at once: each new copy is the file's name and
// this suffix, and the marker says the pair is complete.
inline constexpr const char* kPendingCopySuffix = ".NEW";
inline constexpr const char* kJobFilesMarkerName = "JOBFILES.NEW";
// A save's new copy is the file's name, this mark and six letters or digits
// (CURDAT.OVT.saving-k3Xz9Q). The mark tells it from a copy the user made
// (CURDAT.OVT.backup, CURDAT.OVT.261222), which is never taken for one.
inline constexpr const char* kNewCopyMark = ".saving-";
inline constexpr std::size_t kNewCopyUniqueLength = 6;

struct SuiteFileName {
  const char* name;
  bool replacedWhole;  // saved through new copies, which a cut-off save leaves
  bool savedInPairs;   // one of the two job files saved together
};

// The table itself.
std::span<const SuiteFileName> suiteFileNames();

// Whether name is the new copy of a save of the file stem.
bool isNewCopyOf(std::string_view name, std::string_view stem);

// The table's own name of the file name (without the directory's prefix)
// stands for, in any mix of capitals and small letters; nullptr for a name
// not in the table.
const char* suiteFileOfTable(std::string_view name);

// Whether a name (without the directory's prefix) is one the suite uses for
// its own work, in any mix of capitals and small letters: a file of the
// table, a pair save's copy, or a save's new copy of any file.
bool isSuiteFileName(std::string_view name);

}  // namespace orvante
