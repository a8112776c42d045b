// HISTARK.OVT, the archived functions: names found in the history that are
// no longer current functions, one quoted 6-byte name per CR LF line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shared/store/unique_fd.h"

namespace orvante {

inline constexpr const char* kArchiveFileName = "HISTARK.OVT";
inline constexpr int kMaxArchivedFunctions = 16;

struct ArchivedFunctions {
  std::array<std::string, kMaxArchivedFunctions + 1> names{};  // 1..count, 6 bytes each
  int count = 0;
};

// One line: a quote, the name filled or cut to 6 bytes, a quote, CR LF.
std::string archiveLine(std::string_view name);

// The first 16 names, blanks kept; nothing when the file is missing,
// unreadable or holds a line that is not a quoted name (it is then rebuilt).
std::optional<ArchivedFunctions> readArchivedFunctions(const std::string& path);

// Replaces the file with the whole list. Throws SaveError naming the file.
void writeArchivedFunctions(const std::string& path, const ArchivedFunctions& list);

// The file opened for adding names at its end; it stays open until the
// object goes.
class ArchiveAppender {
 public:
  // Throws FatalError naming the file when it cannot be opened.
  explicit ArchiveAppender(std::string path);
  ArchiveAppender(const ArchiveAppender&) = delete;
  ArchiveAppender& operator=(const ArchiveAppender&) = delete;

  // Writes one line at the end, at once. Throws SaveError naming the file.
  void append(std::string_view name);

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace orvante
