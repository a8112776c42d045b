// Shell completion driven through bash as it calls it: the file of the
// source tree loaded, complete -p naming the function for each program, and
// COMP_WORDS / COMP_CWORD set as bash sets them on a Tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/command_line/command_fixture.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

const std::string kCompletionDir = std::string(ORVANTE_SOURCE_DIR) + "/completion";
const std::string kBashFile = kCompletionDir + "/orvante.bash";

class BashCompletion : public testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    runCommand({"bash", "--version"}, &status);
    if (status != 0) GTEST_SKIP() << "bash is not installed";
    writeStore(dir, storeWith({"Home", "Work", "My car"}, {}));
    writeFuture(dir, {});
  }

  // bash, with the programs of this build first on PATH and CAL naming the
  // test's data set, runs script after loading the completion file.
  std::string bash(const std::string& script) const {
    int status = -1;
    std::string out = runCommand(
        {"env", "CAL=" + dir.prefix(), "PATH=" + std::string(ORVANTE_BIN_DIR) + ":/usr/bin:/bin",
         "bash", "--norc", "--noprofile", "-c", "source '" + kBashFile + "' && " + script},
        &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  // The words offered for the command line typed so far (its words, the
  // last being the one completed), as "a|b|c|".
  std::string offered(const std::vector<std::string>& words) const {
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    return bash("COMP_WORDS=(" + array + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                "; _orvante; printf '%s|' \"${COMPREPLY[@]}\"");
  }

  TempDataDir dir;
};

TEST_F(BashCompletion, EveryProgramIsCompletedByTheFunction) {
  EXPECT_EQ(bash("complete -p orv orvhist orvseq orvfix"),
            "complete -F _orvante orv\ncomplete -F _orvante orvhist\n"
            "complete -F _orvante orvseq\ncomplete -F _orvante orvfix\n");
}

TEST_F(BashCompletion, OptionsValuesAndFunctionNames) {
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"orv", "--f"}, "--function|--future|--format|--find|--functions|"},
      {{"orv", ""},
       "--add|--priority|--function|--due|--list|--future|--format|--days|--find|--ical|--sync|"
       "--remind|--functions|--import|--done|--delete|--edit|--text|--defer|--new-function|--undo|"
       "-h|--help|--version|"},
      {{"orv", "--d"}, "--due|--days|--done|--delete|--defer|"},
      {{"orv", "--n"}, "--new-function|"},
      {{"orv", "--done", ""}, "|"},
      {{"orv", "--edit", "2", "--text", ""}, "|"},
      {{"orv", "--edit", "2", "--function", "W"}, "Work|"},
      {{"orv", "--r"}, "--remind|"},
      {{"orv", "--u"}, "--undo|"},
      {{"orv", "--list", "--future", "--days", ""}, "|"},
      {{"orvhist", "--"}, "--export|--from|--to|--function|--help|--version|"},
      {{"orvseq", "-"}, "-h|--help|--version|"},
      {{"orvfix", "--v"}, "--version|"},
      {{"orvfix", "--"}, "--yes|--help|--version|"},
      {{"orv", "--list", "--format", ""}, "text|csv|json|"},
      {{"orv", "--list", "--format", "=", "c"}, "csv|"},
      {{"orv", "--add", "x", "--priority", "="}, "A|B|C|D|E|"},
      {{"orvhist", "--export", "j"}, "json|"},
      {{"orv", "--add", "x", "--function", ""}, "Home|Work|My\\ car|"},
      {{"orv", "--add", "x", "--function", "M"}, "My\\ car|"},
      {{"orvhist", "--export", "csv", "--function", "W"}, "Work|"},
      {{"orv", "--add", ""}, "|"},
      {{"orv", "--find", ""}, "|"},
      {{"orv", "--find", "x", "--format", "j"}, "json|"},
      {{"orv", "--i"}, "--ical|--import|"},
      {{"orv", "--import", kCompletionDir + "/orvante.b"}, kCompletionDir + "/orvante.bash|"},
      {{"orv", "--import", "=", kCompletionDir + "/_o"}, kCompletionDir + "/_orvante|"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(offered(c.words), c.offered);
  }
}

}  // namespace
}  // namespace orvante::test

namespace orvante::test {
namespace {

// zsh, where it is installed: an interactive zsh on a pseudo-terminal
// (zsh/zpty) loads the completion with compinit, a Tab is pressed after each
// command line, and the matches offered are read back.
TEST(ZshCompletion, OptionsValuesAndFunctionNames) {
  int status = -1;
  runCommand({"zsh", "--version"}, &status);
  if (status != 0) GTEST_SKIP() << "zsh is not installed";
  TempDataDir dir;
  writeStore(dir, storeWith({"Home", "Work", "My car"}, {}));
  writeFuture(dir, {});
  const struct {
    const char* typed;
    const char* offered;
  } cases[] = {
      {"orv --f", "--find|--format|--function|--functions|--future"},
      {"orv --find x --format ", "csv|json|text"},
      {"orv --list --format ", "csv|json|text"},
      {"orv --list --format=c", "csv"},
      {"orv --d", "--days|--defer|--delete|--done|--due"},
      {"orv --edit 2 --t", "--text"},
      {"orv --new", "--new-function"},
      {"orv --r", "--remind"},
      {"orv --remind --f", "--format|--function|--future"},  // one command at a time
      {"orv --u", "--undo"},
      {"orv --add x --priority ", "A|B|C|D|E"},
      {"orv --add x --function ", "Home|My\\ car|Work"},  // quoted for the shell
      {"orvhist --export csv --function W", "Work"},
      {"orvhist --export ", "csv|json"},
      {"orvseq --", "--help|--version"},
      {"orvfix -", "--help|--version|--yes|-h"},
      {"orvseq -", "--help|--version|-h"},
      {"orv --i", "--ical|--import"},
      {"orv --import " ORVANTE_SOURCE_DIR "/completion/orvante.b", "orvante.bash"},  // a file name
  };
  std::vector<std::string> command = {
      "timeout",
      "60",  // not a measure: only that a broken terminal exchange cannot hang the run
      "env",
      "CAL=" + dir.prefix(),
      "PATH=" + std::string(ORVANTE_BIN_DIR) + ":/usr/bin:/bin",
      "HOME=" + dir.path(),
      "zsh",
      "-f",
      std::string(ORVANTE_SOURCE_DIR) + "/tests/command_line/zsh_complete.zsh",
      std::string(ORVANTE_SOURCE_DIR) + "/completion"};
  std::string expected;
  for (const auto& c : cases) {
    command.push_back(c.typed);
    expected += std::string(c.typed) + "=>" + c.offered + "\n";
  }
  std::string out = runCommand(command, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace orvante::test
