#include "shared/store/archive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"

namespace orvante {

namespace {

constexpr char kQuote = '"';
constexpr mode_t kNewFileMode = 0666;
// 16 lines of 10 bytes, with room for lines padded far beyond that.
constexpr std::size_t kArchiveReadLimit = 64 * 1024;

// The name between the quotes of one line, or nothing when the line is not
// a quoted name.
std::optional<std::string> quotedName(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos || line[start] != kQuote) return std::nullopt;
  std::size_t end = line.find(kQuote, start + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return padRight(line.substr(start + 1, end - start - 1), kFunctionNameLength);
}

// The start of the file, enough for its first 16 lines: a file that has
// grown huge is read no further, so it costs neither time nor memory.
std::optional<std::string> leadingBytes(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string bytes(kArchiveReadLimit, '\0');
  try {
    bytes.resize(readAllAt(fd.get(), bytes.data(), bytes.size(), 0, path));
  } catch (const FatalError&) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string archiveLine(std::string_view name) {
  return kQuote + padRight(name, kFunctionNameLength) + kQuote + "\r\n";
}

std::optional<ArchivedFunctions> readArchivedFunctions(const std::string& path) {
  std::optional<std::string> read = leadingBytes(path);
  if (!read) return std::nullopt;
  const std::string& content = *read;
  ArchivedFunctions list;
  std::size_t pos = 0;
  while (pos < content.size() && list.count < kMaxArchivedFunctions) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + pos, end - pos);
    pos = end + 1;
    std::optional<std::string> name = quotedName(line);
    if (!name) return std::nullopt;
    list.names[++list.count] = *name;
  }
  return list;
}

void writeArchivedFunctions(const std::string& path, const ArchivedFunctions& list) {
  std::string bytes;
  for (int i = 1; i <= list.count; ++i) bytes += archiveLine(list.names[i]);
  replaceFileAtomically(path, bytes);
}

ArchiveAppender::ArchiveAppender(std::string path)
    : fd_(disk::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode)),
      path_(std::move(path)) {
  if (!fd_) throw FatalError(fileErrorText(path_, "cannot open", errno));
}

void ArchiveAppender::append(std::string_view name) {
  std::string line = archiveLine(name);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t written =
        disk::write(fd_.get(), line.data() + done, line.size() - done, disk::kAtTheEnd);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw SaveError(fileErrorText(path_, "cannot write", errno));
    }
    done += static_cast<std::size_t>(written);
  }
  flushToDisk(fd_.get(), path_);
}

}  // namespace orvante
