// The viewer's access to HISTORY.OVT: records read through a block of
// neighbouring records, so a listing or the archive rebuild reads the file in
// one sequential pass in either direction, and single records rewritten in
// place.
#pragma once

#include <string>

#include "shared/store/history_file.h"

namespace orvante::viewer {

class HistoryRecords {
 public:
  explicit HistoryRecords(HistoryFile file) : file_(std::move(file)) {}

  // L as the header gave it when the file was opened (0 without a header).
  int lastRecord() const { return file_.lastRecord(); }
  // The records the file holds, a last one cut short counted in.
  int recordsHeld() const { return file_.recordsHeld(); }
  HistoryHeader readHeader() { return file_.readHeader(); }
  void markArchiveCurrent() { file_.markArchiveCurrent(); }

  // Record n (2..L).
  HistoryRecord record(int n);
  // Writes the record back as record n, at once. A record that keeps a
  // job's identity (ORVJOBS.IDS in the data directory named by prefix)
  // keeps it: the identity's line follows the corrected record in the same
  // change of the journal.
  void rewrite(int n, const HistoryRecord& record, const std::string& prefix);

 private:
  void loadBlockAround(int n);

  HistoryFile file_;
  std::string block_;  // records blockFirst_ .. blockFirst_ + blockCount_ - 1
  int blockFirst_ = 0;
  int blockCount_ = 0;
  int lastLoaded_ = 0;  // the record asked for before the one being loaded
};

}  // namespace orvante::viewer
