// One open descriptor and its close: the owner every open file of the disk
// layer is held in (the history, the future file, the list file, the
// reservation), moved from one owner to the next, closed when it goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace orvante {

inline constexpr int kNoDescriptor = -1;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, kNoDescriptor); }
  // Closes the one held (its result unseen: a close whose failure matters
  // goes through closeChecked) and holds fd instead.
  void reset(int fd = kNoDescriptor) {
    int old = std::exchange(fd_, fd);
    if (old >= 0) ::close(old);
  }
  // Closes the descriptor now and returns what close returned (0, or -1
  // with errno set); nothing is held afterwards.
  int closeChecked() {
    int old = release();
    return old >= 0 ? ::close(old) : 0;
  }

 private:
  int fd_ = kNoDescriptor;
};

}  // namespace orvante
