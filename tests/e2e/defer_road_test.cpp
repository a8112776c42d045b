// A job put off by a week in a real terminal: deferred on one day, orv
// started again a week later (the date fixed through ORVANTE_DATE), and the
// job back as a current job, asked only its priority.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shared/store/current_file.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// TZ is fixed along with the date so that the host's time zone plays no part in a run.
std::map<std::string, std::string> onDay(const std::string& date) {
  return {{"ORVANTE_DATE", date}, {"TZ", "UTC"}};
}

// The three runs share nothing but the data directory, so what one run leaves in the files is all
// the next one knows.
TEST(DeferRoad, ADeferredJobComesBackAWeekLaterAskedItsPriority) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  {
    TmuxSession orv(suiteProgram("orv"), dir.prefix(), onDay("07-22-1987"));
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("5");
    ASSERT_TRUE(orv.waitFor("Hit Enter for  DEFER TO FUTURE")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Or, Enter Month=")) << orv.screen();
    EXPECT_EQ(orv.row(2), "Defering the following job to Future Orvante");
    // Enter without a month accepts the offered step: July 22 plus 7 days is the July 29 asked
    // about next.
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Effective date will be July 29 , 1987 ...OK?")) << orv.screen();
    orv.type("y");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    // The list's bottom border has moved up into the row where its only job would stand.
    EXPECT_EQ(orv.row(4).rfind("└", 0), 0u) << "the job left the list\n" << orv.screen();
    orv.type("x");
    ASSERT_EQ(orv.waitForExit(), 0) << orv.screen();
  }
  // The file is read only after orv has exited. The header repeats the effective date of the one
  // record behind it, and the record keeps the original entry date.
  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureHeader(" 7-29-87", 2, 2, 0) + " 7-29-87" + le16(16) +
                                        " 7-20-87" + description("Call the printer man") + le16(1));
  {
    // One day short of the effective date the job must stay in the file, as the last run still
    // needs it.
    TmuxSession orv(suiteProgram("orv"), dir.prefix(), onDay("07-28-1987"));
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    EXPECT_EQ(orv.screen().find("Entering"), std::string::npos) << "not due yet\n" << orv.screen();
    orv.type("x");
    ASSERT_EQ(orv.waitForExit(), 0) << orv.screen();
  }
  {
    // The effective date itself already counts as due.
    TmuxSession orv(suiteProgram("orv"), dir.prefix(), onDay("07-29-1987"));
    ASSERT_TRUE(orv.waitFor("Priority (A to E):")) << orv.screen();
    EXPECT_EQ(orv.row(3), "    Entering Job from Future file:") << orv.screen();
    EXPECT_EQ(orv.row(5), "       Effective  7-29-87   (Job entered  7-20-87)") << orv.screen();
    orv.type("a");
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("x");
    ASSERT_EQ(orv.waitForExit(), 0) << orv.screen();
  }
  // The answer "a" is stored as priority 1, and the entry date is still July 20, not the day the
  // job came back.
  CurrentJobs jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  ASSERT_EQ(jobs.count, 1);
  EXPECT_EQ(jobs.job(1).description, description("Call the printer man"));
  EXPECT_EQ(jobs.job(1).priority, 1);
  EXPECT_EQ(jobs.job(1).enteredDate, " 7-20-87");
  // Only the 75-byte header is compared; with no job waiting, its date goes back to 12-31-99.
  EXPECT_EQ(dir.read("FUTDAT.OVT").substr(0, 75), futureHeader("12-31-99", 2, 0, 1));
}

}  // namespace
}  // namespace orvante::test
