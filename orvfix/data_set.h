// What orvfix finds in a data directory and what it creates there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/store/data_dir.h"

namespace orvante {

enum class FutureFileFinding {
  Missing,
  Empty,         // no bytes at all: made into the empty future file
  CurrentTag,    // record 1 carries "V4"
  OtherVersion,  // holds data without "V4": never overwritten
};

struct DataSetFindings {
  std::string prefix;     // the CAL value
  std::string directory;  // where the data files are
  bool directoryMissing = false;
  bool currentFileMissing = false;
  FutureFileFinding futureFile = FutureFileFinding::Missing;
  std::string futureTag;  // the two bytes where "V4" belongs, when the file holds them

  bool anythingToCreate() const {
    return directoryMissing || currentFileMissing || futureFile == FutureFileFinding::Missing ||
           futureFile == FutureFileFinding::Empty;
  }
};

// The directory holding the data files named by the prefix ("." when the
// prefix names none).
std::string dataDirectoryOf(const std::string& prefix);

// The full name of a path: absolute, without "." and ".." steps.
std::string absolutePath(const std::string& path);
// The full name of a data file as the prefix makes it.
std::string fullDataFileName(const std::string& prefix, const char* fileName);

// Looks at the data directory without changing anything.
DataSetFindings inspectDataSet(const std::string& prefix);
// Looks at the data directory; where a program of the suite has been (its
// lock file is there, or the reservation was handed over), takes the
// reservation into lock and recovers first, so that the files are seen as
// they stand once recovered. Elsewhere nothing is made before a yes.
DataSetFindings inspectReservingWhereUsed(const std::string& prefix,
                                          std::optional<DataDirLock>& lock);

// Why orvfix leaves the future file alone: it holds jobs of a version this
// one cannot read (or too few bytes for a header), which nothing converts.
std::string otherVersionRefusal(const DataSetFindings& findings);

// What keeps orvfix from creating anything: a file that is there and holds
// data it cannot use as it stands (a current file that does not load, a
// future file of another version or with a damaged header), as a message
// naming the file and the fault; nothing when there is none. Reads the
// files, changes nothing.
std::optional<std::string> faultOfPresentFiles(const DataSetFindings& findings);

// Creates the data directory (with any missing directories above it), each
// for its owner only (mode 0700), and returns the full names of those it
// made, the outermost first. Throws FatalError naming it and the cause.
std::vector<std::string> createDataDirectory(const DataSetFindings& findings);

// Makes the data directory when it is missing (adding the directories made
// to made), takes its reservation into lock when it is not held yet, and
// looks again: what is missing now is what gets created.
DataSetFindings reserveForCreating(const DataSetFindings& findings,
                                   std::optional<DataDirLock>& lock,
                                   std::vector<std::string>& made);

// Creates the files the findings name as missing: an empty store (saved with
// the given system date and time) and an empty future file. Throws
// FatalError / SaveError naming the file and the cause.
void createMissing(const DataSetFindings& findings, const std::string& systemDate,
                   const std::string& systemTime);

}  // namespace orvante
