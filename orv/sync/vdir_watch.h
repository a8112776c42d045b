// A watch on a vdir's folder (inotify) that a session of orv holds from one
// merge to the next: it tells the names of the folder that something
// changed, so that a merge knows when nothing did without listing the
// folder and taking every item's stamp again.
//
// The watch is made only where the kernel sees every change to the folder:
// not on a network or user-space file system (NFS, SMB, FUSE, 9p, Ceph ...),
// where another machine's changes reach the folder unseen. A watch that has
// lost track (its queue overflowed, the folder was removed, moved or
// replaced, or the folder's own entry changed) says so: the merge then walks
// the whole folder again.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

#include "shared/store/unique_fd.h"

namespace orvante {

// What happened in the folder since the last look.
struct FolderChanges {
  std::set<std::string> names;  // the entries something happened to
  bool lost = false;            // what happened cannot be told: walk it all
};

class VdirWatch {
 public:
  // The watch on the folder; nothing where it cannot be made or would not
  // be sound (see above).
  static std::optional<VdirWatch> start(const std::string& folder);

  // Everything the kernel has queued since the last look, read without
  // waiting. The folder's path naming another folder than the one watched
  // (a link turned, a folder mounted over it) counts as lost.
  FolderChanges changes();

 private:
  VdirWatch(UniqueFd queue, int watch, const std::string& folder, dev_t device, ino_t inode)
      : queue_(std::move(queue)), watch_(watch), folder_(folder), device_(device), inode_(inode) {}

  bool stillTheFolder() const;

  UniqueFd queue_;
  int watch_;
  std::string folder_;
  dev_t device_;
  ino_t inode_;
};

// Whether the kernel sees every change made to a file system of this type
// (statfs's f_type): false for the network and user-space ones.
bool watchSeesEveryChange(long fileSystemType);

}  // namespace orvante
