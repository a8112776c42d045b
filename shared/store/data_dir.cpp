#include "shared/store/data_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "shared/store/current_file.h"
#include "shared/store/disk_calls.h"
#include "shared/store/suite_files.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

constexpr mode_t kDefaultFileMode = 0666;  // before the umask
constexpr mode_t kPermissionBits = 07777;
constexpr int kMaxLinkHops = 40;  // as many as the system follows itself
// The six letters or digits that make a new copy's name unique.
constexpr std::size_t kUniqueLength = 6;
constexpr std::string_view kUniqueLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMostNameTries = 100;
constexpr mode_t kNewCopyMode = 0600;  // until its own mode is set
// Any descriptor of the lock file can hold the lock: only its owner may open it.
constexpr mode_t kLockFileMode = 0600;

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a new copy replaces, when there is one: a symbolic link taken as
// it stands (the file behind it is not replaced) lends the copy nothing.
bool plainFileAt(const std::string& path, struct stat& old) {
  return ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
}

mode_t modeForReplacement(const std::string& path) {
  struct stat old {};
  if (plainFileAt(path, old)) return old.st_mode & kPermissionBits;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return kDefaultFileMode & ~mask;
}

// The new copy gets the owner and group of the file it replaces, as far as
// this user may give them: a data file shared through its group (mode 0660,
// group "family") stays readable by the others of the group. Where the
// system refuses, the copy keeps this user's own.
void keepOwnerOf(int fd, const std::string& path) {
  struct stat old {};
  if (!plainFileAt(path, old)) return;
  struct stat copy {};
  if (::fstat(fd, &copy) == 0 && copy.st_uid == old.st_uid && copy.st_gid == old.st_gid) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// After the rename: the new content is in place whatever happens here.
void flushDirectory(const std::string& path) {
  std::string directory = directoryOf(path);
  UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw NotFlushedError(fileErrorText(directory, "cannot open the directory", errno));
  if (disk::flush(fd.get()) != 0 && errno != EINVAL) {
    throw NotFlushedError(fileErrorText(directory, "cannot flush the directory", errno));
  }
}

std::string fileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isPlainFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string describeDirectory(std::string_view prefix) {
  if (prefix.empty()) return "the current directory";
  return shownValue(prefix);
}

// The descriptor named by ORVANTE_LOCK_FD when it is open on the lock file
// at path (same device and inode), else -1.
int handedOverDescriptor(const std::string& path) {
  const char* value = std::getenv(kLockFdVariable);
  if (value == nullptr || *value == '\0') return -1;
  char* end = nullptr;
  long number = std::strtol(value, &end, 10);
  if (*end != '\0' || number < 0 || number > INT32_MAX) return -1;
  int fd = static_cast<int>(number);
  if (::fcntl(fd, F_GETFD) < 0) return -1;
  struct stat held {
  }, named{};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return -1;
  if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return -1;
  return fd;
}

DirectoryInUse directoryInUse(std::string_view prefix, const std::string& path) {
  return DirectoryInUse("The data directory " + describeDirectory(prefix) +
                        " is in use by another ORVANTE program (lock file " + shownValue(path) +
                        "). Only one program can work on it at a time.");
}

// Takes the exclusive lock on the open lock file fd; throws (and fd closes)
// when another program holds it or it cannot be locked.
void lockOpenedFile(const UniqueFd& fd, std::string_view prefix, const std::string& path) {
  // Owner only, also for a file made readable by all under another umask or
  // by an older version. A file system without permissions (FAT) refuses,
  // and the lock holds all the same.
  [[maybe_unused]] int ignored = ::fchmod(fd.get(), kLockFileMode);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return;
  int err = errno;
  if (err == EWOULDBLOCK) throw directoryInUse(prefix, path);
  throw FatalError(fileErrorText(path, "cannot lock", err));
}

// The lock file is opened without following a link: its mode is set to the
// owner's only, which must never reach a file the link leads to.
FatalError lockFileError(const std::string& path, int err) {
  struct stat st {};
  if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return FatalError(shownValue(path) +
                      " is a symbolic link, not a lock file: ORVANTE does not follow it. Remove "
                      "the link, and the next start makes the lock file anew.");
  }
  return FatalError(fileErrorText(path, "cannot open the lock file", err));
}

}  // namespace

// The file a save replaces: the path itself or, when that is a symbolic link
// (to a synchronised folder, say), the file it leads to, so that the link
// stays and the file it names gets the new content.
std::string fileBehindLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) throw SaveError(fileErrorText(current, "cannot read the link", errno));
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) return current;
    current = next.front() == '/' ? next : directoryOf(current) + "/" + next;
  }
  throw SaveError(fileErrorText(path, "cannot follow the link", ELOOP));
}

std::string dataPath(std::string_view prefix, std::string_view fileName) {
  return std::string(prefix) + std::string(fileName);
}

std::string fileErrorText(std::string_view path, std::string_view what, int err) {
  return shownValue(path) + ": " + std::string(what) + " (" + std::strerror(err) + ")";
}

void writeAllAt(int fd, std::string_view bytes, off_t offset, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = disk::write(fd, bytes.data() + done, bytes.size() - done,
                                  offset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw SaveError(fileErrorText(path, "cannot write", errno));
    }
    done += static_cast<std::size_t>(written);
  }
}

std::size_t readAllAt(int fd, char* buffer, std::size_t size, off_t offset,
                      const std::string& path) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FatalError(fileErrorText(path, "cannot read", errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void flushToDisk(int fd, const std::string& path) {
  if (disk::flush(fd) != 0 && errno != EINVAL) {
    throw SaveError(fileErrorText(path, "cannot flush to disk", errno));
  }
}

void flushDataToDisk(int fd, const std::string& path) {
  if (disk::flushData(fd) != 0 && errno != EINVAL) {
    throw SaveError(fileErrorText(path, "cannot flush to disk", errno));
  }
}

std::string readWholeFile(const std::string& path, Links links) {
  int noFollow = links == Links::NotFollowed ? O_NOFOLLOW : 0;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow));
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  std::string content;
  char chunk[4096];
  off_t offset = 0;
  for (;;) {
    std::size_t got = readAllAt(fd.get(), chunk, sizeof chunk, offset, path);
    content.append(chunk, got);
    offset += static_cast<off_t>(got);
    if (got < sizeof chunk) break;
  }
  return content;
}

namespace {

// The new copy's name: the file's, ".saving-" and six letters or digits.
std::string newCopyName(const std::string& path, std::mt19937& letters) {
  std::uniform_int_distribution<std::size_t> pick(0, kUniqueLetters.size() - 1);
  std::string name = path + kNewCopyMark;
  for (std::size_t i = 0; i < kUniqueLength; ++i) name += kUniqueLetters[pick(letters)];
  return name;
}

// Creates the new copy of path under a name no file has yet; sets temp to it.
UniqueFd createNewCopy(const std::string& path, std::string& temp) {
  std::mt19937 letters(std::random_device{}());
  for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
    temp = newCopyName(path, letters);
    UniqueFd fd(disk::open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewCopyMode));
    if (fd || errno != EEXIST) return fd;
  }
  return UniqueFd();  // errno is EEXIST
}

// Whether the new copy is flushed before its rename, or left for a flush
// that comes later (its bytes kept safe elsewhere until then).
enum class NewCopy { Flushed, LeftUnflushed };

// The new copy written beside the file replaced (the one behind the links,
// or the path itself), flushed when asked and renamed over it. Returns the
// file replaced; a copy left unflushed stays open in unflushed, for the
// flush that comes later.
std::string replaceThroughNewCopy(const std::string& named, std::string_view bytes, Links links,
                                  NewCopy copy = NewCopy::Flushed, UniqueFd* unflushed = nullptr) {
  std::string path = links == Links::Follow ? fileBehindLinks(named) : named;
  mode_t mode = modeForReplacement(path);
  std::string temp;
  UniqueFd fd = createNewCopy(path, temp);
  if (!fd) throw SaveError(fileErrorText(path, "cannot create its new copy", errno));
  try {
    keepOwnerOf(fd.get(), path);  // before the mode: a change of owner clears set-ID bits
    if (::fchmod(fd.get(), mode) != 0) {
      throw SaveError(fileErrorText(temp, "cannot set mode", errno));
    }
    writeAllAt(fd.get(), bytes, 0, temp);
    // Before the rename, which may otherwise reach the disk first.
    if (copy == NewCopy::Flushed) flushToDisk(fd.get(), temp);
    if (copy == NewCopy::Flushed && fd.closeChecked() != 0) {
      throw SaveError(fileErrorText(temp, "cannot close", errno));
    }
    if (disk::rename(temp, path) != 0) {
      throw SaveError(fileErrorText(path, "cannot replace", errno));
    }
  } catch (...) {
    fd.reset();
    disk::unlink(temp);
    throw;
  }
  if (unflushed != nullptr) *unflushed = std::move(fd);
  return path;
}

}  // namespace

void replaceFileAtomically(const std::string& named, std::string_view bytes) {
  flushDirectory(replaceThroughNewCopy(named, bytes, Links::Follow));
}

void replacePlainFileAtomically(const std::string& path, std::string_view bytes) {
  flushDirectory(replaceThroughNewCopy(path, bytes, Links::NotFollowed));
}

UniqueFd replaceFileUnflushed(const std::string& path, std::string_view bytes) {
  UniqueFd copy;
  replaceThroughNewCopy(path, bytes, Links::Follow, NewCopy::LeftUnflushed, &copy);
  return copy;
}

UniqueFd writeFileAt(const std::string& path, std::int64_t offset, std::string_view bytes,
                     mode_t madeWithMode) {
  UniqueFd fd(madeWithMode == 0 ? disk::open(path, O_WRONLY | O_CLOEXEC)
                                : disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, madeWithMode));
  if (!fd) throw SaveError(fileErrorText(path, "cannot open for writing", errno));
  writeAllAt(fd.get(), bytes, static_cast<off_t>(offset), path);
  return fd;
}

void flushAndClose(UniqueFd& fd, const std::string& path) {
  flushDataToDisk(fd.get(), path);
  if (fd.closeChecked() != 0) throw SaveError(fileErrorText(path, "cannot close", errno));
}

void removeInterruptedSaves(std::string_view prefix) {
  std::string directory = directoryOf(dataPath(prefix, kCurrentFileName));
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;  // the program meets the fault when it opens its files
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    for (const SuiteFileName& file : suiteFileNames()) {
      if (!file.replacedWhole) continue;
      std::string stem = fileNameOf(dataPath(prefix, file.name));
      std::string path = directory + "/" + std::string(name);
      // One that cannot be removed stays; it is in nobody's way.
      if (isNewCopyOf(name, stem) && isPlainFile(path)) disk::unlink(path);
    }
  }
  ::closedir(listing);
}

void writeFileDurably(const std::string& path, std::string_view bytes, const std::string& modeOf) {
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kDefaultFileMode));
  if (!fd) throw SaveError(fileErrorText(path, "cannot create", errno));
  if (::fchmod(fd.get(), modeForReplacement(modeOf)) != 0) {
    throw SaveError(fileErrorText(path, "cannot set mode", errno));
  }
  writeAllAt(fd.get(), bytes, 0, path);
  flushToDisk(fd.get(), path);
  if (fd.closeChecked() != 0) throw SaveError(fileErrorText(path, "cannot close", errno));
}

void removeFileDurably(const std::string& path) {
  if (disk::unlink(path) != 0 && errno != ENOENT) {
    throw SaveError(fileErrorText(path, "cannot remove", errno));
  }
  flushDirectory(path);
}

void flushDirectoryOf(const std::string& path) {
  flushDirectory(path);
}

void makePrivateDirectories(const std::string& directory) {
  constexpr mode_t kPrivateDirectoryMode = 0700;
  std::filesystem::path made;
  for (const std::filesystem::path& part : std::filesystem::path(directory)) {
    made /= part;
    std::error_code ignored;
    if (std::filesystem::is_directory(made, ignored)) continue;
    if (disk::makeDirectory(made.string(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
      throw SaveError(fileErrorText(made.string(), "cannot create the directory", errno));
    }
  }
}

DataDirLock DataDirLock::acquire(std::string_view prefix) {
  std::string path = dataPath(prefix, kLockFileName);
  int fd = handedOverDescriptor(path);
  bool adopted = fd >= 0;
  ::unsetenv(kLockFdVariable);
  if (adopted) {
    // Still ours: the lock belongs to the open file, which this program now
    // shares with the one that started it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throw directoryInUse(prefix, path);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return DataDirLock(UniqueFd(fd), path, true);
  }
  UniqueFd opened(disk::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode));
  if (!opened) throw lockFileError(path, errno);
  lockOpenedFile(opened, prefix, path);
  return DataDirLock(std::move(opened), path, false);
}

std::optional<DataDirLock> DataDirLock::acquireIfPresent(std::string_view prefix) {
  std::string path = dataPath(prefix, kLockFileName);
  if (handedOverDescriptor(path) >= 0) return acquire(prefix);
  ::unsetenv(kLockFdVariable);
  UniqueFd fd(disk::open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd && errno == ENOENT) return std::nullopt;
  if (!fd) throw lockFileError(path, errno);
  lockOpenedFile(fd, prefix, path);
  return DataDirLock(std::move(fd), path, false);
}

void DataDirLock::prepareHandOver() {
  if (!fd_) return;
  ::fcntl(fd_.get(), F_SETFD, 0);
  ::setenv(kLockFdVariable, std::to_string(fd_.get()).c_str(), 1);
}

void DataDirLock::release() {
  fd_.reset();
}

namespace {

// The byte of the lock file whose record lock names program.
off_t holderByte(SuiteProgram program) {
  return static_cast<off_t>(program) + 1;
}

struct flock byteLock(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

// Whether another process holds the record lock on exactly that byte (a
// file system that makes whole-file locks of flock shows one over every
// byte, which names no program).
bool byteHeldByAnother(int fd, off_t byte) {
  struct flock probe = byteLock(F_WRLCK, byte, 1);
  if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
  return probe.l_start == byte && probe.l_len == 1;
}

}  // namespace

const char* programName(SuiteProgram program) {
  switch (program) {
    case SuiteProgram::Orv:
      return "orv";
    case SuiteProgram::Orvhist:
      return "orvhist";
    case SuiteProgram::Orvseq:
      return "orvseq";
    case SuiteProgram::Orvfix:
      return "orvfix";
  }
  return "";
}

bool DataDirLock::announce(SuiteProgram program) {
  if (!fd_) return false;
  const off_t all = static_cast<off_t>(std::size(kSuitePrograms));
  struct flock none = byteLock(F_UNLCK, holderByte(kSuitePrograms[0]), all);
  ::fcntl(fd_.get(), F_SETLK, &none);
  struct flock own = byteLock(F_WRLCK, holderByte(program), 1);
  return ::fcntl(fd_.get(), F_SETLK, &own) == 0;
}

std::optional<SuiteProgram> programHolding(std::string_view prefix) {
  std::string path = dataPath(prefix, kLockFileName);
  // Only read: closing it gives up no lock of this process's (it holds none
  // there when it asks).
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  for (SuiteProgram program : kSuitePrograms) {
    if (byteHeldByAnother(fd.get(), holderByte(program))) return program;
  }
  return std::nullopt;
}

}  // namespace orvante
