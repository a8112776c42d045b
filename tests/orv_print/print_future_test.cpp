// The Future Reminders: the printout from the future jobs in date order, its
// second page, the saving step before it with a compaction of the future
// file, Escape, an empty list and a failing printer.
#include "orv/print_future.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orv/future_list.h"
#include "orv/printing.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/orv_print/expected_printout.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// The future screen's list made ready from the open file: loaded and
// ordered as the screen does, then read as the printout reads it.
FutureReminderList readyList(OrvState& state) {
  loadFutureList(*state.future, state.futureList, state.kindsSeen);
  state.futureOrder = buildFutureListOrder(state.futureList, state.future->lastRecord());
  return reminderListOf(state);
}

FutureJobRecord futureJob(const std::string& date, int functionSlot, const std::string& text) {
  FutureJobRecord record;
  record.effectiveDate = date;
  record.functionSlot = functionSlot;
  record.enteredDate = " 7- 1-87";
  record.description = fitDescription(text);
  return record;
}

// "Reminder 01" ... on dates from 8-1-87 on, one a day, in record order.
std::vector<FutureJobRecord> numberedReminders(int count) {
  std::vector<FutureJobRecord> records;
  for (int n = 1; n <= count; ++n) {
    std::string text = "Reminder " + std::string(n < 10 ? "0" : "") + std::to_string(n);
    records.push_back(futureJob(formatDateText(advanceDate({8, 1, 87}, kDay, n - 1)), 1, text));
  }
  return records;
}

// ORV's state over a headless console, its data directory holding a future
// file of the given job records (open, as from start-up), the functions Home
// and Work, and the future printout's hooks counting their calls.
struct FuturePrintRun {
  explicit FuturePrintRun(const std::vector<FutureJobRecord>& records, int deleted = 0)
      : orv(storeWith({"Home", "Work"}, {{1, 1, "A current job"}})) {
    FutureFileHeader header;
    header.lastRecord = 1 + static_cast<int>(records.size());
    header.deletedCount = deleted;
    std::string bytes = encodeFutureHeader(header);
    for (const FutureJobRecord& record : records) bytes += encodeFutureRecord(record);
    orv.dir.write(kFutureFileName, bytes);
    orv.state.future.emplace(FutureFile::open(orv.dir.file(kFutureFileName)));
    orv.state.future->takeHeader();
  }

  FuturePrintEnd print(std::string_view keys) {
    orv.backend.keys(keys);
    FuturePrintout printout = futurePrintoutFor(orv.state, [this] {
      ++reloads;
      return readyList(orv.state);
    });
    auto save = printout.save;
    printout.save = [this, save] {
      ++saves;
      return save();
    };
    return printFutureJobs(printout, readyList(orv.state));
  }
  const std::string& printed() const { return orv.backend.printerBytes(); }

  OrvFixture orv;
  int saves = 0;
  int reloads = 0;
};

std::vector<std::string> firstPageHeading() {
  return {title("July 22, 1987"), "\x0e" + blanks(10) + "Future Reminders\rEffective",
          kColumnHeadings[0], kColumnHeadings[1]};
}

std::vector<std::string> secondPageHeading() {
  return {"\x0cPage two of Future Reminders", "Effective", kColumnHeadings[0], kColumnHeadings[1]};
}

std::vector<std::string> numberedReminderLines(int from, int to) {
  std::vector<std::string> lines;
  for (const FutureJobRecord& record : numberedReminders(to)) {
    if (--from > 0) continue;
    lines.push_back(reminder(record.effectiveDate, "Home", record.description));
  }
  return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PrintFuture, ListsEveryLiveJobByDateThenRecordWithItsFunctionName) {
  FuturePrintRun run({futureJob(" 9- 1-87", 2, "Renew the car insurance"),
                      futureJob(" 8- 3-87", kNoFunction, "Dentist"),
                      futureJob("00-00-00", 1, "EMPTY"), futureJob(" 9- 1-87", 1, "Pay the rent"),
                      futureJob("12-25-26", 3, "Christmas in the window's second century"),
                      futureJob(" 8- 3-80", 1, "Far ahead"),
                      futureJob("13- 1-87", 1, "No such month")});
  EXPECT_EQ(run.print("<Enter>"), FuturePrintEnd::Done);
  EXPECT_EQ(
      run.printed(),
      stream(joined({firstPageHeading(),
                     {reminder(" 8- 3-87", " ", "Dentist"),
                      reminder(" 9- 1-87", "Work", "Renew the car insurance"),
                      reminder(" 9- 1-87", "Home", "Pay the rent"),
                      reminder("12-25-26", "xxxxxx", "Christmas in the window's second century"),
                      reminder(" 8- 3-80", "Home", "Far ahead")},
                     {kFormFeed}})))
      << "2080 lies in the window, after 2026; month 13 is no date";
  EXPECT_EQ(run.orv.backend.printoutsFinished(), 1);
}

// A day a month step kept past the month's end is printed as the day the
// job comes due, in its place among the others.
TEST(PrintFuture, ADayPastTheMonthsEndIsPrintedAsTheMonthsLastDay) {
  FuturePrintRun run({futureJob(" 3- 1-28", 1, "Spring"), futureJob(" 2-31-28", 1, "Rent"),
                      futureJob(" 6-31-27", 1, "Half year"), futureJob(" 2-28-28", 1, "Meter")});
  run.print("<Enter>");
  EXPECT_EQ(run.printed(),
            stream(joined(
                {firstPageHeading(),
                 {reminder(" 6-30-27", "Home", "Half year"), reminder(" 2-28-28", "Home", "Meter"),
                  reminder(" 2-29-28", "Home", "Rent"), reminder(" 3- 1-28", "Home", "Spring")},
                 {kFormFeed}})));
}

// The second page starts right after the 49th reminder, even with none
// after it; there is no third page heading.
class SecondPage : public testing::TestWithParam<int> {};

TEST_P(SecondPage, StartsRightAfterTheFortyNinthReminder) {
  const int jobs = GetParam();
  FuturePrintRun run(numberedReminders(jobs));
  run.print("<Enter>");
  std::vector<std::string> expected =
      joined({firstPageHeading(), numberedReminderLines(1, std::min(jobs, 49))});
  if (jobs >= 49) {
    expected = joined({expected, secondPageHeading(), numberedReminderLines(50, jobs)});
  }
  expected.push_back(kFormFeed);
  EXPECT_EQ(run.printed(), stream(expected));
}

INSTANTIATE_TEST_SUITE_P(Counts, SecondPage, testing::Values(48, 49, 50, 99));

TEST(PrintFuture, TheQuestionIsAskedInRedAndTheScreenClearedAtTheEnd) {
  FuturePrintRun run(numberedReminders(2));
  run.orv.console.print("        Command=7");
  run.orv.backend.keys("<snap:ready>");
  EXPECT_EQ(run.print("y"), FuturePrintEnd::Done);
  const TextPage& ready = run.orv.snapshot("ready");
  EXPECT_ROW(ready, 1,
             "        Command=7 Printer ready?...Hit <Esc> to cancel, <Enter> to continue");
  EXPECT_ATTRIBUTES(ready, 1, 18, 75, 0x04);
  EXPECT_SCREEN_IS(run.orv.console.page(), {});
  EXPECT_NE(run.printed(), "");
}

TEST(PrintFuture, AnEmptyListSaysSoAndNeitherSavesNorPrints) {
  FuturePrintRun run({futureJob("00-00-00", 1, "EMPTY"), futureJob("13- 1-87", 1, "No date")});
  run.orv.state.jobs.unsavedChanges = true;
  run.orv.console.print("        Command=7");
  EXPECT_EQ(run.print(""), FuturePrintEnd::NoFutureJobs);
  EXPECT_ROW(run.orv.console.page(), 1, "        Command=7No Future Jobs");
  EXPECT_EQ(run.orv.console.page().cursor.row, 2);
  EXPECT_EQ(run.printed(), "");
  EXPECT_EQ(run.orv.backend.printoutsFinished(), 0);
  EXPECT_EQ(run.saves, 0);
  EXPECT_FALSE(run.orv.dir.exists(kCurrentFileName));
}

TEST(PrintFuture, EscapeAtThePrinterQuestionPrintsNothingAfterTheSave) {
  FuturePrintRun run(numberedReminders(3));
  run.orv.state.jobs.unsavedChanges = true;
  run.orv.state.future->setFutureChanged();
  EXPECT_EQ(run.print("<Esc>"), FuturePrintEnd::Done);
  EXPECT_EQ(run.printed(), "");
  EXPECT_EQ(run.orv.backend.printoutsFinished(), 0);
  EXPECT_EQ(run.saves, 1);
  // The store saved, its change mark left as it was; the header brought up
  // to date by the full pass: the earliest job, record 2.
  EXPECT_TRUE(run.orv.dir.exists(kCurrentFileName));
  EXPECT_TRUE(run.orv.state.jobs.unsavedChanges);
  FutureFileHeader header = decodeFutureHeader(run.orv.dir.read(kFutureFileName).substr(0, 75));
  EXPECT_EQ(header.nextDueDate, " 8- 1-87");
  EXPECT_EQ(header.nextDueRecord, 2);
  EXPECT_FALSE(run.orv.state.future->futureChanged());
  EXPECT_SCREEN_IS(run.orv.console.page(), {});
}

// The eleventh deletion: the save compacts the file, so the list is loaded
// again and ordered before anything is printed; every remaining job once, in
// date order.
TEST(PrintFuture, TheEleventhDeletionIsCompactedBeforeThePrintout) {
  std::vector<FutureJobRecord> records = numberedReminders(15);
  std::reverse(records.begin(), records.end());  // the latest date in record 2
  FuturePrintRun run(records, 10);
  FutureFile& file = *run.orv.state.future;
  // Ten deletions counted before (the records marked so here), the eleventh now.
  for (int n : {3, 5, 6, 7, 9, 10, 11, 12, 14, 15}) {
    FutureJobRecord record = file.readRecord(n);
    record.effectiveDate = kNoDateText;
    record.description = fitDescription(kFutureDeletedDescription);
    file.writeRecord(n, record);
  }
  file.markDeleted(16);  // Reminder 01
  ASSERT_EQ(file.deletedCount(), 11);

  EXPECT_EQ(run.print("<Enter>"), FuturePrintEnd::Done);
  EXPECT_EQ(run.reloads, 1);
  EXPECT_EQ(file.lastRecord(), 5);
  EXPECT_EQ(file.deletedCount(), 0);
  // Left: records 2 (Reminder 15), 4 (13), 8 (09), 13 (04), now 2 to 5.
  EXPECT_EQ(run.printed(), stream(joined({firstPageHeading(),
                                          {reminder(" 8- 4-87", "Home", "Reminder 04"),
                                           reminder(" 8- 9-87", "Home", "Reminder 09"),
                                           reminder(" 8-13-87", "Home", "Reminder 13"),
                                           reminder(" 8-15-87", "Home", "Reminder 15")},
                                          {kFormFeed}})));
}

TEST(PrintFuture, WithoutACompactionTheListIsPrintedAsGiven) {
  FuturePrintRun run(numberedReminders(3), 9);
  run.orv.state.future->markDeleted(3);  // the tenth deletion: no compaction yet
  run.print("<Enter>");
  EXPECT_EQ(run.reloads, 0);
  EXPECT_EQ(run.printed(), stream(joined({firstPageHeading(),
                                          {reminder(" 8- 1-87", "Home", "Reminder 01"),
                                           reminder(" 8- 3-87", "Home", "Reminder 03")},
                                          {kFormFeed}})));
}

TEST(PrintFuture, AFailingPrinterIsReportedAndTheFutureMenuFollows) {
  FuturePrintRun run(numberedReminders(2));
  run.orv.backend.failPrinter(
      "Printing failed: the print spooler lp was not found. The printout is kept in "
      "/data/PRINTOUT-19870722-120000.TXT.");
  EXPECT_EQ(run.print("<Enter><snap:failed> "), FuturePrintEnd::Done);
  const TextPage& failed = run.orv.snapshot("failed");
  EXPECT_SCREEN_CONTAINS(failed, "the print spooler lp was not found");
  EXPECT_SCREEN_CONTAINS(failed, "/data/PRINTOUT-19870722-120000.TXT.");
  EXPECT_SCREEN_CONTAINS(failed, "Hit any key to continue");
  EXPECT_EQ(run.orv.backend.bells(), 1);
  EXPECT_EQ(run.orv.backend.keysLeft(), 0);
  EXPECT_SCREEN_IS(run.orv.console.page(), {});
}

}  // namespace
}  // namespace orvante::test
