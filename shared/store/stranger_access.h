// Files and directories another user could change: a config file or a data
// directory that is, is refused before anything is taken from it or written
// into it, as ssh refuses such a config file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvante {

// The write permissions that count as another user's: a config file takes
// its group's as well, a data directory only the others' (a group sharing
// the directory is the user's own choice).
inline constexpr mode_t kGroupOrOthersWrite = S_IWGRP | S_IWOTH;
inline constexpr mode_t kOthersWrite = S_IWOTH;

// Why another user could change it and what the user does about it:
// "belongs to another user (nobody)" and "chown ann PATH", or "is writable
// by others (mode 0666)" and "chmod go-w PATH".
struct StrangerAccess {
  std::string why;
  std::string remedy;
};

// What status (of path, as shown in messages) lets a user other than the one
// running the program change: an owner other than that user, or one of the
// writeBits set (on a directory, unless the sticky bit keeps others off the
// files they do not own). Nothing when only the user can change it.
std::optional<StrangerAccess> strangerAccess(std::string_view shownPath, const struct stat& status,
                                             mode_t writeBits);

// Refuses the data directory the prefix names (its directory part for a
// prefix that begins the file names) when another user could change it: one
// owned by another user, or writable by others without the sticky bit.
// Throws FatalError naming the directory, why and the remedy; a directory
// that is not there is left to the calls that follow.
void checkDataDirectoryAccess(std::string_view prefix);

}  // namespace orvante
