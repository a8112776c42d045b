// The suite in a real terminal: glyphs, colours and keys through tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

constexpr const char* kBrown = "\x1b[33m";  // PC colour 6 as the terminal shows it

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string jobName(int job) {
  char text[16];
  std::snprintf(text, sizeof text, "Job %02d", job);
  return text;
}

// CURDAT.OVT with jobs of one function and one priority (the list shows them
// in slot order) and an empty FUTDAT.OVT.
void writeJobs(const TempDataDir& dir, int jobs) {
  std::string file =
      quoted("07-22-1987") + "," + quoted("12:00:00") + "," + std::to_string(jobs) + ",0\r\n";
  for (int color : {4, 6, 2, 3, 7}) file += std::to_string(color) + "\r\n";
  file += quoted("Home") + "\r\n";
  for (int slot = 2; slot <= 15; ++slot) file += quoted("xxxxxx") + "\r\n";
  for (int job = 1; job <= jobs; ++job) {
    std::string description = jobName(job);
    description.resize(55, ' ');
    file += "1,1,1," + quoted(" 7-22-87") + "\r\n" + description + "\r\n";
  }
  dir.write("CURDAT.OVT", file);
  std::string header(75, ' ');
  header.replace(0, 8, "12-31-99");
  header.replace(8, 12, std::string("\x01\x00\x00\x00", 4) + "      " + std::string(2, '\0'));
  header.replace(73, 2, "V4");
  dir.write("FUTDAT.OVT", header);
}

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDataDir dir_;
};

TEST_F(TerminalTest, MenuShowsBoxLinesAndColoursAndTakesKeys) {
  writeJobs(dir_, 3);
  TmuxSession orv(suiteProgram("orv"), dir_.prefix(), {{"ORV_PRINTER", dir_.file("printer")}});
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  std::string screen = orv.screen();
  EXPECT_NE(screen.find("╔═════"), std::string::npos) << screen;
  EXPECT_NE(screen.find("═╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╟─────"), std::string::npos) << screen;
  EXPECT_NE(screen.find("║ ◄┘-list all jobs"), std::string::npos) << screen;
  std::string colours = orv.screenWithColors();
  EXPECT_NE(colours.find(std::string(kBrown) + "  F-Future jobs"), std::string::npos) << colours;

  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  EXPECT_TRUE(orv.waitFor(jobName(3))) << orv.screen();
  EXPECT_NE(orv.rowWithColors(25).find(std::string(kBrown) + "  F-Future"), std::string::npos)
      << orv.rowWithColors(25);

  // Remove: the selection bar comes up; Escape (at once, no long delay) backs out.
  orv.type("4");
  ASSERT_TRUE(orv.waitFor("Hit Enter for")) << orv.screen();
  orv.press({"Escape"});
  ASSERT_TRUE(orv.waitFor("1-List  2-Add")) << orv.screen();

  orv.type("6");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
}

// The list moved by one line is scrolled on the terminal, not redrawn; the
// screen must still read exactly right afterwards.
TEST_F(TerminalTest, ListScrollsAndPagesCorrectly) {
  constexpr int kJobs = 40;
  writeJobs(dir_, kJobs);
  TmuxSession orv(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor(jobName(18))) << orv.screen();

  auto expectWindowFrom = [&](int top) {
    std::string screen = orv.screen();
    for (int row = 4; row <= 21; ++row) {
      std::string line = orv.row(row);
      EXPECT_NE(line.find("│ " + jobName(top + row - 4)), std::string::npos)
          << "row " << row << " of\n"
          << screen;
      EXPECT_EQ(line.rfind("│"), line.size() - std::string("│").size()) << line;
    }
  };
  orv.press({"Down"});
  ASSERT_TRUE(orv.waitFor(jobName(19))) << orv.screen();
  ASSERT_TRUE(orv.waitFor("PgUp")) << orv.screen();
  expectWindowFrom(2);

  orv.press({"Down", "Down"});
  ASSERT_TRUE(orv.waitFor(jobName(21))) << orv.screen();
  expectWindowFrom(4);

  orv.press({"Up"});
  ASSERT_TRUE(orv.waitFor(jobName(3))) << orv.screen();
  expectWindowFrom(3);

  orv.press({"PageDown"});
  ASSERT_TRUE(orv.waitFor(jobName(38))) << orv.screen();
  expectWindowFrom(21);

  orv.press({"Home"});
  ASSERT_TRUE(orv.waitFor(jobName(1))) << orv.screen();
  expectWindowFrom(1);
}

TEST_F(TerminalTest, SmallWindowShowsAMessageUntilItIsLargeEnough) {
  writeJobs(dir_, 3);
  TmuxSession orv(suiteProgram("orv"), dir_.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.resize(70, 20);
  ASSERT_TRUE(orv.waitFor("too small")) << orv.screen();
  EXPECT_TRUE(orv.waitFor("80 x 25")) << orv.screen();
  orv.resize(80, 25);
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  EXPECT_EQ(orv.screen().find("too small"), std::string::npos) << orv.screen();
  orv.press({"Enter"});
  EXPECT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
}

// A hand-over to a program that cannot be found: the terminal is taken back
// so that the message can be read, and the program ends with status 1.
TEST_F(TerminalTest, FailedHandOverIsReportedAndEndsTheProgram) {
  writeJobs(dir_, 3);
  TempDataDir alone;  // orv without the rest of the suite beside it
  std::filesystem::copy_file(suiteProgram("orv"), alone.file("orv"));
  std::filesystem::permissions(alone.file("orv"), std::filesystem::perms::owner_all);
  TmuxSession orv(alone.file("orv"), dir_.prefix(), {{"PATH", "/nonexistent"}});
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.type("h");
  ASSERT_TRUE(orv.waitFor("orvhist")) << orv.screen();
  EXPECT_TRUE(orv.waitFor("could not be started")) << orv.screen();
  orv.type("x");
  EXPECT_EQ(orv.waitForExit(), 1) << orv.screen();
}

// A terminal that cannot place the cursor or clear the screen would show the
// screens garbled: refused like one of a type that is not known at all.
TEST_F(TerminalTest, TerminalsThatCannotPlaceTheCursorAreRefused) {
  writeJobs(dir_, 3);
  auto before = dir_.read("CURDAT.OVT");
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    TmuxSession orv(suiteProgram("orv"), dir_.prefix(), {{"TERM", term}});
    EXPECT_EQ(orv.waitForExit(), 1) << orv.screen();
    // The exit status can be written before tmux has drawn the last output.
    const std::string message = std::string("orv: cannot use the terminal type '") + term + "'";
    std::string screen = orv.screenWithHistory();
    for (int tries = 0; tries < 50 && screen.find(message) == std::string::npos; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen = orv.screenWithHistory();
    }
    EXPECT_NE(screen.find(message), std::string::npos) << screen;
  }
  EXPECT_EQ(dir_.read("CURDAT.OVT"), before);
}

TEST(ProgramArguments, HelpVersionAndRefusals) {
  int status = -1;
  std::string out = runCommand({suiteProgram("orv"), "--version"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "orv (ORVANTE) 4.06\n");

  out = runCommand({suiteProgram("orvhist"), "--help"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Usage: orvhist"), std::string::npos) << out;
  EXPECT_NE(out.find("CAL"), std::string::npos) << out;
  EXPECT_NE(out.find("ORV_PRINTER"), std::string::npos) << out;

  out = runCommand({suiteProgram("orvseq"), "--bogus"}, &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("unknown option '--bogus'"), std::string::npos) << out;

  // Not on a terminal: standard input is /dev/null here.
  out = runCommand({suiteProgram("orv")}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("orv: needs a terminal"), std::string::npos) << out;
}

// --help says where the data files are now, for each way of naming them.
TEST(ProgramArguments, HelpNamesTheDataDirectoryInUse) {
  TempDataDir dir;
  struct Case {
    std::vector<std::string> environment;
    std::string line;
  };
  const Case cases[] = {
      {{"-u", "CAL", "XDG_DATA_HOME=/data/ann", "HOME=/home/ann"},
       "Data directory now: /data/ann/orvante/ (CAL is not set; from XDG_DATA_HOME)"},
      {{"-u", "CAL", "-u", "XDG_DATA_HOME", "HOME=/home/ann"},
       "Data directory now: /home/ann/.local/share/orvante/ (CAL is not set; from HOME)"},
      {{"CAL=", "HOME=/home/ann"}, "Data directory now: ./ (CAL is empty: the current directory)"},
      {{"CAL=" + dir.path()}, "Data directory now: " + dir.path() + "/ (from CAL, a directory)"},
      {{"CAL=/srv/work-"}, "Data files now: /srv/work-CURDAT.OVT and the others (from CAL)"},
  };
  for (const char* program : {"orv", "orvhist", "orvseq", "orvfix"}) {
    for (const Case& c : cases) {
      std::vector<std::string> command = {"env"};
      command.insert(command.end(), c.environment.begin(), c.environment.end());
      command.push_back(suiteProgram(program));
      command.push_back("--help");
      int status = -1;
      std::string out = runCommand(command, &status);
      EXPECT_EQ(status, 0) << program;
      EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << program << ":\n" << out;
    }
  }
}

// ORV_PRINTER is named only by the programs that print.
TEST(ProgramArguments, HelpNamesThePrinterSettingWhereThereIsPrinting) {
  for (const auto& [program, prints] : {std::pair{"orv", true}, std::pair{"orvhist", true},
                                        std::pair{"orvseq", false}, std::pair{"orvfix", false}}) {
    int status = -1;
    std::string out = runCommand({suiteProgram(program), "--help"}, &status);
    EXPECT_EQ(status, 0) << program;
    EXPECT_EQ(out.find("ORV_PRINTER") != std::string::npos, prints) << program << ":\n" << out;
  }
}

}  // namespace
}  // namespace orvante::test
