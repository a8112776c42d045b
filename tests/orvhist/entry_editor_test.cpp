// The entry editor: navigation over the page with the gap between the two
// fields, overwrite and insert modes, Del and Backspace, and the commit that
// rewrites exactly one record in place, adding a new function name to the
// archived functions.
#include <gtest/gtest.h>

#include "shared/store/current_jobs.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "tests/orvhist/viewer_fixture.h"

namespace orvante::test {
namespace {

// 55 characters: every position of a description tells itself apart.
const std::string kLong = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012";

// Each test starts from a history of three entries. The oldest is record 2, so entries[i] is
// record i + 2, and the list shows them newest first on screen rows 5 to 7. On a row the
// description takes columns 14 to 68, positions 1 to 55, and the function takes columns 71 to 76,
// positions 1 to 6. The columns expected below follow from that.
class Editor : public ViewerRun {
 protected:
  void SetUp() override {
    ViewerRun::SetUp();
    entries = {{"07-01-87", "Entry 001", "CALLS"},
               {"07-02-87", "Entry 002", "CALLS"},
               {"07-03-87", kLong, "CALLS"}};
    write({"CALLS"}, entries, '#', {"OLDJOB"});
    // Read back after the write, so that the comparisons start from the very bytes the editor
    // finds, with what stands before record 2 included.
    before = history();
  }

  // From the search screen into the editor on the list, newest first: row 1
  // is record 4 (the long description), row 2 record 3, row 3 record 2.
  RunOutcome edit(const std::string& keys) { return run(listingKeys("C", "<Enter>") + "E" + keys); }

  // The history as it was with one record changed.
  std::string withRecord(int n, const HistoryEntry& entry) const {
    std::string bytes = before;
    // Records count from 1 and take 69 bytes each, so record 2 starts at byte 69 and record 4 at
    // byte 207. A whole-file comparison with the result therefore also proves that no other record
    // moved or changed.
    bytes.replace(static_cast<std::size_t>(n - 1) * 69, 69, historyRecordBytes(entry));
    return bytes;
  }

  std::vector<HistoryEntry> entries;
  std::string before;
};

TEST_F(Editor, StartsOnTheFirstRowWithItsLineOnRow25) {
  edit("<snap:editor>");
  const TextPage& editor = snap("editor");
  EXPECT_ROW(editor, 25, std::string(17, ' ') + "Move cursor and Edit.   Hit <Enter> when done");
  EXPECT_ATTRIBUTES(editor, 25, 2, 79, 0x06);
  EXPECT_EQ(editor.cursor.row, 5);
  EXPECT_EQ(editor.cursor.column, 14);
  EXPECT_TRUE(editor.cursor.visible);
  EXPECT_EQ(editor.cursor.shapeStart, 7) << "the underline";
}

// Tab and Shift-Tab move 8 columns, and columns 69 and 70 between the fields are never a resting
// place. From position 47 (column 60) Tab reaches 68, from position 50 (column 63) it reaches 71,
// and from 71 it would pass the end and stops at 76.
TEST_F(Editor, NavigationJumpsTheGapAndStaysInTheFields) {
  struct Case {
    const char* name;
    const char* keys;
    int row, column;
  };
  const Case cases[] = {
      {"TabFromFiftyToTheFunction", "<CtrlRight><ShiftTab><Tab>", 5, 71},
      {"ShiftTabFromTheFunctionToFifty", "<CtrlRight><ShiftTab>", 5, 63},
      {"TabFromFortySevenToFiftyFive",
       "<Tab><Tab><Tab><Tab><Tab><Right><Right><Right><Right><Right><Right><Tab>", 5, 68},
      {"RightFromFiftyFiveToTheFunction", "<CtrlRight><Left><Right>", 5, 71},
      {"LeftFromTheFunctionToFiftyFive", "<CtrlRight><Left>", 5, 68},
      {"TabStopsOnTheLastFunctionPosition", "<CtrlRight><Tab>", 5, 76},
      {"RightOnTheLastFunctionPositionStays", "<CtrlRight><Tab><Right>", 5, 76},
      {"LeftOnTheFirstPositionStays", "<Left>", 5, 14},
      {"ShiftTabOnTheFirstPositionStays", "<Right><ShiftTab>", 5, 14},
      {"CtrlLeft", "<Tab><CtrlLeft>", 5, 14},
      {"UpOnTheFirstRowStays", "<Up>", 5, 14},
      {"DownNotBeyondTheLastRow", "<Down><Down><Down>", 7, 14},
      {"PgDnNotBeyondTheLastRow", "<PgDn>", 7, 14},
      {"PgUpNotAboveTheFirstRow", "<Down><PgUp>", 5, 14},
      {"EndGoesToTheLastRowFirstPosition", "<Tab><End>", 7, 14},
      {"HomeGoesToTheFirstRowFirstPosition", "<End><Tab><Home>", 5, 14},
      {"OtherExtendedKeysDoNothing", "<Tab><F1><F10>", 5, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the editor anew, so the cursor starts at row 5, column 14 whatever the case
    // before did. The history needs no reset because moving must leave it as it was.
    edit(std::string(c.keys) + "<snap:at>");
    const TextPage& at = snap("at");
    EXPECT_EQ(at.cursor.row, c.row);
    EXPECT_EQ(at.cursor.column, c.column);
    EXPECT_EQ(history(), before) << "moving writes nothing";
  }
}

// Two Downs from row 5 reach row 7, which shows record 2. The three typed letters replace "Ent"
// and leave "ry 001" standing, and only the columns typed over change colour.
TEST_F(Editor, OverwriteAndEnterRewriteExactlyOneRecordInPlace) {
  edit("<Down><Down>abc<snap:typed><Enter><snap:after>");
  EXPECT_EQ(history(), withRecord(2, {"07-01-87", "abcry 001", "CALLS"}));
  const TextPage& typed = snap("typed");
  EXPECT_TEXT_AT(typed, 7, 14, "abcry 001");
  EXPECT_ATTRIBUTES(typed, 7, 14, 16, 0x06) << "corrected text in brown";
  EXPECT_ATTRIBUTES(typed, 7, 17, 20, 0x07);
  EXPECT_EQ(typed.cursor.column, 17);
  const TextPage& after = snap("after");
  EXPECT_ROW(after, 25, std::string("  ") + kEndOfList);
  EXPECT_ATTRIBUTES(after, 25, 3, 78, 0x02);
  EXPECT_EQ(dir.read("HISTARK.OVT"), archiveBytes({"OLDJOB"})) << "CALLS is current";
}

// A record that keeps the identity of the job it was (so that a merge knows
// its item was completed here) keeps it when corrected: the identity's line
// follows the record in the same change, and no other record gets one.
TEST_F(Editor, ACorrectedRecordKeepsItsJobsIdentity) {
  JobIds ids;
  HistoryRecord second{"07-01-87", "Entry 001", "CALLS "};
  noteHistoryId(ids, 2, second, "orvante-00000000000000e1");
  dir.write("ORVJOBS.IDS", jobIdsBytes(ids));
  edit("<Down><Down>abc<Enter>");
  EXPECT_EQ(history(), withRecord(2, {"07-01-87", "abcry 001", "CALLS"}));
  std::optional<JobIds> after = decodeJobIds(dir.read("ORVJOBS.IDS"));
  ASSERT_TRUE(after);
  HistoryFile file = HistoryFile::openForViewing(dir.file("HISTORY.OVT"));
  // The lookup gets the record as it now reads on disk, so the identity is found only if it was
  // noted again for the corrected text.
  EXPECT_EQ(historyIdOf(*after, 2, file.readRecord(2)), "orvante-00000000000000e1");
  EXPECT_EQ(historyIdOf(*after, 3, file.readRecord(3)), "");
  EXPECT_EQ(after->history.size(), 1u);
  // Nothing of the change is left pending once it is complete.
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
}

TEST_F(Editor, EditingKeysOnTheDescription) {
  struct Case {
    const char* name;
    const char* keys;
    std::string description;
  };
  // Tab and Right lead to index 9, the "j". Del takes it out, the 45 characters after it move
  // left, and a blank fills position 55.
  std::string del = kLong.substr(0, 9) + kLong.substr(10) + " ";
  // Two Tabs and three Rights lead to index 19. The two inserted letters push the last two
  // characters out of the field, as 19 + 2 + 34 is again 55.
  std::string inserted = kLong.substr(0, 19) + "XY" + kLong.substr(19, 34);
  // Insertion starts at index 49, so the six letters U to Z take positions 50 to 55. The field is
  // then full, the cursor goes back to position 1, and Q replaces the "a" there instead of pushing
  // it right.
  std::string filled = "Q" + kLong.substr(1, 48) + "UVWXYZ";
  const Case cases[] = {
      {"DelShiftsTheRestLeft", "<Tab><Right><Del><Enter>", del},
      {"InsertPushesTheRestRight", "<Tab><Tab><Right><Right><Right><Ins>XY<Enter>", inserted},
      {"InsertUntilFullGoesBackToTheFirstPosition", "<CtrlRight><ShiftTab><Ins>UVWXYZQ<Enter>",
       filled},
      {"InsertLeftWithIns", "<Ins>1<Ins>2<Enter>", "12" + kLong.substr(1, 53)},
      {"InsertLeftWithAnExtendedKey", "<Ins>1<Right>2<Enter>", "1a2" + kLong.substr(2, 52)},
      {"InsertLeftWithABrace", "<Ins>1{<Enter>", "1{" + kLong.substr(1, 53)},
      {"BackspaceBlanksThePositionBefore", "<Right><Right><Right><Right>z<BS><BS><Enter>",
       kLong.substr(0, 3) + "  " + kLong.substr(5)},
      {"BackspaceOnTheFirstPosition", "<BS>x<Enter>", "x" + kLong.substr(1)},
      {"EscChangesNothingTheNextKeyOverwrites", "<Esc>Q<Enter>", "Q" + kLong.substr(1)},
      {"TabWhileEditing", "x<Tab>y<Enter>", "x" + kLong.substr(1, 8) + "y" + kLong.substr(10)},
      {"UpCommitsUnchangedText", "<Esc><Up><Enter>", kLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has committed its text, so the original history is put back for the next
    // one.
    dir.write("HISTORY.OVT", before);
    edit(c.keys);
    // The editor opens on row 5, which shows record 4, so every case works on the long
    // description.
    EXPECT_EQ(history(), withRecord(4, {"07-03-87", c.description, "CALLS"}));
  }
}

TEST_F(Editor, InsertModeShowsTheHalfBlockCursor) {
  edit("<Ins><snap:insert>a<snap:typed><Ins><snap:overwrite>");
  EXPECT_EQ(snap("insert").cursor.shapeStart, 4);
  EXPECT_EQ(snap("insert").cursor.shapeEnd, 7);
  EXPECT_TEXT_AT(snap("typed"), 5, 14, "aabcdefgh");
  EXPECT_EQ(snap("typed").cursor.column, 15);
  EXPECT_EQ(snap("overwrite").cursor.shapeStart, 7);
}

TEST_F(Editor, TypingIntoPosition55CommitsAndMovesToTheFunction) {
  RunOutcome outcome = edit("<CtrlRight><Left>Z<snap:moved>");
  // No Enter is sent: the script runs out with the editor still open, so the record can only have
  // been written by the move to the function.
  EXPECT_TRUE(outcome.scriptEnded);
  EXPECT_EQ(snap("moved").cursor.column, 71);
  EXPECT_EQ(history(), withRecord(4, {"07-03-87", kLong.substr(0, 54) + "Z", "CALLS"}))
      << "on disk at once, before Enter";
}

// Tab from column 71 stops at 76, the blank sixth position of "CALLS". A, B and C are each written
// there in turn and the cursor stays, so the name becomes "CALLSC".
TEST_F(Editor, TheSixthFunctionPositionKeepsReplacing) {
  edit("<CtrlRight><Tab>ABC<snap:typed><Enter>");
  EXPECT_EQ(snap("typed").cursor.column, 76);
  EXPECT_EQ(history(), withRecord(4, {"07-03-87", kLong, "CALLSC"}));
  EXPECT_EQ(dir.read("HISTARK.OVT"), archiveBytes({"OLDJOB", "CALLSC"}))
      << "a name new to both groups is archived";
}

// Once the function is being edited, leaving it to the left first commits and puts the cursor on
// column 68, and the key then moves from there: Left to 67, Shift-Tab to 60. Without editing, the
// same keys lead from 71 to 68 and to 63.
TEST_F(Editor, LeavingTheFunctionToTheLeftCommitsFromPosition55) {
  struct Case {
    const char* keys;
    int column;
    const char* function;
  };
  for (const Case& c : {Case{"<CtrlRight>x<Left><Left>", 67, "xALLS"},
                        Case{"<CtrlRight><Ins><ShiftTab>", 60, "CALLS"}}) {
    SCOPED_TRACE(c.keys);
    dir.write("HISTORY.OVT", before);
    edit(std::string(c.keys) + "<snap:left>");
    EXPECT_EQ(snap("left").cursor.column, c.column);
    EXPECT_EQ(history(), withRecord(4, {"07-03-87", kLong, c.function}));
  }
}

// The column is kept on the way down: "ab" leaves the cursor at column 16, so "cd" replaces the
// third and fourth letters of "Entry 002" and the cursor ends at 18.
TEST_F(Editor, AVerticalKeyCommitsAndMovesToTheNextRow) {
  edit("ab<Down>cd<snap:second><Enter>");
  EXPECT_EQ(snap("second").cursor.row, 6);
  EXPECT_EQ(snap("second").cursor.column, 18);
  std::string expected = withRecord(4, {"07-03-87", "ab" + kLong.substr(2), "CALLS"});
  // Record 3 starts at byte 2 * 69; it is changed on top of record 4, as this run rewrites both.
  expected.replace(2 * 69, 69, historyRecordBytes({"07-02-87", "Encdy 002", "CALLS"}));
  EXPECT_EQ(history(), expected);
}

// GARDEN is in neither group, so it is added behind OLDJOB. L then returns to the search screen,
// which must already show the new name.
TEST_F(Editor, ANewFunctionNameJoinsTheArchivedGroup) {
  edit("<CtrlRight>GARDEN<Enter>L<snap:search>");
  EXPECT_EQ(history(), withRecord(4, {"07-03-87", kLong, "GARDEN"}));
  EXPECT_EQ(dir.read("HISTARK.OVT"), archiveBytes({"OLDJOB", "GARDEN"}));
  EXPECT_TEXT_AT(snap("search"), 4, 50, "OLDJOB");
  EXPECT_TEXT_AT(snap("search"), 5, 50, "GARDEN");
}

TEST_F(Editor, AFullArchiveIsResetFromTheHistory) {
  std::vector<std::string> full;
  // Sixteen names, ARK01 to ARK16, fill the archive; the 100 is there for the leading zero, as
  // "101" without its first digit is "01".
  for (int i = 1; i <= 16; ++i) full.push_back("ARK" + std::to_string(100 + i).substr(1));
  dir.write("HISTARK.OVT", archiveBytes(full));
  // No record uses an ARK name, so none of them survives the reset. CALLS stays out because it is
  // current.
  edit("<CtrlRight>NEWFN<Enter><snap:after>L<snap:search>");
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(history(), withRecord(4, {"07-03-87", kLong, "NEWFN"}));
  EXPECT_EQ(dir.read("HISTARK.OVT"), archiveBytes({"NEWFN"}))
      << "rebuilt: the only name of the history that is not current";
  EXPECT_EQ(cells(snap("after"), 24, 1, 78), std::string(78, ' '))
      << "the message and the archiving notice are cleared";
  EXPECT_TEXT_AT(snap("search"), 4, 50, "NEWFN");
  EXPECT_ROW(snap("search"), 5, "              <space>");
}

TEST_F(Editor, FromTheMorePromptTheEditorWorksOnThatPage) {
  write({"CALLS"}, numberedEntries(25, 7, 1987, "CALLS"));
  // Taken again because the history has just been replaced; withRecord would otherwise build on
  // the three entries of SetUp.
  before = history();
  // The 25 entries are records 2 to 26, so the first page runs from record 26 down to record 8 on
  // its 19th row, where End leads.
  run(listingKeys("C", "<Enter>") + "E<End>Z<Enter><snap:more>");
  EXPECT_ROW(snap("more"), 25, std::string(" ") + kMore);
  EXPECT_EQ(history(), withRecord(8, {"07-07-87", "Zntry 007", "CALLS"}))
      << "row 19 of the first page is record 8";
}

}  // namespace
}  // namespace orvante::test
