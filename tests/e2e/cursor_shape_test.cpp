// The cursor's shape is given back to the terminal's own default when orv
// ends: read from the bytes orv sends to a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDefaultShape = "\x1b[0 q";  // DECSCUSR 0

// orv under a pseudo-terminal of 80x25; everything it writes is kept.
class PtyOrv {
 public:
  explicit PtyOrv(const std::string& prefix) : calSetting_("CAL=" + prefix) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      clearenv();
      putenv(const_cast<char*>("TERM=xterm-256color"));
      putenv(const_cast<char*>("LANG=C.UTF-8"));
      putenv(calSetting_.data());
      std::string program = suiteProgram("orv");
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyOrv() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the output holds text (or the program ended); false on timeout.
  bool readUntil(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd watched{master_, POLLIN, 0};
      if (poll(&watched, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(text) != std::string::npos;  // the program has gone
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void send(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  int waitForExit() {
    readUntil("\x01never\x01", 2s);  // drains the rest of the output until the end
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  std::string calSetting_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

TEST(CursorShape, IsGivenBackAsTheTerminalsDefaultWhenOrvEnds) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  PtyOrv orv(dir.prefix());
  ASSERT_TRUE(orv.started());
  ASSERT_TRUE(orv.readUntil("Command=")) << orv.output();
  orv.send("x");
  ASSERT_TRUE(orv.readUntil("completed")) << orv.output();
  EXPECT_EQ(orv.waitForExit(), 0);
  const std::string& out = orv.output();
  std::size_t lastShape = out.rfind(" q");
  ASSERT_NE(lastShape, std::string::npos) << "orv set a cursor shape";
  EXPECT_EQ(out.rfind(kDefaultShape), lastShape - 3) << "the last shape set is the default";
  // The steady block that the terminal description's reset would leave.
  EXPECT_EQ(out.find("\x1b[2 q"), std::string::npos);
}

}  // namespace
}  // namespace orvante::test
