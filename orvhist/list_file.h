// The history list file: a text file of CR LF lines written under a name the
// user types, inside the data directory. A name that is empty, leaves the
// directory or names one of the suite's data files is refused, so a listing
// can never overwrite a data file. Its text is code page 437, or UTF-8 for a
// user whose locale is UTF-8, so that it reads as the screen showed it; the
// line ends and form feeds are the same in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/store/unique_fd.h"

namespace orvante::viewer {

// How the list file holds its text.
enum class ListFileEncoding { CodePage437, Utf8 };

// The list file's encoding for the locale in effect.
ListFileEncoding listFileEncodingOfLocale();

class ListFile {
 public:
  const std::string& path() const { return path_; }

  // One line and its CR LF; text without a line end; both code page 437,
  // written in the file's encoding. Written out in large pieces; throws
  // SaveError naming the file when a write fails.
  void writeLine(std::string_view line);
  void writeText(std::string_view text);
  // Writes what is left, flushes it to disk and closes the file. Throws
  // SaveError naming the file.
  void finish();

 private:
  friend struct ListFileOpening;
  ListFile(UniqueFd fd, std::string path, ListFileEncoding encoding)
      : fd_(std::move(fd)), path_(std::move(path)), encoding_(encoding) {}
  void append(std::string_view text);
  void writeOut();

  UniqueFd fd_;
  std::string path_;
  ListFileEncoding encoding_ = ListFileEncoding::CodePage437;
  std::string pending_;
  long long written_ = 0;
};

// The outcome of opening the list file: the file, emptied and ready, or the
// reason the name cannot be used (for the screen).
struct ListFileOpening {
  std::optional<ListFile> file;
  std::string refusal;

  // Opens prefix + typed for writing, replacing an older list file of that
  // name; its text is to be written in encoding.
  static ListFileOpening open(const std::string& prefix, const std::string& typed,
                              ListFileEncoding encoding);
};

}  // namespace orvante::viewer
