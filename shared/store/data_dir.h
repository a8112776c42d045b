// shared/store: the data files on disk. Each format in a file of its own
// (current_file, future_file, history_file, archive_file, sync_state), the
// journal that makes a change of several files all or nothing, the recovery
// every program runs, the suite's own file names, and this: the directory.
// Nothing here draws on a screen.
//
// The data directory: where each data file lives, the errors that end a
// program over a data file, safe whole-file replacement, and the reservation
// that keeps a second program of the suite off a directory in use.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/store/unique_fd.h"

namespace orvante {

inline constexpr const char* kDataDirVariable = "CAL";
inline constexpr const char* kLockFileName = "ORVANTE.LCK";
// Carries the reservation's descriptor from one program to the next.
inline constexpr const char* kLockFdVariable = "ORVANTE_LOCK_FD";

// The CAL value followed directly by the file name; no separator is added.
std::string dataPath(std::string_view prefix, std::string_view fileName);

// An error that ends the program: the message names the file and the cause
// and is shown to the user as it is.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A write that failed (full disk, no permission ...); the file it was meant
// for is as the last completed write left it.
struct SaveError : FatalError {
  using FatalError::FatalError;
};
// A save whose new content is in place, but whose directory could not be
// flushed to disk afterwards: should the system go down before the disk
// catches up, the old content could come back.
struct NotFlushedError : SaveError {
  using SaveError::SaveError;
};
// Another program of the suite holds the data directory.
struct DirectoryInUse : FatalError {
  using FatalError::FatalError;
};

// "path: what (cause)" with the system's text for errno value err.
std::string fileErrorText(std::string_view path, std::string_view what, int err);

// Replaces the file with bytes: a new file beside it, flushed to disk, renamed
// over the old one, the directory flushed. On a failure before the rename the
// old file is left as it was, the new copy removed, and SaveError names file
// and cause; when only the directory flush fails, NotFlushedError says so.
// A symbolic link stays: the file it leads to is replaced, its new copy made
// beside it.
void replaceFileAtomically(const std::string& path, std::string_view bytes);

// Whether a path that is a symbolic link is followed to the file it leads
// to, or taken as it stands (a link there is replaced, or refused by a
// read, never followed).
enum class Links { Follow, NotFollowed };

// As replaceFileAtomically, for a file of the vdir: the path itself is
// replaced, never a file a symbolic link there leads to (the link goes, a
// plain file takes its place). The mode and owner are kept only from a plain
// file.
void replacePlainFileAtomically(const std::string& path, std::string_view bytes);

// As replaceFileAtomically, but with nothing flushed: the new copy is
// written and renamed over the file, and neither its bytes nor the rename
// need be on disk until the copy (through the descriptor returned, open on
// it) and the directory of the file behind the links are flushed. For a
// change whose bytes are kept safe elsewhere until then: the rename may
// reach the disk before the bytes it names.
UniqueFd replaceFileUnflushed(const std::string& path, std::string_view bytes);
// Writes bytes into the existing file at offset, without a flush; a file
// not there is made with madeWithMode, unless that is 0. Returns the
// descriptor written through, open, for the flush that comes later.
UniqueFd writeFileAt(const std::string& path, std::int64_t offset, std::string_view bytes,
                     mode_t madeWithMode = 0);
// Flushes the file open in fd (its bytes, and what it takes to read them
// back) and closes it. SaveError naming path on failure.
void flushAndClose(UniqueFd& fd, const std::string& path);
// The file a path names once symbolic links are followed.
std::string fileBehindLinks(const std::string& path);

// Removes what saves cut short (a crash, a kill) have left in the data
// directory: the new copies of the files replaced whole, named as
// replaceFileAtomically names them, the data file's name, ".saving-" and six
// letters or digits. Nothing else is touched. Only for a program that holds
// the directory's reservation.
void removeInterruptedSaves(std::string_view prefix);

// Writes bytes to path (created or emptied) and flushes them to disk, with
// the permissions of the file modeOf has (the default ones when it is
// missing). Not atomic: for a copy whose completeness is told by other means.
// SaveError names the file and the cause.
void writeFileDurably(const std::string& path, std::string_view bytes, const std::string& modeOf);
// Removes a file (one already gone is no fault) and flushes its directory.
void removeFileDurably(const std::string& path);
// Flushes the directory holding path, so that its entries reach the disk.
void flushDirectoryOf(const std::string& path);
// Makes each directory of the path that is missing, for its owner alone
// (0700). SaveError names the one that cannot be made.
void makePrivateDirectories(const std::string& directory);
// Whole-buffer writes and reads at an offset, retried on interruption.
// writeAllAt throws SaveError naming path; readAllAt returns the number of
// bytes read (less at the end of the file) and throws FatalError on an error.
void writeAllAt(int fd, std::string_view bytes, off_t offset, const std::string& path);
std::size_t readAllAt(int fd, char* buffer, std::size_t size, off_t offset,
                      const std::string& path);
// Flushes a file's data to disk; SaveError naming path on failure.
void flushToDisk(int fd, const std::string& path);
// As flushToDisk, leaving out what reading the bytes back does not need (the
// times of the file): fdatasync.
void flushDataToDisk(int fd, const std::string& path);
// The whole content of a file; FatalError naming it when it cannot be read
// (with Links::NotFollowed also when it is a symbolic link).
std::string readWholeFile(const std::string& path, Links links = Links::Follow);

// The programs of the suite that hold a data directory for a session of
// their own, in the order of the bytes of ORVANTE.LCK that name them.
enum class SuiteProgram { Orv, Orvhist, Orvseq, Orvfix };
inline constexpr SuiteProgram kSuitePrograms[] = {SuiteProgram::Orv, SuiteProgram::Orvhist,
                                                  SuiteProgram::Orvseq, SuiteProgram::Orvfix};
// "orv", "orvhist" ...
const char* programName(SuiteProgram program);

// The program whose session holds the data directory now, as its reservation
// names it (DataDirLock::announce); nothing when no program holds it or the
// one that does has not said which it is (a command of a shell, or a start
// not yet that far). Writes nothing.
std::optional<SuiteProgram> programHolding(std::string_view prefix);

// The reservation of a data directory: an exclusive lock on ORVANTE.LCK in
// it, held while the program runs and handed over to the program it starts.
//
// Which program holds it is told without a write: each program with a
// session of its own holds, besides, a record lock (fcntl) on one byte of
// the lock file, its own (byte 1 orv, 2 orvhist, 3 orvseq, 4 orvfix; the file
// stays empty). Like the reservation, such a lock ends with its process, so
// it never names a program that has gone; it passes through a hand-over
// (the process stays), where the next program takes its own byte instead.
class DataDirLock {
 public:
  // Takes the reservation, or adopts the one handed over by the program that
  // started this one. Throws DirectoryInUse when another program holds it and
  // FatalError when the lock file cannot be opened.
  static DataDirLock acquire(std::string_view prefix);
  // As acquire, but only where the lock file is there already (or the
  // reservation was handed over): nothing is created, and with no lock file
  // there is nothing to reserve yet (no program holds the directory).
  static std::optional<DataDirLock> acquireIfPresent(std::string_view prefix);

  // Lets the reservation pass to the next program of the suite: the
  // descriptor stays open across the program start and its number is put
  // into ORVANTE_LOCK_FD.
  void prepareHandOver();
  // Ends the reservation now.
  void release();
  // Says that program holds the reservation (see above), in place of the
  // program that handed it over; false when the system refused the record
  // lock (the reservation holds all the same, only unnamed).
  bool announce(SuiteProgram program);

  bool held() const { return static_cast<bool>(fd_); }
  bool adopted() const { return adopted_; }
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

 private:
  DataDirLock(UniqueFd fd, std::string path, bool adopted)
      : fd_(std::move(fd)), path_(std::move(path)), adopted_(adopted) {}

  UniqueFd fd_;
  std::string path_;
  bool adopted_ = false;
};

}  // namespace orvante
