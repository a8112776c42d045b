#include "orvhist/history_records.h"

#include <algorithm>
#include <string_view>

namespace orvante::viewer {
namespace {

constexpr int kBlockRecords = 512;  // about 35 KB read at a time

}  // namespace

void HistoryRecords::loadBlockAround(int n) {
  // Reading downwards the block ends at n, otherwise it starts there.
  bool downwards = n < lastLoaded_;
  int first = downwards ? std::max(1, n - kBlockRecords + 1) : n;
  int last = std::max(n, std::min(first + kBlockRecords - 1, file_.lastRecord()));
  block_ = file_.readRecordBlock(first, last - first + 1);
  blockFirst_ = first;
  blockCount_ = last - first + 1;
}

HistoryRecord HistoryRecords::record(int n) {
  if (n < blockFirst_ || n >= blockFirst_ + blockCount_) loadBlockAround(n);
  lastLoaded_ = n;
  std::size_t at = static_cast<std::size_t>(n - blockFirst_) * kHistoryRecordSize;
  return decodeHistoryRecord(std::string_view(block_).substr(at, kHistoryRecordSize));
}

void HistoryRecords::rewrite(int n, const HistoryRecord& record) {
  file_.rewriteRecord(n, record);
  if (n >= blockFirst_ && n < blockFirst_ + blockCount_) {
    std::size_t at = static_cast<std::size_t>(n - blockFirst_) * kHistoryRecordSize;
    block_.replace(at, kHistoryRecordSize, encodeHistoryRecord(record));
  }
}

}  // namespace orvante::viewer
