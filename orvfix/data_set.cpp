#include "orvfix/data_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"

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

// Each missing directory down to the data directory is made readable by
// its owner only: the data set is one person's.
void createDataDirectory(const DataSetFindings& findings) {
  std::vector<fs::path> missing;
  std::error_code ignored;
  for (fs::path p = fs::absolute(findings.directory, ignored).lexically_normal();
       !p.empty() && !fs::exists(p, ignored); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::string path = it->string();
    if (disk::makeDirectory(path, kDataDirectoryMode) != 0 && errno != EEXIST) {
      throw FatalError(fileErrorText(path, "cannot create the data directory", errno));
    }
  }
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
