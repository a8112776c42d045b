// The history list file: a text file of CR LF lines written under a name the
// user types, inside the data directory. A name that is empty, leaves the
// directory or names one of the suite's data files is refused, so a listing
// can never overwrite a data file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/store/unique_fd.h"

namespace orvante::viewer {

class ListFile {
 public:
  const std::string& path() const { return path_; }

  // One line and its CR LF; text without a line end. Written out in large
  // pieces; throws SaveError naming the file when a write fails.
  void writeLine(std::string_view line);
  void writeText(std::string_view text);
  // Writes what is left, flushes it to disk and closes the file. Throws
  // SaveError naming the file.
  void finish();

 private:
  friend struct ListFileOpening;
  ListFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  void writeOut();

  UniqueFd fd_;
  std::string path_;
  std::string pending_;
  long long written_ = 0;
};

// The outcome of opening the list file: the file, emptied and ready, or the
// reason the name cannot be used (for the screen).
struct ListFileOpening {
  std::optional<ListFile> file;
  std::string refusal;

  // Opens prefix + typed for writing, replacing an older list file of that
  // name.
  static ListFileOpening open(const std::string& prefix, const std::string& typed);
};

}  // namespace orvante::viewer
