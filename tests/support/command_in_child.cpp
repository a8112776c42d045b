/*
 * Runs an orv command line in a forked child, so that a test can set a second process against the
 * data directory or have one stopped at a chosen disk call. The constructor opens a pipe and
 * forks; the child runs the command with its output collected in strings, sends a single report
 * and exits. wait() reads that report to its end, reaps the child and splits the text into status,
 * output and errors.
 */
#include "tests/support/command_in_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "orv/cli/orv_command_line.h"
#include "shared/command_line.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/unique_fd.h"
#include "tests/support/child_pipe.h"

namespace orvante::test {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};
constexpr int kMostPolls = 2000;  // ten seconds
constexpr const char* kDate = "07-22-1987";
constexpr const char* kTime = "12:00:00";
constexpr const char* kStamp = "19870722T100000Z";

// The report: the status, the length of out, a line end, out, then err.
std::string reportOf(int status, const std::string& out, const std::string& err) {
  // The length is what separates out from err, since both may contain line ends. Status 0 with
  // "Added\n" and no errors gives "0 6\nAdded\n".
  return std::to_string(status) + " " + std::to_string(out.size()) + "\n" + out + err;
}

}  // namespace

bool waitUntilOrvHolds(const std::string& prefix, pid_t session) {
  for (int poll = 0; poll < kMostPolls; ++poll) {
    if (programHolding(prefix) == SuiteProgram::Orv) return true;
    // WNOHANG makes this a mere look. If the session has ended it is reaped here, so the caller
    // must not wait for it again.
    if (session > 0 && ::waitpid(session, nullptr, WNOHANG) == session) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

CommandInChild::CommandInChild(const TempDataDir& dir, std::vector<std::string> arguments,
                               Start start, long stopAt) {
  int report[2];
  if (::pipe(report) != 0) return;
  child_ = ::fork();
  // The child's branch has to end in _exit: returning would let a second copy of the test program
  // carry on with the remaining tests.
  if (child_ == 0) {
    ::close(report[0]);
    ::unsetenv(kLockFdVariable);  // a reservation the test process was handed is not the child's
    if (start == Start::OnceOrvHoldsIt && !waitUntilOrvHolds(dir.prefix())) ::_exit(1);
    std::ostringstream out, err;
    CommandContext context{dir.prefix(), kDate, kTime, kStamp, out, err};
    context.runStateDirectory = dir.file("run-state");  // as the command tests keep it
    // Armed only around the command, so neither the setup before it nor the report after it can
    // trigger the stop.
    stopAtDiskCall(stopAt);
    int status = runOrvCommandLine(arguments, context);
    stopAtDiskCall(0);
    writeAll(report[1], reportOf(status, out.str(), err.str()));
    ::_exit(0);
  }
  ::close(report[1]);
  // With the parent's own write end closed, readAll meets the end of the pipe as soon as the child
  // is gone.
  report_ = report[0];
}

CommandInChild::~CommandInChild() {
  wait();
}

ChildCommandResult CommandInChild::wait() {
  ChildCommandResult result;
  if (child_ <= 0) return result;
  // Read before waitpid: a child whose report overfills the pipe blocks until someone reads, and
  // waiting first would hang both.
  std::string text = readAll(report_);
  ::close(report_);
  int status = 0;
  ::waitpid(child_, &status, 0);
  // Marks the child as reaped, so a later call, such as the destructor's, returns at once with a
  // default result.
  child_ = -1;
  result.stopped = WIFEXITED(status) && WEXITSTATUS(status) == kStoppedAtDiskCall;
  std::size_t space = text.find(' ');
  std::size_t end = text.find('\n');
  if (result.stopped || space == std::string::npos || end == std::string::npos) return result;
  result.status = std::stoi(text.substr(0, space));
  // For "0 6\nAdded\n" the space is at 1 and the line end at 3, so the length is "6", out starts
  // at 4 and err is what follows from 10, here nothing.
  std::size_t outLength = std::stoul(text.substr(space + 1, end - space - 1));
  result.out = text.substr(end + 1, outLength);
  result.err = text.substr(end + 1 + outLength);
  return result;
}

}  // namespace orvante::test
