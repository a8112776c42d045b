// Another program of the suite holding a data directory's reservation, for
// tests of what a second program is refused.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "shared/store/data_dir.h"

namespace orvante::test {

// Another program of the suite holds the data directory: a child process
// keeps the reservation until told to let go, naming itself as program
// (DataDirLock::announce) when one is given.
class HeldReservation {
 public:
  explicit HeldReservation(const std::string& prefix,
                           std::optional<SuiteProgram> program = std::nullopt) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      try {
        DataDirLock lock = DataDirLock::acquire(prefix);
        if (program && !lock.announce(*program)) ::_exit(1);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    releaseFd_ = release[1];
    char c = 0;
    held_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~HeldReservation() { letGo(); }
  // Ends the child, and with it the reservation.
  void letGo() {
    if (child_ <= 0) return;
    // A byte, not only the end of the pipe: a child forked since holds the
    // pipe open too.
    char c = 'g';
    (void)!::write(releaseFd_, &c, 1);
    ::close(releaseFd_);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int releaseFd_ = -1;
  bool held_ = false;
};

}  // namespace orvante::test
