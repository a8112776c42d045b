// A run of orv without the screen (orv --add ...) made in a child process,
// in-process there, beside a session of orv in the test's own process or in
// another child: the two meet only through the data directory, as a shell's
// command and an open session do.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace orvante::test {

struct ChildCommandResult {
  bool stopped = false;  // stopped dead at the disk call asked for
  int status = -1;
  std::string out, err;
};

class CommandInChild {
 public:
  // When to start the command: at once, or once orv holds the directory
  // (polled; a child that waits in vain gives up after some seconds).
  enum class Start { AtOnce, OnceOrvHoldsIt };

  // Runs orv with the arguments on dir, with the fixed day and time of the
  // command tests and their run state directory (the job numbers listed);
  // stopped at its disk call stopAt when that is not 0.
  CommandInChild(const TempDataDir& dir, std::vector<std::string> arguments,
                 Start start = Start::OnceOrvHoldsIt, long stopAt = 0);
  ~CommandInChild();
  CommandInChild(const CommandInChild&) = delete;
  CommandInChild& operator=(const CommandInChild&) = delete;

  // Waits for the child's end; what it said and its status.
  ChildCommandResult wait();

 private:
  pid_t child_ = -1;
  int report_ = -1;
};

// Waits (polling, for some seconds at most) until orv holds the directory;
// false when it did not, or when the process session ended first.
bool waitUntilOrvHolds(const std::string& prefix, pid_t session = -1);

}  // namespace orvante::test
