// The data set opened for a change, as every program of the suite that
// changes it begins: the reservation of the data directory taken, what
// earlier runs left unfinished finished, then the current jobs loaded and the
// future file opened and its header checked, in that order.
//
// The reservation goes into the program's own place for it before anything
// else is done: when a later step fails, it stays held there while the
// program shows its message or hands over to the next program.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/job_ids.h"

namespace orvante {

// What a run needs of the data set.
enum class DataSetNeed { CurrentJobs, CurrentAndFutureJobs };

// Checks run once the reservation is held and the data directory recovered,
// before anything else is read or written: they read the files as the
// recovery left them, and a refusal thrown there writes nothing more.
using RefusalCheck = std::function<void()>;

// What every program does once it holds the data directory's reservation,
// before it reads a data file: removes the copies that cut-off saves left,
// finishes the changes a journal holds and an interrupted save of both job
// files left by an earlier build, then settles the requests a stopped orv
// session had taken from a shell (recoverRequests, requests.h).
void recoverDataDirectory(const std::string& prefix);

// For a program that reads the data files without reserving the directory
// (orv --list beside a session): when a journal is there and no program
// holds the directory, the directory is reserved for its recovery first, so
// that the files read are those the journal's changes make (a crash can have
// left a file empty that the journal holds whole). While another program
// holds the directory, the journal is its own and the files are read as
// they stand.
void recoverIfUnreserved(const std::string& prefix);

// Refuses a data directory another user could change, before anything is
// made in it (checkDataDirectoryAccess, stranger_access.h), then takes the
// reservation into lock (making the lock file where there is none yet),
// recovers the data directory, then runs check. Throws DirectoryInUse
// or FatalError with nothing taken when the reservation cannot be had, and
// FatalError (or what check throws) with the reservation held in lock after.
void lockAndRecover(const std::string& prefix, std::optional<DataDirLock>& lock,
                    const RefusalCheck& check = {});
// As lockAndRecover (the data directory refused the same way), but only
// where the lock file is there already (or the reservation was handed over):
// elsewhere no program has been, nothing is made, taken or recovered, and the
// answer is false.
bool lockAndRecoverIfPresent(const std::string& prefix, std::optional<DataDirLock>& lock);

// What stands between the data set and a change, once it is recovered: a
// data file that is not there, or a future file of another version.
enum class DataSetGap { None, NoCurrentFile, NoFutureFile, FutureFileOfAnotherVersion };
// Whether a gap ends the opening with the error a reading of the file gives
// (a run without the screens), or is answered as the opening's gap (orv,
// which then hands over to orvfix).
enum class DataSetGaps { Refused, Reported };

struct DataSetOpening {
  DataSetNeed need = DataSetNeed::CurrentAndFutureJobs;
  DataSetGaps gaps = DataSetGaps::Refused;
  RefusalCheck check = {};  // see lockAndRecover
  // Run on the current jobs as soon as they are loaded, before anything
  // else is read: the refusals that need them, as check's.
  std::function<void(const CurrentJobs&)> checkJobs = {};
};

struct DataSetForChange {
  DataSetGap gap = DataSetGap::None;  // a reported gap; nothing after it was read
  CurrentJobs jobs;                   // CURDAT.OVT, its fixed entries set, nothing unsaved
  std::string currentBytes;           // CURDAT.OVT as it was read, for the undo log
  JobIds ids;                         // ORVJOBS.IDS; each live job carries its identity
  std::optional<FutureFile> future;   // FUTDAT.OVT open, its header taken, when needed
};

// lockAndRecover, then CURDAT.OVT loaded and, when the need says so,
// FUTDAT.OVT opened and its header checked (takeCheckedHeader). Throws as
// lockAndRecover does, and FatalError naming the file and the fault when a
// file is damaged (or missing, with gaps refused).
DataSetForChange openDataSetForChange(const std::string& prefix, std::optional<DataDirLock>& lock,
                                      const DataSetOpening& opening = {});

}  // namespace orvante
