// What orvfix finds in a data directory and what it creates there.
#pragma once

#include <string>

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

// Looks at the data directory without changing anything.
DataSetFindings inspectDataSet(const std::string& prefix);

// Creates the data directory (with any missing directories above it), each
// for its owner only (mode 0700). Throws
// FatalError naming it and the cause.
void createDataDirectory(const DataSetFindings& findings);

// Creates the files the findings name as missing: an empty store (saved with
// the given system date and time) and an empty future file. Throws
// FatalError / SaveError naming the file and the cause.
void createMissing(const DataSetFindings& findings, const std::string& systemDate,
                   const std::string& systemTime);

}  // namespace orvante
