// A reader of the suite's own record files written as text and bytes (the
// journal, the undo log): each step takes what it expects where the reader
// stands or fails softly, leaving the caller to end the reading there.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace orvante {

class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  bool atEnd() const { return at_ >= bytes_.size(); }
  std::size_t position() const { return at_; }

  bool word(std::string_view expected) {
    if (bytes_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  // A run of characters up to (not including) the next space or line end.
  bool token(std::string_view& out) {
    std::size_t end = bytes_.find_first_of(" \r", at_);
    if (end == std::string_view::npos || end == at_) return false;
    out = bytes_.substr(at_, end - at_);
    at_ = end;
    return true;
  }
  // A token that is a whole number, not below 0, in the base given.
  template <typename Number>
  bool number(Number& out, int base = 10) {
    std::string_view text;
    if (!token(text)) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
  }
  bool bytes(std::size_t length, std::string& out) {
    if (bytes_.size() - at_ < length) return false;
    out.assign(bytes_.substr(at_, length));
    at_ += length;
    return true;
  }
  bool letter(char& out) {
    if (atEnd()) return false;
    out = bytes_[at_++];
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace orvante
