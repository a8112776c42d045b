// 7/P on the future-jobs screen, in whole ORV runs: from the future menu and
// from the list's command line, Escape at the printer question, an empty
// list, and a compaction by the saving step before the printout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/store/future_file.h"
#include "tests/orv_print/expected_printout.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

const std::string kQuestion = " Printer ready?...Hit <Esc> to cancel, <Enter> to continue";

std::string reminderLine(const std::string& date, const std::string& function,
                         const std::string& text) {
  return fill(date, 8) + " " + "  " + fill(function, 6) + "   " + fill(text, 55);
}

std::string reminders(const std::vector<std::string>& jobLines) {
  std::vector<std::string> lines = {
      title("July 22, 1987"), "\x0e" + blanks(10) + "Future Reminders\rEffective",
      "  Date    Function        Description", "--------- --------  " + std::string(54, '-')};
  lines.insert(lines.end(), jobLines.begin(), jobLines.end());
  lines.push_back(kFormFeed);
  return stream(lines);
}

class FuturePrint : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    writeStore(storeWith({"Home", "Work"}, {{1, 2, "Fix the roof"}}));
    // Out of date order in the file: the printout follows the dates.
    writeFuture(futureFile(" 8- 1-87", 3, 0,
                           {futureRecord({" 8-15-87", 1, " 7- 1-87", "Pay the rent", 4}),
                            futureRecord({" 8- 1-87", 2, " 7- 2-87", "Renew the passport", 1})}));
  }
  const std::string& printed() const { return backend.printerBytes(); }
};

TEST_F(FuturePrint, SevenOnTheMenuPrintsTheRemindersInDateOrderThenTheMenuAgain) {
  RunOutcome outcome = run("F7<snap:question><Enter><snap:after>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(printed(), reminders({reminderLine(" 8- 1-87", "Work", "Renew the passport"),
                                  reminderLine(" 8-15-87", "Home", "Pay the rent")}));
  const TextPage& question = snap("question");
  EXPECT_ROW(question, 8, "        Command=7 Reading file..." + kQuestion.substr(0, 47));
  EXPECT_ATTRIBUTES(question, 8, 34, 80, makeAttribute(4, 0));
  EXPECT_SCREEN_READS(snap("after"),
                      {{2, std::string(29, ' ') + "FUTURE ORVANTE"}, {8, "        Command="}});
}

TEST_F(FuturePrint, PFromTheListsCommandLineAsksBelowTheListAndPrints) {
  RunOutcome outcome = run("F<Enter>p<snap:question>y<snap:after>X");
  EXPECT_FALSE(outcome.scriptEnded);
  const TextPage& question = snap("question");
  EXPECT_ROW(question, 24, kQuestion) << "clear of the list, its legend and its command line";
  EXPECT_ROW(question, 25,
             "   2=Add     3=Edit    4=Remove     6=eXit      7=Print     <Esc> or C=Current");
  EXPECT_EQ(printed(), reminders({reminderLine(" 8- 1-87", "Work", "Renew the passport"),
                                  reminderLine(" 8-15-87", "Home", "Pay the rent")}));
  EXPECT_ROW(snap("after"), 2, std::string(29, ' ') + "FUTURE ORVANTE");
}

TEST_F(FuturePrint, EscapeAtTheQuestionPrintsNothingButSaves) {
  // A job added first makes the store changed: the printout saves it.
  RunOutcome outcome = run("2New job<Enter>HAF7<Esc><snap:after>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(printed(), "");
  EXPECT_ROW(snap("after"), 2, std::string(29, ' ') + "FUTURE ORVANTE");
  EXPECT_NE(current().find("New job"), std::string::npos);
}

TEST_F(FuturePrint, AnEmptyListSaysSoAndPrintsNothing) {
  writeFuture(emptyFutureFile());
  RunOutcome outcome = run("F7<snap:none>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_SCREEN_READS(snap("none"),
                      {{8, "        Command=7 Reading file...No Future Jobs"}, {9, ""}});
  EXPECT_EQ(printed(), "");
}

TEST_F(FuturePrint, AnEleventhDeletionIsCompactedFirstAndEveryJobPrintedOnce) {
  // Ten deleted records counted, then an eleventh deleted on the screen: the
  // printout's save compacts the file, so the list is read again before it
  // is printed.
  std::vector<std::string> records;
  for (int n = 0; n < 10; ++n) records.push_back(deletedFutureRecord({"", 16, " 7- 1-87", "", 1}));
  records.push_back(futureRecord({" 9- 1-87", 1, " 7- 1-87", "Pay the rent", 4}));
  records.push_back(futureRecord({" 8- 1-87", 2, " 7- 2-87", "Renew the passport", 1}));
  records.push_back(futureRecord({" 8- 5-87", 16, " 7- 3-87", "Throw this away", 1}));
  writeFuture(futureFile(" 8- 1-87", 13, 10, records));
  // List, Remove: the bar on the first row (8-1-87), Down to 8-5-87, D.
  RunOutcome outcome = run("F4<Down><Enter>D<snap:removed>7<Enter>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(printed(), reminders({reminderLine(" 8- 1-87", "Work", "Renew the passport"),
                                  reminderLine(" 9- 1-87", "Home", "Pay the rent")}));
  FutureFileHeader header = decodeFutureHeader(future().substr(0, kFutureRecordSize));
  EXPECT_EQ(header.lastRecord, 3) << "the two live jobs moved up to records 2 and 3";
  EXPECT_EQ(header.deletedCount, 0);
}

}  // namespace
}  // namespace orvante::test
