/*
 * Serves history records by number out of one block held in memory and writes corrected ones back.
 * A record outside the block loads the block anew; a rewrite changes the file first and then the
 * block, so later reads agree with the disk.
 */
#include "orvhist/history_records.h"

#include <algorithm>
#include <string_view>

#include "shared/store/change_journal.h"
#include "shared/store/data_dir.h"
#include "shared/store/job_ids.h"

namespace orvante::viewer {
namespace {

constexpr int kBlockRecords = 512;  // about 35 KB read at a time

}  // namespace

void HistoryRecords::loadBlockAround(int n) {
  // Reading downwards the block ends at n, otherwise it starts there.
  bool downwards = n < lastLoaded_;
  // Reading down, record 1000 after 1001 loads 489 to 1000, so the next 511 steps down need no
  // read.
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

void HistoryRecords::rewrite(int n, const HistoryRecord& record, const std::string& prefix) {
  const JobIds ids = readJobIds(dataPath(prefix, kJobIdsFileName)).ids;
  // The identity is looked up with the old record, so that is read before anything is overwritten.
  const std::string id = historyIdOf(ids, n, this->record(n));
  JobIds next = ids;
  if (!id.empty()) noteHistoryId(next, n, record, id);
  // With the identity lines unchanged, only the history file needs writing; otherwise both files
  // change together.
  if (next == ids) {
    file_.rewriteRecord(n, record);
  } else {
    ChangeSet change;
    file_.prepareRewrite(n, record, change);
    change.replaceWhole(kJobIdsFileName, jobIdsBytes(next));
    commitChanges(prefix, change);
  }
  if (n >= blockFirst_ && n < blockFirst_ + blockCount_) {
    std::size_t at = static_cast<std::size_t>(n - blockFirst_) * kHistoryRecordSize;
    block_.replace(at, kHistoryRecordSize, encodeHistoryRecord(record));
  }
}

}  // namespace orvante::viewer
