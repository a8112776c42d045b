// A hang-up (the terminal closed, or SIGTERM) while a new future job is typed
// in or its date picked: the job typed so far stays as a current job, saved
// with the current jobs, until its future record is written; and a hang-up
// while a current job is deferred leaves it a live current job.
#include <gtest/gtest.h>

#include "orv/exit_paths.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

const std::string kSavedBefore = "\"07-20-1987\",\"09:30:00\"";
const std::string kSavedToday = "\"07-22-1987\",\"12:00:00\"";
const std::string kRoofLines = currentJobLines(1, 1, 2, "07-01-87", "Fix the roof");
const FixtureFutureJob kRent{" 8-15-87", 1, " 7- 1-87", "Pay the rent", 1};
const std::string kRentFile = futureFile(" 8-15-87", 2, 0, {futureRecord(kRent)});

// CURDAT.OVT's head with the functions Home and Work, and any more names.
std::string storeHead(const std::string& savedAt, int records,
                      const std::vector<std::string>& moreFunctions = {}) {
  std::string head = currentHead(savedAt, records, 0);
  std::vector<std::string> names = {"Home", "Work"};
  names.insert(names.end(), moreFunctions.begin(), moreFunctions.end());
  for (const std::string& name : names) {
    head.replace(head.find("\"xxxxxx\""), 8, "\"" + name + "\"");
  }
  return head;
}

class FutureHangUp : public FutureRunTest {
 protected:
  void SetUp() override {
    FutureRunTest::SetUp();
    writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
    writeFuture(kRentFile);
  }
  void writeStoreBytes(const std::string& bytes) { dir.write("CURDAT.OVT", bytes); }

  // The run ends at the hang-up, before the script does.
  void hangUp(std::string_view keys) {
    RunOutcome outcome = run(keys);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, kExitHangUp);
  }
  // The next start lists the job.
  void expectListedAtNextStart(const std::string& text) {
    run("<Enter><snap:list>X");
    ASSERT_TRUE(backend.hasSnapshot("list")) << dump(backend.lastPage());
    EXPECT_SCREEN_CONTAINS(snap("list"), text);
  }
};

// Every key wait of a new future job before its record is written: the job
// is kept as typed so far, its function as chosen so far (none when not yet
// asked), priority E and today's entry date; the future file is untouched.
TEST_F(FutureHangUp, AHangUpBeforeTheRecordIsWrittenKeepsTheJobAsACurrentJob) {
  struct Case {
    const char* keys;
    int functionSlot;  // of the kept job
    const char* kept;  // its description
    std::vector<std::string> newFunctions = {};
  };
  const Case cases[] = {
      // Typing the description.
      {"F2Pay the gas bill<HUP>", 16, "Pay the gas bill"},
      {"F2Pay the gas billx<BS><Home>Re<HUP>", 16, "Rey the gas bill"},
      // At the function question, in the new-function dialogue.
      {"F2Pay the gas bill<Enter><HUP>", 16, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter><Enter>y<HUP>", 16, "Pay the gas bill"},
      // In the picker: the offer, its confirmation, the month, day and year.
      {"F2Pay the gas bill<Enter>w<HUP>", 2, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter><Esc><HUP>", 16, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter><Enter>yCar<Enter><HUP>", 3, "Pay the gas bill", {"Car"}},
      {"F2Pay the gas bill<Enter>h3<Enter><HUP>", 1, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter>h<Enter>n<HUP>", 1, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter>ha<HUP>", 1, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter>hau1<HUP>", 1, "Pay the gas bill"},
      {"F2Pay the gas bill<Enter>hau15<Enter><HUP>", 1, "Pay the gas bill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
    writeFuture(kRentFile);
    hangUp(c.keys);
    EXPECT_EQ(current(), storeHead(kSavedToday, 2, c.newFunctions) + kRoofLines +
                             currentJobLines(1, c.functionSlot, 5, " 7-22-87", c.kept));
    EXPECT_EQ(future(), kRentFile);
    expectListedAtNextStart(c.kept);
  }
}

// A description still blank at the hang-up keeps nothing.
TEST_F(FutureHangUp, ABlankDescriptionKeepsNothing) {
  for (const char* keys : {"F2<HUP>", "F2   <HUP>", "F2Pay<BS><BS><BS><HUP>"}) {
    SCOPED_TRACE(keys);
    writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
    writeFuture(kRentFile);
    hangUp(keys);
    EXPECT_EQ(current(), storeHead(kSavedBefore, 1) + kRoofLines);
    EXPECT_EQ(future(), kRentFile);
  }
}

// Once the record is written the job is in the future file and nowhere else;
// a new add after it starts from nothing (no description, no function).
TEST_F(FutureHangUp, AHangUpAfterTheRecordIsWrittenAddsNoCurrentJob) {
  const std::string gasRecord = futureRecord({" 7-29-87", 2, " 7-22-87", "Pay the gas bill", 1});
  const std::string futureAfter = futureFile(" 7-29-87", 3, 0, {futureRecord(kRent), gasRecord});

  hangUp("F2Pay the gas bill<Enter>w<Enter>y<HUP>");
  EXPECT_EQ(current(), storeHead(kSavedBefore, 1) + kRoofLines);
  EXPECT_EQ(future(), futureAfter);

  writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
  writeFuture(kRentFile);
  hangUp("F2Pay the gas bill<Enter>w<Enter>y2Water the plants<HUP>");
  EXPECT_EQ(current(), storeHead(kSavedToday, 2) + kRoofLines +
                           currentJobLines(1, 16, 5, " 7-22-87", "Water the plants"));
  EXPECT_EQ(future(), futureAfter);
  expectListedAtNextStart("Water the plants");

  writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
  writeFuture(kRentFile);
  hangUp("F2Pay the gas bill<Enter>w<Enter>y2<HUP>");
  EXPECT_EQ(current(), storeHead(kSavedBefore, 1) + kRoofLines);
  EXPECT_EQ(future(), futureAfter);
}

// A full table has no room for the job: the 50 jobs are saved as they were
// and none more.
TEST_F(FutureHangUp, AFullTableKeepsOnlyItsFiftyJobs) {
  std::string jobs;
  for (int n = 1; n <= kMaxJobs; ++n) {
    jobs += currentJobLines(1, 1, 2, "07-01-87", numberedDescription(n));
  }
  writeStoreBytes(storeHead(kSavedBefore, kMaxJobs) + jobs);
  for (const char* keys : {"F2Pay the gas bill<HUP>", "F2Pay the gas bill<Enter>w<HUP>"}) {
    SCOPED_TRACE(keys);
    hangUp(keys);
    EXPECT_EQ(current(), storeHead(kSavedBefore, kMaxJobs) + jobs);
    EXPECT_EQ(future(), kRentFile);
  }
}

// A hang-up in the picker of a deferral: the job was not deferred, it stays
// live on the list and the future file is untouched.
TEST_F(FutureHangUp, AHangUpWhileDeferringLeavesTheJobCurrent) {
  for (const char* keys :
       {"<Enter>5<Enter><snap:at><HUP>", "<Enter>5<Enter><Enter><snap:at><HUP>",
        "<Enter>5<Enter>au1<snap:at><HUP>", "<Enter>5<Enter>au15<Enter><snap:at><HUP>"}) {
    SCOPED_TRACE(keys);
    writeStoreBytes(storeHead(kSavedBefore, 1) + kRoofLines);
    writeFuture(kRentFile);
    hangUp(keys);
    EXPECT_SCREEN_CONTAINS(snap("at"), "Defering the following job to Future Orvante");
    EXPECT_EQ(current(), storeHead(kSavedBefore, 1) + kRoofLines);
    EXPECT_EQ(future(), kRentFile);
    expectListedAtNextStart("Fix the roof");
  }
}

}  // namespace
}  // namespace orvante::test
