// Future jobs added, corrected and removed on the future-jobs screen: the
// file written at once, the in-memory list kept equal to it, the header at
// the next maintenance pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "orv/history_access.h"
#include "tests/support/future_fixture.h"
#include "tests/support/history_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// The fields are due date, function, entry date, description and kind. Function 1 is Home and kind
// 1 is one-time.
const FixtureFutureJob kRent{" 8-15-87", 1, " 7- 1-87", "Pay the rent", 1};
const std::string kRentFile = futureFile(" 8-15-87", 2, 0, {futureRecord(kRent)});
// The first letter of a kind is the key that picks it, and its place in this row is the number
// stored: Weekly is 2, Monthly 4.
const std::string kKinds = "  One-time  Weekly  Bi-weekly  Monthly  Quarterly  Semi-annual  Annual";

// The history header starts with the number of the last record, low byte first, followed by
// blanks. It counts as record 1, so a history with one saved job has 2 here.
std::string historyHeader(int last) {
  return le16(last) + std::string(67, ' ');
}

// The tests begin with one rent job due on 8-15-87, unless they write another future file first.
// In the scripts F opens the future menu, where 2 adds, 3 edits, 4 removes and Enter shows the
// list.
class FutureEntry : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    writeStore(storeWith({"Home", "Work"}, {{1, 2, "Fix the roof"}}));
    writeFuture(kRentFile);
  }
};

// One h is enough to choose Home, and "au15" with two Enters gives August 15 of the current year.
// No kind is asked for: a new job is stored as one-time, entered today.
TEST_F(FutureEntry, AddTypesTheJobPicksItsDateAndAppendsAOneTimeRecord) {
  writeFuture(emptyFutureFile());
  RunOutcome outcome =
      run("F2<snap:typing>Pay the gas bill<Enter>h<snap:picker>au15<Enter><Enter>"
          "<snap:menu>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_ROW(snap("typing"), 1, "   Enter Job description" + std::string(31, ' ') + "↓Max.");
  EXPECT_SCREEN_READS(snap("picker"), {{2, " Pay the gas bill"},
                                       {4, " Current Functions are:"},
                                       {6, " Enter first letter of desired Function= Home"},
                                       {8,
                                        " Select Effective Date...Pick future date from Today "
                                        "using cursor arrows,"}});
  EXPECT_SCREEN_READS(snap("menu"), {{15, "    Or, Enter Month= August"},
                                     {16, "    Enter day= 15"},
                                     {18, std::string(29, ' ') + "FUTURE ORVANTE"},
                                     {24, "        Command="}});
  EXPECT_EQ(future(),
            futureFile(" 8-15-87", 2, 0,
                       {futureRecord({" 8-15-87", 1, " 7-22-87", "Pay the gas bill", 1})}));
}

// The first Enter loads the list before the job is added, so the second showing proves that the
// list in memory was updated as well. The new job is listed first by date but appended to the file
// as record 3.
TEST_F(FutureEntry, AnAddedJobJoinsTheLoadedListInDateOrder) {
  run("F<Enter>2Pay the gas bill<Enter>w<Enter>y<Enter><snap:list>X");
  const TextPage& list = snap("list");
  EXPECT_EQ(cells(list, 4, 3, 10), " 7-29-87");
  EXPECT_EQ(cells(list, 4, 23, 38), "Pay the gas bill");
  EXPECT_EQ(cells(list, 5, 3, 10), " 8-15-87");
  EXPECT_EQ(cells(list, 6, 1, 1), "└");
  EXPECT_EQ(recordOf(future(), 3),
            futureRecord({" 7-29-87", 2, " 7-22-87", "Pay the gas bill", 1}));
  // Last record 3, next due record 3, none deleted: the added job is due before the rent.
  EXPECT_EQ(recordOf(future(), 1), futureHeader(" 7-29-87", 3, 3, 0)) << "the new next due job";
}

// A blank description returns to the menu at once. A full file is reported after the function is
// chosen and before a date is asked.
TEST_F(FutureEntry, ABlankDescriptionOrAFullFileAddsNothing) {
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(99)));
  const std::string before = future();
  run("F2<Enter><snap:blank>2Pay<Enter>h<snap:full>X");
  EXPECT_ROW(snap("blank"), 3, std::string(29, ' ') + "FUTURE ORVANTE");
  EXPECT_ROW(snap("full"), 7, "  FUTURE FILE FULL.  MAX.=100");
  EXPECT_ROW(snap("full"), 18, std::string(29, ' ') + "FUTURE ORVANTE");
  EXPECT_EQ(future(), before);
}

// Here n refuses the shown date and opens the picker, which counts from today and not from the old
// date: one week gives July 29, not August 22. At the type prompt x fits no kind and changes
// nothing, while m selects Monthly.
TEST_F(FutureEntry, EditChangesDescriptionDateAndKind) {
  RunOutcome outcome =
      run("F3<snap:bar><Enter><snap:editor><End> soon<Enter>y<snap:date>n<Enter>y<snap:type>x"
          "<snap:ignored>m<snap:monthly><Enter><snap:menu>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_ATTRIBUTES(snap("bar"), 4, 22, 78, 0x30);
  const TextPage& editor = snap("editor");
  // The arrow marking the maximum length stands in column 56, as it does when a job is added.
  EXPECT_SCREEN_IS(editor, {{5, " Edit Future Job Entered  7- 1-87"},
                            {6, " Make corrections, then hit Enter"},
                            {7, std::string(55, ' ') + "↓Max."},
                            {8, " Pay the rent"}});
  EXPECT_ATTRIBUTES(editor, 8, 2, 13, makeAttribute(3, 0));
  EXPECT_SCREEN_READS(snap("date"), {{10, " Function is Home.  OK? y"},
                                     {12, " Effective Date is August 15, 1987 ...OK?"}});
  EXPECT_ATTRIBUTES(snap("date"), 10, 14, 17, makeAttribute(3, 0));
  const TextPage& type = snap("type");
  EXPECT_SCREEN_READS(type, {{21, "   Effective date will be July 29 , 1987 ...OK? Yes"},
                             {22, " Type: One-time"},
                             {24, kKinds}});
  EXPECT_ATTRIBUTES(type, 24, 3, 3, makeAttribute(15, 0));
  EXPECT_ATTRIBUTES(type, 24, 4, 12, makeAttribute(3, 0));
  EXPECT_EQ(type.cursor.row, 22);
  // Column 8 is the first letter of the kind after " Type: ".
  EXPECT_EQ(type.cursor.column, 8);
  EXPECT_TRUE(type.cursor.visible);
  EXPECT_ROW(snap("ignored"), 22, " Type: One-time");
  EXPECT_ROW(snap("monthly"), 22, " Type: Monthly");
  EXPECT_SCREEN_CONTAINS(snap("menu"), "FUTURE ORVANTE");

  // The entry date survives the edit, and the header follows the job to its new due date.
  EXPECT_EQ(future(),
            futureFile(" 7-29-87", 2, 0,
                       {futureRecord({" 7-29-87", 1, " 7- 1-87", "Pay the rent soon", 4})}));
}

// The second Enter keeps the description, n refuses Home, w takes Work, y keeps the date, and the
// next w is Weekly. The stored function and kind are therefore both 2.
TEST_F(FutureEntry, EditCanChangeTheFunctionAndMakeTheJobRecur) {
  run("F<Enter>3<Enter><Enter>n<snap:function>wy<snap:type>w<Enter><Enter><snap:list>X");
  EXPECT_SCREEN_CONTAINS(snap("function"), " Current Functions are:");
  EXPECT_SCREEN_CONTAINS(snap("type"), " Effective Date is August 15, 1987 ...OK? y");
  const TextPage& list = snap("list");
  EXPECT_EQ(cells(list, 4, 2, 14), "W 8-15-87 │ W");
  EXPECT_ATTRIBUTES(list, 4, 2, 2, makeAttribute(3, 0));
  EXPECT_ROW(list, 6, "   Weekly") << "the kind joins the legend";
  EXPECT_EQ(future(), futureFile(" 8-15-87", 2, 0,
                                 {futureRecord({" 8-15-87", 2, " 7- 1-87", "Pay the rent", 2})}));
}

// Editing a monthly job of the 31st while it waits for February: the date
// is told as the day it comes due, and kept, the record keeps its own day.
TEST_F(FutureEntry, EditTellsADayPastTheMonthsEndAsItsLastDayAndKeepsIt) {
  const FixtureFutureJob monthly{" 2-31-28", 1, " 1- 1-28", "Pay the rent", 4};
  writeFuture(futureFile(" 2-31-28", 2, 0, {futureRecord(monthly)}));
  RunOutcome outcome = run("F3<Enter><Enter>y<snap:date>y<Enter><snap:menu>X", "01-05-2028");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_SCREEN_CONTAINS(snap("date"), " Effective Date is February 29, 2028 ...OK?");
  EXPECT_EQ(future(), futureFile(" 2-31-28", 2, 0, {futureRecord(monthly)}));
}

// The description is already edited when Escape comes, so the edits may reach neither the record
// nor the list before the date is settled.
TEST_F(FutureEntry, EscapeInThePickerLeavesRecordAndListUntouched) {
  run("F3<Enter>Xo<Enter>yn<Esc><snap:menu><Enter><snap:list>X");
  EXPECT_ROW(snap("menu"), 18, std::string(29, ' ') + "FUTURE ORVANTE");
  EXPECT_EQ(cells(snap("list"), 4, 23, 34), "Pay the rent");
  EXPECT_EQ(cells(snap("list"), 4, 14, 17), "Home");
  EXPECT_EQ(future(), kRentFile);
}

TEST_F(FutureEntry, RemoveIntoTheHistoryOrDeletedOrAborted) {
  // A history record begins with the day of removal, 7-22-87, not with the due or entry date.
  const std::string recorded = std::string(" 7-22-87") + description("Pay the rent") + "Home  ";
  const struct {
    const char* name;
    const char* key;
    const char* line7;  // after the 67 columns of the question and 20 blanks
    bool removed;
    std::string history;  // "" when there is no history file
  } cases[] = {
      {"H", "h", "Recorded in History file", true, historyHeader(2) + recorded},
      {"D", "D", "Deleted", true, ""},
      {"other key", "<Enter>", "Aborted", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFuture(kRentFile);
    // The H case creates a history file, which would otherwise still be there when the later cases
    // check that none exists.
    std::filesystem::remove(dir.file("HISTORY.OVT"));
    int bells = 0;
    RunOutcome outcome = run(std::string("F4<Enter><snap:asked>") + c.key + "<snap:done>X");
    EXPECT_FALSE(outcome.scriptEnded);
    bells = backend.bells();
    EXPECT_SCREEN_IS(snap("asked"),
                     {{3, "Removing..."},
                      {4, "      Home - Pay the rent"},
                      {6, "    Hit H to save in history, D to delete (other keys will abort):"}});
    EXPECT_ATTRIBUTES(snap("asked"), 3, 1, 11, makeAttribute(6, 0));
    EXPECT_ATTRIBUTES(snap("asked"), 4, 7, 25, makeAttribute(3, 0));
    EXPECT_ROW(snap("done"), 7, std::string(7, ' ') + c.line7);
    if (c.removed) {
      // Removal marks the record and counts it as deleted without shortening the file. As no job
      // is left, the header falls back to 12-31-99 and record 0.
      EXPECT_EQ(future(), futureFile("12-31-99", 0, 1, {deletedFutureRecord(kRent)}));
      EXPECT_EQ(bells, 0);
    } else {
      EXPECT_ATTRIBUTES(snap("done"), 7, 8, 14, makeAttribute(4, 0));
      EXPECT_EQ(future(), kRentFile);
      EXPECT_EQ(bells, 1);
    }
    if (c.history.empty()) {
      EXPECT_FALSE(dir.exists("HISTORY.OVT"));
    } else {
      EXPECT_EQ(dir.read("HISTORY.OVT"), c.history);
    }
  }
}

// The history must accept the job before the future record may be deleted, or a refusal would lose
// the job from both files. 32767 is the largest signed 16-bit number, so no further record can be
// numbered; a last record of 0 is impossible since the header is itself record 1.
TEST_F(FutureEntry, AFullOrDamagedHistoryRefusesAndTheFutureJobStays) {
  const struct {
    const char* name;
    std::string history;
    const char* message;
  } cases[] = {
      {"full", historyHeader(32767) + blankRecordsUpTo(32767), kHistoryFullFutureText},
      {"damaged", historyHeader(0), "The job stays a future job."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("HISTORY.OVT", c.history);
    RunOutcome outcome = run("F4<Enter>H<snap:refused>X");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_SCREEN_CONTAINS(snap("refused"), c.message);
    EXPECT_SCREEN_CONTAINS(snap("refused"), "Command=");
    // Both cases expect exactly one bell, which relies on the count starting afresh with each run.
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(future(), kRentFile);
    EXPECT_EQ(dir.read("HISTORY.OVT"), c.history);
  }
}

// Records 2 to 11 are deleted and Jobs A, B and C are records 12 to 14. Removing B makes eleven
// deletions, and the pass moves A to record 2 and C to record 3.
TEST_F(FutureEntry, TheEleventhDeletionCompactsTheFileAtTheNextPass) {
  std::vector<std::string> records(10, deletedFutureRecord({"", 16, " 7- 1-87", "", 1}));
  records.push_back(futureRecord({" 8- 1-87", 16, " 7- 1-87", "Job A", 1}));
  records.push_back(futureRecord({" 8- 2-87", 16, " 7- 1-87", "Job B", 1}));
  records.push_back(futureRecord({" 8- 3-87", 16, " 7- 1-87", "Job C", 1}));
  const std::string before = futureFile(" 8- 1-87", 12, 10, records);
  writeFuture(before);
  run("F4<Down><Enter>dX");
  const std::string after = future();
  ASSERT_EQ(after.size(), before.size()) << "the file is never shortened";
  // Last record 3, next due record 2 for Job A, and the deleted count back at 0.
  EXPECT_EQ(recordOf(after, 1), futureHeader(" 8- 1-87", 3, 2, 0));
  EXPECT_EQ(recordOf(after, 2), records[10]);
  EXPECT_EQ(recordOf(after, 3), records[12]);
  // Beyond the new last record the old bytes stay as they were. Record 4 is at offset 0 of this
  // rest, so Job B's record 13 is at 9 * 75.
  std::string rest = before.substr(3 * 75);  // the old records 4..14, Job B's marked deleted
  rest.replace(9 * 75, 75, deletedFutureRecord({"", 16, " 7- 1-87", "", 1}));
  EXPECT_EQ(after.substr(3 * 75), rest);
}

}  // namespace
}  // namespace orvante::test
