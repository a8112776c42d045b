// The three outputs of a listing: the screen pages with their more prompt
// and the blanking below a short last page, the printer's pages of 56 items,
// the list file byte for byte with its refusals and a full disk, and the
// end-of-list prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <utility>

#include "shared/store/current_jobs.h"
#include "shared/text/cp437.h"
#include "tests/orvhist/viewer_fixture.h"

namespace orvante::test {
namespace {

// The ruled lines, the titles and the item lines of the printer and the file are all 79 characters
// wide, so that the columns stand under each other.
const std::string kDashes(79, '-');
const std::string kColumnTitles =
    "-   Date   -" + std::string(56, ' ') + "-" + std::string(9, ' ') + "-";
const std::string kColumnNames =
    "- Completed-   Description" + std::string(42, ' ') + "- Function-";
const std::string kTop =
    "╔══════════╤════════════════════════════════════════════════════════╤═════════╗";
const std::string kBottom =
    "╚══════════╧════════════════════════════════════════════════════════╧═════════╝";

// A list row as the screen shows it, 79 cells wide. The padding counts bytes, so this holds for
// plain ASCII entries; text with other characters has to be padded before it is converted.
std::string screenRow(const HistoryEntry& entry) {
  return "║ " + entry.date + " │ " + padRight(entry.description, 55) + "│ " +
         padRight(entry.function, 6) + "  ║";
}

// The same fields as on the screen, with dashes for the frame: 2 + 8 + 3 + 55 + 2 + 6 + 3 makes 79
// characters.
std::string itemLine(const HistoryEntry& entry) {
  return "- " + entry.date + " - " + padRight(entry.description, 55) + "- " +
         padRight(entry.function, 6) + "  -";
}

// The bytes in front of the items of a printed page. The leading carriage return and the doubled
// one after the page number belong to the expected output, as the comparison is byte for byte. An
// empty group, as for option Both, leaves the group line out.
std::string printerHeader(int page, const std::string& group) {
  std::string header = "\r" + std::string(22, ' ') + "**ORVANTE HISTORY FILE**\r\n" +
                       std::string(22, ' ') + "07-22-1987" + std::string(12, ' ') + "Page " + " " +
                       std::to_string(page) + " \r\r\n";
  if (!group.empty()) header += std::string(25, ' ') + group + " Functions\r\n";
  return header + kDashes + "\r\n" + kColumnTitles + "\r\n" + kColumnNames + "\r\n" + kDashes +
         "\r\n";
}

// The head of the list file differs from the printer's: it has no page number, starts with a line
// holding one blank, and puts the title 13 columns in. It is written once, however many items
// follow.
std::string fileHeader(const std::string& group) {
  std::string header = " \r\n" + std::string(13, ' ') + "**ORVANTE HISTORY FILE**" +
                       std::string(5, ' ') + "07-22-1987\r\n \r\n";
  if (!group.empty()) header += std::string(25, ' ') + group + " Functions\r\n";
  return header + kDashes + "\r\n" + kColumnTitles + "\r\n" + kColumnNames + "\r\n" + kDashes +
         "\r\n";
}

// The form feed follows the 79 dashes directly, without a line end, which makes 80 bytes.
const std::string kClosing = kDashes + "\f";

// Items for entries in reading order, as the printer or the file get them.
std::string itemLines(const std::vector<HistoryEntry>& entries, std::size_t from, std::size_t to) {
  std::string lines;
  for (std::size_t i = from; i < to; ++i) lines += itemLine(entries[i]) + "\r\n";
  return lines;
}

// Gives the tests a numbered history in which every entry belongs to the current function CALLS.
// The entries come back oldest first, the order of the file, so a listing that starts with the
// newest shows them from the back.
class ListOutput : public ViewerRun {
 protected:
  std::vector<HistoryEntry> writeEntries(int count) {
    auto entries = numberedEntries(count, 7, 1987, "CALLS");
    write({"CALLS"}, entries);
    return entries;
  }
};

// Nineteen items fill rows 5 to 23 exactly and leave row 24 for the bottom line. With no record
// left to read, the end-of-list prompt comes at once.
TEST_F(ListOutput, NineteenRecordsMakeOnePageWithoutTheMorePrompt) {
  auto entries = writeEntries(19);
  run(listingKeys("C", "<Enter>") + "<snap:list>");
  const TextPage& list = snap("list");
  std::map<int, std::string> rows = {
      {1, kTop},
      {2, "║   Date   │             ORVANTE HISTORY LIST                       │ Current ║"},
      {3, "║ Completed│ Job Description                                        │ Function║"},
      {4, "╟──────────┼────────────────────────────────────────────────────────┼─────────╢"},
      {24, kBottom},
      {25, std::string("  ") + kEndOfList}};
  // Newest first: row 5 shows entries[18] and row 23 shows entries[0].
  for (int row = 5; row <= 23; ++row) rows[row] = screenRow(entries[23 - row]);
  EXPECT_SCREEN_IS(list, rows);
  EXPECT_ATTRIBUTES(list, 25, 3, 78, 0x02);
  EXPECT_ATTRIBUTES(list, 5, 1, 79, 0x07);
  EXPECT_TRUE(list.cursor.visible);
}

// One record more than a page holds. The first page shows entries[19] down to entries[1], and
// entries[0] is alone on the second, with the bottom line moved up to row 6.
TEST_F(ListOutput, TwentyRecordsShowTheMorePromptThenAShortPageBlankedBelow) {
  auto entries = writeEntries(20);
  run(listingKeys("C", "<Enter>") + "<snap:first><Enter><snap:second>");
  const TextPage& first = snap("first");
  EXPECT_ROW(first, 5, screenRow(entries[19]));
  EXPECT_ROW(first, 23, screenRow(entries[1]));
  EXPECT_ROW(first, 24, kBottom);
  EXPECT_ROW(first, 25, std::string(" ") + kMore);
  EXPECT_ATTRIBUTES(first, 25, 2, 63, 0x02);
  EXPECT_FALSE(first.cursor.visible);

  std::map<int, std::string> rows = {
      {1, kTop}, {5, screenRow(entries[0])}, {6, kBottom}, {25, std::string("  ") + kEndOfList}};
  // The title rows are expected as the first page left them.
  for (int row = 2; row <= 4; ++row) rows[row] = rowOf(first, row);
  EXPECT_SCREEN_IS(snap("second"), rows) << "rows 7 to 24 of the first page are blanked";
}

TEST_F(ListOutput, BlankingBelowAShortPageKeepsTheAttributes) {
  writeEntries(20);
  // Nine Downs from row 5 lead to row 14, where "abc" turns columns 14 to 16 brown. The first
  // Enter ends the editor and the second turns the page.
  run(listingKeys("C", "<Enter>") + "E<Down><Down><Down><Down><Down><Down><Down><Down><Down>abc" +
      "<Enter><snap:edited><Enter><snap:second>");
  EXPECT_ATTRIBUTES(snap("edited"), 14, 14, 16, 0x06);
  // Row 14 lies below the one item of the second page, so its characters have to go while its
  // colours stay.
  EXPECT_EQ(cells(snap("second"), 14, 1, 80), std::string(80, ' '));
  EXPECT_ATTRIBUTES(snap("second"), 14, 14, 16, 0x06) << "only the characters are blanked";
  EXPECT_ATTRIBUTES(snap("second"), 14, 17, 20, 0x07);
}

TEST_F(ListOutput, NothingMatchingShowsTheBottomLineOnRow5) {
  // The records carry a function that is not current, so the option for current functions finds
  // none of them.
  write({"CALLS"}, numberedEntries(5, 7, 1987, "OTHER"));
  run(listingKeys("C", "<Enter>") + "<snap:list>");
  const TextPage& list = snap("list");
  EXPECT_ROW(list, 4,
             "╟──────────┼────────────────────────────────────────────────────────┼─────────╢");
  EXPECT_ROW(list, 5, kBottom);
  for (int row = 6; row <= 24; ++row) EXPECT_ROW(list, row, "");
  EXPECT_ROW(list, 25, std::string("  ") + kEndOfList);
}

// The 19 CALLS records are the newest and fill the page. Three HOME records are still unread at
// that point, so the more prompt appears although none of them will be listed.
TEST_F(ListOutput, AFullPageFollowedOnlyBySkippedRecordsLeadsToAnEmptyPage) {
  auto entries = numberedEntries(3, 7, 1987, "HOME");
  for (auto& entry : numberedEntries(19, 8, 1987, "CALLS")) entries.push_back(entry);
  write({"CALLS"}, entries);
  // The blank between the two snapshots is a key press: it turns the page at the more prompt.
  run("C<Enter><Home><Enter><Enter><snap:first> <snap:second>");
  EXPECT_ROW(snap("first"), 25, std::string(" ") + kMore);
  EXPECT_ROW(snap("second"), 5, kBottom);
  EXPECT_ROW(snap("second"), 6, "");
  EXPECT_ROW(snap("second"), 25, std::string("  ") + kEndOfList);
}

TEST_F(ListOutput, CharactersThatActWhenPrintedShowAsGlyphsOnTheirRow) {
  std::vector<HistoryEntry> entries = {{"07-01-87", "Line\rend", "CALLS"},
                                       {"07-02-87", "Bell\a, moves \x1c\x1d", "CALLS"},
                                       {"07-03-87", "Fine", "CALLS"}};
  write({"CALLS"}, entries);
  // Pads before converting: in code page 437 one byte is one cell, while the UTF-8 form of a glyph
  // takes several bytes and would come out too short if padded afterwards.
  auto shown = [](const HistoryEntry& entry) {
    return "║ " + entry.date + " │ " + cp437ToUtf8(padRight(entry.description, 55)) + "│ " +
           padRight(entry.function, 6) + "  ║";
  };
  // Two Downs lead to row 7, which shows record 2. Del takes out the "L" and the carriage return
  // moves one cell left as a glyph.
  run(listingKeys("C", "<Enter>") + "<snap:list>E<Down><Down><Del><snap:deleted><Enter>");
  EXPECT_SCREEN_READS(
      snap("list"),
      {{5, shown(entries[2])}, {6, shown(entries[1])}, {7, shown(entries[0])}, {8, kBottom}});
  // The bell character in the second record is drawn, not sounded.
  EXPECT_EQ(backend.bells(), 0);
  EXPECT_SCREEN_READS(snap("deleted"),
                      {{7, shown({"07-01-87", "ine\rend", "CALLS"})}, {8, kBottom}});
  // Record 2 starts at byte 69 and its description follows the 8 characters of the date.
  EXPECT_EQ(history().substr(69 + 8, 8), "ine\rend ") << "the record keeps its bytes";
}

// S goes back to the search screen, and the Esc added to each script then leaves that for orv. X
// ends the viewer directly and starts nothing, so its Esc is never read.
TEST_F(ListOutput, MorePromptKeys) {
  writeEntries(40);
  struct Case {
    const char* keys;
    std::vector<std::string> started;
    const char* rowOneAfter;  // "" when the run ended
  };
  const Case cases[] = {
      {"s<snap:after>", {"orv"}, "                        SEARCH HISTORY FILE"},
      {"S<snap:after>", {"orv"}, "                        SEARCH HISTORY FILE"},
      {"x", {}, nullptr},
      {"X", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunOutcome outcome = run(listingKeys("C", "<Enter>") + c.keys + "<Esc>");
    // The viewer has to end by itself; a script that runs out would mean it was still waiting for
    // a key.
    EXPECT_FALSE(outcome.scriptEnded);
    EXPECT_EQ(backend.startedPrograms(), c.started);
    // The X cases take no snapshot, as no screen follows the key.
    if (c.rowOneAfter) {
      EXPECT_ROW(snap("after"), 1, c.rowOneAfter);
    }
  }
  run(listingKeys("C", "<Enter>") + "E<Enter><snap:again>");
  EXPECT_ROW(snap("again"), 25, std::string(" ") + kMore) << "the more prompt again after E";
  EXPECT_ATTRIBUTES(snap("again"), 25, 2, 63, 0x02);
}

// 57 items make one full page and a second page with a single item. The closing line and form feed
// of page 1 go out before the question, and the page number goes up in the second header.
TEST_F(ListOutput, PrinterPagesOf56ItemsWithGoOn) {
  auto entries = writeEntries(57);
  std::vector<HistoryEntry> oldestFirst = entries;
  run(listingKeys("C", "p", "N") + "<snap:asked>y<snap:end>");
  EXPECT_EQ(backend.printerBytes(), printerHeader(1, "Current") + itemLines(oldestFirst, 0, 56) +
                                        kClosing + printerHeader(2, "Current") +
                                        itemLines(oldestFirst, 56, 57) + kClosing);
  // Both pages belong to one printout, which is finished once at the end.
  EXPECT_EQ(backend.printoutsFinished(), 1);
  const TextPage& asked = snap("asked");
  int row = asked.cursor.row;
  EXPECT_ROW(asked, row - 1, "Sending data to printer...");
  EXPECT_ROW(asked, row, "Page 1  complete. Go on?");
  // The question takes 24 characters and a blank, so the answer is typed at column 26.
  EXPECT_EQ(asked.cursor.column, 26);
  const TextPage& end = snap("end");
  EXPECT_ROW(end, row, "Page 1  complete. Go on? y");
  EXPECT_ROW(end, row + 1, kEndOfList) << "at the cursor, in the current colours";
  EXPECT_ATTRIBUTES(end, row + 1, 1, 76, 0x07);
}

TEST_F(ListOutput, PrinterStopsAfterTheFormFeedOnAnyKeyButY) {
  auto entries = writeEntries(57);
  run(listingKeys("C", "p", "N") + "n<snap:end>");
  // The answer n adds no bytes: the page was already closed when the question came.
  EXPECT_EQ(backend.printerBytes(),
            printerHeader(1, "Current") + itemLines(entries, 0, 56) + kClosing);
  // After a refusal the prompt stands on row 25 in its own colour, unlike after a printout that
  // runs to its end, where it follows at the cursor.
  EXPECT_ROW(snap("end"), 25, std::string("  ") + kEndOfList);
  EXPECT_ATTRIBUTES(snap("end"), 25, 3, 78, 0x02);
}

// The question comes as soon as 56 items are out, before it is known whether more follow. Y
// therefore prints a second header and closing line with no item between them.
TEST_F(ListOutput, PrinterWithExactly56ItemsPrintsAnEmptyLastPageOnY) {
  auto entries = writeEntries(56);
  run(listingKeys("B", "p", "N") + "Y<snap:end>");
  EXPECT_EQ(backend.printerBytes(), printerHeader(1, "") + itemLines(entries, 0, 56) + kClosing +
                                        printerHeader(2, "") + kClosing)
      << "option Both has no group line";
}

TEST_F(ListOutput, APrinterFailureIsToldAndTheViewerGoesOn) {
  writeEntries(3);
  // The backend is replaced first and the failure set afterwards, as the assignment would
  // otherwise discard it.
  backend = HeadlessBackend();
  ::unsetenv(kLockFdVariable);
  backend.setEnv("CAL", dir.prefix());
  backend.failPrinter("The printout could not be sent to lp; it is in PRINTOUT-1.TXT");
  backend.keys(listingKeys("C", "p") + "<snap:end>L<snap:search>");
  std::string before = history();
  runProgram(runOrvhist, backend);
  EXPECT_SCREEN_CONTAINS(snap("end"),
                         "The printout could not be sent to lp; it is in PRINTOUT-1.TXT");
  EXPECT_SCREEN_CONTAINS(snap("end"), kEndOfList);
  // One bell goes with the message, and the prompt still follows, so L can lead back to the
  // search.
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_ROW(snap("search"), 1, "                        SEARCH HISTORY FILE");
  EXPECT_EQ(history(), before);
}

// A name with letters outside ASCII is created as the screen showed it,
// in UTF-8, where the shell finds it by the same letters.
TEST_F(ListOutput, TheFileNameIsTheOneTheUserSaw) {
  auto entries = writeEntries(3);
  run(listingKeys("C", "fliste_\u00e9t\u00e9.txt<Enter>", "N") + "<snap:end>");
  ASSERT_TRUE(dir.exists("liste_\u00e9t\u00e9.txt"));
  // Byte 82 hex is the code page 437 form of the same letter; a file under that name would show
  // that the name was not converted.
  EXPECT_FALSE(dir.exists("liste_\x82t\x82.txt"));
  EXPECT_EQ(dir.read("liste_\u00e9t\u00e9.txt"),
            fileHeader("Current") + itemLines(entries, 0, 3) + kClosing);
  // Above the cursor's row stand the total and, one row higher, the line with the name.
  EXPECT_ROW(snap("end"), snap("end").cursor.row - 2,
             "     Sending data to disk file named: liste_\u00e9t\u00e9.txt");
}

// A progress line appears after every 20 items, so 45 items give those for 20 and 40 and then the
// total. The older file has to be replaced as a whole, not appended to.
TEST_F(ListOutput, FileOf45ItemsByteForByte) {
  auto entries = writeEntries(45);
  dir.write("list.txt", "an older list that is replaced");
  run(listingKeys("C", "flist.txt<Enter>", "N") + "<snap:end>");
  std::string file = dir.read("list.txt");
  EXPECT_EQ(file, fileHeader("Current") + itemLines(entries, 0, 45) + kClosing);
  // Nothing follows the form feed, not even a line end.
  EXPECT_EQ(file.back(), '\f');
  const TextPage& end = snap("end");
  int row = end.cursor.row;
  EXPECT_ROW(end, row - 4, "     Sending data to disk file named: list.txt");
  EXPECT_ROW(end, row - 3, "      20 items sent...");
  EXPECT_ROW(end, row - 2, "      40 items sent...");
  EXPECT_ROW(end, row - 1, "     Total of 45 items sent to file.");
  EXPECT_ROW(end, row, kEndOfList);
}

// The locale of a test's choosing for the character set, as the terminal
// backend takes the environment's; the one before is put back after.
class CharacterSetLocale {
 public:
  explicit CharacterSetLocale(const char* name) {
    // Called with a null name, setlocale only reports the current locale. The result is copied
    // into a string because the next call may overwrite the buffer it points to.
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    // A null result means that the locale is not available; the one before then stays in force.
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterSetLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool set() const { return set_; }

 private:
  std::string saved_;
  bool set_ = false;
};

// Replaces from left to right and goes on behind the text just put in, so a replacement that
// contains the searched text is not replaced again.
std::string everyOccurrenceReplaced(std::string text, const std::string& from,
                                    const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Under a UTF-8 locale the list file holds the text in UTF-8, as the screen
// showed it, so that cat shows "Café"; under the C locale it holds the code
// page 437 bytes as ever. The line ends, the form feed and a control
// character kept in a record are the same bytes in both.
TEST_F(ListOutput, TheListFileIsInTheCharacterSetOfTheLocale) {
  // Two literals are split because a hex escape takes in every hex digit that follows it: without
  // the break, the "e" after \xe1 and the one after \x07 would become part of the escape.
  const std::vector<HistoryEntry> entries = {
      {"07-01-87", "Caf\x82 au lait 5\x9c", "CALLS"},
      {"07-02-87",
       "Stra\xe1"
       "e \x84 und Bell\x07"
       "end",
       "CALLS"},
  };
  write({"CALLS"}, entries);
  // The items are padded while still in code page 437, so the columns stay aligned after
  // conversion although the UTF-8 lines have more bytes.
  const std::string cp437 = fileHeader("Current") + itemLines(entries, 0, 2) + kClosing;
  std::string utf8 = cp437;
  // The replacements can run one after another: none of the UTF-8 bytes they put in is itself one
  // of the bytes searched for later.
  for (const auto& [byte, character] : {std::pair<std::string, std::string>{"\x82", "\u00e9"},
                                        {"\x9c", "\u00a3"},
                                        {"\xe1", "\u00df"},
                                        {"\x84", "\u00e4"}}) {
    utf8 = everyOccurrenceReplaced(utf8, byte, character);
  }
  ASSERT_NE(utf8, cp437);
  const struct {
    const char* locale;
    const std::string& bytes;
  } cases[] = {{"C.UTF-8", utf8}, {"C", cp437}, {"POSIX", cp437}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Lives for one case only, so the locale from before is back when the next case starts.
    CharacterSetLocale locale(c.locale);
    if (!locale.set()) GTEST_SKIP() << "the locale " << c.locale << " is not installed";
    run(listingKeys("C", "flist.txt<Enter>", "N") + "<snap:end>");
    EXPECT_EQ(dir.read("list.txt"), c.bytes);
    EXPECT_ROW(snap("end"), snap("end").cursor.row - 1, "     Total of 2 items sent to file.");
  }
}

// The group line and the total are written even when no item is. OTHER is neither current nor
// archived, so only option Both lists the three records.
TEST_F(ListOutput, FileWithNothingMatchingAndOptionBoth) {
  struct Case {
    const char* option;
    const char* group;
    int listed;
  };
  write({"CALLS"}, numberedEntries(3, 7, 1987, "OTHER"));
  for (const Case& c : {Case{"C", "Current", 0}, Case{"B", "", 3}, Case{"A", "Archived", 0}}) {
    SCOPED_TRACE(c.option);
    run(listingKeys(c.option, "fout.txt<Enter>", "N") + "<snap:end>");
    std::string file = dir.read("out.txt");
    EXPECT_EQ(file.substr(0, fileHeader(c.group).size()), fileHeader(c.group));
    // The last 80 bytes are the 79 dashes and the form feed.
    EXPECT_EQ(file.substr(file.size() - 80), kClosing);
    EXPECT_EQ(listedDescriptions(file).size(), static_cast<std::size_t>(c.listed));
    EXPECT_SCREEN_CONTAINS(snap("end"),
                           "     Total of " + std::to_string(c.listed) + " items sent to file.");
  }
}

// A record whose date has no digit lies in no month: it is left out, and
// the records after it are listed whichever way the history is read.
TEST_F(ListOutput, ADateWithoutADigitIsLeftOutAndTheListingGoesOnPastIt) {
  std::vector<HistoryEntry> entries = numberedEntries(5, 7, 1987, "CALLS");
  // Still 8 characters long, so the fields behind the date keep their places in the record.
  entries[2].date = "  -  -  ";
  write({"CALLS"}, entries);
  std::vector<std::string> oldestFirst, newestFirst;
  // Index 2 is missing, which is the entry whose date has no digit.
  for (int i : {0, 1, 3, 4}) oldestFirst.push_back(entries[i].description);
  newestFirst.assign(oldestFirst.rbegin(), oldestFirst.rend());
  const struct {
    const char* order;
    const std::vector<std::string>& listed;
  } orders[] = {{"N", oldestFirst}, {"<Enter>", newestFirst}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.order);
    run(listingKeys("C", "fout.txt<Enter>", o.order));
    EXPECT_EQ(listedDescriptions(dir.read("out.txt")), o.listed);
  }
}

// Twelve calendar years put the order question on row 25, which never
// scrolls: the lines of the printer and file outputs go on above it.
TEST_F(ListOutput, AfterAnOrderQuestionOnRow25TheOutputLinesStayReadable) {
  write({"CALLS"}, {{"01-03-87", "First", "CALLS"},
                    {"06-12-92", "Middle", "CALLS"},
                    {"12-20-98", "Last", "CALLS"}});
  // The question with its answer, as Enter takes the default and the screen then shows Yes.
  const std::string order = "       Most recent items first? (Y/N, default=Yes): Yes";
  run("Cflist.txt<Enter><Home><Enter><snap:asked><Enter><snap:file>");
  EXPECT_ROW(snap("asked"), 25, "       Most recent items first? (Y/N, default=Yes):")
      << "nothing of the search screen's line left on the row";
  // The file output writes three lines below the question, which scrolls up to row 21 while row 25
  // is left blank.
  EXPECT_SCREEN_READS(snap("file"), {{21, order},
                                     {22, "     Sending data to disk file named: list.txt"},
                                     {23, "     Total of 3 items sent to file."},
                                     {24, kEndOfList},
                                     {25, ""}});
  run("Cp<Home><Enter><Enter><snap:printer>");
  // The printer output has no total line, so the question ends one row lower than after the file
  // output.
  EXPECT_SCREEN_READS(
      snap("printer"),
      {{22, order}, {23, "Sending data to printer..."}, {24, kEndOfList}, {25, ""}});
}

// Names are refused without regard to upper or lower case, and a link is judged by the file it
// leads to, so link.txt counts as HISTORY.OVT. A directory passes the name checks and is refused
// when the file cannot be created.
TEST_F(ListOutput, ListFileNamesThatWouldHarmADataFileAreRefused) {
  writeEntries(3);
  dir.write("FUTDAT.OVT", "future file");
  std::filesystem::create_symlink(dir.file("HISTORY.OVT"), dir.file("link.txt"));
  std::filesystem::create_directory(dir.file("adir"));
  // Reads the data files afresh at each call, so that their contents after a case can be compared
  // with those from before the first.
  auto before = [&] {
    std::map<std::string, std::string> files;
    for (const char* name : {"CURDAT.OVT", "FUTDAT.OVT", "HISTORY.OVT", "HISTARK.OVT"}) {
      files[name] = dir.read(name);
    }
    return files;
  };
  auto dataBefore = before();
  struct Case {
    const char* typed;
    const char* says;
  };
  const Case cases[] = {
      {"", "Please type a file name."},
      {"   ", "Please type a file name."},
      {"history.ovt", "history.ovt is a data file of ORVANTE: please choose another name."},
      {"CurDat.Ovt", "CurDat.Ovt is a data file of ORVANTE: please choose another name."},
      {"FUTDAT.OVT", "FUTDAT.OVT is a data file of ORVANTE"},
      {"Histark.ovt", "Histark.ovt is a data file of ORVANTE"},
      {"orvante.lck", "orvante.lck is a data file of ORVANTE"},
      {"ORVANTE.JNL", "ORVANTE.JNL is a data file of ORVANTE"},
      {"orvsync.sta", "orvsync.sta is a data file of ORVANTE"},
      {"OrvUndo.log", "OrvUndo.log is a data file of ORVANTE"},
      {"JOBFILES.NEW", "JOBFILES.NEW is ORVANTE's own: please choose another name."},
      {"jobfiles.new", "jobfiles.new is ORVANTE's own: please choose another name."},
      // The working copies of saves: put in place of, or removed beside, the
      // data files at the next start.
      {"CURDAT.OVT.NEW", "CURDAT.OVT.NEW is ORVANTE's own: please choose another name."},
      {"futdat.ovt.new", "futdat.ovt.new is ORVANTE's own: please choose another name."},
      {"CURDAT.OVT.saving-k3Xz9Q", "CURDAT.OVT.saving-k3Xz9Q is ORVANTE's own"},
      {"HISTARK.OVT.SAVING-abc123", "HISTARK.OVT.SAVING-abc123 is ORVANTE's own"},
      {"../out.txt", "The list file goes into the data directory: type a name without \"/\"."},
      {"sub/out.txt", "The list file goes into the data directory"},
      {"link.txt", "link.txt is a data file of ORVANTE: please choose another name."},
      {"adir", "adir: cannot be created ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The refused name is followed by a usable one in the same run, which shows that the question
    // is really asked again and the listing then goes through.
    run(std::string("Cf") + c.typed + "<Enter><snap:refused>good.txt<Enter><Enter><Enter>X");
    const TextPage& refused = snap("refused");
    int row = refused.cursor.row;
    EXPECT_TEXT_AT(refused, row - 1, 8, c.says);
    EXPECT_ROW(refused, row, "       Enter Filename:") << "asked again";
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(listedDescriptions(dir.read("good.txt")).size(), 3u);
    EXPECT_EQ(before(), dataBefore);
  }
}

TEST_F(ListOutput, AFullDiskEndsTheListingWithAMessageAndTheViewerGoesOn) {
  // On Linux every write to /dev/full fails for lack of space, so the link to it stands in for a
  // full disk.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writeEntries(30);
  std::filesystem::create_symlink("/dev/full", dir.file("full.txt"));
  std::string before = history();
  RunOutcome outcome = run(listingKeys("C", "ffull.txt<Enter>") + "<snap:end>L<snap:search>");
  EXPECT_TRUE(outcome.scriptEnded);
  const TextPage& end = snap("end");
  int row = end.cursor.row;
  // The progress line for 20 items is already out when the failure is told; the end-of-list prompt
  // still follows, and L works from there.
  EXPECT_TEXT_AT(end, row - 3, 1, "      20 items sent...");
  EXPECT_TEXT_AT(end, row - 2, 1, "The list could not be written: ");
  EXPECT_SCREEN_CONTAINS(end, "(No space left on device).");
  EXPECT_ROW(end, row, kEndOfList);
  EXPECT_ROW(snap("search"), 1, "                        SEARCH HISTORY FILE");
  EXPECT_EQ(history(), before);
}

TEST_F(ListOutput, EditWithNoListPageOnTheScreenOnlySoundsTheBell) {
  write({"CALLS"}, numberedEntries(3, 7, 1987, "CALLS"));
  std::string before = history();
  // After a file or printer listing there is no page of records on the screen to move over, so E
  // has nothing to edit.
  for (const std::string& output : {std::string("flist.txt<Enter>"), std::string("p")}) {
    SCOPED_TRACE(output);
    run(listingKeys("C", output) + "<snap:prompt>E<snap:after>q");
    EXPECT_EQ(backend.bells(), 1);
    // The row of the prompt has to read the same before and after E, so the refused key is not
    // echoed either.
    EXPECT_EQ(rowOf(snap("after"), snap("prompt").cursor.row),
              rowOf(snap("prompt"), snap("prompt").cursor.row));
    EXPECT_EQ(history(), before) << "no record is written";
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"}) << "q leaves for orv";
  }
  write({"CALLS"}, numberedEntries(3, 7, 1987, "OTHER"));
  before = history();
  // A screen listing without any items is treated the same way: the frame is there, but no row to
  // put the cursor on.
  run(listingKeys("C", "<Enter>") + "E<snap:after>");
  EXPECT_EQ(backend.bells(), 1) << "an empty screen list";
  EXPECT_EQ(history(), before);
}

}  // namespace
}  // namespace orvante::test
