#include "shared/store/disk_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "shared/store/unique_fd.h"

namespace orvante {

namespace {

constexpr std::size_t kKinds = std::size(kDiskCallKinds);
constexpr long kNever = 0;

// A file or directory as the system knows it, whatever its name now.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& st) {
  return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identityOfOpen(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identityOf(st);
}

std::string directoryOf(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

std::optional<Identity> directoryIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(directoryOf(path).c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

std::string bytesOf(int fd) {
  std::string bytes;
  char chunk[4096];
  off_t at = 0;
  for (ssize_t got; (got = ::pread(fd, chunk, sizeof chunk, at)) > 0; at += got) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

void putBytes(int fd, const std::string& bytes) {
  [[maybe_unused]] int cut = ::ftruncate(fd, 0);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void makeFileHolding(const std::string& path, const std::string& bytes, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd) return;
  [[maybe_unused]] int moded = ::fchmod(fd.get(), mode);
  putBytes(fd.get(), bytes);
}

// The undo log of a simulated power cut (see simulatePowerCut): empty and
// idle unless a test turned it on, every hook then a flag check.
class PowerCut {
 public:
  // A plain file's bytes on the disk, kept before a name change takes it
  // away (a rename's target, a file removed).
  struct Kept {
    std::string bytes;
    mode_t mode = 0;
  };

  void start(PowerCutKind kind) { kind_ = kind; }
  void stop() {
    kind_.reset();
    contents_.clear();
    entries_.clear();
  }

  // Before a write or a truncation through fd.
  void beforeChanging(int fd) {
    if (kind_) keepContent(fd);
  }
  // Before an open: the bytes an O_TRUNC takes away; whether it creates.
  bool beforeOpening(const std::string& path, int flags) {
    if (!kind_) return false;
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && (flags & O_TRUNC)) {
      UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd) keepContent(fd.get());
    }
    return !exists && (flags & O_CREAT);
  }
  void opened(const std::string& path, bool created) {
    if (kind_ && created) noteEntry(Entry::Created, path);
  }
  // Before a rename onto path or its removal: its bytes on the disk.
  std::optional<Kept> beforeTakingAway(const std::string& path) {
    if (!kind_) return std::nullopt;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Kept kept{{}, st.st_mode & 07777};
    if (const Content* pending = contentOf(identityOf(st))) {
      kept.bytes = pending->bytes;
    } else if (UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); fd) {
      kept.bytes = bytesOf(fd.get());
    }
    return kept;
  }
  void renamed(const std::string& from, const std::string& to, std::optional<Kept> replaced) {
    if (kind_) noteEntry(Entry::Renamed, to, from, std::move(replaced));
  }
  void unlinked(const std::string& path, std::optional<Kept> removed) {
    if (kind_) noteEntry(Entry::Removed, path, {}, std::move(removed));
  }
  void madeDirectory(const std::string& path) {
    if (kind_) noteEntry(Entry::MadeDirectory, path);
  }
  // After a flush of fd: a file's bytes, or a directory's entries, are on
  // the disk.
  void flushed(int fd) {
    if (!kind_) return;
    struct stat st {};
    std::optional<Identity> id = identityOfOpen(fd, st);
    if (!id) return;
    if (S_ISDIR(st.st_mode)) {
      std::erase_if(entries_, [&](const Entry& entry) { return entry.directory == *id; });
    } else {
      std::erase_if(contents_, [&](const Content& content) { return content.file == *id; });
    }
  }
  // Whether flushes are left to the seam.
  bool simulated() const { return kind_.has_value(); }

  // At the stop, or at once: what did not reach the disk is lost, the
  // entries of directories undone the last first.
  void cut() {
    if (!kind_) return;
    if (*kind_ == PowerCutKind::LoseUnflushed) {
      std::for_each(entries_.rbegin(), entries_.rend(), undo);
    }
    for (const Content& content : contents_) putBytes(content.fd.get(), content.bytes);
  }

 private:
  // A file's bytes at its last flush, and a descriptor to put them back
  // through wherever its name has gone.
  struct Content {
    Identity file;
    UniqueFd fd;
    std::string bytes;
  };
  // A change of a directory's entries not yet flushed.
  struct Entry {
    enum Kind { Created, Renamed, Removed, MadeDirectory } kind;
    std::optional<Identity> directory;
    std::string path;               // the one created, removed or renamed onto
    std::string from;               // of a rename
    std::optional<Kept> takenAway;  // the bytes the rename's target or the file removed had
  };

  const Content* contentOf(const Identity& file) const {
    auto found = std::find_if(contents_.begin(), contents_.end(),
                              [&](const Content& content) { return content.file == file; });
    return found == contents_.end() ? nullptr : &*found;
  }

  // The file's bytes before its first change since its last flush, through
  // a descriptor of its own (the program's may be write-only, or appending).
  void keepContent(int fd) {
    struct stat st {};
    std::optional<Identity> id = identityOfOpen(fd, st);
    if (!id || !S_ISREG(st.st_mode) || contentOf(*id)) return;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    UniqueFd own(::open(self.c_str(), O_RDWR | O_CLOEXEC));
    if (!own) {
      std::perror("power cut: cannot keep a file's bytes");
      std::abort();
    }
    std::string bytes = bytesOf(own.get());
    contents_.push_back(Content{*id, std::move(own), std::move(bytes)});
  }

  void noteEntry(Entry::Kind kind, const std::string& path, const std::string& from = {},
                 std::optional<Kept> takenAway = std::nullopt) {
    entries_.push_back(Entry{kind, directoryIdentity(path), path, from, std::move(takenAway)});
  }

  static void undo(const Entry& entry) {
    switch (entry.kind) {
      case Entry::Created:
        ::unlink(entry.path.c_str());
        return;
      case Entry::Renamed:
        ::rename(entry.path.c_str(), entry.from.c_str());
        break;
      case Entry::Removed:
        break;
      case Entry::MadeDirectory: {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path, ignored);
        return;
      }
    }
    if (entry.takenAway) makeFileHolding(entry.path, entry.takenAway->bytes, entry.takenAway->mode);
  }

  std::optional<PowerCutKind> kind_;
  std::vector<Content> contents_;
  std::vector<Entry> entries_;  // in the order made
};

// The counts of the calls made, and the one call to stop at or to fail.
struct DiskSeam {
  long made = 0;
  std::array<long, kKinds> madeOf{};
  long stopAt = kNever;  // of made
  DiskCall failing = DiskCall::Open;
  long failAt = kNever;  // of madeOf[failing]
  int failWith = 0;
  bool failed = false;
  PowerCut powerCut;

  // Counts a call about to be made: 0 when it is to be made, else the errno
  // it fails with.
  int count(DiskCall call) {
    ++made;
    if (stopAt != kNever && made == stopAt) {
      powerCut.cut();
      ::_exit(kStoppedAtDiskCall);
    }
    long nth = ++madeOf[static_cast<std::size_t>(call)];
    if (failAt == kNever || call != failing || nth != failAt) return 0;
    failed = true;
    return failWith;
  }
};

// The only state of the disk layer: set by a test, in the process it tests.
DiskSeam gSeam;

// Runs the system call unless the seam makes this one fail.
template <typename Result, typename Call>
Result made(DiskCall kind, Call call) {
  if (int err = gSeam.count(kind)) {
    errno = err;
    return -1;
  }
  return call();
}

}  // namespace

std::string_view diskCallName(DiskCall call) {
  switch (call) {
    case DiskCall::Open:
      return "open";
    case DiskCall::Write:
      return "write";
    case DiskCall::Flush:
      return "flush";
    case DiskCall::Rename:
      return "rename";
    case DiskCall::Unlink:
      return "unlink";
    case DiskCall::Truncate:
      return "truncate";
    case DiskCall::MakeDirectory:
      return "mkdir";
  }
  return "?";
}

namespace disk {

int open(const std::string& path, int flags, mode_t mode) {
  return made<int>(DiskCall::Open, [&] {
    bool creates = gSeam.powerCut.beforeOpening(path, flags);
    int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0) gSeam.powerCut.opened(path, creates);
    return fd;
  });
}

ssize_t write(int fd, const char* data, std::size_t size, off_t offset) {
  return made<ssize_t>(DiskCall::Write, [&] {
    gSeam.powerCut.beforeChanging(fd);
    return offset == kAtTheEnd ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
  });
}

int flush(int fd) {
  return made<int>(DiskCall::Flush, [&] {
    int result = gSeam.powerCut.simulated() ? 0 : ::fsync(fd);
    if (result == 0) gSeam.powerCut.flushed(fd);
    return result;
  });
}

int flushData(int fd) {
  return made<int>(DiskCall::Flush, [&] {
    int result = gSeam.powerCut.simulated() ? 0 : ::fdatasync(fd);
    if (result == 0) gSeam.powerCut.flushed(fd);
    return result;
  });
}

int rename(const std::string& from, const std::string& to) {
  return made<int>(DiskCall::Rename, [&] {
    std::optional<PowerCut::Kept> replaced = gSeam.powerCut.beforeTakingAway(to);
    int result = ::rename(from.c_str(), to.c_str());
    if (result == 0) gSeam.powerCut.renamed(from, to, std::move(replaced));
    return result;
  });
}

int unlink(const std::string& path) {
  return made<int>(DiskCall::Unlink, [&] {
    std::optional<PowerCut::Kept> removed = gSeam.powerCut.beforeTakingAway(path);
    int result = ::unlink(path.c_str());
    if (result == 0) gSeam.powerCut.unlinked(path, std::move(removed));
    return result;
  });
}

int truncate(int fd, off_t size) {
  return made<int>(DiskCall::Truncate, [&] {
    gSeam.powerCut.beforeChanging(fd);
    return ::ftruncate(fd, size);
  });
}

int makeDirectory(const std::string& path, mode_t mode) {
  return made<int>(DiskCall::MakeDirectory, [&] {
    int result = ::mkdir(path.c_str(), mode);
    if (result == 0) gSeam.powerCut.madeDirectory(path);
    return result;
  });
}

}  // namespace disk

void stopAtDiskCall(long n) {
  gSeam.stopAt = n > 0 ? gSeam.made + n : kNever;
}

std::string_view powerCutName(PowerCutKind kind) {
  switch (kind) {
    case PowerCutKind::LoseUnflushed:
      return "a power cut losing what was not flushed";
    case PowerCutKind::KeepRenames:
      return "a power cut keeping the renames, losing the unflushed writes";
  }
  return "?";
}

void simulatePowerCut(PowerCutKind kind) {
  gSeam.powerCut.start(kind);
}

void cutPowerNow() {
  gSeam.powerCut.cut();
  gSeam.powerCut.stop();
}

void failDiskCall(DiskCall call, long nth, int err) {
  gSeam.failing = call;
  gSeam.failAt = nth > 0 ? gSeam.madeOf[static_cast<std::size_t>(call)] + nth : kNever;
  gSeam.failWith = err;
  gSeam.failed = false;
}

bool diskCallFailed() {
  return gSeam.failed;
}

void clearDiskCallFaults() {
  stopAtDiskCall(kNever);
  gSeam.powerCut.stop();
  failDiskCall(DiskCall::Open, kNever, 0);
}

long diskCallsMade(DiskCall call) {
  return gSeam.madeOf[static_cast<std::size_t>(call)];
}

}  // namespace orvante
