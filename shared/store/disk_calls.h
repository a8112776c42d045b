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
// Flushes a file's bytes to disk with what reading them back needs (its
// size, where they are), not its times (fdatasync): counted as a flush.
int flushData(int fd);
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

// Power-cut tests: with a stop chosen (stopAtDiskCall), what had not reached
// the disk when the process stops there is lost as a power failure loses it.
// The seam keeps what it takes to undo each change not yet flushed: a file's
// bytes before its first write (or truncation) since its last flush, each
// creation, rename, removal and new directory until its directory's flush
// (the target's directory, for a rename). At the stop the undo is made with
// plain system calls, none of them counted, and the process ends.
enum class PowerCutKind {
  // Nothing is kept that was not flushed: each file goes back to its bytes
  // at its last flush (or at the first change the seam saw of it), and each
  // creation, rename or removal in a directory not flushed since is undone,
  // the last first (a rename's target gets back what it held, a file
  // created goes, a file removed comes back with the bytes it last had on
  // the disk).
  LoseUnflushed,
  // A file system that makes a creation, rename or removal lasting at once
  // while a file's bytes wait for its own flush: every name change stays,
  // every file's unflushed writes are lost (a file renamed into place before
  // its bytes were flushed comes back empty, or with its older bytes).
  KeepRenames,
};
inline constexpr PowerCutKind kPowerCutKinds[] = {PowerCutKind::LoseUnflushed,
                                                  PowerCutKind::KeepRenames};
// "a power cut losing what was not flushed" ...: for the messages of tests.
std::string_view powerCutName(PowerCutKind kind);
// From now on in this process (a crash test's child), until
// clearDiskCallFaults. A flush is then not made: the seam alone decides
// what reached the disk.
void simulatePowerCut(PowerCutKind kind);
// The power cut now, in a run that was not stopped: what was not flushed by
// its end is lost as at a stop. The simulation then ends.
void cutPowerNow();

// Fault tests: the nth call of the kind from now fails with err (ENOSPC,
// EIO ...) and is not made; every other call is. One fault at a time: a new
// one takes the place of the last.
void failDiskCall(DiskCall call, long nth, int err);
// Whether the call chosen by failDiskCall was reached and failed.
bool diskCallFailed();
// No stop, no fault and no power cut any more; the counts go on.
void clearDiskCallFaults();

// How many calls of the kind this process has made so far (those a fault
// made fail among them): what a benchmark counts around a run.
long diskCallsMade(DiskCall call);

}  // namespace orvante
