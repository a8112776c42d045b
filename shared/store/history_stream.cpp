/*
 * Walks the job records of a history file through one reused buffer of 256 records (17664 bytes)
 * and hands them to a callback. The header is read first; its count, lowered to what the file
 * holds, sets how far the block loop runs.
 */
#include "shared/store/history_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "shared/store/data_dir.h"
#include "shared/store/unique_fd.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr int kFirstJobRecord = 2;

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void streamHistoryRecords(const std::string& path,
                          const std::function<void(const HistoryRecord&)>& take,
                          const HistoryShortfall& shortfall) {
  if (!fileExists(path)) return;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FatalError(fileErrorText(path, "cannot read", errno));
  auto size = static_cast<std::size_t>(st.st_size);
  // Too short for a header: taken as holding no jobs, without an error.
  if (size < static_cast<std::size_t>(kHistoryRecordSize)) return;
  std::string block(static_cast<std::size_t>(kHistoryRecordsPerRead) * kHistoryRecordSize, ' ');
  if (readAllAt(fd.get(), block.data(), kHistoryRecordSize, 0, path) <
      static_cast<std::size_t>(kHistoryRecordSize)) {
    return;
  }
  int last = decodeHistoryHeader(std::string_view(block).substr(0, kHistoryRecordSize)).lastRecord;
  // A stored count above 32767 decodes as negative and stops here; 0 and 1 pass and give no
  // records, since the loop starts at 2.
  if (last < 0) {
    throw FatalError(shownValue(path) + ", record 1: the last record number is " +
                     std::to_string(last) + "; it must be 1 to 32767.");
  }
  // A last record cut short still counts, padded with spaces, as the viewer
  // reads it.
  int held = static_cast<int>((size + kHistoryRecordSize - 1) / kHistoryRecordSize);
  if (last > held) {
    if (shortfall) shortfall(last, held);
    last = held;
  }
  for (int first = kFirstJobRecord; first <= last; first += kHistoryRecordsPerRead) {
    // With last at 600 the blocks are records 2-257, 258-513 and 514-600, the final one of 87.
    int count = std::min(kHistoryRecordsPerRead, last - first + 1);
    std::size_t wanted = static_cast<std::size_t>(count) * kHistoryRecordSize;
    // Without this, a short read would show records of the block before in the bytes it did not
    // fill.
    std::fill(block.begin(), block.end(), ' ');
    readAllAt(fd.get(), block.data(), wanted, static_cast<off_t>(first - 1) * kHistoryRecordSize,
              path);
    for (int i = 0; i < count; ++i) {
      std::size_t at = static_cast<std::size_t>(i) * kHistoryRecordSize;
      take(decodeHistoryRecord(std::string_view(block).substr(at, kHistoryRecordSize)));
    }
  }
}

}  // namespace orvante
