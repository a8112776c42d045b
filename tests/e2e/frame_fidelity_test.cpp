// What a real terminal shows after the least bytes were sent: orv in tmux,
// through scrolls both ways, pages, the choosing bar and a change of the
// list's order (rows changing colour), shows after every key exactly the
// page the same keys leave in memory on the headless console: every
// character, and every colour and attribute as the terminal type draws
// them, for terminals with 16 colours, 8 colours and bold, and none (or
// NO_COLOR set: reverse video and bold only); and the terminal's cursor where
// the page has it (on the bar's row while the bar is shown).
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "shared/text/cp437.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/terminal_screen.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

using namespace std::chrono_literals;

constexpr int kJobs = 40;

struct Terminal {
  const char* term;
  Colors colors;
  const char* noColor = nullptr;  // NO_COLOR, unset when null
};

struct Step {
  const char* tmuxKey;  // as tmux names it
  const char* script;   // as the headless console takes it
};
constexpr Step kSteps[] = {
    {"Enter", "<Enter>"},   {"Down", "<Down>"}, {"Down", "<Down>"},     {"Down", "<Down>"},
    {"PageDown", "<PgDn>"}, {"Up", "<Up>"},     {"Up", "<Up>"},         {"End", "<End>"},
    {"Home", "<Home>"},     {"4", "4"},         {"Down", "<Down>"},     {"Down", "<Down>"},
    {"Escape", "<Esc>"},    {"8", "8"},         {"PageDown", "<PgDn>"}, {"Up", "<Up>"},
};

// The page as text, one line per row, blanks at a row's end left out (as
// tmux's capture leaves them out).
std::string pageText(const TextPage& page) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column) {
      std::uint8_t c = page.character(row, column);
      char32_t glyph = c == 0 || c == 255 ? U' ' : cp437ToUnicode(c);
      appendUtf8(line, glyph);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

// The pages at every key wait of a headless run.
class PagesBackend : public HeadlessBackend {
 public:
  Key nextKey(const TextPage& page) override {
    pages.push_back(page);
    return HeadlessBackend::nextKey(page);
  }
  std::vector<TextPage> pages;
};

void writeJobs(const TempDataDir& dir) {
  std::vector<FixtureJob> jobs;
  for (int job = 1; job <= kJobs; ++job) {
    jobs.push_back({job % 3 + 1, job % 5 + 1, "Job " + std::to_string(job) + " of the list"});
  }
  dir.write("CURDAT.OVT", currentFileBytes(storeWith({"Home", "Work", "Garden"}, jobs),
                                           "07-22-1987", "12:00:00"));
  std::string header(75, ' ');
  header.replace(0, 8, "12-31-99");
  header.replace(8, 12, std::string("\x01\x00\x00\x00", 4) + "      " + std::string(2, '\0'));
  header.replace(73, 2, "V4");
  dir.write("FUTDAT.OVT", header);
}

class FrameFidelity : public testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
};

TEST_P(FrameFidelity, EveryKeyLeavesTheTerminalShowingThePageInMemory) {
  TempDataDir pagesDir;
  writeJobs(pagesDir);
  std::string script;
  for (const Step& step : kSteps) script += step.script;
  PagesBackend pages;
  pages.setEnv("CAL", pagesDir.prefix());
  pages.keys(script);
  runProgram(runOrv, pages);
  ASSERT_EQ(pages.pages.size(), std::size(kSteps) + 1) << "the headless run stopped early";

  TempDataDir dir;
  writeJobs(dir);
  std::map<std::string, std::string> environment = {{"TERM", GetParam().term},
                                                    {"ORVANTE_DATE", "07-22-1987"}};
  if (GetParam().noColor != nullptr) environment["NO_COLOR"] = GetParam().noColor;
  TmuxSession orv(suiteProgram("orv"), dir.prefix(), environment);
  for (std::size_t i = 0; i <= std::size(kSteps); ++i) {
    if (i > 0) orv.press({kSteps[i - 1].tmuxKey});
    const TextPage& page = pages.pages[i];
    std::string expected = pageText(page);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (orv.screen() != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    std::string step = i == 0 ? "the first screen" : std::string("after ") + kSteps[i - 1].tmuxKey;
    ASSERT_EQ(orv.screen(), expected) << step << " (key " << i << ")";
    std::string capture = orv.screenWithColors();
    std::string shown;
    for (char c : capture.substr(0, 600))
      shown += c == '\x1b' ? std::string("\\E") : std::string(1, c);
    EXPECT_EQ(differences(shownCells(capture), page, GetParam().colors), "")
        << step << " (key " << i << ")\n"
        << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameFidelity,
                         testing::Values(Terminal{"xterm-256color", Colors::Sixteen},
                                         Terminal{"screen", Colors::EightAndBold},
                                         Terminal{"linux", Colors::EightAndBold},
                                         Terminal{"vt100", Colors::None},
                                         Terminal{"xterm-256color", Colors::NotWanted, "1"}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                           std::string name = info.param.term;
                           if (info.param.noColor != nullptr) name += "_NO_COLOR";
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace orvante::test
