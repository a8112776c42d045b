#include "shared/store/disk_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orvante {

namespace {

constexpr std::size_t kKinds = std::size(kDiskCallKinds);
constexpr long kNever = 0;

// The counts of the calls made, and the one call to stop at or to fail.
struct DiskSeam {
  long made = 0;
  std::array<long, kKinds> madeOf{};
  long stopAt = kNever;  // of made
  DiskCall failing = DiskCall::Open;
  long failAt = kNever;  // of madeOf[failing]
  int failWith = 0;
  bool failed = false;

  // Counts a call about to be made: 0 when it is to be made, else the errno
  // it fails with.
  int count(DiskCall call) {
    ++made;
    if (stopAt != kNever && made == stopAt) ::_exit(kStoppedAtDiskCall);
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
  return made<int>(DiskCall::Open, [&] { return ::open(path.c_str(), flags, mode); });
}

ssize_t write(int fd, const char* data, std::size_t size, off_t offset) {
  return made<ssize_t>(DiskCall::Write, [&] {
    return offset == kAtTheEnd ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
  });
}

int flush(int fd) {
  return made<int>(DiskCall::Flush, [&] { return ::fsync(fd); });
}

int rename(const std::string& from, const std::string& to) {
  return made<int>(DiskCall::Rename, [&] { return ::rename(from.c_str(), to.c_str()); });
}

int unlink(const std::string& path) {
  return made<int>(DiskCall::Unlink, [&] { return ::unlink(path.c_str()); });
}

int truncate(int fd, off_t size) {
  return made<int>(DiskCall::Truncate, [&] { return ::ftruncate(fd, size); });
}

int makeDirectory(const std::string& path, mode_t mode) {
  return made<int>(DiskCall::MakeDirectory, [&] { return ::mkdir(path.c_str(), mode); });
}

}  // namespace disk

void stopAtDiskCall(long n) {
  gSeam.stopAt = n > 0 ? gSeam.made + n : kNever;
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
  failDiskCall(DiskCall::Open, kNever, 0);
}

}  // namespace orvante
