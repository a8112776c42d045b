/*
 * Works out which parts of a data directory are there, refuses what cannot be used and creates the
 * rest. Inspection fills a DataSetFindings, and the later steps decide from that snapshot. A
 * snapshot can go stale until the reservation is held, so callers pass it through
 * reserveForCreating before createMissing writes. A future file that holds data is judged by its
 * first record and is not written here.
 */
#include "orvfix/data_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kDataDirectoryMode = 0700;

bool exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

FutureFileFinding inspectFutureFile(const std::string& path, std::string& tag) {
  if (!exists(path)) return FutureFileFinding::Missing;
  std::string bytes = readWholeFile(path);
  if (bytes.empty()) return FutureFileFinding::Empty;
  // A file of at least one byte but less than a record leaves tag empty, and otherVersionRefusal
  // takes the empty tag to mean exactly this case.
  if (bytes.size() < static_cast<std::size_t>(kFutureRecordSize)) {
    return FutureFileFinding::OtherVersion;
  }
  FutureFileHeader header =
      decodeFutureHeader(std::string_view(bytes).substr(0, kFutureRecordSize));
  tag = header.versionTag;
  return hasCurrentVersionTag(header) ? FutureFileFinding::CurrentTag
                                      : FutureFileFinding::OtherVersion;
}

}  // namespace

// The path need not exist: the steps are resolved in the text alone, so /a/./b/../c becomes /a/c.
// If that fails, the path comes back as given.
std::string absolutePath(const std::string& path) {
  std::error_code ignored;
  fs::path absolute = fs::absolute(path, ignored);
  return ignored ? path : absolute.lexically_normal().string();
}

std::string fullDataFileName(const std::string& prefix, const char* fileName) {
  return absolutePath(dataPath(prefix.empty() ? "./" : prefix, fileName));
}

// The file name is joined on before the parent is taken, so a prefix /x/jobs/ gives /x/jobs, while
// /x/jobs gives /x, its last part being the start of the file names.
std::string dataDirectoryOf(const std::string& prefix) {
  fs::path parent = fs::path(dataPath(prefix, kCurrentFileName)).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

DataSetFindings inspectDataSet(const std::string& prefix) {
  DataSetFindings findings;
  findings.prefix = prefix;
  findings.directory = dataDirectoryOf(prefix);
  std::error_code ignored;
  findings.directoryMissing = !fs::is_directory(findings.directory, ignored);
  findings.currentFileMissing = !exists(dataPath(prefix, kCurrentFileName));
  findings.futureFile = inspectFutureFile(dataPath(prefix, kFutureFileName), findings.futureTag);
  return findings;
}

DataSetFindings inspectReservingWhereUsed(const std::string& prefix,
                                          std::optional<DataDirLock>& lock) {
  DataSetFindings findings = inspectDataSet(prefix);
  // The reservation is tried only in a directory that exists. Recovery may change the files, so
  // the first findings are dropped for a second look.
  if (!findings.directoryMissing && lockAndRecoverIfPresent(prefix, lock)) {
    lock->announce(SuiteProgram::Orvfix);
    findings = inspectDataSet(prefix);
  }
  return findings;
}

std::string otherVersionRefusal(const DataSetFindings& findings) {
  std::string path = dataPath(findings.prefix, kFutureFileName);
  std::string what = findings.futureTag.empty()
                         ? "is too short to hold its header record"
                         : "carries the tag \"" + shownValue(findings.futureTag) + "\" where \"" +
                               kFutureVersionTag + "\" belongs";
  return shownValue(path) + " holds future jobs that this version cannot read: it " + what +
         ". orvfix does not convert such a file; nothing was changed. " + kSetAsideRemedy;
}

std::optional<std::string> faultOfPresentFiles(const DataSetFindings& findings) {
  if (findings.futureFile == FutureFileFinding::OtherVersion) return otherVersionRefusal(findings);
  try {
    // Loaded only for the error it may throw; the jobs are discarded. Missing and empty files are
    // no fault, since they can be created.
    if (!findings.currentFileMissing) loadCurrentJobs(dataPath(findings.prefix, kCurrentFileName));
    if (findings.futureFile == FutureFileFinding::CurrentTag) {
      FutureFile future = FutureFile::openForReading(dataPath(findings.prefix, kFutureFileName));
      takeCheckedHeader(future);
    }
  } catch (const FatalError& error) {
    std::string fault = error.what();
    if (!fault.ends_with('.')) fault += '.';
    return fault + " orvfix does not repair a file that holds data; nothing was changed.";
  }
  return std::nullopt;
}

// Each missing directory down to the data directory is made readable by
// its owner only: the data set is one person's.
std::vector<std::string> createDataDirectory(const DataSetFindings& findings) {
  std::vector<fs::path> missing;
  std::error_code ignored;
  // Climbs from the data directory to the first ancestor that exists. With only /a present, /a/b/c
  // collects /a/b/c and then /a/b, and the reverse walk below makes /a/b first.
  for (fs::path p = fs::absolute(findings.directory, ignored).lexically_normal();
       !p.empty() && !fs::exists(p, ignored); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so without this stop the climb could go on for ever.
    if (p == p.parent_path()) break;
  }
  std::vector<std::string> made;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::string path = it->string();
    // EEXIST means that the directory appeared since the climb: that is no failure, but it is not
    // reported as made here.
    if (disk::makeDirectory(path, kDataDirectoryMode) == 0) {
      made.push_back(path);
    } else if (errno != EEXIST) {
      throw FatalError(fileErrorText(path, "cannot create the data directory", errno));
    }
  }
  return made;
}

DataSetFindings reserveForCreating(const DataSetFindings& findings,
                                   std::optional<DataDirLock>& lock,
                                   std::vector<std::string>& made) {
  // A held reservation means that the findings were taken under it, so they still stand.
  if (lock) return findings;
  if (findings.directoryMissing) {
    std::vector<std::string> directories = createDataDirectory(findings);
    made.insert(made.end(), directories.begin(), directories.end());
  }
  lockAndRecover(findings.prefix, lock);  // the lock file made
  lock->announce(SuiteProgram::Orvfix);
  // Another program may have created files before the reservation was taken, hence the new look.
  return inspectDataSet(findings.prefix);
}

void createMissing(const DataSetFindings& findings, const std::string& systemDate,
                   const std::string& systemTime) {
  if (findings.currentFileMissing) {
    writeCurrentFile(dataPath(findings.prefix, kCurrentFileName), emptyCurrentJobs(), systemDate,
                     systemTime);
  }
  if (findings.futureFile == FutureFileFinding::Missing ||
      findings.futureFile == FutureFileFinding::Empty) {
    writeEmptyFutureFile(dataPath(findings.prefix, kFutureFileName));
  }
}

}  // namespace orvante
