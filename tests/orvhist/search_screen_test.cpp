// The listing questions: the search screen and its option keys, the marking
// of functions, the output choice, the order question, and the record filter
// with its stop and skip rules in both reading directions.
#include <gtest/gtest.h>

#include "tests/orvhist/viewer_fixture.h"

namespace orvante::test {
namespace {

using Lines = std::vector<std::string>;

class Questions : public ViewerRun {};

TEST_F(Questions, SearchScreenLayout) {
  // With the '#' marker the viewer takes the archived names from the archive file as written.
  // Another marker, such as the '%' of the startup tests, makes it rebuild them from the records.
  write({"CALLS", "HOME"}, {{"07-01-87", "Called", "CALLS"}}, '#', {"GARDEN"});
  run("<snap:search>");
  const TextPage& search = snap("search");
  // Two names and the blank one are three entries, and the option prompt stands on row 3 + 5 = 8.
  // The longer of the two groups decides that row.
  EXPECT_SCREEN_IS(
      search,
      {{1, "                        SEARCH HISTORY FILE"},
       {2, "═══════════════════════════════════════════════════════════════════════════════"},
       {3, "        Current Functions:             Archived Functions:"},
       {4, "              CALLS                              GARDEN"},
       {5, "              HOME"},
       {6, "              <space>"},
       {8, "    Hit key to select Function listing option:"},
       {9, "         C=Current functions only   A=Archived functions only"},
       {10, "         B=Both groups              S=Select function option"},
       {25, "                   Hit Esc key to return to Current Jobs              V/4.05"}});
  EXPECT_ATTRIBUTES(search, 25, 20, 76, 0x06);
  EXPECT_ATTRIBUTES(search, 4, 15, 20, 0x07);
  EXPECT_EQ(search.cursor.row, 8);
  // The prompt ends in column 46 and a space follows, so the cursor waits in column 48, where the
  // answer will be written.
  EXPECT_EQ(search.cursor.column, 48);
  EXPECT_TRUE(search.cursor.visible);
}

TEST_F(Questions, EmptyArchiveShowsNone) {
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}});
  run("<snap:search>");
  EXPECT_ROW(snap("search"), 4, "              CALLS                              (None)");
  EXPECT_ROW(snap("search"), 7, "    Hit key to select Function listing option:") << "Y = 2 + 5";
}

TEST_F(Questions, OptionKeysAndTheGroupNameOfTheList) {
  struct Case {
    const char* key;
    const char* answer;
    const char* listHeader;  // columns 69-79 of the list's row 2
  };
  // Enter answers like C, and the keys work in either case. Both groups together leave the list's
  // header cell blank.
  const Case cases[] = {
      {"<Enter>", "Current Functions", "│ Current ║"},
      {"c", "Current Functions", "│ Current ║"},
      {"a", "Archived Functions", "│ Archived║"},
      {"B", "Current & Archived Functions", "│         ║"},
      {"b", "Current & Archived Functions", "│         ║"},
      {"S", "Selected Functions", "│ Selected║"},
  };
  write({"CALLS", "HOME"}, {{"07-01-87", "Called", "CALLS"}}, '#', {"GARDEN"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // S opens the marking screen first. Enter leaves it with nothing marked, and the output
    // question follows as it does for the other options.
    std::string marking = std::string(c.key) == "S" ? "<Enter>" : "";
    // The three Enters after the snapshot take the defaults for output, period and order, which
    // leads to the list on the screen.
    run(std::string(c.key) + marking + "<snap:answered><Enter><Enter><Enter><snap:list>");
    const TextPage& answered = snap("answered");
    EXPECT_ROW(answered, 8,
               std::string("    Hit key to select Function listing option: ") + c.answer);
    // The answer starts in column 48, so its last column is 47 plus its length: 64 for the 17
    // characters of "Current Functions".
    EXPECT_ATTRIBUTES(answered, 8, 48, 47 + static_cast<int>(std::string(c.answer).size()), 0x03);
    EXPECT_ROW(answered, 12, "         List to Screen-S, Printer-P, or File-F (default=S)?");
    EXPECT_EQ(cells(snap("list"), 2, 69, 79), c.listHeader);
  }
}

TEST_F(Questions, AnyOtherKeyOnTheSearchScreenReturnsToOrv) {
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}});
  // Keys that mean something on later screens, such as Down, are no exception here: what is not an
  // option key leaves the viewer.
  for (const char* key : {"Q", "<Esc>", "1", "x", "<F1>", "<Down>"}) {
    SCOPED_TRACE(key);
    RunOutcome outcome = run(key);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
  }
}

// The groups differ in length on purpose of the tests below: ten entries fill rows 4 to 13 and
// three fill rows 4 to 6, so a move across can meet a shorter group.
class Marking : public ViewerRun {
 protected:
  // Ten current entries (nine names and the blank one), three archived.
  void SetUp() override {
    // The test framework calls just this override, so the base fixture has to be set up from here,
    // before the data files are written.
    ViewerRun::SetUp();
    write({"ADMIN", "BANK", "CALLS", "DOCS", "EXTRA", "FAMILY", "GARAGE", "HOME", "INSUR"},
          {{"07-01-87", "Called", "CALLS"}}, '#', {"GARDEN", "OLDJOB", "TRAVEL"});
  }
};

TEST_F(Marking, BoxesAndInstructions) {
  run("S<snap:marking><Enter><snap:done>");
  const TextPage& marking = snap("marking");
  EXPECT_ROW(marking, 1, std::string(20, ' ') + "Mark with an 'x' the selected functions");
  EXPECT_ROW(marking, 2, std::string(29, ' ') + "Hit <Enter> when done");
  EXPECT_ATTRIBUTES(marking, 1, 1, 79, 0x1F);
  EXPECT_ATTRIBUTES(marking, 2, 1, 79, 0x1F);
  // A box is three columns wide and the cursor stands in its middle: column 11 for the current
  // group, column 46 for the archived one.
  for (int row = 4; row <= 13; ++row) EXPECT_ATTRIBUTES(marking, row, 10, 12, 0x1F);
  for (int row = 4; row <= 6; ++row) EXPECT_ATTRIBUTES(marking, row, 45, 47, 0x1F);
  EXPECT_ATTRIBUTES(marking, 7, 45, 47, 0x07) << "no box below the last archived name";
  EXPECT_EQ(marking.cursor.row, 4);
  EXPECT_EQ(marking.cursor.column, 11);

  const TextPage& done = snap("done");
  // Enter clears the instructions and their colour, and the title that stood on row 1 before the
  // marking is not put back.
  EXPECT_ROW(done, 1, "");
  EXPECT_ROW(done, 2, "");
  EXPECT_ATTRIBUTES(done, 1, 1, 79, 0x04);
  EXPECT_ATTRIBUTES(done, 2, 1, 79, 0x04);
  // Ten entries put the option prompt on row 15, and the output question comes four rows below it.
  EXPECT_ROW(done, 19, "         List to Screen-S, Printer-P, or File-F (default=S)?");
}

TEST_F(Marking, KeysMoveThroughTheBoxes) {
  struct Case {
    const char* name;
    const char* keys;
    int row, column;
  };
  // Entry n stands on row n + 3. The arrows and a mark wrap around within their group, while the
  // page keys move by five and stop at its ends: from entry 7, PgDn would give 12 and stops at 10,
  // on row 13. Right from entry 10 lands on entry 3, the last archived one. Home goes to the first
  // current entry even from the archived group.
  const Case cases[] = {
      {"Start", "", 4, 11},
      {"MarkGoesToTheNextEntry", "x", 5, 11},
      {"MarkOnTheLastWrapsToTheFirst", "<End>x", 4, 11},
      {"SpaceOnTheLastWrapsToTheFirst", "<End> ", 4, 11},
      {"UpOnTheFirstGoesToTheLast", "<Up>", 13, 11},
      {"DownOnTheLastGoesToTheFirst", "<End><Down>", 4, 11},
      {"PgDnFromThreeToEight", "<Down><Down><PgDn>", 11, 11},
      {"PgDnFromSevenToTen", "<Down><Down><Down><Down><Down><Down><PgDn>", 13, 11},
      {"PgUpNotAboveTheFirst", "<Down><Down><PgUp>", 4, 11},
      {"PgUpByFive", "<End><PgUp>", 8, 11},
      {"RightKeepsTheEntryWithinTheOtherGroup", "<End><Right>", 6, 46},
      {"RightSameEntry", "<Down><Right>", 5, 46},
      {"LeftBack", "<Down><Right><Left>", 5, 11},
      {"ArchivedGroupWraps", "<Right><End><Down>", 4, 46},
      {"ArchivedMarkWraps", "<Right><Up>x", 4, 46},
      {"HomeFromTheArchivedGroup", "<Right><Down><Home>", 4, 11},
      {"OtherKeysDoNothing", "q<F1><Del>", 4, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(std::string("S") + c.keys + "<snap:at>");
    const TextPage& at = snap("at");
    EXPECT_EQ(at.cursor.row, c.row);
    EXPECT_EQ(at.cursor.column, c.column);
    EXPECT_TRUE(at.cursor.visible);
  }
}

TEST_F(Marking, TheLetterStaysInTheBoxAndSpaceClearsIt) {
  // The x marks entry 1 and the X entry 2, each moving one entry down. Right then leads from entry
  // 3 to archived entry 3. Home returns to entry 1, where the space clears the first mark.
  run("SxX<Right>x<Home> <snap:marks>");
  const TextPage& marks = snap("marks");
  EXPECT_EQ(cells(marks, 4, 10, 12), "   ") << "marked, then cleared by the space";
  EXPECT_EQ(cells(marks, 5, 10, 12), " X ");
  EXPECT_EQ(cells(marks, 6, 45, 47), " x ") << "archived entry 3";
  EXPECT_ATTRIBUTES(marks, 5, 10, 12, 0x1F);
}

TEST_F(Questions, MarkingWithNoArchivedGroup) {
  write({"CALLS", "HOME"}, {{"07-01-87", "Called", "CALLS"}});
  // With no group to move to, Right and Left leave the cursor on the second entry, row 5.
  run("S<Down><Right><snap:right><Left><snap:left>");
  for (const char* name : {"right", "left"}) {
    EXPECT_EQ(snap(name).cursor.row, 5) << name;
    EXPECT_EQ(snap(name).cursor.column, 11) << name;
  }
  EXPECT_ATTRIBUTES(snap("right"), 4, 45, 47, 0x07) << "no archived boxes";
  EXPECT_TEXT_AT(snap("right"), 4, 50, "(None)");
}

// Esc leaves the viewer for orv at every question, the file name's too,
// also after a name was refused; no list file is made.
TEST_F(Questions, EscAtTheFileNameQuestionReturnsToOrv) {
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}});
  // The first script leaves in the middle of a name that contains spaces. The second gives an
  // empty name, which is refused, and leaves when the question is asked again.
  for (const char* keys : {"CFhalf a na<Esc>", "CF<Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    RunOutcome outcome = run(keys);
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
    EXPECT_FALSE(dir.exists("half a na"));
  }
}

TEST_F(Questions, OutputChoiceKeys) {
  struct Case {
    const char* key;
    const char* name;
    bool asksForFile;
  };
  // Just p and f in either case choose something else; an unknown key such as x counts as Screen.
  const Case cases[] = {
      {"<Enter>", "Screen", false}, {"x", "Screen", false},  {"s", "Screen", false},
      {"p", "Printer", false},      {"P", "Printer", false}, {"f", "File", true},
      {"F", "File", true},
  };
  write({"CALLS"}, {{"07-01-87", "Called", "CALLS"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    run(std::string("C") + c.key + "<snap:answered>");
    const TextPage& answered = snap("answered");
    std::string prompt =
        std::string("         List to Screen-S, Printer-P, or File-F (default=S)? ") + c.name;
    // The file name is asked for on the search screen, directly below the answer. The other
    // outputs go straight on to the period picker, with the answered prompt moved up to row 2.
    if (c.asksForFile) {
      EXPECT_ROW(answered, 11, prompt);
      EXPECT_ATTRIBUTES(answered, 11, 4, 62, 0x03);
      EXPECT_ROW(answered, 12, "       Enter Filename:");
      EXPECT_EQ(answered.cursor.row, 12);
      // The question fills columns 1 to 22 and a space follows, so the name is typed from column
      // 24.
      EXPECT_EQ(answered.cursor.column, 24);
    } else {
      EXPECT_ROW(answered, 2, prompt) << "scrolled up above the period picker";
      EXPECT_TEXT_AT(answered, 4, 1, "       First date in file:");
    }
  }
}

TEST_F(Questions, TheFileNameQuestionBelowAnAnswerOnRow25HasARowOfItsOwn) {
  std::vector<std::string> functions;
  for (int i = 1; i <= 15; ++i) functions.push_back("FUNC" + std::to_string(10 + i));
  write(functions, {{"07-01-87", "Called", "FUNC11"}});
  // With 16 entries the output question is on row 25, so the file name question has no row left
  // below it. By the time the empty name has been refused and the question repeated, the answer
  // has moved up four rows, to row 21.
  run("Cf<Enter><snap:refused>");
  const TextPage& refused = snap("refused");
  EXPECT_TEXT_AT(refused, 21, 1,
                 "         List to Screen-S, Printer-P, or File-F (default=S)? File");
  EXPECT_ROW(refused, 22, "       Enter Filename:");
  EXPECT_ROW(refused, 23, "       Please type a file name.");
  EXPECT_ROW(refused, 24, "       Enter Filename:") << "asked again";
  EXPECT_ROW(refused, 25, "");
}

TEST_F(Questions, OrderQuestionCapitalNAloneAnswersNo) {
  struct Case {
    const char* key;
    const char* answer;
    Lines listed;
  };
  // A lower-case n counts as Yes, like an unknown key, and gives the newest first. That reverses
  // the order of the records in the file.
  const Case cases[] = {
      {"N", "No", {"First", "Second"}},
      {"n", "Yes", {"Second", "First"}},
      {"<Enter>", "Yes", {"Second", "First"}},
      {"y", "Yes", {"Second", "First"}},
  };
  write({"CALLS"}, {{"07-01-87", "First", "CALLS"}, {"07-02-87", "Second", "CALLS"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    run(std::string("Cflist.txt<Enter><Enter>") + c.key + "<snap:answered>");
    const TextPage& answered = snap("answered");
    std::string prompt = " Most recent items first? (Y/N, default=Yes): ";
    // The history spans one year, so the grid has a single row and the question stands on row 14,
    // one row higher than with two years.
    EXPECT_TEXT_AT(answered, 14, 7, prompt + c.answer);
    // The range covers the 46 characters of the prompt and two of the answer, columns 7 to 54: the
    // whole of No, or the first two letters of Yes.
    EXPECT_ATTRIBUTES(answered, 14, 7, 6 + static_cast<int>(prompt.size() + 2), 0x60);
    EXPECT_EQ(listedDescriptions(dir.read("list.txt")), c.listed);
  }
}

// Records out of date order show where a listing stops: once a record lies
// before the period (newest first) or after it (oldest first), no record
// beyond it is read, even one inside the period.
TEST_F(Questions, FilterStopsAtTheFirstRecordBeyondThePeriod) {
  write({"CALLS"}, {{"01-10-88", "Jan one", "CALLS"},
                    {"03-10-88", "Mar one", "CALLS"},
                    {"02-10-88", "Feb one", "CALLS"},
                    {"04-10-88", "Apr one", "CALLS"},
                    {"03-20-88", "Mar two", "CALLS"},
                    {"05-10-88", "May one", "CALLS"}});
  struct Case {
    const char* name;
    const char* period;
    const char* order;
    Lines listed;
  };
  // The period keys bring the start to 3 and the end from 5 to 3. Newest first, May is skipped,
  // "Mar two" listed, April skipped, and February ends the listing before "Mar one" is reached.
  // Oldest first, January is skipped, "Mar one" listed, February skipped, and April ends it before
  // "Mar two". A record on the near side of the period is skipped, and one on the far side stops
  // the reading.
  const Case cases[] = {
      {"MarchNewestFirst", "<Right><Right> <Left><Left>", "Y", {"Mar two"}},
      {"MarchOldestFirst", "<Right><Right> <Left><Left>", "N", {"Mar one"}},
      {"WholeNewestFirst",
       "",
       "Y",
       {"May one", "Mar two", "Apr one", "Feb one", "Mar one", "Jan one"}},
      {"FromFebruaryNewestFirst",
       "<Right>",
       "Y",
       {"May one", "Mar two", "Apr one", "Feb one", "Mar one"}},
      {"ToAprilOldestFirst",
       " <Left>",
       "N",
       {"Jan one", "Mar one", "Feb one", "Apr one", "Mar two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(std::string("Cflist.txt<Enter>") + c.period + "<Enter>" + c.order + "X");
    EXPECT_EQ(listedDescriptions(dir.read("list.txt")), c.listed);
  }
}

TEST_F(Questions, FilterByOptionAndMarks) {
  // HISTARK.OVT still names HOME, which has become a current function again.
  write({"CALLS", "HOME"},
        {{"07-01-87", "Calls job", "CALLS"},
         {"07-02-87", "Home job", "HOME"},
         {"07-03-87", "Garden job", "GARDEN"},
         {"07-04-87", "Blank job", ""},
         {"07-05-87", "Other job", "OTHER"}},
        '#', {"GARDEN", "HOME"});
  struct Case {
    const char* name;
    const char* option;  // with the marking keys
    Lines listed;
  };
  // HOME is in both groups. Option A goes by the archive's names and lists its job, but a mark on
  // HOME in the archived column does not count, since a current function answers to its current
  // entry. Option B goes by no names at all, so OTHER is listed too. In the last case Up returns
  // from entry 3 to HOME, where the space clears the mark and leaves CALLS.
  const Case cases[] = {
      {"Current", "C", {"Calls job", "Home job", "Blank job"}},
      {"Archived", "A", {"Home job", "Garden job"}},
      {"BothListsNamesOfNeitherGroup",
       "B",
       {"Calls job", "Home job", "Garden job", "Blank job", "Other job"}},
      {"SelectedNothingMarked", "S<Enter>", {}},
      {"SelectedGardenAndHomeInTheArchive", "S<Right>xx<Enter>", {"Garden job"}},
      {"SelectedHomeInTheCurrentGroup", "S<Down>x<Enter>", {"Home job"}},
      {"SelectedTheBlankName", "S<End>x<Enter>", {"Blank job"}},
      {"SelectedMarkClearedAgain", "Sxx<Up> <Enter>", {"Calls job"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys after the option write the list to list.txt over the whole period. N keeps the
    // order of the file, which is the order of the expected lines.
    run(std::string(c.option) + "flist.txt<Enter><Enter>NX");
    EXPECT_EQ(listedDescriptions(dir.read("list.txt")), c.listed);
  }
}

TEST_F(Questions, MarksAreClearedWhenSelectedIsChosenAgain) {
  write({"CALLS", "HOME"}, {{"07-01-87", "Calls job", "CALLS"}, {"07-02-87", "Home job", "HOME"}});
  // L leads from the end of the list back to the search screen. The second S marks HOME alone; had
  // the mark on CALLS survived, two.txt would hold both jobs.
  run("Sx<Enter>fone.txt<Enter><Enter>NLS<Down>x<Enter>ftwo.txt<Enter><Enter>NX");
  EXPECT_EQ(listedDescriptions(dir.read("one.txt")), Lines{"Calls job"});
  EXPECT_EQ(listedDescriptions(dir.read("two.txt")), Lines{"Home job"});
}

TEST_F(Questions, ThePeriodChosenLastSurvivesListAgain) {
  write({"CALLS"}, {{"01-10-88", "Jan one", "CALLS"}, {"05-10-88", "May one", "CALLS"}});
  run("C<Enter><Right><Right><Enter><Enter>LC<Enter><snap:picker>");
  // The default for January to May would put the start on month 1. Column 7 + 6 * 2 = 19 is the
  // first column of month 3.
  EXPECT_EQ(snap("picker").character(7, 7 + 6 * 2), 16) << "the start stays on March";
}

}  // namespace
}  // namespace orvante::test
