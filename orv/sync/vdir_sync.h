// orv/sync: the jobs kept in step with a vdir (vdir_item: one item as read
// and written; sync_merge: the merge worked out in memory; this: the reading
// and the writes).
//
// The two-way merge of the data files with a vdir: a folder of iCalendar
// items, one to-do a file, that vdirsyncer keeps in step with a CalDAV
// server. Each job is one item. What the last merge saw of both sides is in
// ORVSYNC.STA (sync_state.h): a side that differs from it has changed since.
//
// A merge reads everything first (a damaged file or an unreadable vdir ends
// it with nothing written), works out every change in memory (planSync), and
// then writes: the future-jobs records, the history, CURDAT.OVT, the items
// and last the state (applySyncPlan).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/orv_state.h"
#include "orv/session_requests.h"
#include "orv/sync/sync_merge.h"
#include "orv/sync_module.h"
#include "shared/command_line.h"
#include "shared/settings/user_settings.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "shared/store/unique_fd.h"

namespace orvante {

// Reads the vdir's items: vdirItemNames, then readVdirItems. Throws
// FatalError naming the folder or the file when it is missing or cannot be
// read.
std::vector<VdirItem> readVdir(const std::string& vdir);
// The names of the vdir's items, sorted (and the new copies a crash left
// removed).
std::vector<std::string> vdirItemNames(const std::string& vdir);
// The items of the names, each read without following a symbolic link and
// no further than kMostItemBytes: a link, or a bigger file, is an item left
// unread (NotPlainFile, TooBig). One gone since the listing (vdirsyncer at
// work), or no file (a folder so named), is passed over.
std::vector<VdirItem> readVdirItems(const std::string& vdir, const std::vector<std::string>& names);
// The vdir's items as readVdir reads them, but for each file that is as the
// state says the last merge read it (the stamp it keeps, far enough before
// the state was written to be trusted) the item the state keeps, left
// unread (VdirItem::unread). stampsToRenew: a file was read only because its
// stamp was too new to be trusted when the state was written, and would be
// trusted in a state written now.
struct VdirReading {
  std::vector<VdirItem> items;
  bool stampsToRenew = false;
};
VdirReading readVdirSince(const std::string& vdir, const SyncState& state, std::int64_t now);
// How readVdirListing takes a listed name's stamp and reads its file.
struct VdirLookups {
  // The lstat of names[at]; false when it cannot be taken.
  std::function<bool(std::size_t at, struct stat& st)> stat;
  // The item of the name as readItemFileAt reads it.
  std::function<std::optional<VdirItem>(const std::string& name)> read;
};
// The reading of readVdirSince over a listing (sorted, as vdirItemNames
// gives it): each name's stamp is taken only when the state keeps an item
// of it, and its file read only when that item is not to be trusted.
VdirReading readVdirListing(const std::vector<std::string>& names, const SyncState& state,
                            std::int64_t now, const VdirLookups& lookups);
// The vdir open as a folder. Throws FatalError naming it.
UniqueFd openVdir(const std::string& vdir);
// One item of the listing, in the vdir open as folder, as readVdirItems
// reads it; nothing when it is gone or no file.
std::optional<VdirItem> readItemFileAt(int folder, const std::string& vdir,
                                       const std::string& name);
// Whether a name of the vdir's folder is one of its items (what a listing
// takes), and whether it is the new copy of an item whose write a crash cut
// short (what a listing removes: orv's own, never an item; vdirsyncer reads
// only names ending in .ics).
bool isItemName(std::string_view name);
bool isLeftNewCopy(std::string_view name);
// An item left unread, read whole; nothing when it is gone. Throws
// FatalError when its file no longer holds the item the state kept (another
// type or UID): it changed while the merge read the vdir.
std::optional<VdirItem> readUnreadItem(const std::string& vdir, const VdirItem& unread);
// Reads the state and the history records after its historySeen, and the
// vdir (readVdirSince; the merge reads the items left unread it needs). Throws FatalError as
// readVdir and readSyncState do, and when the state says items were synced but the vdir holds none
// (nothing is deleted then). The future and history records carry the identities ids gives them;
// the jobs carry their own.
SyncInput readSyncInput(const std::string& vdir, const std::string& prefix, CurrentJobs jobs,
                        FutureFile& future, const JobIds& ids, const Today& today,
                        const std::string& utcStamp);
// Where syncInputWith takes the state and the vdir's items from.
struct SyncSources {
  std::function<SyncState()> state;
  std::function<VdirReading(const SyncState&)> items;
};
// readSyncInput with the state and the items taken from the sources (a
// session's memory of the last merge).
SyncInput syncInputWith(const std::string& vdir, const std::string& prefix, CurrentJobs jobs,
                        FutureFile& future, const JobIds& ids, const Today& today,
                        const std::string& utcStamp, const SyncSources& sources);

// Where a plan is written to.
struct SyncTargets {
  std::string prefix;
  FutureFile& future;
  std::function<HistoryFile&()> history;  // opened when a completion is recorded
  // CURDAT.OVT's bytes for the merged jobs, and what is to follow once they
  // are in the file (the session takes them as its own).
  std::function<std::string(const CurrentJobs&)> currentBytes;
  std::function<void(const CurrentJobs&)> currentSaved;
  JobIds& ids;  // ORVJOBS.IDS as the disk holds it, kept so
};
// Writes the plan: the data files first, as one change of the journal (the
// new, changed and deleted future records, the history, CURDAT.OVT), so that
// a crash leaves every job once; then the future file's maintenance pass,
// the items (each a new file in the vdir renamed over the old) and the
// state. Throws SaveError or FatalError naming the file. Every write of the
// data files is here, and nowhere else in a merge.
void applySyncPlan(SyncPlan plan, const std::string& vdir, SyncTargets& targets);

// A merge decided (its data files, state and identities are in the files)
// whose vdir writes could not all be made: the next merge makes them.
struct ItemsNotYetWritten : SaveError {
  using SaveError::SaveError;
};

// The vdir writes a merge decided and did not make (ORVSYNC.PND), made in
// vdir, and the list removed; returns how many were made. Run by every merge
// before it reads the vdir. Throws FatalError naming the list when it is
// damaged, SaveError or FatalError naming the item that cannot be written.
int finishPendingItems(const std::string& prefix, const std::string& vdir);

// The summary line after the changes.
std::string syncSummary(const SyncPlan& plan, const std::string& vdir);

// orv --sync (syncFromCommandLine of orv/sync_module.h). While orv is open
// on the data directory, the merge goes to its session
// (session_handover.h), which makes it through syncInSession
// (syncHandedToSession) with the vdir the command was given, answering with
// the same lines.
int mergeFromCommandLine(const ParsedOptions& options, CommandContext& context);
int syncInSession(SessionRun& run);

// The merge within a session (syncWithVdirInSession of orv/sync_module.h).
bool mergeInSession(OrvState& state, SessionMessage message);

}  // namespace orvante
