// The merge of the jobs with a vdir's items worked out in memory: which job
// is which item (by the pairs of ORVSYNC.STA and, failing them, by
// content), which side changed since the last merge, and what each change
// makes of the other side. It reads and writes no file; vdir_sync.h reads
// its input and writes its plan.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orv/sync/vdir_item.h"
#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/sync_state.h"

namespace orvante {

// Everything a merge reads.
struct SyncInput {
  std::string vdir;
  CurrentJobs jobs;
  std::vector<FutureJobRecord> future;     // index = record number; 0 and 1 unused
  int historyLast = 0;                     // the history's last record
  std::vector<HistoryRecord> newHistory;   // the records after state.historySeen
  std::vector<std::string> newHistoryIds;  // their identities, empty for none
  SyncState state;
  std::vector<VdirItem> items;  // by file name; some may be left unread (VdirItem::unread)
  // Reads an item left unread, whole, when the merge needs more of it than
  // the state keeps; nothing when it is gone. Throws FatalError.
  std::function<std::optional<VdirItem>(const VdirItem&)> readWhole;
  // The state is written again even when nothing else changes: an item was
  // read for its stamp being too new, which a state written now trusts.
  bool stampsToRenew = false;
  Today today;
  std::string utcStamp;
  // vdirsyncer has just carried the vdir to and from the server (orv --sync,
  // which runs after it): an item still as orv last wrote it is on the
  // server too. A merge within a session runs at any time and cannot know.
  bool carried = false;
};

struct ItemWrite {
  std::string fileName;
  std::string text;
};

struct SyncCounts {
  int broughtIn = 0;
  int sentOut = 0;
  int completed = 0;
  int deleted = 0;
  int conflicts = 0;
  int notBroughtIn = 0;
};

// What a merge changes.
struct SyncPlan {
  CurrentJobs jobs;
  bool jobsChanged = false;
  std::vector<FutureJobRecord> future;  // as input.future, changed
  std::vector<int> changedRecords;      // existing records to write (or mark deleted)
  std::vector<FutureJobRecord> appended;
  std::vector<HistoryRecord> historyAppends;
  std::vector<ItemWrite> itemWrites;
  std::vector<std::string> itemRemovals;
  SyncState state;                  // with the items read and left as they are
  bool stateChanged = false;        // the state file is written only then
  bool idsChanged = false;          // a job was given its item's UID for identity
  std::vector<std::string> report;  // one line per change, UTF-8
  SyncCounts counts;

  bool changesDataFiles() const {
    return jobsChanged || idsChanged || !changedRecords.empty() || !appended.empty() ||
           !historyAppends.empty();
  }
};

// The merge, in memory.
SyncPlan planSync(const SyncInput& input);

}  // namespace orvante
