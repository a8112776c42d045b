/*
 * Replaces the two job files as one journal change, and settles what a save through copies and a
 * marker may have left behind. The marker alone decides what such copies are worth: with it they
 * are complete and go into place, without it they are discarded. A reader that may not write
 * consults the same marker and then picks the copy or the file.
 */
#include "shared/store/recovery.h"

#include <unistd.h>

#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"

namespace orvante {

namespace {

std::string pendingCopyOf(const std::string& path) {
  return path + kPendingCopySuffix;
}

bool fileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// Each new copy still there replaces its old file and is removed; the
// marker goes last, so that a crash on the way leaves the work to be
// finished again.
void putNewCopiesInPlace(const std::string& prefix) {
  for (const SuiteFileName& file : suiteFileNames()) {
    if (!file.savedInPairs) continue;
    std::string path = dataPath(prefix, file.name);
    std::string copy = pendingCopyOf(path);
    // A missing copy was put in place before an earlier stop, so a repeated run passes over it.
    if (!fileExists(copy)) continue;
    replaceFileAtomically(path, readWholeFile(copy));
    // The copy goes only after its file is replaced; a stop between the two just repeats the same
    // replacement.
    removeFileDurably(copy);
  }
  removeFileDurably(dataPath(prefix, kJobFilesMarkerName));
}

}  // namespace

void replaceJobFilesTogether(const std::string& prefix, std::string_view currentBytes,
                             std::string_view futureBytes) {
  ChangeSet change;
  change.replaceWhole(kCurrentFileName, std::string(currentBytes));
  change.replaceWhole(kFutureFileName, std::string(futureBytes));
  try {
    commitChanges(prefix, change);
  } catch (const ChangeNotMade& error) {
    throw SaveError(std::string(error.what()) + ". " + kCurrentFileName + " and " +
                    kFutureFileName + " are both as they were.");
  }
}

InterruptedSave finishInterruptedSave(const std::string& prefix) {
  try {
    if (fileExists(dataPath(prefix, kJobFilesMarkerName))) {
      putNewCopiesInPlace(prefix);
      return InterruptedSave::Finished;
    }
    // Without the marker a copy may be half written, so none is used, even one that looks whole.
    bool removed = false;
    for (const SuiteFileName& file : suiteFileNames()) {
      if (!file.savedInPairs) continue;
      std::string copy = pendingCopyOf(dataPath(prefix, file.name));
      if (!fileExists(copy)) continue;
      removeFileDurably(copy);
      removed = true;
    }
    return removed ? InterruptedSave::Discarded : InterruptedSave::None;
  } catch (const FatalError& error) {
    throw FatalError("An interrupted save of " + std::string(kCurrentFileName) + " and " +
                     kFutureFileName + " could not be finished: " + error.what() + ".");
  }
}

std::string jobFileToRead(const std::string& prefix, const char* name) {
  std::string path = dataPath(prefix, name);
  if (!fileExists(dataPath(prefix, kJobFilesMarkerName))) return path;
  std::string copy = pendingCopyOf(path);
  // If CURDAT.OVT is already in place and FUTDAT.OVT is not, this gives CURDAT.OVT and
  // FUTDAT.OVT.NEW, both from the new save.
  return fileExists(copy) ? copy : path;
}

}  // namespace orvante
