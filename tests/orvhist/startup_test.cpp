// The viewer's start: the current functions, the history's span and default
// period across the year 2000, the archive rebuild, the no-jobs report, and
// every way out.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "orvhist/viewer_startup.h"
#include "tests/orvhist/viewer_fixture.h"

namespace orvante::test {
namespace {

using viewer::defaultPeriod;
using viewer::spanOf;

// Holds the two dates as the records have them, then the calendar months and years expected from
// spanOf, then the period expected from defaultPeriod. The period counts its months from January
// of the first year, so it can go beyond 12.
struct SpanCase {
  const char* name;
  const char* first;
  const char* last;
  int fm, fy, lm, ly;
  int firstMonth, startMonth, endMonth, lastMonth;
};

// The start is the end less five, but not before the first month. June 1999 to September 2001 ends
// at 24 + 9 = 33 and starts at 28. November to February ends at 14, where 9 would come before the
// history and 11 is taken. Years 87 to 99 belong to the 1900s, 00 to 26 to the 2000s, and a blank
// may stand for a leading zero.
const SpanCase kSpans[] = {
    {"NovemberToFebruary", "11-03-87", "02-20-88", 11, 1987, 2, 1988, 11, 11, 14, 14},
    {"OneWholeYear", "01-05-87", "12-30-87", 1, 1987, 12, 1987, 1, 7, 12, 12},
    {"OneMonth", " 5- 2-91", " 5-30-91", 5, 1991, 5, 1991, 5, 5, 5, 5},
    {"From1999Into2000", "10-01-99", " 3-15-00", 10, 1999, 3, 2000, 10, 10, 15, 15},
    {"AcrossTheCenturyLonger", "06-01-99", "09-15-01", 6, 1999, 9, 2001, 6, 28, 33, 33},
    {"FortyYears", "01-02-87", "12-31-26", 1, 1987, 12, 2026, 1, 475, 480, 480},
};

TEST(ViewerSpan, DefaultPeriodIsTheLastSixMonthsOrAllOfThem) {
  for (const SpanCase& c : kSpans) {
    SCOPED_TRACE(c.name);
    auto span = spanOf(c.first, c.last);
    EXPECT_EQ(span.firstMonth, c.fm);
    EXPECT_EQ(span.firstYear, c.fy);
    EXPECT_EQ(span.lastMonth, c.lm);
    EXPECT_EQ(span.lastYear, c.ly);
    auto period = defaultPeriod(span);
    EXPECT_EQ(period.firstMonth, c.firstMonth);
    EXPECT_EQ(period.startMonth, c.startMonth);
    EXPECT_EQ(period.endMonth, c.endMonth);
    EXPECT_EQ(period.lastMonth, c.lastMonth);
  }
}

TEST(ViewerSpan, ALastDateBeforeTheFirstLeavesOneMonth) {
  // March 1988 would be month 3, before the first month, 5. The last month is raised to the first,
  // so the history is never shorter than one month.
  auto period = defaultPeriod(spanOf("05-01-88", "03-01-88"));
  EXPECT_EQ(period.firstMonth, 5);
  EXPECT_EQ(period.lastMonth, 5);
}

TEST_F(ViewerRun, CurrentGroupSkipsEmptySlotsAndEndsWithTheBlankName) {
  // Fifteen slots, of which the two holding "xxxxxx" are empty. The names behind an empty slot
  // must move up without leaving a gap.
  std::vector<std::string> functions = {"ADMIN", "BANK",   "xxxxxx", "CALLS",  "DOCS",
                                        "EXTRA", "xxxxxx", "FAMILY", "GARAGE", "HOME",
                                        "INSUR", "JOBS",   "KIDS",   "LEGAL",  "MAIL"};
  write(functions, {{"07-01-87", "Paid the rent", "BANK"}}, '#', {"GARDEN"});
  run("<snap:search>");
  const TextPage& search = snap("search");
  int row = 4;
  for (const std::string& name : functions) {
    if (name == "xxxxxx") continue;
    // The row advances for real names alone, from 4 to 17 after the 13 of them, which is where the
    // blank name has to stand.
    EXPECT_TEXT_AT(search, row++, 15, name);
  }
  EXPECT_TEXT_AT(search, row, 15, "<space>");
  EXPECT_EQ(row, 17) << "13 names and the blank one";
  EXPECT_ROW(search, 19, "    Hit key to select Function listing option:") << "Y = 14 + 5";
  EXPECT_EQ(search.cursor.row, 19);
  EXPECT_EQ(search.cursor.column, 48);
  EXPECT_TRUE(search.cursor.visible);
  EXPECT_TEXT_AT(search, 4, 50, "GARDEN");
}

TEST_F(ViewerRun, NoJobsReportThenTheEndOfListPrompt) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
  };
  // A record is 69 bytes long, so 30 bytes do not make up even the header, and a header alone has
  // no job after it. All four cases must give the same report.
  const Case cases[] = {
      {"MissingFile", false, ""},
      {"EmptyFile", true, ""},
      {"ShorterThanARecord", true, std::string(30, ' ')},
      {"HeaderOnly", true, historyHeaderBytes(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("CURDAT.OVT", currentFileWithFunctions({"CALLS"}));
    // The cases share one directory, so the file of the case before has to go; otherwise the
    // missing file would not be missing.
    std::remove(dir.file("HISTORY.OVT").c_str());
    if (c.present) dir.write("HISTORY.OVT", c.bytes);
    // E is answered with a bell and the prompt stays up, so the X after it is still taken as an
    // answer to the same prompt.
    RunOutcome outcome = run("<snap:report>E<snap:after>X");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_SCREEN_IS(snap("report"),
                     {{1, "There are no jobs in the HISTORY.OVT file"}, {2, kEndOfList}});
    EXPECT_TRUE(snap("report").cursor.visible);
    EXPECT_EQ(backend.bells(), 1) << "E has no list page to edit";
    EXPECT_SCREEN_IS(snap("after"),
                     {{1, "There are no jobs in the HISTORY.OVT file"}, {2, kEndOfList}});
    EXPECT_TRUE(backend.startedPrograms().empty()) << "X ends at the shell";
    EXPECT_EQ(history(), c.bytes);
  }
}

TEST_F(ViewerRun, NoJobsListAgainListsNothingWithoutAPeriod) {
  dir.write("CURDAT.OVT", currentFileWithFunctions({"CALLS"}));
  dir.write("HISTORY.OVT", historyHeaderBytes(1));
  // After L two Enters answer the option and output questions, and the list follows at once. With
  // no jobs there is no span to choose from, so the period and order questions are left out.
  run("L<Enter><Enter><snap:list>q");
  const TextPage& list = snap("list");
  EXPECT_ROW(list, 2,
             "║   Date   │             ORVANTE HISTORY LIST                       │ Current ║");
  EXPECT_ROW(list, 5,
             "╚══════════╧════════════════════════════════════════════════════════╧═════════╝");
  EXPECT_ROW(list, 25, std::string("  ") + kEndOfList);
  EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
}

TEST_F(ViewerRun, AHeaderCountingRecordsBeyondTheFileListsOnlyTheRecordsThere) {
  auto entries = numberedEntries(3, 7, 1987, "CALLS");
  dir.write("CURDAT.OVT", currentFileWithFunctions({"CALLS"}));
  std::string records;
  for (const HistoryEntry& entry : entries) records += historyRecordBytes(entry);
  // The header claims 40 records and three follow it. The viewer has to go by the length of the
  // file.
  std::string before = historyHeaderBytes(40) + records;
  dir.write("HISTORY.OVT", before);
  // After the listing, E opens the list for editing, End goes to its last row, Z overwrites the
  // first character there, and Enter and X finish.
  run("B<Enter><snap:picker><Enter><Enter><snap:list>E<End>Z<Enter>X");
  EXPECT_ROW(snap("picker"), 4, "       First date in file: July 1987      Last date: July 1987");
  const TextPage& list = snap("list");
  for (int row = 5; row <= 7; ++row) {
    // The list is newest first: row 5 shows entries[2] and row 7 shows entries[0].
    EXPECT_TEXT_AT(list, row, 14, entries[7 - row].description);
  }
  EXPECT_ROW(list, 8,
             "╚══════════╧════════════════════════════════════════════════════════╧═════════╝");
  std::string after = before;
  // The header takes the first 69 bytes, and the next record's description begins after its 8
  // bytes of date, at offset 77. That record is entries[0], the last row of the list.
  after[69 + 8] = 'Z';
  EXPECT_EQ(history(), after) << "the last row is record 2; nothing is written beyond the file";
}

TEST_F(ViewerRun, DamagedDatesInTheFirstAndLastRecordsLeaveTheSpanToTheOthers) {
  // The span normally comes from the two ends of the file, and here neither end has a usable date.
  // The search has to go inwards from both, to July and to August.
  std::vector<HistoryEntry> entries = {{"        ", "No date", "CALLS"},
                                       {"07-01-87", "July", "CALLS"},
                                       {"08-02-87", "August", "CALLS"},
                                       {"00-00-00", "Zero date", "CALLS"}};
  write({"CALLS"}, entries);
  run("C<Enter><snap:picker><Enter><Enter><snap:list>");
  EXPECT_ROW(snap("picker"), 4, "       First date in file: July 1987      Last date: August 1987");
  const TextPage& list = snap("list");
  EXPECT_TEXT_AT(list, 5, 14, "August");
  EXPECT_TEXT_AT(list, 6, 14, "July");
}

TEST_F(ViewerRun, StaleMarkerRebuildsTheArchiveWithoutTheBlankName) {
  std::vector<HistoryEntry> entries = {
      {"07-01-87", "Dug the beds", "GARDEN"},     {"07-02-87", "Posted a letter", ""},
      {"07-03-87", "Called mother", "CALLS"},     {"07-04-87", "Mowed the lawn", "GARDEN"},
      {"07-05-87", "Filed the papers", "OLDJOB"},
  };
  // The '%' marker makes the archive out of date, so STALE and NAMES must disappear although the
  // archive file itself can be read.
  write({"CALLS"}, entries, '%', {"STALE", "NAMES"});
  std::string before = history();
  run("<snap:search>");
  // The names come from the records, in the order they first appear and once each: GARDEN has two
  // jobs, CALLS is a current function, and the blank name is left out.
  EXPECT_EQ(dir.read("HISTARK.OVT"), "\"GARDEN\"\r\n\"OLDJOB\"\r\n");
  std::string after = history();
  EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
  // The marker field is the 55 bytes after the first 8 of the header. It is written whole, '#' and
  // 54 spaces, and everything from byte 63 on stays as it was.
  EXPECT_EQ(after.substr(8, 55), "#" + std::string(54, ' '));
  EXPECT_EQ(after.substr(63), before.substr(63)) << "only the marker field changes";
  const TextPage& search = snap("search");
  EXPECT_TEXT_AT(search, 4, 50, "GARDEN");
  EXPECT_TEXT_AT(search, 5, 50, "OLDJOB");
  EXPECT_ROW(search, 24, "") << "the archiving notice is gone";
}

TEST_F(ViewerRun, AnArchivedNameWithALineEndShowsItsGlyphInItsColumn) {
  write({"CALLS"}, {{"07-01-87", "Dug the beds", "GA\rDEN"}, {"07-02-87", "Called", "OLDJOB"}},
        '%');
  run("<snap:search>");
  const TextPage& search = snap("search");
  // The carriage return takes one column and shows as character 13 of the code page. Were it
  // obeyed as a control character, DEN would start again at the left edge.
  EXPECT_ROW(search, 4, "              CALLS                              GA♪DEN");
  EXPECT_ROW(search, 5, "              <space>                            OLDJOB");
  // The file keeps the raw byte, so the closing quote and not the first line end has to mark the
  // end of a name.
  EXPECT_EQ(dir.read("HISTARK.OVT"), "\"GA\rDEN\"\r\n\"OLDJOB\"\r\n");
}

// The page as it was shown at the first display update before any key wait.
class FirstPresentBackend : public HeadlessBackend {
 public:
  void present(TextPage& page) override {
    // The copy is taken before the base class gets the page. Later updates, and those after a key
    // wait, leave it alone, because the notice is wiped before the search screen waits.
    if (keyWaits() == 0 && !first) first = page;
    HeadlessBackend::present(page);
  }
  std::optional<TextPage> first;
};

TEST_F(ViewerRun, TheRebuildShowsWaitArchivingOnRow24) {
  write({"CALLS"}, {{"07-01-87", "Dug the beds", "GARDEN"}}, '%');
  // This run needs its own backend, so the data directory has to be given to it here in place of
  // the fixture's run().
  FirstPresentBackend shown;
  shown.setEnv("CAL", dir.prefix());
  runProgram(runOrvhist, shown);
  ASSERT_TRUE(shown.first);
  EXPECT_TEXT_AT(*shown.first, 24, 61, "Wait...archiving");
  // The notice has 16 characters, columns 61 to 76.
  EXPECT_EQ(shown.first->cursor.column, 77) << "the cursor after it";
}

TEST_F(ViewerRun, RebuildStopsAtSixteenNamesAndTheOthersAreNotArchived) {
  std::vector<HistoryEntry> entries;
  std::vector<std::string> names;
  for (int i = 1; i <= 20; ++i) {
    // Dropping the first digit of 101 to 120 gives two digits with a leading zero, so the names
    // run from OLD01 to OLD20 and none is the beginning of another.
    names.push_back("OLD" + std::to_string(100 + i).substr(1));
    entries.push_back({"07-01-87", "Job " + std::to_string(i), names.back()});
  }
  write({"CALLS"}, entries, '%');
  run("aflist.txt<Enter><Enter><Enter>X");
  // The first sixteen names in record order are kept. The four after them are in neither group, so
  // option A leaves their jobs out of the list.
  EXPECT_EQ(dir.read("HISTARK.OVT"),
            archiveBytes(std::vector<std::string>(names.begin(), names.begin() + 16)));
  std::string list = dir.read("list.txt");
  EXPECT_NE(list.find("- OLD16 "), std::string::npos);
  for (int i = 17; i <= 20; ++i) {
    EXPECT_EQ(list.find("- " + names[i - 1]), std::string::npos) << names[i - 1];
  }
}

TEST_F(ViewerRun, MissingOrDamagedArchiveIsRebuiltUnderACurrentMarker) {
  // The empty string stands for a missing file. The other content has its name without quotes,
  // which makes the archive unreadable.
  for (const char* archive : {"", "GARDEN\r\n"}) {
    SCOPED_TRACE(archive);
    // The marker says the archive is current, so the rebuild can be set off by the state of the
    // archive file alone.
    write({"CALLS"}, {{"07-01-87", "Dug the beds", "GARDEN"}}, '#');
    if (*archive) {
      dir.write("HISTARK.OVT", archive);
    } else {
      std::remove(dir.file("HISTARK.OVT").c_str());
    }
    std::string before = history();
    run("<snap:search>");
    EXPECT_EQ(dir.read("HISTARK.OVT"), "\"GARDEN\"\r\n");
    // The marker was '#' already, so a rebuild leaves the history file as it was, byte for byte.
    EXPECT_EQ(history(), before);
    EXPECT_TEXT_AT(snap("search"), 4, 50, "GARDEN");
  }
}

TEST_F(ViewerRun, ArchiveOfTwentyLinesGivesSixteenNamesAndStaysAsItIs) {
  std::vector<std::string> names;
  for (int i = 1; i <= 20; ++i) names.push_back("ARK" + std::to_string(100 + i).substr(1));
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}}, '#', names);
  run("<snap:search>");
  const TextPage& search = snap("search");
  // Name i stands on row 3 + i, so the sixteenth is on row 19. The archived group is the longer
  // one here and sets the row of the prompt.
  for (int i = 1; i <= 16; ++i) EXPECT_TEXT_AT(search, 3 + i, 50, names[i - 1]);
  EXPECT_ROW(search, 21, "    Hit key to select Function listing option:") << "Y = 16 + 5";
  // Reading stops at sixteen names, but the file is not cut down to them: without a rebuild
  // nothing is written to it.
  EXPECT_EQ(dir.read("HISTARK.OVT"), archiveBytes(names));
}

// Sixteen names and then a gigabyte (a sparse file): the viewer reads the
// names within a quarter of that in memory.
TEST_F(ViewerRun, AHugeArchiveFileIsReadOnlyAsFarAsItsSixteenNames) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit in the address space "
                  "this test allows";
#endif
  std::vector<std::string> names;
  for (int i = 1; i <= 16; ++i) names.push_back("ARK" + std::to_string(100 + i).substr(1));
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}}, '#', names);
  std::filesystem::resize_file(dir.file("HISTARK.OVT"), std::uintmax_t{1} << 30);
  // Runs in the child process that EXPECT_EXIT starts, so the memory limit, which cannot be raised
  // again, does not reach the other tests.
  auto runWithLittleMemory = [this] {
    rlimit limit{};
    // The limit is 256 MiB of address space against a file of 1 GiB, so reading or mapping the
    // whole file would fail.
    limit.rlim_cur = limit.rlim_max = std::uintmax_t{256} << 20;
    ::setrlimit(RLIMIT_AS, &limit);
    run("<snap:search>");
    bool shown =
        backend.hasSnapshot("search") && cells(backend.snapshot("search"), 19, 50, 55) == "ARK16 ";
    // Ends the child at once with the result as its status. The parent sees nothing else of the
    // child's page, so the check has to be made here.
    std::_Exit(shown ? 0 : 1);
  };
  EXPECT_EXIT(runWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ViewerRun, EveryWayOutButXStartsOrv) {
  struct Case {
    const char* keys;
    bool toShell;
  };
  // One case for each question on the way, then the end-of-list prompt, where x and X go to the
  // shell and another key goes to orv. L starts the questions again, and Esc leaves from there as
  // well.
  const Case cases[] = {
      {"<Esc>", false},
      {"q", false},
      {"S<Esc>", false},
      {"C<Esc>", false},
      {"C<Enter><Esc>", false},
      {"C<Enter><Enter><Esc>", false},
      {"C<Enter><Enter><Enter>z", false},
      {"C<Enter><Enter><Enter>x", true},
      {"C<Enter><Enter><Enter>X", true},
      {"C<Enter><Enter><Enter>l<Esc>", false},
  };
  write({"CALLS"}, numberedEntries(3, 7, 1987, "CALLS"));
  std::string before = history();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunOutcome outcome = run(c.keys);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(backend.startedPrograms(),
              c.toShell ? std::vector<std::string>{} : std::vector<std::string>{"orv"});
    // The variable carries the lock's descriptor to the next program. It must be set when orv
    // follows and gone when the viewer ends at the shell.
    EXPECT_EQ(std::getenv(kLockFdVariable) != nullptr, !c.toShell)
        << "the reservation goes on to orv";
    EXPECT_SCREEN_IS(page(), {});
    EXPECT_EQ(history(), before);
  }
}

TEST_F(ViewerRun, RefusedWhileAnotherProgramHoldsTheDirectory) {
  write({"CALLS"}, numberedEntries(3, 7, 1987, "CALLS"));
  // The lock lasts as long as this object, so it has to stay in scope until the run is over.
  DataDirLock holder = DataDirLock::acquire(dir.prefix());
  RunOutcome outcome = run("x");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.exitMessage.find(dir.path()), std::string::npos) << outcome.exitMessage;
  EXPECT_TRUE(backend.startedPrograms().empty());
}

TEST_F(ViewerRun, MissingCurrentFileEndsWithAMessageNamingIt) {
  // The history is there and in order, so the missing current file is the one reason left for the
  // failure.
  dir.write("HISTORY.OVT", historyBytes(numberedEntries(3, 7, 1987, "CALLS")));
  RunOutcome outcome = run("x");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.exitMessage.find("CURDAT.OVT"), std::string::npos) << outcome.exitMessage;
  EXPECT_TRUE(backend.startedPrograms().empty());
}

}  // namespace
}  // namespace orvante::test
