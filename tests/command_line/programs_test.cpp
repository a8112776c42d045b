// The real programs: the runs without the screen need no terminal, answer
// with their exit statuses, and are named in --help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/command_line/command_fixture.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

struct ProgramOutput {
  int status = -1;
  std::string out;  // standard output and error together
};

// Runs the program with CAL naming dir (and the settings given), standard
// input from /dev/null.
ProgramOutput runProgram(const TempDataDir& dir, const std::string& program,
                         const std::string& arguments, const std::string& redirect = "2>&1",
                         const std::string& settings = "") {
  std::string command = settings + " CAL='" + dir.prefix() + "' '" + suiteProgram(program) + "' " +
                        arguments + " </dev/null " + redirect;
  ProgramOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, got);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class Programs : public testing::Test {
 protected:
  Programs() {
    writeStore(dir, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
    writeFuture(dir, {futureJob(" 8- 1-99", "Renew the passport", 7)});
    writeHistory(dir, {{"12-31-99", "Party", "Home  "}});
  }
  TempDataDir dir;
};

TEST_F(Programs, RunWithoutATerminal) {
  ProgramOutput added =
      runProgram(dir, "orv", "--add 'Call the plumber' --priority A --function h");
  EXPECT_EQ(added.status, 0) << added.out;
  EXPECT_EQ(added.out, "Added a current job, priority A, function Home: Call the plumber\n");

  ProgramOutput listed = runProgram(dir, "orv", "--list");
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("A  Home    "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("  Call the plumber\n"), std::string::npos) << listed.out;

  ProgramOutput calendar = runProgram(dir, "orv", "--ical");
  EXPECT_EQ(calendar.status, 0);
  EXPECT_NE(calendar.out.find("RRULE:FREQ=YEARLY;UNTIL=20840801\r\n"), std::string::npos)
      << calendar.out;

  ProgramOutput history = runProgram(dir, "orvhist", "--export csv");
  EXPECT_EQ(history.status, 0);
  EXPECT_EQ(history.out, "completed,function,description\r\n1999-12-31,Home,Party\r\n");
}

// ORVANTE_DATE names today for these runs as for the screens: the due date
// decides between a current and a future job by it, and both are entered on
// it.
TEST_F(Programs, AddTakesTheDayOrvanteDateNames) {
  const std::string onTheDay = "ORVANTE_DATE=07-22-1987";
  ProgramOutput future =
      runProgram(dir, "orv", "--add 'Mow the lawn' --due 1987-07-23", "2>&1", onTheDay);
  EXPECT_EQ(future.status, 0) << future.out;
  EXPECT_EQ(future.out,
            "Added a one-time future job for 1987-07-23, function none: Mow the lawn\n");
  ProgramOutput current = runProgram(dir, "orv", "--add 'Sweep the porch'", "2>&1", onTheDay);
  EXPECT_EQ(current.status, 0) << current.out;

  std::string jobs = runProgram(dir, "orv", "--list").out;
  EXPECT_NE(jobs.find("1987-07-22  Sweep the porch\n"), std::string::npos) << jobs;
  std::string futureJobs = runProgram(dir, "orv", "--list --future").out;
  EXPECT_NE(futureJobs.find("1987-07-23  One-time             1987-07-22  Mow the lawn\n"),
            std::string::npos)
      << futureJobs;
}

// A container's first run: orvfix --yes makes the data set, without a
// terminal, and orv --add works on it at once.
TEST_F(Programs, OrvfixYesMakesADataSetWithoutATerminal) {
  TempDataDir fresh;
  const std::string settings = "ORVANTE_DATE=07-22-1987";
  ProgramOutput made = runProgram(fresh, "orvfix", "--yes", "2>&1", settings);
  EXPECT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(made.out, "Created file " + fresh.path() +
                          "/CURDAT.OVT (the current jobs, none yet)\nCreated file " + fresh.path() +
                          "/FUTDAT.OVT (the future jobs, none yet)\n");
  ProgramOutput added = runProgram(fresh, "orv", "--add 'First job'", "2>&1", settings);
  EXPECT_EQ(added.status, 0) << added.out;
  ProgramOutput again = runProgram(fresh, "orvfix", "--yes", "2>&1", settings);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out,
            "Every data file is in place in " + fresh.path() + ": there is nothing to create.\n");
}

TEST_F(Programs, StatusesOfRefusalsAndFailures) {
  ProgramOutput wrong = runProgram(dir, "orv", "--lsit");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "orv: unknown option '--lsit'; did you mean --list? (see orv --help)\n");
  EXPECT_EQ(runProgram(dir, "orvhist", "--export").status, 2);
  ProgramOutput unwritable = runProgram(dir, "orv", "--list", ">/dev/full 2>&1");
  EXPECT_EQ(unwritable.status, 1);
}

TEST_F(Programs, HelpNamesEveryOption) {
  ProgramOutput orvHelp = runProgram(dir, "orv", "--help");
  EXPECT_EQ(orvHelp.status, 0);
  for (const char* option : {"--add TEXT", "--priority P", "--function NAME", "--due YYYY-MM-DD",
                             "--list", "--future", "--format F", "--find TEXT", "--ical", "--sync",
                             "--functions", "-h, --help", "--version"}) {
    EXPECT_NE(orvHelp.out.find("  " + std::string(option)), std::string::npos) << option;
  }
  ProgramOutput orvhistHelp = runProgram(dir, "orvhist", "--help");
  for (const char* option : {"--export F", "--from YYYY-MM", "--to YYYY-MM", "--function NAME"}) {
    EXPECT_NE(orvhistHelp.out.find("  " + std::string(option)), std::string::npos) << option;
  }
  EXPECT_NE(runProgram(dir, "orvfix", "--help").out.find("  --yes  "), std::string::npos);
  EXPECT_EQ(runProgram(dir, "orvseq", "--list").status, 2) << "orvseq takes none of them";
}

// The GNU conventions for every program: -h is --help, "--" ends the
// options, a beginning of a name is the option, and an unknown option names
// the nearest known one.
TEST_F(Programs, GnuOptionConventions) {
  for (const char* program : {"orv", "orvhist", "orvseq", "orvfix"}) {
    SCOPED_TRACE(program);
    // -h anywhere among the options asks for the help.
    for (const char* arguments : {"-h", "--list -h", "--version --help"}) {
      ProgramOutput help = runProgram(dir, program, arguments);
      EXPECT_EQ(help.status, 0) << arguments;
      EXPECT_EQ(help.out.rfind("Usage: " + std::string(program) + " [OPTION]\n", 0), 0u)
          << arguments << "\n"
          << help.out;
    }
    EXPECT_EQ(runProgram(dir, program, "--vers").out, program + std::string(" (ORVANTE) 4.06\n"));
  }
  const struct {
    const char* program;
    const char* arguments;
    int status;
    const char* out;
  } cases[] = {
      {"orvseq", "--hlep", 2,
       "orvseq: unknown option '--hlep'; did you mean --help? (the program takes only --help and "
       "--version; see orvseq --help)\n"},
      {"orvfix", "-x", 2, "orvfix: unknown option '-x' (see orvfix --help)\n"},
      {"orvfix", "--yse", 2,
       "orvfix: unknown option '--yse'; did you mean --yes? (see orvfix --help)\n"},
      {"orv", "--f csv --list", 2,
       "orv: option '--f' is ambiguous: --function, --future, --format, --find, --functions "
       "(see orv --help)\n"},
      {"orv", "--lis --form=csv", 0, "id,priority,function,description,entered\r\n"},
      {"orv", "--list --", 0, nullptr},
      {"orv", "--list -- extra", 2,
       "orv: unexpected argument 'extra' (a text with spaces goes in quotes after its option) "
       "(see orv --help)\n"},
      {"orvhist", "--export=csv --function=Home", 0,
       "completed,function,description\r\n1999-12-31,Home,Party\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    ProgramOutput got = runProgram(dir, c.program, c.arguments);
    EXPECT_EQ(got.status, c.status) << got.out;
    if (c.out != nullptr) {
      EXPECT_EQ(got.out.substr(0, std::string(c.out).size()), c.out);
    }
  }
}

// orv open in a terminal: an add from a shell goes to its session, whose
// list shows the job (polled for), saved once; listing goes on beside it.
TEST_F(Programs, AddWhileOrvRunsGoesToItsSessionAndListingGoesOn) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  // A future job that is not due, so that orv goes straight to its menu (the
  // job of 1999 would be entered first).
  writeFuture(dir, {futureJob(" 8- 1-84", "Renew the passport", 7)});
  {
    TmuxSession running(suiteProgram("orv"), dir.prefix());
    ASSERT_TRUE(running.waitFor("COMMANDS")) << running.screen();
    running.press({"Enter"});  // the list of all jobs
    ASSERT_TRUE(running.waitFor("Water the plants")) << running.screen();
    ProgramOutput handed = runProgram(dir, "orv", "--add 'Call the plumber' --priority A");
    EXPECT_EQ(handed.status, 0) << handed.out;
    EXPECT_EQ(handed.out,
              "Added a current job, priority A, function none: Call the plumber (handed to the "
              "orv session open on this data set)\n");
    EXPECT_TRUE(running.waitFor("Call the plumber")) << running.screen();
    ProgramOutput later = runProgram(dir, "orv", "--add later --due 2084-01-01");
    EXPECT_EQ(later.status, 0) << later.out;
    ProgramOutput listed = runProgram(dir, "orv", "--list");
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("Water the plants"), std::string::npos);
    EXPECT_NE(listed.out.find("Call the plumber"), std::string::npos) << "saved at once";
    running.type("x");
    EXPECT_EQ(running.waitForExit(), 0) << running.screen();
  }
  std::string jobs = runProgram(dir, "orv", "--list").out;
  EXPECT_EQ(jobs.find("Call the plumber"), jobs.rfind("Call the plumber")) << "once: " << jobs;
  EXPECT_NE(jobs.find("Call the plumber"), std::string::npos) << jobs;
  std::string future = runProgram(dir, "orv", "--list --future").out;
  EXPECT_NE(future.find("later"), std::string::npos) << future;
  EXPECT_EQ(future.find("later"), future.rfind("later")) << "once: " << future;
  EXPECT_EQ(runProgram(dir, "orv", "--add 'Fix the gate'").status, 0) << "free once orv ends";
}

// orvhist open in a terminal: the add is refused, saying to leave orvhist,
// and nothing is written.
TEST_F(Programs, AddWhileOrvhistRunsIsRefusedSayingToLeaveIt) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession viewer(suiteProgram("orvhist"), dir.prefix());
  ASSERT_TRUE(viewer.waitFor("SEARCH HISTORY FILE")) << viewer.screen();
  std::string before = dir.read(kCurrentFileName) + dir.read(kFutureFileName);
  ProgramOutput refused = runProgram(dir, "orv", "--add 'Call the plumber'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("is in use by another ORVANTE program"), std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("leave orvhist, and give the command again"), std::string::npos)
      << refused.out;
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), before);
  EXPECT_FALSE(dir.exists("ORVANTE.REQ")) << "nothing handed to orvhist";
}

}  // namespace
}  // namespace orvante::test
