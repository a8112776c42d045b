#include "orv/sync/session_vdir.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "shared/store/disk_calls.h"

namespace orvante {
namespace {

std::string pathIn(const std::string& vdir, const std::string& name) {
  return vdir + "/" + name;
}

// The memory made again from the whole folder: the watch first, so that a
// change made while the folder is listed is reported at the next merge.
void walkWhole(SessionVdir& memory, const std::string& vdir, std::int64_t now) {
  memory.vdir.clear();
  memory.reads.clear();
  memory.watch.reset();
  memory.watch = VdirWatch::start(vdir);
  memory.names = vdirItemNames(vdir);
  UniqueFd folder = openVdir(vdir);
  memory.stats.assign(memory.names.size(), std::nullopt);
  for (std::size_t at = 0; at < memory.names.size(); ++at) {
    struct stat st {};
    if (::fstatat(folder.get(), memory.names[at].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      memory.stats[at] = st;
    }
  }
  memory.counts.walks += 1;
  memory.counts.stamps += static_cast<long>(memory.names.size());
  memory.mergesSinceWalk = 0;
  memory.walkedAt = now;
  memory.vdir = vdir;
}

// The name's entry of the listing as it stands now (gone, or with its new
// stamp). False when the stamp cannot be taken for another reason than the
// file being gone: the full walk tells what to make of it.
bool takeInName(SessionVdir& memory, const std::string& name) {
  memory.reads.erase(name);
  const std::string path = pathIn(memory.vdir, name);
  struct stat st {};
  bool there = ::lstat(path.c_str(), &st) == 0;
  if (!there && errno != ENOENT) return false;
  if (isLeftNewCopy(name) && there) disk::unlink(path);  // as a listing removes it
  if (!isItemName(name)) return true;
  memory.counts.stamps += 1;
  auto at = std::lower_bound(memory.names.begin(), memory.names.end(), name);
  auto index = at - memory.names.begin();
  bool listed = at != memory.names.end() && *at == name;
  if (!there) {
    if (listed) {
      memory.names.erase(at);
      memory.stats.erase(memory.stats.begin() + index);
    }
  } else if (listed) {
    memory.stats[static_cast<std::size_t>(index)] = st;
  } else {
    memory.names.insert(at, name);
    memory.stats.insert(memory.stats.begin() + index, st);
  }
  return true;
}

// Whether the memory holds the folder as it stands, the changes the watch
// reports taken in.
bool caughtUp(SessionVdir& memory) {
  if (memory.vdir.empty() || !memory.watch) return false;
  FolderChanges changes = memory.watch->changes();
  if (changes.lost) return false;
  return std::all_of(changes.names.begin(), changes.names.end(),
                     [&](const std::string& name) { return takeInName(memory, name); });
}

bool walkIsDue(const SessionVdir& memory, std::int64_t now) {
  return memory.mergesSinceWalk >= kMergesBetweenWalks ||
         now - memory.walkedAt >= kSecondsBetweenWalks || now < memory.walkedAt;
}

}  // namespace

VdirReading readVdirInSession(SessionVdir& memory, const std::string& vdir, const SyncState& state,
                              std::int64_t now) {
  if (memory.vdir != vdir || walkIsDue(memory, now) || !caughtUp(memory)) {
    walkWhole(memory, vdir, now);
  }
  memory.mergesSinceWalk += 1;
  UniqueFd folder;  // opened at the first file read
  std::map<std::string, std::optional<VdirItem>> reads;
  VdirLookups lookups{[&](std::size_t at, struct stat& st) {
                        if (!memory.stats[at]) return false;
                        st = *memory.stats[at];
                        return true;
                      },
                      [&](const std::string& name) {
                        auto kept = memory.reads.find(name);
                        if (kept != memory.reads.end())
                          return reads[name] = std::move(kept->second);
                        if (!folder) folder = openVdir(vdir);
                        memory.counts.itemReads += 1;
                        return reads[name] = readItemFileAt(folder.get(), vdir, name);
                      }};
  VdirReading reading = readVdirListing(memory.names, state, now, lookups);
  memory.reads = std::move(reads);  // only what a merge would read again
  return reading;
}

void takeInOwnWrites(SessionVdir& memory) {
  if (!caughtUp(memory)) memory.vdir.clear();
}

SyncState takeSyncState(SessionVdir& memory, const std::string& path) {
  std::optional<SyncState> kept = std::exchange(memory.state, std::nullopt);
  if (kept) return std::move(*kept);
  memory.counts.stateReads += 1;
  return readSyncState(path);
}

void keepSyncState(SessionVdir& memory, SyncState state, const std::string& path, bool written) {
  memory.state.reset();
  if (written) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    state.found = true;
    state.writtenSecond = st.st_mtim.tv_sec;
  }
  memory.state = std::move(state);
}

}  // namespace orvante
