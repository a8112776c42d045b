// What a session of orv keeps from one merge with the vdir to the next
// (OrvState::sessionVdir): the listing of the vdir's folder with each
// item's stamp, the files it read, ORVSYNC.STA as the last merge left it,
// and the watch on the folder (vdir_watch.h) that tells what changed since.
//
// A merge after a save then takes in only the names the watch reports, and
// gives the merge exactly the items a full walk of the folder (readVdirSince)
// would: where nothing changed it lists nothing and takes no stamp. The full
// walk is made instead at the session's first merge, for another vdir, where
// the watch cannot be had or is not sound (a network file system), once it
// lost track (its queue overflowed, the folder went or was replaced), and as
// a safety net every kMergesBetweenWalks merges or kSecondsBetweenWalks.
//
// ORVSYNC.STA is read once: only a merge of this session writes it while the
// session holds the reservation of the data directory, and the merge keeps
// what it wrote. A merge that fails forgets it (the next one reads the file).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/sync/vdir_item.h"
#include "orv/sync/vdir_sync.h"
#include "orv/sync/vdir_watch.h"
#include "shared/store/sync_state.h"

namespace orvante {

inline constexpr int kMergesBetweenWalks = 100;
inline constexpr std::int64_t kSecondsBetweenWalks = 10 * 60;

// What the merges of a session did to the disk to learn the vdir, for the
// tests.
struct SessionVdirCounts {
  int walks = 0;       // the folder listed whole
  long stamps = 0;     // an item's stamp taken (lstat)
  long itemReads = 0;  // an item's file read
  int stateReads = 0;  // ORVSYNC.STA read
};

struct SessionVdir {
  // The folder the listing, the files read and the watch are of; empty
  // when they are to be made again by a full walk.
  std::string vdir;
  std::optional<VdirWatch> watch;
  std::vector<std::string> names;                 // the listing, sorted
  std::vector<std::optional<struct stat>> stats;  // each name's lstat, none when it failed
  // The items the last merge read from their files (as readItemFileAt read
  // them), while the watch has reported nothing of their names since.
  std::map<std::string, std::optional<VdirItem>> reads;
  int mergesSinceWalk = 0;
  std::int64_t walkedAt = 0;
  std::optional<SyncState> state;  // ORVSYNC.STA as the last merge left it
  SessionVdirCounts counts;
};

// The vdir's items as readVdirSince(vdir, state, now) reads them now,
// taken from the memory and what the watch reports since (a full walk when
// it cannot tell). Throws FatalError as readVdirSince does.
VdirReading readVdirInSession(SessionVdir& memory, const std::string& vdir, const SyncState& state,
                              std::int64_t now);

// After the merge's own writes to the vdir: the changes the watch reports
// taken in, so that the next merge finds only what others changed.
void takeInOwnWrites(SessionVdir& memory);

// ORVSYNC.STA (at path) as the last merge left it: the one kept, else read
// (the one kept is then given up: keepSyncState keeps it again).
SyncState takeSyncState(SessionVdir& memory, const std::string& path);
// The state a merge left in the file at path (which it wrote when written);
// nothing is kept when the file's time cannot be taken.
void keepSyncState(SessionVdir& memory, SyncState state, const std::string& path, bool written);

}  // namespace orvante
