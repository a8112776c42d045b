/*
 * Brings a data directory to a settled state and loads from it what a change needs. Opening checks
 * access, takes the reservation, recovers what earlier runs left unfinished, and only then reads
 * the current jobs, their ids and, if needed, the future file. The reservation goes into the
 * caller's optional, so it outlasts these calls, also when a gap is returned.
 */
#include "shared/store/data_set.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/recovery.h"
#include "shared/store/requests.h"
#include "shared/store/stranger_access.h"

namespace orvante {

namespace {

bool fileExists(const std::string& path) {
  // An error while looking, such as a directory that may not be searched, counts as no file
  // instead of throwing.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

DataSetForChange withGap(DataSetForChange set, DataSetGap gap) {
  set.gap = gap;
  return set;
}

}  // namespace

void recoverDataDirectory(const std::string& prefix) {
  removeInterruptedSaves(prefix);
  finishJournal(prefix);
  finishInterruptedSave(prefix);
  recoverRequests(prefix);  // after the journal: its record says which were made
}

void recoverIfUnreserved(const std::string& prefix) {
  struct stat journal {};
  // With no journal entry to be seen, no lock is taken and the other recovery steps do not run
  // either.
  if (::lstat(dataPath(prefix, kJournalFileName).c_str(), &journal) != 0) return;
  try {
    DataDirLock lock = DataDirLock::acquire(prefix);
    recoverDataDirectory(prefix);
  } catch (const DirectoryInUse&) {
    // The program holding the directory finishes its own changes.
  }
}

void lockAndRecover(const std::string& prefix, std::optional<DataDirLock>& lock,
                    const RefusalCheck& check) {
  checkDataDirectoryAccess(prefix);
  lock.emplace(DataDirLock::acquire(prefix));
  recoverDataDirectory(prefix);
  if (check) check();
}

bool lockAndRecoverIfPresent(const std::string& prefix, std::optional<DataDirLock>& lock) {
  checkDataDirectoryAccess(prefix);
  lock = DataDirLock::acquireIfPresent(prefix);
  // Without the reservation nothing may be recovered: removing interrupted saves is only for its
  // holder.
  if (!lock) return false;
  recoverDataDirectory(prefix);
  return true;
}

DataSetForChange openDataSetForChange(const std::string& prefix, std::optional<DataDirLock>& lock,
                                      const DataSetOpening& opening) {
  lockAndRecover(prefix, lock, opening.check);
  const bool reported = opening.gaps == DataSetGaps::Reported;
  DataSetForChange set;
  std::string currentPath = dataPath(prefix, kCurrentFileName);
  // Unless gaps are reported, a missing file gets past this test and readWholeFile throws
  // FatalError.
  if (reported && !fileExists(currentPath))
    return withGap(std::move(set), DataSetGap::NoCurrentFile);
  set.currentBytes = readWholeFile(currentPath);
  set.jobs = decodeCurrentJobs(set.currentBytes, currentPath);
  if (opening.checkJobs) opening.checkJobs(set.jobs);
  set.ids = readJobIds(dataPath(prefix, kJobIdsFileName)).ids;
  takeCurrentIds(set.ids, set.jobs);
  if (opening.need == DataSetNeed::CurrentJobs) return set;

  std::string futurePath = dataPath(prefix, kFutureFileName);
  if (reported && !fileExists(futurePath)) return withGap(std::move(set), DataSetGap::NoFutureFile);
  FutureFile future = FutureFile::open(futurePath);
  // Tested before the header is taken; the set returned with this gap already holds the jobs and
  // ids.
  if (reported && !future.hasVersionTag()) {
    return withGap(std::move(set), DataSetGap::FutureFileOfAnotherVersion);
  }
  takeCheckedHeader(future);
  set.future.emplace(std::move(future));
  return set;
}

}  // namespace orvante
