// NO_COLOR (no-color.org) on the bytes a terminal gets: orv under a
// pseudo-terminal of 80x25 that can show 256 colours, through the main menu,
// the job list and its highlight bar. Set and not empty, no colour is sent
// at all, the bar comes in reverse video and coloured text in bold; unset or
// empty, the colours come as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/store/current_file.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

constexpr int kQuietMs = 200;  // the program has drawn when nothing came for this long
constexpr int kLongestReadMs = 5000;

// Everything orv writes to its terminal while it is given the keys, one
// after the other, each once its screen has been drawn.
std::string terminalBytes(const TempDataDir& dir, std::optional<std::string> noColor,
                          const std::vector<std::string>& keys) {
  std::vector<std::string> environment = {"CAL=" + dir.prefix(), "TERM=xterm-256color",
                                          "LANG=C.UTF-8",        "HOME=/tmp",
                                          "PATH=/usr/bin:/bin",  "ORVANTE_DATE=07-22-1987"};
  if (noColor) environment.push_back("NO_COLOR=" + *noColor);
  std::string program = suiteProgram("orv");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    clearenv();
    for (std::string& setting : environment) putenv(setting.data());
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string bytes;
  auto readUntilQuiet = [&] {
    for (int waited = 0; waited < kLongestReadMs; waited += kQuietMs) {
      pollfd watched{terminal, POLLIN, 0};
      if (poll(&watched, 1, kQuietMs) <= 0) return;
      char buffer[4096];
      ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) return;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  };
  readUntilQuiet();
  for (const std::string& key : keys) {
    EXPECT_EQ(write(terminal, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    readUntilQuiet();
  }
  kill(child, SIGTERM);
  readUntilQuiet();
  waitpid(child, nullptr, 0);
  close(terminal);
  return bytes;
}

// The parameters of every graphic rendition (ESC [ ... m) sent.
std::vector<int> renditionParameters(const std::string& bytes) {
  std::vector<int> found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string parameters = bytes.substr(at + 2, end - at - 2);
    std::size_t from = 0;
    while (from <= parameters.size()) {
      std::size_t semicolon = parameters.find(';', from);
      if (semicolon == std::string::npos) semicolon = parameters.size();
      found.push_back(semicolon > from ? std::stoi(parameters.substr(from, semicolon - from)) : 0);
      from = semicolon + 1;
    }
  }
  return found;
}

bool isColor(int parameter) {
  return (parameter >= 30 && parameter <= 49) || (parameter >= 90 && parameter <= 107);
}

TEST(NoColor, SetAndNotEmptyNoColourIsSentOnlyAttributes) {
  TempDataDir dir;
  std::vector<FixtureJob> jobs = numberedJobs(6);
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].priority = static_cast<int>(i % 5) + 1;
  dir.write("CURDAT.OVT", currentFileBytes(storeWith({"Home"}, jobs), "07-22-1987", "12:00:00"));
  dir.write("FUTDAT.OVT", emptyFutureFile());
  const std::vector<std::string> keys = {"\r", "4", "\x1b[B", "\x1b"};
  const struct {
    std::optional<std::string> noColor;
    bool colors;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"no", false}};
  for (const auto& c : cases) {
    std::string label = c.noColor ? "NO_COLOR='" + *c.noColor + "'" : "NO_COLOR unset";
    std::string bytes = terminalBytes(dir, c.noColor, keys);
    ASSERT_NE(bytes.find("CURRENT ORVANTE"), std::string::npos) << label << ": the list came";
    std::vector<int> parameters = renditionParameters(bytes);
    int colours = 0, reverse = 0, bold = 0;
    for (int p : parameters) {
      colours += isColor(p) ? 1 : 0;
      reverse += p == 7 ? 1 : 0;
      bold += p == 1 ? 1 : 0;
    }
    if (c.colors) {
      EXPECT_GT(colours, 0) << label;
    } else {
      EXPECT_EQ(colours, 0) << label;
      EXPECT_GT(reverse, 0) << label << ": the bar and the highlighted lines in reverse video";
      EXPECT_GT(bold, 0) << label << ": coloured text in bold";
    }
  }
}

}  // namespace
}  // namespace orvante::test
