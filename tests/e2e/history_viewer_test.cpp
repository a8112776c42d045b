// The history viewer in a real terminal: started from orv with H, a listing
// to the screen, one entry corrected in place and X at the end-of-list
// prompt; and Esc on the search screen, back to a running orv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/history_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// Drives the history viewer through a tmux session and checks both the screen text and the bytes
// left on disk. Setup writes a job store and three history entries into a temporary directory,
// whose prefix each session receives. Two tests reach the viewer from orv with h; the third starts
// orvhist itself. Keys go out after a wait for the expected prompt, with few exceptions, and files
// are read once the program has exited.
class HistoryViewer : public testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once and keeps the test body from running, so no files are
    // written without tmux.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("CURDAT.OVT", currentFileWithFunctions({"CALLS", "HOME"}));
    dir_.write("FUTDAT.OVT", emptyFutureFile());
    // Oldest first, across the turn of the century; the edit test relies on this order when it
    // picks an entry by index.
    entries_ = {{"12-30-99", "Sent the cards", "HOME"},
                {"01-03-00", "Called the plumber", "CALLS"},
                {"01-04-00", "Paid the rent", "HOME"}};
    dir_.write("HISTORY.OVT", historyBytes(entries_));
  }

  TempDataDir dir_;
  std::vector<HistoryEntry> entries_;
};

TEST_F(HistoryViewer, FromOrvListEditOneEntryAndExitAtTheShell) {
  TmuxSession session(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(session.waitFor("COMMANDS")) << session.screen();
  session.type("h");
  ASSERT_TRUE(session.waitFor("SEARCH HISTORY FILE")) << session.screen();
  session.press({"Enter"});
  ASSERT_TRUE(session.waitFor("(default=S)?")) << session.screen();
  session.press({"Enter"});
  ASSERT_TRUE(session.waitFor("Hit Enter key when time period is correct")) << session.screen();
  // The first entry, 12-30-99, must be read as 1999.
  EXPECT_NE(session.screen().find("First date in file: December 1999"), std::string::npos)
      << session.screen();
  session.press({"Enter"});
  ASSERT_TRUE(session.waitFor("Most recent items first?")) << session.screen();
  session.press({"Enter"});
  ASSERT_TRUE(session.waitFor("End of List:")) << session.screen();
  // rfind with position 0 matches only at the start of the row. Enter took newest first, so
  // 01-04-00 is on row 5 and 12-30-99 on row 7.
  EXPECT_EQ(session.row(5).rfind("║ 01-04-00 │ Paid the rent ", 0), 0u) << session.screen();
  EXPECT_NE(session.row(7).find("Sent the cards"), std::string::npos) << session.screen();

  session.type("E");
  ASSERT_TRUE(session.waitFor("Move cursor and Edit.")) << session.screen();
  // One row down from 01-04-00 is 01-03-00, which is index 1 in the file's order. Typing
  // overwrites: Rang replaces Call in "Called", giving "Ranged".
  session.press({"Down"});
  session.type("Rang");
  session.press({"Enter"});
  ASSERT_TRUE(session.waitFor("End of List:")) << session.screen();
  session.type("X");
  EXPECT_EQ(session.waitForExit(), 0) << session.screen();

  std::vector<HistoryEntry> expected = entries_;
  expected[1].description = "Ranged the plumber";
  // Comparing the whole file also proves that the neighbouring entries kept their bytes.
  EXPECT_EQ(dir_.read("HISTORY.OVT"), historyBytes(expected));
}

TEST_F(HistoryViewer, EscOnTheSearchScreenReturnsToOrv) {
  TmuxSession session(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(session.waitFor("COMMANDS")) << session.screen();
  session.type("h");
  ASSERT_TRUE(session.waitFor("SEARCH HISTORY FILE")) << session.screen();
  session.press({"Escape"});
  ASSERT_TRUE(session.waitFor("COMMANDS")) << session.screen();
  EXPECT_EQ(session.screen().find("SEARCH HISTORY FILE"), std::string::npos) << session.screen();
  session.type("x");
  EXPECT_EQ(session.waitForExit(), 0) << session.screen();
  EXPECT_EQ(dir_.read("HISTORY.OVT"), historyBytes(entries_));
}

// The list file as a user's shell shows it: in UTF-8 under a UTF-8 locale,
// in code page 437 under LANG=C, CR LF lines either way.
TEST_F(HistoryViewer, TheListFileIsWrittenInTheCharacterSetOfTheLocale) {
  // Replaces the three entries from setup with one. Byte 0x82 is e acute in code page 437, the
  // form the history keeps under either locale.
  dir_.write("HISTORY.OVT", historyBytes({{"01-04-00", "Caf\x82 with Ann", "HOME"}}));
  const struct {
    const char* lang;
    const char* description;
  } cases[] = {{"C.UTF-8", "Caf\u00e9 with Ann"}, {"C", "Caf\x82 with Ann"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    TmuxSession session(suiteProgram("orvhist"), dir_.prefix(), {{"LANG", c.lang}});
    ASSERT_TRUE(session.waitFor("SEARCH HISTORY FILE")) << session.screen();
    session.type("B");
    // Answering f, where the first test took the default S, leads to the file name prompt.
    session.type("f");
    ASSERT_TRUE(session.waitFor("Enter Filename:")) << session.screen();
    session.type("list.txt");
    session.press({"Enter"});
    ASSERT_TRUE(session.waitFor("Hit Enter key when time period is correct")) << session.screen();
    session.press({"Enter"});
    ASSERT_TRUE(session.waitFor("Most recent items first?")) << session.screen();
    session.press({"Enter"});
    ASSERT_TRUE(session.waitFor("End of List:")) << session.screen();
    EXPECT_NE(session.screen().find("Total of 1 items sent to file."), std::string::npos)
        << session.screen();
    session.type("X");
    EXPECT_EQ(session.waitForExit(), 0) << session.screen();
    // Both passes use the same file name, but a line left by the UTF-8 pass cannot satisfy the
    // second, whose e acute is the single byte 0x82.
    std::string file = dir_.read("list.txt");
    std::string line = std::string("- 01-04-00 - ") + c.description;
    EXPECT_NE(file.find(line), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n"), std::string::npos);
    EXPECT_EQ(file.back(), '\f');
  }
}

}  // namespace
}  // namespace orvante::test
