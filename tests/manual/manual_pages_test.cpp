// The manual pages: each renders without a single warning, orv's page
// explains every key its menus, command lines and help window offer (the
// future-jobs screens' too), and every page names every option its
// program's --help lists.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

const char* const kPrograms[] = {"orv", "orvhist", "orvseq", "orvfix"};

std::string manualPage(const std::string& program) {
  return std::string(ORVANTE_SOURCE_DIR) + "/man/" + program + ".1";
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool groffAvailable() {
  int status = -1;
  runCommand({"groff", "-v"}, &status);
  return status == 0;
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (!groffAvailable()) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    int status = -1;
    std::string output = runCommand({"groff", "-man", "-ww", "-z", manualPage(program)}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "") << "groff's warnings";
  }
}

// The keys a screen offers: each "K-Word" or "K=Word" label (K a digit, a
// capital, "?" or F10), with the capital letter of a digit's command word
// ("2-Add" is 2 and A, "6-eXit" 6 and X), and the Enter key's picture.
std::set<std::string> offeredKeys(const TextPage& page) {
  static const std::regex kLabel("(^|[^A-Za-z0-9])(F10|[0-9A-Z?])[-=]([A-Za-z]+)");
  std::set<std::string> keys;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = rowOf(page, row);
    if (text.find("◄┘") != std::string::npos) keys.insert("Enter");
    for (std::sregex_iterator it(text.begin(), text.end(), kLabel), end; it != end; ++it) {
      std::string key = (*it)[2];
      std::string word = (*it)[3];
      keys.insert(key);
      if (key[0] < '0' || key[0] > '9') continue;
      for (char c : word) {
        if (c >= 'A' && c <= 'Z') keys.insert(std::string(1, c));
      }
    }
  }
  return keys;
}

// The keys the page's item lists explain: the words of the bold line that
// follows each ".TP".
std::set<std::string> explainedKeys(const std::string& page) {
  std::set<std::string> keys;
  std::istringstream lines(page);
  std::string line;
  bool afterItem = false;
  while (std::getline(lines, line)) {
    if (afterItem && (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0)) {
      std::istringstream words(line.substr(line.find(' ') + 1));
      std::string word;
      while (words >> word) {
        std::string bare;
        for (char c : word) {
          if (c != '"' && c != ',') bare += c;
        }
        if (!bare.empty()) keys.insert(bare);
      }
    }
    afterItem = line.rfind(".TP", 0) == 0;
  }
  return keys;
}

TEST(ManualPages, OrvsPageExplainsEveryKeyItsScreensOffer) {
  OrvFixture fixture(storeWith({"Home"}, numberedJobs(3)));
  fixture.runLoop("<snap:menu><Enter><snap:list>?<snap:help>");
  std::set<std::string> offered;
  for (const char* screen : {"menu", "list", "help"}) {
    ASSERT_TRUE(fixture.backend.hasSnapshot(screen)) << screen;
    std::set<std::string> keys = offeredKeys(fixture.snapshot(screen));
    EXPECT_GE(keys.size(), 5u) << screen << ":\n" << dump(fixture.snapshot(screen));
    offered.insert(keys.begin(), keys.end());
  }
  for (const char* key : {"Enter", "1", "L", "2", "A", "6", "X", "F10", "?", "H", "S"}) {
    EXPECT_EQ(offered.count(key), 1u) << "the screens offer " << key;
  }
  std::set<std::string> explained = explainedKeys(readText(manualPage("orv")));
  for (const std::string& key : offered) {
    EXPECT_EQ(explained.count(key), 1u) << "orv(1) does not explain the key " << key;
  }
}

class ManualPagesFuture : public FutureRunTest {};

TEST_F(ManualPagesFuture, OrvsPageExplainsEveryKeyTheFutureScreensOffer) {
  writeStore(storeWith({"Home"}, numberedJobs(2)));
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(2)));
  run("F<snap:menu><Enter><snap:list>3<snap:bar><Esc>X");
  std::set<std::string> offered;
  for (const char* screen : {"menu", "list", "bar"}) {
    ASSERT_TRUE(backend.hasSnapshot(screen)) << screen;
    std::set<std::string> keys = offeredKeys(snap(screen));
    offered.insert(keys.begin(), keys.end());
  }
  for (const char* key : {"Enter", "2", "A", "3", "E", "4", "R", "6", "X", "7", "P", "C"}) {
    EXPECT_EQ(offered.count(key), 1u) << "the future screens offer " << key;
  }
  std::set<std::string> explained = explainedKeys(readText(manualPage("orv")));
  for (const std::string& key : offered) {
    EXPECT_EQ(explained.count(key), 1u) << "orv(1) does not explain the key " << key;
  }
}

// The options --help lists ("--add", "--from" ...).
std::set<std::string> helpOptions(const std::string& help) {
  static const std::regex kOption("--([a-z]+)");
  std::set<std::string> options;
  for (std::sregex_iterator it(help.begin(), help.end(), kOption), end; it != end; ++it) {
    options.insert((*it)[1]);
  }
  return options;
}

// The options the page's item lists explain: the first word of the bold
// line that follows each ".TP", when it is an option ("\\-\\-add"), or
// the long one after a short one ("\\-h ", " \\-\\-help").
std::set<std::string> explainedOptions(const std::string& page) {
  static const std::regex kItem(R"(^\.B[IR]? (?:\\-[a-z] ", " )?\\-\\-([a-z]+))");
  std::set<std::string> options;
  std::istringstream lines(page);
  std::string line;
  bool afterItem = false;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (afterItem && std::regex_search(line, match, kItem)) options.insert(match[1]);
    afterItem = line.rfind(".TP", 0) == 0;
  }
  return options;
}

TEST(ManualPages, EveryPageExplainsEveryOptionOfItsHelp) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    int status = -1;
    std::string help = runCommand({suiteProgram(program), "--help"}, &status);
    ASSERT_EQ(status, 0);
    std::set<std::string> options = helpOptions(help);
    EXPECT_GE(options.size(), 2u) << help;
    std::set<std::string> explained = explainedOptions(readText(manualPage(program)));
    for (const std::string& option : options) {
      EXPECT_EQ(explained.count(option), 1u) << program << "(1) does not explain --" << option;
    }
  }
}

}  // namespace
}  // namespace orvante::test
