// Whole ORV runs, from start-up through the command loop to the way out: a
// hang-up at a key wait, and the hand-overs H and S from the job list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orv/exit_paths.h"
#include "orv/orv.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

const std::string kJobLines =
    crlfLines({"1,16,2,\" 7-20-87\"", description("Call the printer man")});
const std::string kListCommandLine =
    "1-List  2-Add  3-Edit  4-Remove  5-Defer  6-eXit  F-Future  H-History  ?-help";

class WholeOrvRun : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetHandedOverReservation();
    dir.write("CURDAT.OVT", storeWithOneJob());
    dir.write("FUTDAT.OVT", emptyFutureFile());
  }
  void TearDown() override { forgetHandedOverReservation(); }

  RunOutcome run(HeadlessBackend& backend) { return runProgram(runOrv, backend); }

  TempDataDir dir;
};

TEST_F(WholeOrvRun, HangUpAfterFlippingTheOrderSavesItAndEnds) {
  HeadlessBackend backend = backendFor(dir, "8<HUP>X");
  RunOutcome outcome = run(backend);
  EXPECT_FALSE(outcome.scriptEnded);
  EXPECT_EQ(outcome.status, kExitHangUp);
  EXPECT_EQ(backend.keysLeft(), 1) << "nothing was read after the hang-up";
  EXPECT_EQ(dir.read("CURDAT.OVT"), currentHead("\"07-22-1987\",\"12:00:00\"", 1, 1) + kJobLines);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), emptyFutureFile());
  EXPECT_TRUE(backend.startedPrograms().empty());
}

// The save at a hang-up fails (a file-size limit smaller than the store): the
// old file stays, and the run ends with the message that says so, printed
// once the terminal is given back (after SIGTERM the user is still there).
TEST_F(WholeOrvRun, AFailedSaveAtAHangUpIsReported) {
  std::string store = currentHead("\"07-20-1987\",\"09:30:00\"", 30, 0);
  for (int job = 1; job <= 30; ++job) {
    store += crlfLines({"1,16,2,\" 7-20-87\"", description("Job " + std::to_string(job))});
  }
  dir.write("CURDAT.OVT", store);
  HeadlessBackend backend = backendFor(dir, "8<HUP>");
  RunOutcome outcome;
  {
    FileSizeLimit limit(512);
    outcome = run(backend);
  }
  EXPECT_EQ(outcome.status, kExitHangUp);
  EXPECT_EQ(dir.read("CURDAT.OVT"), store);
  EXPECT_NE(
      outcome.exitMessage.find("The current jobs could not be saved to " + dir.file("CURDAT.OVT")),
      std::string::npos)
      << outcome.exitMessage;
  EXPECT_NE(outcome.exitMessage.find("File too large"), std::string::npos) << outcome.exitMessage;
}

TEST_F(WholeOrvRun, HangUpWithNothingChangedLeavesEveryFileAsItWas) {
  for (const char* keys : {"<HUP>", "<Enter><HUP>", "<Enter>4<Esc><HUP>", "1C<HUP>"}) {
    SCOPED_TRACE(keys);
    forgetHandedOverReservation();
    auto before = dataFilesOf(dir);
    HeadlessBackend backend = backendFor(dir, keys);
    RunOutcome outcome = run(backend);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, kExitHangUp);
    EXPECT_EQ(dataFilesOf(dir), before);
  }
}

// Commands left without a change write nothing, at once or at the exit:
// both job files keep their bytes (CURDAT.OVT its saved date and time). The
// history file a removal opens ahead is made when there is none, as ever.
TEST_F(WholeOrvRun, CommandsLeftWithoutAChangeWriteNothing) {
  const char* cases[] = {
      "<Enter>4<Enter><Esc> X",  // Remove, then Esc at its question
      "<Enter>4<Esc>X",          // Remove, Esc on the bar
      "<Enter>5<Enter><Esc>X",   // Defer, Esc in the date picker
      "<F10><Enter>X",           // the colours, none changed
  };
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    forgetHandedOverReservation();
    const std::string store = dir.read("CURDAT.OVT");
    const std::string future = dir.read("FUTDAT.OVT");
    HeadlessBackend backend = backendFor(dir, keys);
    RunOutcome outcome = run(backend);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(dir.read("CURDAT.OVT"), store);
    EXPECT_EQ(dir.read("FUTDAT.OVT"), future);
  }
}

// A hang-up (the terminal closed, or SIGTERM) in the middle of adding a job,
// after an earlier change: the job typed so far is saved with the earlier
// change, its function as chosen so far, priority E when not yet given and
// today's date; a description still blank adds nothing.
TEST_F(WholeOrvRun, HangUpHalfwayThroughAnAddKeepsTheJobBeingTyped) {
  const std::string kPainted = description("Paint the fence");
  struct Case {
    const char* keys;
    std::string jobLines;  // the second record, when there is one
    int functions;         // names in use afterwards
  };
  const Case cases[] = {
      {"8"
       "2Paint the fence<HUP>",
       crlfLines({"1,16,5,\" 7-22-87\"", kPainted}), 0},
      {"8"
       "2Paint the fence<Enter><HUP>",
       crlfLines({"1,16,5,\" 7-22-87\"", kPainted}), 0},
      {"8"
       "2Paint the fence<Enter><Enter>yHome<Enter><HUP>",
       crlfLines({"1,1,5,\" 7-22-87\"", kPainted}), 1},
      {"8"
       "2Paint the fence<Enter><Esc><HUP>",
       crlfLines({"1,16,5,\" 7-22-87\"", kPainted}), 0},
      {"8"
       "2<HUP>",
       "", 0},
      {"8"
       "2   <HUP>",
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    forgetHandedOverReservation();
    dir.write("CURDAT.OVT", storeWithOneJob());
    HeadlessBackend backend = backendFor(dir, c.keys);
    EXPECT_EQ(run(backend).status, kExitHangUp);

    std::string saved = dir.read("CURDAT.OVT");
    int records = c.jobLines.empty() ? 1 : 2;
    std::string head = currentHead("\"07-22-1987\",\"12:00:00\"", records, 1);
    if (c.functions == 1) head.replace(head.find("\"xxxxxx\""), 8, "\"Home\"");
    EXPECT_EQ(saved, head + kJobLines + c.jobLines);

    // And it loads again as a job like any other.
    forgetHandedOverReservation();
    HeadlessBackend next = backendFor(dir, "<Enter><snap:list>X");
    EXPECT_EQ(run(next).status, 0);
    ASSERT_TRUE(next.hasSnapshot("list")) << dump(next.lastPage());
    EXPECT_SCREEN_CONTAINS(next.snapshot("list"), "Call the printer man");
    if (!c.jobLines.empty()) {
      EXPECT_SCREEN_CONTAINS(next.snapshot("list"), "Paint the fence");
    }
  }
}

TEST_F(WholeOrvRun, HistoryAndSequencerFromTheListSaveShowUpdatingOnRow23AndHandOver) {
  struct Case {
    const char* keys;
    const char* program;
    int savedOrder;  // -1: CURDAT.OVT untouched
  };
  const Case cases[] = {
      {"<Enter>H", "orvhist", -1},
      {"<Enter>s", "orvseq", -1},
      {"8h", "orvhist", 1},
      {"8S", "orvseq", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    forgetHandedOverReservation();
    dir.write("CURDAT.OVT", storeWithOneJob());
    auto before = dataFilesOf(dir);
    HeadlessBackend backend = backendFor(dir, c.keys);
    RunOutcome outcome = run(backend);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{c.program});
    EXPECT_NE(std::getenv("ORVANTE_LOCK_FD"), nullptr) << "the reservation goes with it";

    // Over the list as it stood.
    const TextPage& page = backend.lastPage();
    EXPECT_ROW(page, 1, "          ****CURRENT ORVANTE****");
    EXPECT_TEXT_AT(page, 4, 23, "Call the printer man");
    EXPECT_ROW(page, 23, "  File updating...");
    EXPECT_ROW(page, 25, kListCommandLine);

    if (c.savedOrder < 0) {
      EXPECT_EQ(dataFilesOf(dir), before);
    } else {
      EXPECT_EQ(dir.read("CURDAT.OVT"),
                currentHead("\"07-22-1987\",\"12:00:00\"", 1, c.savedOrder) + kJobLines);
      EXPECT_EQ(dir.read("FUTDAT.OVT"), emptyFutureFile());
    }
  }
}

}  // namespace
}  // namespace orvante::test
