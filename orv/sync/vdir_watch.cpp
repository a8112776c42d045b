#include "orv/sync/vdir_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace orvante {
namespace {

// The file systems whose folders another machine (or a process in user
// space) can change without the kernel here seeing it: statfs's f_type of
// each.
constexpr long kNfs = 0x6969;
constexpr long kSmb = 0x517B;
constexpr long kCifs = 0xFF534D42;
constexpr long kSmb2 = 0xFE534D42;
constexpr long kFuse = 0x65735546;  // sshfs, rclone, virtiofs, gvfs ...
constexpr long kNineP = 0x01021997;
constexpr long kCeph = 0x00C36400;
constexpr long kAfs = 0x5346414F;
constexpr long kKernelAfs = 0x6B414653;
constexpr long kCoda = 0x73757245;
constexpr long kNcp = 0x564C;
constexpr long kOcfs2 = 0x7461636F;
constexpr long kGfs2 = 0x01161970;
constexpr long kLustre = 0x0BD00BD0;
constexpr long kOrangeFs = 0x20030528;
constexpr long kGpfs = 0x47504653;
constexpr long kHostFs = 0x00C0FFEE;
constexpr long kVirtualBoxShared = 0x786F4256;
constexpr long kUnseenChanges[] = {kNfs,  kSmb,    kCifs,      kSmb2, kFuse,   kNineP,
                                   kCeph, kAfs,    kKernelAfs, kCoda, kNcp,    kOcfs2,
                                   kGfs2, kLustre, kOrangeFs,  kGpfs, kHostFs, kVirtualBoxShared};

// Every change to an entry of the folder, and the folder itself going.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;
// What says the watch no longer tells every change (the kernel sends the
// overflow, the removal of the watch and the unmount unasked).
constexpr std::uint32_t kTrackLost =
    IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;

// Room for many events at a read (each is the header and a name of up to
// NAME_MAX bytes and its end).
constexpr std::size_t kEventBufferBytes = 64 * 1024;

}  // namespace

bool watchSeesEveryChange(long fileSystemType) {
  // f_type is a signed word on some systems: compared as 32 bits.
  auto type = static_cast<std::uint32_t>(fileSystemType);
  return std::none_of(std::begin(kUnseenChanges), std::end(kUnseenChanges),
                      [&](long unseen) { return static_cast<std::uint32_t>(unseen) == type; });
}

std::optional<VdirWatch> VdirWatch::start(const std::string& folder) {
  struct statfs fileSystem {};
  if (::statfs(folder.c_str(), &fileSystem) != 0) return std::nullopt;
  if (!watchSeesEveryChange(static_cast<long>(fileSystem.f_type))) return std::nullopt;
  UniqueFd queue(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!queue) return std::nullopt;
  int watch = ::inotify_add_watch(queue.get(), folder.c_str(), kWatchedEvents);
  if (watch < 0) return std::nullopt;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return VdirWatch(std::move(queue), watch, folder, st.st_dev, st.st_ino);
}

bool VdirWatch::stillTheFolder() const {
  struct stat st {};
  return ::stat(folder_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

FolderChanges VdirWatch::changes() {
  FolderChanges changes;
  alignas(inotify_event) char buffer[kEventBufferBytes];
  for (;;) {
    ssize_t got = ::read(queue_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      changes.lost = true;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // The folder's own entry changed (its mode, say): what a listing of
      // it gives may have too.
      if ((event->mask & kTrackLost) != 0 || event->wd != watch_ || event->len == 0) {
        changes.lost = true;
        continue;
      }
      changes.names.insert(std::string(event->name, ::strnlen(event->name, event->len)));
    }
  }
  if (!stillTheFolder()) changes.lost = true;
  return changes;
}

}  // namespace orvante
