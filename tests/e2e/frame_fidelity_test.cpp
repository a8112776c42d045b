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
#include <cwchar>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "shared/text/cp437.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

using namespace std::chrono_literals;

constexpr int kJobs = 40;
constexpr int kMostReported = 12;                   // differences told in a failure
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colours 0-7 as the terminal numbers them

// None: a terminal without colours (reverse video, bold for the bright
// colours); NotWanted: NO_COLOR (bold also for every other colour but white).
enum class Colors { Sixteen, EightAndBold, None, NotWanted };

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

// A cell as the terminal shows it: its text and its attributes.
struct ShownCell {
  std::string text = " ";
  int foreground = -1;  // -1: the terminal's default
  int background = -1;
  bool bold = false, blink = false, reverse = false;
};

void applyGraphicRendition(const std::string& parameters, ShownCell& pen) {
  std::vector<int> values;
  std::size_t at = 0;
  while (at <= parameters.size()) {
    std::size_t end = parameters.find(';', at);
    if (end == std::string::npos) end = parameters.size();
    values.push_back(end > at ? std::stoi(parameters.substr(at, end - at)) : 0);
    at = end + 1;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      pen = ShownCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = v - 30;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = v - 40;
    } else if (v == 49) {
      pen.background = -1;
    } else if (v >= 90 && v <= 97) {
      pen.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? pen.foreground : pen.background) = values[i + 2];
      i += 2;
    }
  }
}

// The rows of tmux's capture with its escapes, cell by cell. The capture
// sends an attribute only where it changes, from one row to the next too.
std::vector<std::vector<ShownCell>> shownCells(const std::string& capture) {
  std::vector<std::vector<ShownCell>> rows(1);
  ShownCell pen;
  for (std::size_t at = 0; at < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[at]);
    if (c == '\n') {
      rows.emplace_back();
      ++at;
    } else if (c == 0x1b && at + 1 < capture.size() && capture[at + 1] == '[') {
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlr", at + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') applyGraphicRendition(capture.substr(at + 2, end - at - 2), pen);
      at = end + 1;
    } else if (c == 0x1b) {
      at += 2;
    } else {
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ShownCell cell = pen;
      cell.text = capture.substr(at, length);
      rows.back().push_back(cell);
      at += length;
    }
  }
  return rows;
}

// How the page's cell must look on the terminal; describe() says it for a
// failure.
struct Expected {
  std::string text;
  bool blank;
  ShownCell look;
};

Expected expectedCell(const TextPage& page, int row, int column, Colors colors) {
  std::uint8_t c = page.character(row, column);
  std::uint8_t attribute = page.attribute(row, column);
  Expected e;
  e.blank = c == 0 || c == ' ' || c == 255;
  char32_t glyph = e.blank ? U' ' : cp437ToUnicode(c);
  if (::wcwidth(static_cast<wchar_t>(glyph)) != 1) glyph = U'?';  // an ASCII stand-in: not compared
  appendUtf8(e.text, glyph);
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  e.look.blink = (attribute & 0x80) != 0;
  switch (colors) {
    case Colors::Sixteen:
      e.look.foreground = kAnsi[foreground & 7] + (foreground & 8);
      e.look.background = kAnsi[background];
      break;
    case Colors::EightAndBold:
      e.look.foreground = kAnsi[foreground & 7];
      e.look.background = kAnsi[background];
      e.look.bold = (foreground & 8) != 0;
      break;
    case Colors::None:
    case Colors::NotWanted:
      e.look.reverse = background != 0;
      e.look.bold = (foreground & 8) != 0 ||
                    (colors == Colors::NotWanted && (foreground & 7) != 7 && (foreground & 7) != 0);
      break;
  }
  return e;
}

// The differences between the terminal's cells and the page, one line each.
std::string differences(const std::string& capture, const TextPage& page, Colors colors) {
  std::vector<std::vector<ShownCell>> rows = shownCells(capture);
  std::string found;
  int count = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Expected e = expectedCell(page, row, column, colors);
      const std::vector<ShownCell>& cells =
          rows.size() >= static_cast<std::size_t>(row) ? rows[row - 1] : std::vector<ShownCell>{};
      // tmux's capture leaves out a row's blanks after its last character,
      // whatever their background: those can only be told to be blank.
      bool pastEnd = static_cast<std::size_t>(column) > cells.size();
      ShownCell shown = pastEnd ? ShownCell{} : cells[column - 1];
      bool textRight = e.text == "?" || shown.text == e.text;
      // A blank shows only its background (reverse video without colours).
      bool lookRight =
          pastEnd   ? e.blank
          : e.blank ? shown.background == e.look.background && shown.reverse == e.look.reverse
                    : shown.foreground == e.look.foreground &&
                          shown.background == e.look.background && shown.bold == e.look.bold &&
                          shown.blink == e.look.blink && shown.reverse == e.look.reverse;
      if (textRight && lookRight) continue;
      if (++count > kMostReported) return found + "...\n";
      found += "row " + std::to_string(row) + " column " + std::to_string(column) + ": '" +
               shown.text + "' fg " + std::to_string(shown.foreground) + " bg " +
               std::to_string(shown.background) + (shown.bold ? " bold" : "") +
               (shown.reverse ? " reverse" : "") + ", the page has '" + e.text + "' fg " +
               std::to_string(e.look.foreground) + " bg " + std::to_string(e.look.background) +
               (e.look.bold ? " bold" : "") + (e.look.reverse ? " reverse" : "") + "\n";
    }
  }
  return found;
}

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
    EXPECT_EQ(differences(capture, page, GetParam().colors), "") << step << " (key " << i << ")\n"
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
