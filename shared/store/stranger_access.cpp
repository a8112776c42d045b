/*
 * Judges from a stat result whether a user other than the effective one could change a file or
 * directory, and refuses a data directory for which that holds. checkDataDirectoryAccess turns the
 * prefix into a directory, stats it and passes the result to strangerAccess, whose reason and
 * remedy it joins into one FatalError. strangerAccess returns its finding instead of throwing, and
 * the caller picks which write bits count.
 */
#include "shared/store/stranger_access.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "shared/store/data_dir.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

// Takes in the setuid, setgid and sticky bits as well, so a mode can show as 1777; four octal
// digits and the end byte fit modeText's buffer.
constexpr mode_t kPermissionBits = 07777;

// The account's name, or its number when it has none.
std::string userName(uid_t uid) {
  // getpwuid may reuse its storage on the next call, so the name is copied into the returned
  // string at once.
  if (const passwd* account = ::getpwuid(uid); account != nullptr && account->pw_name != nullptr) {
    return account->pw_name;
  }
  return std::to_string(uid);
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & kPermissionBits));
  return text;
}

// "go-w" or "o-w", the bits the remedy takes away.
std::string withoutWrite(mode_t writeBits) {
  return std::string(writeBits & S_IWGRP ? "g" : "") + (writeBits & S_IWOTH ? "o" : "") + "-w";
}

// The directory holding the data files: the prefix up to its last
// separator ("." when it has none).
std::string dataDirectoryOf(std::string_view prefix) {
  // The lock file only stands in for a data file here: parent_path drops its name again, with
  // whatever part of the prefix begins it.
  std::filesystem::path parent =
      std::filesystem::path(dataPath(prefix, kLockFileName)).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::optional<StrangerAccess> strangerAccess(std::string_view shownPath, const struct stat& status,
                                             mode_t writeBits) {
  const uid_t running = ::geteuid();
  // Ownership is tested before the mode because an owner can change the mode at will, whatever the
  // write bits say now.
  if (status.st_uid != running) {
    return StrangerAccess{"belongs to another user (" + userName(status.st_uid) + ")",
                          "chown " + userName(running) + " " + std::string(shownPath)};
  }
  // The sticky bit excuses a directory only; on a plain file it does not stop others from writing.
  const bool stickyDirectory = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
  if ((status.st_mode & writeBits) != 0 && !stickyDirectory) {
    return StrangerAccess{"is writable by others (mode " + modeText(status.st_mode) + ")",
                          "chmod " + withoutWrite(writeBits) + " " + std::string(shownPath)};
  }
  return std::nullopt;
}

void checkDataDirectoryAccess(std::string_view prefix) {
  const std::string directory = dataDirectoryOf(prefix);
  struct stat status {};
  // stat follows a symbolic link, so owner and mode are those of the directory the link leads to.
  if (::stat(directory.c_str(), &status) != 0) return;
  const std::string shown = shownValue(directory);
  if (std::optional<StrangerAccess> access = strangerAccess(shown, status, kOthersWrite)) {
    throw FatalError(shown + ": the data directory " + access->why +
                     ", so another user could change the jobs in it; to fix it: " + access->remedy);
  }
}

}  // namespace orvante
