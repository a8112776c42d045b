// Due future jobs entered at start-up: each shown, asked only its priority,
// saved with the current jobs, then deleted (one-time) or moved on by its
// step (recurring); the full-table stop, the tie rule, and what a hang-up or a
// failed save in the middle leaves behind.
#include <gtest/gtest.h>

#include "orv/startup.h"
#include "shared/store/current_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

const std::string kSavedToday = "\"07-22-1987\",\"12:00:00\"";
const std::string kFirstJob =
    crlfLines({"1,16,2,\" 7-20-87\"", description("Call the printer man")});

class Activation : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    dir.write("CURDAT.OVT", storeWithOneJob());
  }
};

TEST_F(Activation, AWeeklyJobDueFourTimesIsEnteredFourTimesAndLeftOnTheDateAfterToday) {
  const FixtureFutureJob weekly{" 7- 1-87", 3, " 6- 1-87", "Water the plants", 2};
  writeFuture(futureFile(" 7- 1-87", 2, 0, {futureRecord(weekly)}));
  RunOutcome outcome = run("<snap:first>a<snap:second>bcd<snap:menu>X");
  EXPECT_FALSE(outcome.scriptEnded);

  const TextPage& first = snap("first");
  EXPECT_SCREEN_IS(first, {{3, "    Entering Weekly Job from Future file:"},
                           {4, "       xxxxxx - Water the plants"},
                           {5, "       Effective  7- 1-87   (Job entered  6- 1-87)"},
                           {7, " Priority (A to E):"},
                           {25, " " + titleLine()}});
  EXPECT_ATTRIBUTES(first, 3, 1, 40, makeAttribute(6, 0));
  EXPECT_ATTRIBUTES(first, 4, 8, 30, makeAttribute(3, 0));
  EXPECT_ATTRIBUTES(first, 5, 1, 50, makeAttribute(7, 0));
  EXPECT_SCREEN_READS(snap("second"), {{7, " Priority (A to E): AAAA"},
                                       {9, "    Entering Weekly Job from Future file:"},
                                       {11, "       Effective  7- 8-87   (Job entered  6- 1-87)"},
                                       {13, " Priority (A to E):"}});
  EXPECT_SCREEN_CONTAINS(snap("menu"), "Effective  7-22-87");
  EXPECT_SCREEN_CONTAINS(snap("menu"), "CURRENT ORVANTE");
  EXPECT_EQ(backend.bells(), 4);

  EXPECT_EQ(current(), currentHead(kSavedToday, 5, 0) + kFirstJob +
                           currentJobLines(1, 3, 1, " 6- 1-87", "Water the plants") +
                           currentJobLines(1, 3, 2, " 6- 1-87", "Water the plants") +
                           currentJobLines(1, 3, 3, " 6- 1-87", "Water the plants") +
                           currentJobLines(1, 3, 4, " 6- 1-87", "Water the plants"));
  FixtureFutureJob moved = weekly;
  moved.date = " 7-29-87";
  EXPECT_EQ(future(), futureFile(" 7-29-87", 2, 0, {futureRecord(moved)}));
}

struct StepCase {
  const char* name;
  int kind;
  const char* due;
  const char* today;
  const char* next;
};

TEST_F(Activation, ARecurringJobMovesOnByItsStepFromItsOwnDate) {
  const StepCase cases[] = {
      {"bi-weekly", 3, " 2-20-87", "02-20-1987", " 3- 6-87"},
      {"weekly over the year end", 2, "12-28-87", "12-28-1987", " 1- 4-88"},
      {"quarterly", 5, "11-15-87", "11-15-1987", " 2-15-88"},
      {"semi-annual", 6, " 8- 1-87", "08-01-1987", " 2- 1-88"},
      {"annual", 7, " 2-28-87", "02-28-1987", " 2-28-88"},
      {"monthly from the 31st", 4, " 1-31-87", "01-31-1987", " 2-31-87"},
      {"monthly into 2000", 4, "12-15-99", "12-15-1999", " 1-15-00"},
      {"annual into 2000", 7, " 6- 1-99", "06-01-1999", " 6- 1-00"},
      {"monthly in 2026", 4, "12-15-26", "12-22-2026", " 1-15-27"},
      {"weekly onto February 29", 2, " 2-22-28", "02-22-2028", " 2-29-28"},
      {"weekly over February 29", 2, " 2-24-28", "02-24-2028", " 3- 2-28"},
      {"bi-weekly over February 29", 3, " 2-17-28", "02-17-2028", " 3- 2-28"},
      {"weekly over February 28, 2027", 2, " 2-25-27", "02-25-2027", " 3- 4-27"},
      {"weekly over February 29, 2000", 2, " 2-24-00", "02-24-2000", " 3- 2-00"},
      {"annual from February 29", 7, " 2-29-28", "02-29-2028", " 2-29-29"},
      {"quarterly from November 30", 5, "11-30-27", "11-30-2027", " 2-30-28"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("CURDAT.OVT", storeWithOneJob());
    const FixtureFutureJob job{c.due, 16, " 6- 1-87", "Pay the rent", c.kind};
    writeFuture(futureFile(c.due, 2, 0, {futureRecord(job)}));
    RunOutcome outcome = run("<snap:asked>aX", c.today);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_SCREEN_CONTAINS(snap("asked"), std::string("       Effective ") + c.due);
    FixtureFutureJob moved = job;
    moved.date = c.next;
    EXPECT_EQ(future(), futureFile(c.next, 2, 0, {futureRecord(moved)}));
    EXPECT_NE(current().find(currentJobLines(1, 16, 1, " 6- 1-87", "Pay the rent")),
              std::string::npos);
  }
}

// A stored day past the month's end, as a month step leaves it or as earlier
// builds wrote it: due and shown on the month's last day, and the next step
// returns to the day itself. A date an earlier build moved on to the first
// of the next month is read as it is.
TEST_F(Activation, ADayPastTheMonthsEndIsDueOnItsLastDayAndTheStepReturnsToIt) {
  const struct {
    const char* stored;
    const char* dayBefore;
    const char* dueDay;
    const char* shown;
    const char* next;
  } cases[] = {
      {" 2-31-87", "02-27-1987", "02-28-1987", " 2-28-87", " 3-31-87"},
      {"02-31-27", "02-27-2027", "02-28-2027", "02-28-27", " 3-31-27"},
      {" 2-30-28", "02-28-2028", "02-29-2028", " 2-29-28", " 3-30-28"},
      {" 6-31-27", "06-29-2027", "06-30-2027", " 6-30-27", " 7-31-27"},
      {"03- 1-27", "02-28-2027", "03-01-2027", "03- 1-27", " 4- 1-27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    dir.write("CURDAT.OVT", storeWithOneJob());
    const FixtureFutureJob monthly{c.stored, 16, " 1- 2-87", "Read the meter", 4};
    const std::string file = futureFile(c.stored, 2, 0, {futureRecord(monthly)});
    writeFuture(file);
    RunOutcome early = run("<snap:menu>X", c.dayBefore);
    EXPECT_FALSE(early.scriptEnded);
    EXPECT_ROW(snap("menu"), 3, std::string(29, ' ') + "CURRENT ORVANTE");
    EXPECT_EQ(future(), file);

    run("<snap:asked>aX", c.dueDay);
    EXPECT_SCREEN_CONTAINS(
        snap("asked"), std::string("       Effective ") + c.shown + "   (Job entered  1- 2-87)");
    FixtureFutureJob moved = monthly;
    moved.date = c.next;
    EXPECT_EQ(future(), futureFile(c.next, 2, 0, {futureRecord(moved)}));
  }
}

// Whole runs of orv on chosen days: what each start enters, what it shows,
// and the date the record is left with.
struct RunDay {
  const char* today;
  std::vector<const char*> shown;  // the effective dates entered, in order
  const char* left;                // the record's date afterwards
};

class ActivationRuns : public Activation {
 protected:
  void runDays(const FixtureFutureJob& job, const std::vector<RunDay>& days) {
    writeFuture(futureFile(job.date, 2, 0, {futureRecord(job)}));
    for (const RunDay& day : days) {
      SCOPED_TRACE(day.today);
      dir.write("CURDAT.OVT", storeWithOneJob());
      // Each job's priority is asked with its effective date the last one shown.
      std::string keys;
      for (std::size_t i = 0; i < day.shown.size(); ++i) {
        keys += "<snap:job" + std::to_string(i) + ">a";
      }
      RunOutcome outcome = run(keys + "X", day.today);
      EXPECT_FALSE(outcome.scriptEnded);
      for (std::size_t i = 0; i < day.shown.size(); ++i) {
        const TextPage& asked = snap("job" + std::to_string(i));
        EXPECT_EQ(asked.cursor.row >= 2 ? cells(asked, asked.cursor.row - 2, 1, 25) : "",
                  std::string("       Effective ") + day.shown[i])
            << "entered on " << day.shown[i];
      }
      EXPECT_EQ(backend.bells(), static_cast<int>(day.shown.size())) << "one bell a job";
      FixtureFutureJob left = job;
      left.date = day.left;
      EXPECT_EQ(future(), futureFile(day.left, 2, 0, {futureRecord(left)}));
    }
  }
};

TEST_F(ActivationRuns, AWeeklyThursdayJobStaysOnThursdaysOverFebruaryTwentyNinth2028) {
  runDays({" 2-17-28", 16, " 1- 2-28", "Team notes", 2},
          {{"02-17-2028", {" 2-17-28"}, " 2-24-28"},
           {"02-23-2028", {}, " 2-24-28"},
           {"02-24-2028", {" 2-24-28"}, " 3- 2-28"},
           {"03-01-2028", {}, " 3- 2-28"},
           {"03-23-2028", {" 3- 2-28", " 3- 9-28", " 3-16-28", " 3-23-28"}, " 3-30-28"},
           {"03-29-2028", {}, " 3-30-28"}});
}

TEST_F(ActivationRuns, AMonthlyJobOfTheThirtyFirstComesOnEachMonthsLastDayThroughAYear) {
  std::vector<RunDay> days;
  const char* lastDays[] = {" 1-31-27", " 2-28-27", " 3-31-27", " 4-30-27", " 5-31-27",
                            " 6-30-27", " 7-31-27", " 8-31-27", " 9-30-27", "10-31-27",
                            "11-30-27", "12-31-27", " 1-31-28", " 2-29-28"};
  const char* stored[] = {" 1-31-27", " 2-31-27", " 3-31-27", " 4-31-27", " 5-31-27",
                          " 6-31-27", " 7-31-27", " 8-31-27", " 9-31-27", "10-31-27",
                          "11-31-27", "12-31-27", " 1-31-28", " 2-31-28", " 3-31-28"};
  std::vector<std::string> todays;
  for (const char* last : lastDays) {
    DateParts day = parseDateText(last);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day.month, day.day - 1, fullYear(day.year));
    todays.push_back(text);
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day.month, day.day, fullYear(day.year));
    todays.push_back(text);
  }
  for (std::size_t i = 0; i < std::size(lastDays); ++i) {
    days.push_back({todays[2 * i].c_str(), {}, stored[i]});
    days.push_back({todays[2 * i + 1].c_str(), {lastDays[i]}, stored[i + 1]});
  }
  runDays({" 1-31-27", 16, " 1- 2-27", "Pay the rent", 4}, days);
}

TEST_F(ActivationRuns, AnAnnualJobOfFebruaryTwentyNinthComesOnTheTwentyEighthInCommonYears) {
  runDays({" 2-29-28", 16, " 1- 2-28", "Leap day party", 7},
          {{"02-29-2028", {" 2-29-28"}, " 2-29-29"},
           {"02-27-2029", {}, " 2-29-29"},
           {"02-28-2029", {" 2-28-29"}, " 2-29-30"},
           {"03-01-2031", {" 2-28-30", " 2-28-31"}, " 2-29-32"},
           {"02-28-2032", {}, " 2-29-32"},
           {"02-29-2032", {" 2-29-32"}, " 2-29-33"}});
}

TEST_F(Activation, AOneTimeJobIsEnteredOnceAndItsRecordDeleted) {
  const FixtureFutureJob once{" 7-20-87", 16, " 7- 2-87", "Renew the passport", 1};
  writeFuture(futureFile(" 7-20-87", 2, 0, {futureRecord(once)}));
  run("<snap:asked>cX");
  EXPECT_ROW(snap("asked"), 3, "    Entering Job from Future file:");
  EXPECT_EQ(future(), futureFile("12-31-99", 0, 1, {deletedFutureRecord(once)}));
  EXPECT_EQ(current(), currentHead(kSavedToday, 2, 0) + kFirstJob +
                           currentJobLines(1, 16, 3, " 7- 2-87", "Renew the passport"));
}

// A damaged entry date in a future record would make the saved store one
// that the next start refuses: the job comes in entered today instead.
TEST_F(Activation, AnEntryDateThatIsNoDateBecomesTodays) {
  const FixtureFutureJob damaged{" 7-20-87", 16, "ab-cd-ef", "Renew the passport", 1};
  writeFuture(futureFile(" 7-20-87", 2, 0, {futureRecord(damaged)}));
  RunOutcome outcome = run("cX");
  EXPECT_EQ(outcome.status, 0) << outcome.exitMessage;
  EXPECT_EQ(current(), currentHead(kSavedToday, 2, 0) + kFirstJob +
                           currentJobLines(1, 16, 3, " 7-22-87", "Renew the passport"));
  RunOutcome again = run("X");
  EXPECT_EQ(again.status, 0) << again.exitMessage;
}

TEST_F(Activation, AStepPastTheLastYearDeletesTheJobKeepingItsDescription) {
  const FixtureFutureJob annual{" 6- 1-84", 16, " 6- 1-83", "Service the boiler", 7};
  writeFuture(futureFile(" 6- 1-84", 2, 0, {futureRecord(annual)}));
  run("aX", "06-01-2084");
  FixtureFutureJob gone = annual;
  gone.date = "00-00-00";
  EXPECT_EQ(future(), futureFile("12-31-99", 0, 0, {futureRecord(gone)}));
}

TEST_F(Activation, OnEqualDatesTheHigherRecordIsEnteredFirst) {
  const FixtureFutureJob earlier{" 7-10-87", 16, " 7- 1-87", "Added first", 1};
  const FixtureFutureJob later{" 7-10-87", 16, " 7- 2-87", "Added second", 1};
  writeFuture(futureFile(" 7-10-87", 3, 0, {futureRecord(earlier), futureRecord(later)}));
  run("<snap:first>abX");
  EXPECT_SCREEN_CONTAINS(snap("first"), "        - Added second");
  EXPECT_EQ(current(), currentHead(kSavedToday, 3, 0) + kFirstJob +
                           currentJobLines(1, 16, 1, " 7- 2-87", "Added second") +
                           currentJobLines(1, 16, 2, " 7- 1-87", "Added first"));
}

// The header of a file with no live job reads "12-31-99" and record 0; the
// same date with a record number is a real job of December 31, 1999, which
// comes due like any other, and the jobs after it follow.
TEST_F(Activation, AJobOfDecemberThirtyFirst1999IsEnteredAndTheJobsAfterItFollow) {
  const FixtureFutureJob newYearsEve{"12-31-99", 16, "12- 1-99", "Count down", 1};
  const FixtureFutureJob january{" 1-15-00", 16, "12- 1-99", "Pay the January bill", 1};
  writeFuture(futureFile("12-31-99", 2, 0, {futureRecord(newYearsEve), futureRecord(january)}));
  RunOutcome outcome = run("<snap:first>a<snap:second>bX", "01-20-2000");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_SCREEN_CONTAINS(snap("first"), "       Effective 12-31-99   (Job entered 12- 1-99)");
  EXPECT_SCREEN_CONTAINS(snap("second"), "       Effective  1-15-00   (Job entered 12- 1-99)");
  EXPECT_EQ(current(), currentHead("\"01-20-2000\",\"12:00:00\"", 3, 0) + kFirstJob +
                           currentJobLines(1, 16, 1, "12- 1-99", "Count down") +
                           currentJobLines(1, 16, 2, "12- 1-99", "Pay the January bill"));
  EXPECT_EQ(future(), futureFile("12-31-99", 0, 2,
                                 {deletedFutureRecord(newYearsEve), deletedFutureRecord(january)}));
}

// The header reaches the disk only at a maintenance pass: when orv was cut off
// after a record changed (an edit, or a recurring job moved on during
// activation), the header still names the record with its old date. The
// record's own date counts; the job is not entered again.
TEST_F(Activation, AHeaderThatNamesARecordByAnOldDateIsBroughtUpToDateFirst) {
  const FixtureFutureJob moved{" 8-10-87", 16, " 7- 1-87", "Moved to August", 2};
  writeFuture(futureFile(" 7-10-87", 2, 0, {futureRecord(moved)}));
  RunOutcome outcome = run("<snap:menu>X");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_ROW(snap("menu"), 3, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_EQ(current(), storeWithOneJob());
  EXPECT_EQ(future(), futureFile(" 8-10-87", 2, 0, {futureRecord(moved)}));

  const FixtureFutureJob weekly{" 7-29-87", 16, " 7- 1-87", "Water the plants", 2};
  const FixtureFutureJob due{" 7-20-87", 16, " 7- 2-87", "Due on the 20th", 1};
  writeFuture(futureFile(" 7-22-87", 2, 0, {futureRecord(weekly), futureRecord(due)}));
  run("<snap:asked>aX");
  EXPECT_SCREEN_CONTAINS(snap("asked"), "Due on the 20th");
  EXPECT_EQ(current(), currentHead(kSavedToday, 2, 0) + kFirstJob +
                           currentJobLines(1, 16, 1, " 7- 2-87", "Due on the 20th"));
  EXPECT_EQ(future(),
            futureFile(" 7-29-87", 2, 1, {futureRecord(weekly), deletedFutureRecord(due)}));
}

// A job added (or deferred) in a run that was cut off before its exit: the
// record is in the file, the header still says no job is due.
TEST_F(Activation, AJobAppendedInARunThatWasCutOffComesDueAllTheSame) {
  const FixtureFutureJob added{" 7-20-87", 16, " 7-13-87", "Added before the power cut", 1};
  writeFuture(futureFile("12-31-99", 0, 0, {futureRecord(added)}));
  RunOutcome outcome = run("<snap:asked>cX");
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_ROW(snap("asked"), 4, "         - Added before the power cut");
  EXPECT_EQ(current(), currentHead(kSavedToday, 2, 0) + kFirstJob +
                           currentJobLines(1, 16, 3, " 7-13-87", "Added before the power cut"));
  EXPECT_EQ(future(), futureFile("12-31-99", 0, 1, {deletedFutureRecord(added)}));

  // Cut off after a one-time job was entered and its record deleted: the
  // header still names the deleted record.
  const FixtureFutureJob next{" 7-21-87", 16, " 7-14-87", "Due the day after", 1};
  writeFuture(futureFile(" 7-20-87", 2, 1, {deletedFutureRecord(added), futureRecord(next)}));
  run("<snap:next>dX");
  EXPECT_ROW(snap("next"), 4, "         - Due the day after");
  EXPECT_EQ(future(),
            futureFile("12-31-99", 0, 2, {deletedFutureRecord(added), deletedFutureRecord(next)}));

  const FixtureFutureJob later{" 9- 1-87", 16, " 7-13-87", "Not yet due", 1};
  writeFuture(futureFile("12-31-99", 0, 0, {futureRecord(later)}));
  run("X");
  EXPECT_EQ(future(), futureFile(" 9- 1-87", 2, 0, {futureRecord(later)}))
      << "the header names the job from now on";
}

TEST_F(Activation, AJobNotYetDueLeavesTheMenuUnderTheTitleLine) {
  const std::string file =
      futureFile(" 7-23-87", 2, 0, {futureRecord({" 7-23-87", 16, " 7- 1-87", "Tomorrow", 1})});
  writeFuture(file);
  run("<snap:menu>X");
  EXPECT_ROW(snap("menu"), 3, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_EQ(backend.bells(), 0);
  EXPECT_EQ(future(), file);
}

TEST_F(Activation, AFullTableStopsActivationAndLeavesTheRestDue) {
  writeStore(storeWith({}, numberedJobs(49)));
  const FixtureFutureJob first{" 7-10-87", 16, " 7- 1-87", "First due", 1};
  const FixtureFutureJob second{" 7-15-87", 16, " 7- 1-87", "Second due", 1};
  writeFuture(futureFile(" 7-10-87", 2, 0, {futureRecord(first), futureRecord(second)}));
  RunOutcome outcome = run("a<snap:full>x<snap:list>X");
  EXPECT_FALSE(outcome.scriptEnded);

  const TextPage& full = snap("full");
  EXPECT_SCREEN_CONTAINS(full, "Second due");
  EXPECT_SCREEN_CONTAINS(full, " NO MORE ROOM. MAX=50  GO DO ONE!");
  EXPECT_SCREEN_CONTAINS(full, "After Removing/Deferring a job, eXit and restart program");
  EXPECT_SCREEN_CONTAINS(full, "Hit any key to proceed");
  const TextPage& list = snap("list");
  EXPECT_EQ(cells(list, 1, 11, 33), "****CURRENT ORVANTE****");
  EXPECT_EQ(cells(list, 4, 23, 28), "Job 01") << "the list from its first row";
  EXPECT_EQ(rowOf(list, 25),
            "1-List  2-Add  3-Edit  4-Remove  5-Defer  6-eXit  F-Future  H-History  ?-help");

  EXPECT_EQ(future(),
            futureFile(" 7-15-87", 3, 1, {deletedFutureRecord(first), futureRecord(second)}));
  CurrentJobs saved = loadCurrentJobs(dir.file("CURDAT.OVT"));
  ASSERT_EQ(saved.count, 50);
  EXPECT_EQ(saved.job(50).description, description("First due"));
}

TEST_F(Activation, AHangUpAtAPriorityKeepsEveryJobExactlyOnce) {
  const FixtureFutureJob first{" 7-10-87", 16, " 7- 1-87", "First due", 1};
  const FixtureFutureJob second{" 7-15-87", 16, " 7- 1-87", "Second due", 1};
  writeFuture(futureFile(" 7-10-87", 2, 0, {futureRecord(first), futureRecord(second)}));
  RunOutcome cut = run("a<HUP>");
  EXPECT_FALSE(cut.scriptEnded);
  EXPECT_EQ(current(), currentHead(kSavedToday, 2, 0) + kFirstJob +
                           currentJobLines(1, 16, 1, " 7- 1-87", "First due"));
  EXPECT_EQ(future(),
            futureFile(" 7-15-87", 3, 1, {deletedFutureRecord(first), futureRecord(second)}));

  run("<snap:again>bX");
  EXPECT_SCREEN_CONTAINS(snap("again"), "Second due");
  EXPECT_EQ(current(), currentHead(kSavedToday, 3, 0) + kFirstJob +
                           currentJobLines(1, 16, 1, " 7- 1-87", "First due") +
                           currentJobLines(1, 16, 2, " 7- 1-87", "Second due"));
}

// The job is saved with the current jobs before its future record changes:
// when that save fails the job stays due in the future file.
TEST_F(Activation, AFailedSaveOfTheCurrentJobsLeavesTheDueJobInTheFutureFile) {
  const FixtureFutureJob once{" 7-20-87", 16, " 7- 2-87", "Renew the passport", 1};
  const std::string file = futureFile(" 7-20-87", 2, 0, {futureRecord(once)});
  writeFuture(file);
  RunOutcome outcome;
  {
    FileSizeLimit limit(200);  // the future file's 150 bytes fit, the store does not
    outcome = run("aX");
  }
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.exitMessage.find("CURDAT.OVT"), std::string::npos) << outcome.exitMessage;
  EXPECT_EQ(future(), file);
  EXPECT_EQ(current(), storeWithOneJob());
}

// A save that fails after the first of two jobs was brought in says so: the
// first is kept (the next start puts it in the files), the second is still
// due and offered again, and neither is there twice.
TEST_F(Activation, AFailedSaveOfTheSecondJobKeepsTheFirstAndOffersTheSecondAgain) {
  const FixtureFutureJob first{" 7-20-87", 16, " 7- 2-87", "Renew the passport", 1};
  const FixtureFutureJob second{" 7-21-87", 16, " 7- 2-87", "Book the ferry", 1};
  writeFuture(futureFile(" 7-20-87", 2, 0, {futureRecord(first), futureRecord(second)}));
  RunOutcome outcome;
  {
    FileSizeLimit limit(1300);  // the journal takes the first job, not the second
    outcome = run("abX");
  }
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.exitMessage.find("the jobs entered before it are saved"), std::string::npos)
      << outcome.exitMessage;
  EXPECT_EQ(outcome.exitMessage.find("held before this run"), std::string::npos)
      << outcome.exitMessage;

  forgetHandedOverReservation();
  outcome = run("<snap:again>cX");
  EXPECT_SCREEN_CONTAINS(snap("again"), "Book the ferry");
  CurrentJobs jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  std::vector<std::string> descriptions;
  for (int slot = 1; slot <= jobs.count; ++slot) descriptions.push_back(jobs.job(slot).description);
  EXPECT_EQ(descriptions, (std::vector<std::string>{fitDescription("Call the printer man"),
                                                    fitDescription("Renew the passport"),
                                                    fitDescription("Book the ferry")}));
}

}  // namespace
}  // namespace orvante::test
