#include "orvhist/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "shared/console/text_encoding.h"
#include "shared/store/archive_file.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/suite_files.h"
#include "shared/text/cp437.h"

namespace orvante::viewer {
namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr mode_t kNewFileMode = 0666;
constexpr const char* kLineEnd = "\r\n";

// Why a typed name cannot be a list file name, or nothing.
std::optional<std::string> refusalOf(const std::string& typed) {
  if (typed.find_first_not_of(' ') == std::string::npos) return "Please type a file name.";
  if (typed.find('/') != std::string::npos || typed == "." || typed == "..") {
    return "The list file goes into the data directory: type a name without \"/\".";
  }
  // The marker of an old save of both job files is the suite's own, not a
  // data file (below).
  if (const char* name = suiteFileOfTable(typed);
      name != nullptr && std::string_view(name) != kJobFilesMarkerName) {
    return typed + " is a data file of ORVANTE: please choose another name.";
  }
  if (isSuiteFileName(typed)) {
    return typed + " is ORVANTE's own: please choose another name.";
  }
  return std::nullopt;
}

// Whether the open file is one of the data files under another name (a link).
bool isDataFile(int fd, const std::string& prefix) {
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return false;
  for (const SuiteFileName& file : suiteFileNames()) {
    struct stat data {};
    std::string path = dataPath(prefix, file.name);
    if (::stat(path.c_str(), &data) == 0 && data.st_dev == opened.st_dev &&
        data.st_ino == opened.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

ListFileEncoding listFileEncodingOfLocale() {
  return localeIsUtf8() ? ListFileEncoding::Utf8 : ListFileEncoding::CodePage437;
}

ListFileOpening ListFileOpening::open(const std::string& prefix, const std::string& typed,
                                      ListFileEncoding encoding) {
  ListFileOpening opening;
  if (auto refusal = refusalOf(typed)) {
    opening.refusal = *refusal;
    return opening;
  }
  // The name as the screen showed it while it was typed: its letters in
  // UTF-8, not the code page 437 bytes the keys arrive as, which the shell
  // and other programs would show as something else.
  std::string path = dataPath(prefix, cp437ToUtf8(typed));
  // Opened first without emptying it, so a data file reached through a link
  // is found out before anything of it is lost.
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode));
  if (!fd) {
    opening.refusal = fileErrorText(typed, "cannot be created", errno);
    return opening;
  }
  if (isDataFile(fd.get(), prefix)) {
    opening.refusal = typed + " is a data file of ORVANTE: please choose another name.";
    return opening;
  }
  struct stat opened {};
  bool regular = ::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode);
  if (regular && disk::truncate(fd.get(), 0) != 0) {
    opening.refusal = fileErrorText(typed, "cannot be emptied", errno);
    return opening;
  }
  opening.file.emplace(ListFile(std::move(fd), path, encoding));
  return opening;
}

void ListFile::append(std::string_view text) {
  if (encoding_ == ListFileEncoding::Utf8) {
    pending_.append(cp437TextToUtf8(text));
  } else {
    pending_.append(text);
  }
}

void ListFile::writeText(std::string_view text) {
  append(text);
  if (pending_.size() >= kWriteChunk) writeOut();
}

void ListFile::writeLine(std::string_view line) {
  append(line);
  writeText(kLineEnd);
}

void ListFile::writeOut() {
  writeAllAt(fd_.get(), pending_, static_cast<off_t>(written_), path_);
  written_ += static_cast<long long>(pending_.size());
  pending_.clear();
}

void ListFile::finish() {
  writeOut();
  flushToDisk(fd_.get(), path_);
  if (fd_.closeChecked() != 0) throw SaveError(fileErrorText(path_, "cannot close", errno));
}

}  // namespace orvante::viewer
