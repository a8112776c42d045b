// The to-do sheet of the current jobs: key 7/P, the choice of jobs, the
// printer question, the sheet byte for byte, the empty entries, Escape, and a
// printer or a save that fails.
#include "orv/print_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "orv/orv.h"
#include "orv/printing.h"
#include "shared/console/printer.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/orv_print/expected_printout.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

constexpr std::uint8_t kRedOnBlack = 0x04;

// Jobs of two functions and no function, priorities A, C and E, in slots
// that the orders rearrange.
CurrentJobs mixedStore() {
  // Each job is a function slot, a priority and a text. Priorities 1, 3 and 5 print as AAAA, CC
  // and blanks. Two jobs share priority 1 and two share 3, so the expected sheets also show that
  // such ties keep the order of entry.
  return storeWith({"Home", "Work"}, {{2, 1, "Write report"},
                                      {1, 3, "Fix the roof"},
                                      {kNoFunction, 5, "Call the printer man"},
                                      {1, 1, "Paint the fence"},
                                      {2, 3, "File the invoices"}});
}

// A data directory holding the store and an empty future file.
void writeDataFiles(const TempDataDir& dir, const CurrentJobs& store) {
  // The saved date lies two days before the date of the runs, so a test that finds 07-22-1987 in
  // the file knows that the run wrote it again.
  writeCurrentFile(dir.file(kCurrentFileName), store, "07-20-1987", "09:30:00");
  writeEmptyFutureFile(dir.file(kFutureFileName));
}

// A group line opens each priority, the first one included. That makes three group lines and five
// jobs, 8 printed lines, far below 32, so the sheets with this body end with ten empty entries.
const std::vector<std::string> kByPriorityBody = {
    kGroupLine,
    sheetJob("AAAA", "Work", "Write report"),
    sheetJob("AAAA", "Home", "Paint the fence"),
    kGroupLine,
    sheetJob("CC", "Home", "Fix the roof"),
    sheetJob("CC", "Work", "File the invoices"),
    kGroupLine,
    sheetJob("", " ", "Call the printer man"),
};

TEST(PrintJobs, SevenEnterEnterPrintsTheSheetAndShowsTheListInTheSavedOrder) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeDataFiles(dir, mixedStore());
  // The snapshots catch the program while it waits: at the choice of jobs, at the printer question
  // and in the list. The X at the end leaves the program, which is why the script is not reported
  // as used up.
  HeadlessBackend backend = backendFor(dir, "7<snap:letter><Enter><snap:ready><Enter><snap:list>X");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_FALSE(outcome.scriptEnded);

  EXPECT_EQ(backend.printerBytes(), sheet("July 22, 1987", kByPriorityBody, 10));
  EXPECT_EQ(backend.printoutsFinished(), 1);

  const TextPage& letter = backend.snapshot("letter");
  EXPECT_ROW(letter, 2, " Current Functions are:");
  EXPECT_SCREEN_CONTAINS(letter, std::string(10, ' ') + "Type first letter, or ◄┘ for all: ");
  const TextPage& ready = backend.snapshot("ready");
  // The cursor still waits behind the printer question, so its row locates the question, and the
  // row above holds the answered choice, where Enter has been written out as All.
  int row = ready.cursor.row;
  EXPECT_TRUE(textAt(ready, row - 1, 11, "Type first letter, or ◄┘ for all: All")) << dump(ready);
  EXPECT_ROW(ready, row, " Printer ready?...Hit <Esc> to cancel, <Enter> to continue");
  // The question is 58 characters long with its leading blank, and the whole of it is red.
  EXPECT_ATTRIBUTES(ready, row, 1, 58, kRedOnBlack);

  const TextPage& list = backend.snapshot("list");
  EXPECT_ROW(list, 1, kListTitle);
  EXPECT_ROW(list, 4, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_ROW(list, 25, kCommandLine);
}

// The title: the month in full, the day in two columns, the full year.
struct TitleCase {
  // The date as the system gives it, month first, and the text expected after the name in the
  // title.
  const char* systemDate;
  const char* printed;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its date instead of
// the bytes of the struct.
inline std::ostream& operator<<(std::ostream& out, const TitleCase& c) {
  return out << c.systemDate;
}

class PrintoutTitle : public testing::TestWithParam<TitleCase> {};

// Checks the title line by itself, without a run; the helper title() supplies the control
// character and the name before the date.
TEST_P(PrintoutTitle, NamesTheMonthTheDayInTwoColumnsAndTheFullYear) {
  EXPECT_EQ(printoutTitleLine(todayFromSystemDate(GetParam().systemDate)),
            title(GetParam().printed));
}

// A day below 10 keeps its two columns by a second blank, as in "July  7, 1987". The years 2000
// and 2026 show that the century comes from the date and is not fixed.
INSTANTIATE_TEST_SUITE_P(Dates, PrintoutTitle,
                         testing::Values(TitleCase{"07-22-1987", "July 22, 1987"},
                                         TitleCase{"07-07-1987", "July  7, 1987"},
                                         TitleCase{"12-22-2026", "December 22, 2026"},
                                         TitleCase{"01-01-2000", "January  1, 2000"},
                                         TitleCase{"05-31-1999", "May 31, 1999"}));

TEST(PrintJobs, TheSheetOfADecember2026RunCarriesItsDate) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeDataFiles(dir, mixedStore());
  // The third argument sets the system date of the run. The letter p is used here in place of 7,
  // so this run covers the other key as well.
  HeadlessBackend backend = backendFor(dir, "p<Enter><Enter>X", "12-22-2026");
  runProgram(runOrv, backend);
  EXPECT_EQ(backend.printerBytes(), sheet("December 22, 2026", kByPriorityBody, 10));
}

// The sheet follows the store's saved order. Home has a job of priority A and one of C with no
// group line between them, because in this order just a change of function starts a group.
TEST(PrintJobs, FunctionOrderStartsABoxGroupAtEachFunction) {
  CurrentJobs store = mixedStore();
  store.sortOption = ListOrder::ByFunction;
  OrvFixture run(store);
  run.runLoop("7<Enter><Enter>");
  EXPECT_EQ(
      run.backend.printerBytes(),
      sheet("July 22, 1987",
            {kGroupLine, sheetJob("AAAA", "Home", "Paint the fence"),
             sheetJob("CC", "Home", "Fix the roof"), kGroupLine,
             sheetJob("AAAA", "Work", "Write report"), sheetJob("CC", "Work", "File the invoices"),
             kGroupLine, sheetJob("", " ", "Call the printer man")},
            10));
}

TEST(PrintJobs, OneFunctionPrintsItsJobsGroupedByPriority) {
  OrvFixture run(mixedStore());
  // The small w is accepted and shown as W. Work's two jobs have different priorities, so each
  // stands under a group line of its own.
  run.runLoop("7w<snap:ready><Enter>");
  EXPECT_SCREEN_CONTAINS(run.snapshot("ready"), "for all: W");
  EXPECT_EQ(run.backend.printerBytes(),
            sheet("July 22, 1987",
                  {kGroupLine, sheetJob("AAAA", "Work", "Write report"), kGroupLine,
                   sheetJob("CC", "Work", "File the invoices")},
                  10));
}

// Q begins neither Home nor Work. No job is chosen, so no group line is printed either, and a
// count of 0 printed lines gives the full ten entries.
TEST(PrintJobs, ALetterOfNoFunctionPrintsTheHeadingsAndTenEmptyEntries) {
  OrvFixture run(mixedStore());
  run.runLoop("7Q<Enter>");
  EXPECT_EQ(run.backend.printerBytes(), sheet("July 22, 1987", {}, 10));
}

TEST(PrintJobs, PriorityEPrintsFourBlanksInThePriorityColumn) {
  OrvFixture run(storeWith({"Home"}, {{1, 5, "Sweep the yard"}}));
  run.runLoop("7<Enter><Enter>");
  std::vector<std::string> lines = linesOf(run.backend.printerBytes());
  // Index 5 is the first job line: the title is 0, the three heading lines are 1 to 3 and the
  // group line is 4. The check keeps a shorter printout from being read past its end.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], "  " + blanks(4) + "     Home    " + fill("Sweep the yard", 55) + "|__|");
}

TEST(PrintJobs, TheEndAfterPrintingIsTheListInTheSavedOrderFromItsTop) {
  OrvFixture run(storeWith({"Home", "Work"}, numberedJobs(20, 2)));
  // Twenty jobs are more than the 18 rows of the list, so PgDn really moves the window before 7 is
  // pressed. Afterwards the top must be 1 again, and the first row shows a job of Work although
  // just Home was printed: the choice does not narrow the list.
  run.runLoop("<Enter><PgDn>7h<Enter><snap:list>");
  const TextPage& list = run.snapshot("list");
  EXPECT_EQ(run.state.currentOrder, ListOrder::ByPriority);
  EXPECT_EQ(run.state.window.top, 1);
  EXPECT_ROW(list, 4, jobRowText("AAAA", "Work", "Job 01"));
  EXPECT_ROW(list, 25, kCommandLine);
}

// Sheets whose job and group lines number L: 10 entries below 32, then
// 10 - (L - 32) / 2 with the half rounded up, none from 52 on.
struct EntryCase {
  int jobs;          // spread over the five priorities, so L = jobs + 5
  int printedLines;  // L
  int entries;
};

inline std::ostream& operator<<(std::ostream& out, const EntryCase& c) {
  return out << c.printedLines << " lines";
}

class EmptyEntries : public testing::TestWithParam<EntryCase> {};

// The remainder deals priorities 1 to 5 in turn: job 5 gets 5 and job 6 gets 1 again. From five
// jobs on all priorities occur, which adds five group lines, so 28 jobs make 33 printed lines.
CurrentJobs jobsOverFivePriorities(int count) {
  std::vector<FixtureJob> jobs;
  for (int n = 1; n <= count; ++n) jobs.push_back({1, (n - 1) % 5 + 1, numberedDescription(n)});
  return storeWith({"Home"}, jobs);
}

TEST_P(EmptyEntries, DependOnThePrintedLines) {
  const EntryCase& c = GetParam();
  // The count is first checked by itself and then in a real sheet, so a failure shows whether the
  // rule or the printing differs.
  EXPECT_EQ(emptyEntryCount(c.printedLines), c.entries);
  OrvFixture run(jobsOverFivePriorities(c.jobs));
  run.runLoop("7<Enter><Enter>");
  std::vector<std::string> lines = linesOf(run.backend.printerBytes());
  // Four lines of title and headings, the job and group lines, two lines for an entry and one for
  // the form feed. For 28 jobs this is 4 + 33 + 18 + 1 = 56.
  ASSERT_EQ(lines.size(), 4u + c.printedLines + 2u * c.entries + 1u);
  int entryLines = 0;
  // The comparison adds 1 or 0. Job lines also end in a box, but they never equal the whole entry
  // line, so they are not counted.
  for (const std::string& line : lines) entryLines += line == kEntryLine;
  EXPECT_EQ(entryLines, c.entries);
  EXPECT_EQ(lines.back(), kFormFeed);
}

// At 33 lines the half counts as 1 and leaves 9; at 34 the quotient is exactly 1, again 9; at 35
// it is 1.5, counted as 2, which leaves 8.
INSTANTIATE_TEST_SUITE_P(Counts, EmptyEntries,
                         testing::Values(EntryCase{26, 31, 10}, EntryCase{27, 32, 10},
                                         EntryCase{28, 33, 9},  // the half rounded up
                                         EntryCase{29, 34, 9}, EntryCase{30, 35, 8},
                                         EntryCase{35, 40, 6}, EntryCase{45, 50, 1},
                                         EntryCase{46, 51, 0},  // 10 - 9.5, rounded up
                                         EntryCase{47, 52, 0}, EntryCase{50, 55, 0}));

TEST(EmptyEntries, NeverFallBelowNone) {
  EXPECT_EQ(emptyEntryCount(0), 10);
  // Without a lower limit, 100 lines would give 10 - 34 = -24 entries.
  EXPECT_EQ(emptyEntryCount(100), 0);
}

// The question takes one key and tests it for Escape alone: n does not mean no, and 7 is not read
// as a new print command. A fresh fixture for each key starts with an empty printer stream.
TEST(PrintJobs, AnyKeyButEscapeAtThePrinterQuestionPrints) {
  for (const char* key : {"x", " ", "n", "7"}) {
    SCOPED_TRACE(key);
    OrvFixture run(mixedStore());
    run.runLoop(std::string("7<Enter>") + key);
    EXPECT_EQ(run.backend.printerBytes(), sheet("July 22, 1987", kByPriorityBody, 10));
  }
}

TEST(PrintJobs, EscapeAtThePrinterQuestionPrintsNothingButTheDataAreSaved) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeDataFiles(dir, mixedStore());
  // 8 flips the saved order: the store has changed.
  HeadlessBackend backend = backendFor(dir, "87<Enter><Esc><snap:list>");
  RunOutcome outcome = runProgram(runOrv, backend);
  // The script has no exit key, so this run stops when its keys are used up, while it is back in
  // the list. The store read next is therefore not the work of a normal exit.
  EXPECT_TRUE(outcome.scriptEnded);
  EXPECT_EQ(backend.printerBytes(), "");
  EXPECT_EQ(backend.printoutsFinished(), 0);
  CurrentFileHead head = readCurrentFileHead(dir.file(kCurrentFileName));
  EXPECT_EQ(head.sortOption, ListOrder::ByFunction);
  // The file was prepared with 07-20-1987, so this date and the flipped order together prove a new
  // save before the printout was cancelled.
  EXPECT_EQ(head.savedDate, "07-22-1987");
  EXPECT_ROW(backend.snapshot("list"), 4, jobRowText("AAAA", "Home", "Paint the fence"));
}

TEST(PrintJobs, TheSaveComesFirstAndClearsTheChangeMark) {
  OrvFixture run(mixedStore());
  run.state.jobs.unsavedChanges = true;
  // The keys stop at the choice of jobs. Whatever is on disk afterwards was written before that
  // question was answered.
  run.runLoop("7<snap:letter>");
  ASSERT_TRUE(run.backend.hasSnapshot("letter"));
  EXPECT_TRUE(run.dir.exists(kCurrentFileName)) << "saved before the question";
  EXPECT_FALSE(run.state.jobs.unsavedChanges);
  CurrentJobs saved = loadCurrentJobs(run.dir.file(kCurrentFileName));
  EXPECT_EQ(saved.count, 5);
}

// The fixture's directory starts without a store file, and the change mark is not set. A file
// found after printing would mean that the save ignored the mark.
TEST(PrintJobs, NothingChangedLeavesTheStoreUnwritten) {
  OrvFixture run(mixedStore());
  run.runLoop("7<Enter><Enter>");
  EXPECT_FALSE(run.dir.exists(kCurrentFileName));
}

// The printer of a terminal run behind the headless console: the stream is
// captured and also goes to a real printer (a printer file or a spooler).
class RealPrinterBackend : public RecordingBackend {
 public:
  // Takes the settings over for the printer that does the real output; the recording half needs
  // none of them.
  explicit RealPrinterBackend(PrinterSettings settings) : printer_(std::move(settings)) {}
  // Both halves get the same bytes, so a test can compare the recorded stream with the text the
  // real printer kept.
  void printerWrite(std::string_view bytes) override {
    RecordingBackend::printerWrite(bytes);
    printer_.write(bytes);
  }
  // The recording half still counts the finished printout, but its result is dropped. The real
  // printer's message is returned, so that its failure reaches the program.
  std::string printerFinish(std::string_view title) override {
    RecordingBackend::printerFinish(title);
    return printer_.finish(title);
  }

 private:
  Printer printer_;
};

// Collects the files whose names start with PRINTOUT-; rfind with position 0 matches just at the
// start. A directory is read in no fixed order, so callers first make sure that there is exactly
// one.
std::vector<std::filesystem::path> keptPrintouts(const TempDataDir& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("PRINTOUT-", 0) == 0) found.push_back(entry);
  }
  return found;
}

TEST(PrintJobs, AFailingPrinterSaysWhyAndWhereThePrintoutIsKeptAndLosesNothing) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeDataFiles(dir, mixedStore());
  // The parent directory does not exist, so the printer file cannot be opened, and the system's
  // own reason must turn up in the message.
  const std::string printerFile = dir.file("no-such-dir/printer.prn");
  RealPrinterBackend backend({printerFile, dir.prefix(), "lp"});
  // This backend is not made by backendFor, so the data directory and the keys have to be set
  // here.
  backend.setEnv("CAL", dir.prefix());
  // The 8 flips the order, which gives the save something to write. The y answers the printer
  // question, and the blank after the snapshot acknowledges the failure and lets the run go on to
  // the list.
  backend.keys("87<Enter>y<snap:failed> <snap:list>");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_TRUE(outcome.scriptEnded);

  auto kept = keptPrintouts(dir);
  ASSERT_EQ(kept.size(), 1u);
  std::string keptText = dir.read(kept[0].filename().string());
  // The kept file holds the stream as printoutText converts it, not the raw printer bytes, so the
  // recorded stream goes through the same conversion before the comparison.
  EXPECT_EQ(keptText, printoutText(backend.printerBytes()));
  EXPECT_NE(keptText.find("Paint the fence"), std::string::npos);

  const TextPage& failed = backend.snapshot("failed");
  // All 25 rows are joined into one text, so the parts of the message are found on whatever row
  // they stand.
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += rowOf(failed, row) + " ";
  EXPECT_NE(screen.find("Printing failed"), std::string::npos) << dump(failed);
  EXPECT_NE(screen.find(printerFile), std::string::npos) << dump(failed);
  EXPECT_NE(screen.find("No such file or directory"), std::string::npos) << dump(failed);
  EXPECT_NE(screen.find(kept[0].filename().string()), std::string::npos) << dump(failed);
  EXPECT_SCREEN_CONTAINS(failed, "Hit any key to continue");
  EXPECT_SCREEN_CONTAINS(failed, "for all: All");
  EXPECT_GE(backend.bells(), 1);
  // The key, character 13 and " Printing..." under the question.
  int question = 0;
  // The question's row depends on what was printed above it, so it is searched for. Zero stands
  // for not found and is ruled out before the row is used.
  for (int row = 1; row <= 25 && !question; ++row) {
    if (rowOf(failed, row).find("Printer ready?") != std::string::npos) question = row;
  }
  ASSERT_NE(question, 0) << dump(failed);
  EXPECT_ROW(failed, question,
             " Printer ready?...Hit <Esc> to cancel, <Enter> to continue"
             "y");
  EXPECT_ROW(failed, question + 1, " Printing...");

  // The order saved before printing, and the run goes on to the list.
  EXPECT_EQ(readCurrentFileHead(dir.file(kCurrentFileName)).sortOption, ListOrder::ByFunction);
  // The list's title shows that the failed printout did not end the run.
  EXPECT_ROW(backend.snapshot("list"), 1, kListTitle);
}

// Byte 127 is a character of a job's text (the house, as the screen shows
// it): the spooled text keeps it, as it keeps every other glyph.
TEST(PrintJobs, TheSpooledTextKeepsTheHouseCharacterOfAJob) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeDataFiles(dir, storeWith({"Home"}, {{1, 1, "Sell the \x7f"}}));
  // A spooler that cannot be started: the text it would have had is kept.
  RealPrinterBackend backend({"", dir.prefix(), dir.file("no-such-lp")});
  backend.setEnv("CAL", dir.prefix());
  backend.keys("7<Enter>y ");
  runProgram(runOrv, backend);
  auto kept = keptPrintouts(dir);
  ASSERT_EQ(kept.size(), 1u);
  // The job holds the single byte 127, while the kept text must hold the character U+2302 in its
  // place.
  EXPECT_NE(dir.read(kept[0].filename().string()).find("Sell the \u2302"), std::string::npos)
      << dir.read(kept[0].filename().string());
}

TEST(PrintJobs, ASaveThatFailsIsShownAndThePrintoutStillComes) {
  OrvFixture run(mixedStore());
  identifyJobs(run.state);
  run.state.jobs.unsavedChanges = true;
  // A directory where the store should be: the new file cannot replace it.
  std::filesystem::create_directory(run.dir.file(kCurrentFileName));
  // The save fails before the choice of jobs appears. The blank acknowledges the message, and the
  // two Enters then answer the choice and the printer question as usual.
  run.runLoop("7<snap:failed> <Enter><Enter>");
  const TextPage& failed = run.snapshot("failed");
  EXPECT_SCREEN_CONTAINS(failed, kCurrentFileName);
  EXPECT_SCREEN_CONTAINS(failed, "Hit any key to continue");
  // A successful save clears this mark; after a failed one it has to stay set, or the change would
  // count as stored.
  EXPECT_TRUE(run.state.jobs.unsavedChanges) << "the exit tries again";
  EXPECT_EQ(run.backend.printerBytes(), sheet("July 22, 1987", kByPriorityBody, 10));
}

}  // namespace
}  // namespace orvante::test
