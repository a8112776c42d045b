// The calls that change the disk, one function for each kind: every
// creation or opening for writing, write, flush, rename, removal, truncation
// and new directory of the suite goes through this table. Each returns as
// the system call does (-1 with errno set on a failure).
//
// The table is also the disk layer's test seam, its one process-wide state:
// a crash test stops the process dead at its nth call, a fault test makes
// the nth call of one kind fail with an errno of its choice.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvante {

enum class DiskCall { Open, Write, Flush, Rename, Unlink, Truncate, MakeDirectory };
inline constexpr DiskCall kDiskCallKinds[] = {
    DiskCall::Open,   DiskCall::Write,    DiskCall::Flush,         DiskCall::Rename,
    DiskCall::Unlink, DiskCall::Truncate, DiskCall::MakeDirectory,
};
// "open", "write" ...: for the messages of tests.
std::string_view diskCallName(DiskCall call);

namespace disk {

// For write: at the end of a file opened to append (O_APPEND), not at an
// offset.
inline constexpr off_t kAtTheEnd = -1;

// An open that may create the file or write into it (one only read goes
// around the table: it changes nothing).
int open(const std::string& path, int flags, mode_t mode = 0);
// One write of up to size bytes at offset (or at the end); the number
// written, as pwrite returns it.
ssize_t write(int fd, const char* data, std::size_t size, off_t offset);
// Flushes a file's or a directory's content to disk (fsync).
int flush(int fd);
int rename(const std::string& from, const std::string& to);
int unlink(const std::string& path);
int truncate(int fd, off_t size);
int makeDirectory(const std::string& path, mode_t mode);

}  // namespace disk

// Crash tests: the process ends at once (_exit with kStoppedAtDiskCall, no
// clean-up) when it is about to make its nth call of the table from now, of
// whatever kind. 0 never stops.
inline constexpr int kStoppedAtDiskCall = 86;
void stopAtDiskCall(long n);

// Fault tests: the nth call of the kind from now fails with err (ENOSPC,
// EIO ...) and is not made; every other call is. One fault at a time: a new
// one takes the place of the last.
void failDiskCall(DiskCall call, long nth, int err);
// Whether the call chosen by failDiskCall was reached and failed.
bool diskCallFailed();
// No stop and no fault any more; the counts go on.
void clearDiskCallFaults();

}  // namespace orvante
