/*
 * Checks how the store of current jobs is read from and written to its text file, by running the
 * library against files in a temporary directory. Two builders produce the same three-record store
 * in two layouts, and most tests load one, sometimes edit the result, save it and compare bytes or
 * fields. A load drops records marked inactive and closes the gaps, while the as-stored read keeps
 * them, so record numbers in the file and job numbers in memory can differ. A save acts only when
 * the unsaved flag is set. The remaining tests cover refused files and failed saves, where the
 * file on disk must stay as it was.
 */
#include "shared/store/current_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>

#include "shared/store/data_dir.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

// Fitted here because the loader hands back fitted descriptions and the byte comparisons need the
// stored form. The second text has quotes and a comma, which must survive since description lines
// are stored without surrounding quotes.
const std::string kDesc1 = fitDescription("Call the bank about the loan");
const std::string kDesc3 = fitDescription("Write to \"Aunt\" Mary, today");

// Builds the block of function names, one quoted name to a line. Slots 3 and up get "xxxxxx", the
// stored form of a free slot, which loads as kEmptyFunctionName.
std::string functionLines(const char* first, const char* second) {
  std::string out = std::string("\"") + first + "\"\r\n\"" + second + "\"\r\n";
  for (int slot = 3; slot <= kStoredFunctions; ++slot) out += "\"xxxxxx\"\r\n";
  return out;
}

// Three records as orv writes them; the second was removed in the last run.
std::string orvLayoutFile() {
  return "\"07-21-1987\",\"17:45:02\",3,1\r\n"
         "12\r\n14\r\n11\r\n10\r\n15\r\n" +
         functionLines("CALLS", "HOME") + "1,1,2,\" 7-20-87\"\r\n" + kDesc1 + "\r\n" +
         "0,0,0,\"00-00-00\"\r\nEMPTY\r\n" + "1,16,5,\"07-02-87\"\r\n" + kDesc3 + "\r\n";
}

// The same store as the sequencer writes it: colours on one line with the
// first name.
std::string sequencerLayoutFile() {
  // The name block is the same in both layouts. Only the separators between the colours differ,
  // and the comma after 15 puts the first name on their line.
  std::string names = functionLines("CALLS", "HOME");
  return "\"07-21-1987\",\"17:45:02\",3,1\r\n"
         "12,14,11,10,15," +
         names + "1,1,2,\" 7-20-87\"\r\n" + kDesc1 + "\r\n" + "0,0,0,\"00-00-00\"\r\nEMPTY\r\n" +
         "1,16,5,\"07-02-87\"\r\n" + kDesc3 + "\r\n";
}

// Holds what either layout must load as. A failed count check leaves only this helper, before the
// second job is looked at.
void expectFixtureStore(const CurrentJobs& jobs) {
  ASSERT_EQ(jobs.count, 2);
  EXPECT_EQ(jobs.sortOption, ListOrder::ByFunction);
  // Dropping the removed record does not count as a change, so a run that edits nothing leaves
  // that record in the file.
  EXPECT_FALSE(jobs.unsavedChanges);
  EXPECT_EQ(jobs.priorityColors[1], 12);
  EXPECT_EQ(jobs.priorityColors[5], 15);
  // The file stores just five colours, so the edit, remove and defer colours have to be supplied
  // by the load itself.
  EXPECT_EQ(jobs.priorityColors[kEditColorIndex], 3);
  EXPECT_EQ(jobs.priorityColors[kRemoveColorIndex], 2);
  EXPECT_EQ(jobs.priorityColors[kDeferColorIndex], 6);
  EXPECT_EQ(jobs.functions[1], "CALLS");
  EXPECT_EQ(jobs.functions[2], "HOME");
  EXPECT_EQ(jobs.functions[15], kEmptyFunctionName);
  // Slot 16 lies past the fifteen stored names and means no function. Its name is a single blank
  // that is not read from the file.
  EXPECT_EQ(jobs.functions[kNoFunction], " ");
  const JobRecord& first = jobs.job(1);
  EXPECT_EQ(first.active, 1);
  EXPECT_EQ(first.functionSlot, 1);
  EXPECT_EQ(first.priority, 2);
  EXPECT_EQ(first.enteredDate, " 7-20-87");
  EXPECT_EQ(first.description, kDesc1);
  const JobRecord& second = jobs.job(2);  // the third record moved up
  EXPECT_EQ(second.functionSlot, kNoFunction);
  EXPECT_EQ(second.priority, 5);
  EXPECT_EQ(second.enteredDate, "07-02-87");
  EXPECT_EQ(second.description, kDesc3);
}

// Three records are stored and the middle one is inactive, so record 3 has to come back as job 2.
TEST(CurrentFile, LoadsOrvLayoutDroppingInactiveRecords) {
  TempDataDir dir;
  dir.write(kCurrentFileName, orvLayoutFile());
  expectFixtureStore(loadCurrentJobs(dir.file(kCurrentFileName)));
}

TEST(CurrentFile, LoadsSequencerLayoutAlike) {
  TempDataDir dir;
  dir.write(kCurrentFileName, sequencerLayoutFile());
  expectFixtureStore(loadCurrentJobs(dir.file(kCurrentFileName)));
}

// Loads one layout and expects the other, which shows that a save uses the line-per-colour layout
// whatever the file looked like before.
TEST(CurrentFile, SavesByteExactInOrvLayout) {
  TempDataDir dir;
  dir.write(kCurrentFileName, sequencerLayoutFile());
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  // A run that puts a copy of job 2 in slot 3 and removes job 2.
  jobs.records[3] = jobs.job(2);
  // The count must cover slot 3, or the copied record would lie outside the store that is saved.
  jobs.count = 3;
  clearRemovedRecord(jobs.job(2));
  jobs.unsavedChanges = true;
  EXPECT_TRUE(saveCurrentJobs(dir.file(kCurrentFileName), jobs, "07-21-1987", "17:45:02"));
  EXPECT_EQ(dir.read(kCurrentFileName), orvLayoutFile());
}

// Clearing a job leaves its slot and the count alone. The save therefore still announces 2 records
// and writes a placeholder, and only the next load closes the gap and returns 1 job.
TEST(CurrentFile, RoundTripsAStoreAndDropsItsRemovedRecordNextTime) {
  TempDataDir dir;
  dir.write(kCurrentFileName, orvLayoutFile());
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  clearRemovedRecord(jobs.job(1));
  jobs.unsavedChanges = true;
  saveCurrentJobs(dir.file(kCurrentFileName), jobs, "07-22-1987", "09:00:00");
  std::string saved = dir.read(kCurrentFileName);
  // The header is 29 bytes: 12 for the quoted date, 10 for the quoted time, 5 for the commas and
  // the two digits, and 2 for the line end.
  EXPECT_EQ(saved.substr(0, 29), "\"07-22-1987\",\"09:00:00\",2,1\r\n");
  EXPECT_NE(saved.find("0,0,0,\"00-00-00\"\r\nEMPTY\r\n1,16,5"), std::string::npos);
  CurrentJobs again = loadCurrentJobs(dir.file(kCurrentFileName));
  ASSERT_EQ(again.count, 1);
  EXPECT_EQ(again.job(1).description, kDesc3);
}

// Uses the as-stored read because a normal load would drop record 2, and the result could then not
// match the three-record file byte for byte.
TEST(CurrentFile, WritesTheSequencerLayout) {
  TempDataDir dir;
  dir.write(kCurrentFileName, orvLayoutFile());
  CurrentJobs stored = readCurrentFileAsStored(dir.file(kCurrentFileName));
  ASSERT_EQ(stored.count, 3);
  EXPECT_EQ(stored.job(2).description, "EMPTY");  // exactly as read
  writeCurrentFile(dir.file(kCurrentFileName), stored, "07-21-1987", "17:45:02",
                   CurrentFileLayout::ColorsOnOneLine);
  EXPECT_EQ(dir.read(kCurrentFileName), sequencerLayoutFile());
}

// With the flag unset the save returns false and writes nothing. The new date and time passed in
// must not reach the header either.
TEST(CurrentFile, NothingChangedLeavesTheFileUntouched) {
  TempDataDir dir;
  dir.write(kCurrentFileName, orvLayoutFile());
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  EXPECT_FALSE(saveCurrentJobs(dir.file(kCurrentFileName), jobs, "08-01-1987", "10:00:00"));
  EXPECT_EQ(dir.read(kCurrentFileName), orvLayoutFile());
}

// A stored name of one blank marks slot 2 as free, just as "xxxxxx" does.
TEST(CurrentFile, NameLoadsAsEmptySlotWhenItStartsWithASpace) {
  TempDataDir dir;
  std::string file = orvLayoutFile();
  file.replace(file.find("\"HOME\""), 6, "\" \"");
  dir.write(kCurrentFileName, file);
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  EXPECT_EQ(jobs.functions[2], kEmptyFunctionName);
  EXPECT_TRUE(jobs.isFunctionFree(2));
}

// Quotes and commas separate items on other lines, but a description is taken as one raw line. The
// text here is shorter than the one it replaces and comes back fitted.
TEST(CurrentFile, DescriptionLineIsReadWholeAndFitted) {
  TempDataDir dir;
  std::string file = orvLayoutFile();
  file.replace(file.find(kDesc1), kDesc1.size(), " \"quoted\", with commas");
  dir.write(kCurrentFileName, file);
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  EXPECT_EQ(jobs.job(1).description, fitDescription(" \"quoted\", with commas"));
}

// An empty store still writes its header, five colours and all the free names.
TEST(CurrentFile, EmptyStoreAndAllRemovedStore) {
  TempDataDir dir;
  CurrentJobs empty = emptyCurrentJobs();
  empty.unsavedChanges = true;
  saveCurrentJobs(dir.file(kCurrentFileName), empty, "07-22-1987", "12:00:00");
  std::string bytes = dir.read(kCurrentFileName);
  EXPECT_EQ(bytes, "\"07-22-1987\",\"12:00:00\",0,0\r\n12\r\n14\r\n11\r\n10\r\n15\r\n" +
                       functionLines("xxxxxx", "xxxxxx"));

  // The second record has a slot, a priority, a date and its own text, yet it is dropped as well:
  // the active flag alone decides, not the EMPTY text.
  std::string removedBoth = "\"07-21-1987\",\"17:45:02\",2,0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n" +
                            functionLines("A", "B") +
                            "0,0,0,\"00-00-00\"\r\nEMPTY\r\n0,2,1,\" 8- 1-87\"\r\nlater\r\n";
  dir.write(kCurrentFileName, removedBoth);
  EXPECT_EQ(loadCurrentJobs(dir.file(kCurrentFileName)).count, 0);
}

// The head holds the date, time, count, colours and names. Damage in record 3 and after the last
// record must go unnoticed, and the count of 3 comes from the header, not from counting records.
TEST(CurrentFile, HeadReadsOnlyTheFirstLines) {
  TempDataDir dir;
  std::string file = orvLayoutFile();
  file += "this trailing damage is never read\r\n";
  file.replace(file.find("1,16,5"), 6, "x");
  dir.write(kCurrentFileName, file);
  CurrentFileHead head = readCurrentFileHead(dir.file(kCurrentFileName));
  EXPECT_EQ(head.savedDate, "07-21-1987");
  EXPECT_EQ(head.savedTime, "17:45:02");
  EXPECT_EQ(head.recordCount, 3);
  EXPECT_EQ(head.priorityColors[3], 11);
  EXPECT_EQ(head.functions[1], "CALLS");
}

std::string manyLiveRecords(int count) {
  std::string file = "\"07-21-1987\",\"17:45:02\"," + std::to_string(count) +
                     ",0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n" + functionLines("A", "B");
  for (int i = 0; i < count; ++i) file += "1,1,1,\" 7-20-87\"\r\njob\r\n";
  return file;
}

// One damaged file and a part of the message it must cause. The name becomes the suffix of the
// test's name, so it must be unique and hold only letters, digits or underscores.
struct RejectCase {
  const char* name;
  std::string file;
  const char* messagePart;
};

// Lets GoogleTest show a failing case by its name instead of dumping the whole file's bytes.
inline std::ostream& operator<<(std::ostream& out, const RejectCase& c) {
  return out << c.name;
}

// Changes the first match only, so the pattern must be specific enough: ",3,1" hits the header. If
// the text is not found, replace throws std::out_of_range, so a stale pattern cannot pass as an
// undamaged file.
std::string withReplaced(std::string file, const std::string& from, const std::string& to) {
  file.replace(file.find(from), from.size(), to);
  return file;
}

class CurrentFileRejects : public testing::TestWithParam<RejectCase> {};

// Checks the full path and the expected fault in the message, then that the refused file still has
// its exact bytes.
TEST_P(CurrentFileRejects, WithAMessageNamingFileLineAndFault) {
  TempDataDir dir;
  dir.write(kCurrentFileName, GetParam().file);
  try {
    loadCurrentJobs(dir.file(kCurrentFileName));
    FAIL() << "loaded";
  } catch (const FatalError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find(dir.file(kCurrentFileName)), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
  }
  EXPECT_EQ(dir.read(kCurrentFileName), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    CurrentFile, CurrentFileRejects,
    testing::Values(
        RejectCase{"Short", withReplaced(orvLayoutFile(), ",3,1", ",4,1"),
                   "line 28: the file ends after 3 of the 4 records"},
        RejectCase{"ShortInsideRecord", orvLayoutFile().substr(0, orvLayoutFile().size() - 57),
                   "line 27: the file ends where the description of record 3"},
        RejectCase{"TooManyLive", manyLiveRecords(51), "line 122: record 51 is one more live"},
        RejectCase{"SortOption", withReplaced(orvLayoutFile(), ",3,1", ",3,2"),
                   "line 1: the list order is 2; it must be 0 or 1"},
        RejectCase{"NotANumber", withReplaced(orvLayoutFile(), "14\r\n", "1x\r\n"),
                   "line 3: the colour of priority B is followed by other text"},
        RejectCase{"UnquotedName", withReplaced(orvLayoutFile(), "\"HOME\"", "HOME"),
                   "line 8: function name 2 is not a quoted text"},
        RejectCase{"OpenQuote", withReplaced(orvLayoutFile(), "\"HOME\"", "\"HOME"),
                   "line 8: function name 2 has no closing quote"},
        RejectCase{"LongName", withReplaced(orvLayoutFile(), "\"HOME\"", "\"HOMEWORK\""),
                   "function name 2 is longer than 6 characters"},
        RejectCase{"BadPriority", withReplaced(orvLayoutFile(), "1,1,2,", "1,1,6,"),
                   "line 22: the priority of record 1 is 6"},
        RejectCase{"BadSlot", withReplaced(orvLayoutFile(), "1,16,5", "1,17,5"),
                   "the function slot of record 3 is 17"},
        RejectCase{"BadActive", withReplaced(orvLayoutFile(), "1,16,5", "2,16,5"),
                   "the active flag of record 3 is 2"},
        RejectCase{"ExtraItem", withReplaced(orvLayoutFile(), "\" 7-20-87\"", "\" 7-20-87\",9"),
                   "line 22: the record line of record 1 has more items"},
        RejectCase{"Colour", withReplaced(orvLayoutFile(), "\r\n15\r\n", "\r\n32\r\n"),
                   "the colour of priority E is 32"},
        RejectCase{"Empty", "", "line 1: the file ends where the saved date should be"},
        RejectCase{"LongDescription",
                   withReplaced(orvLayoutFile(), kDesc1 + "\r\n", kDesc1 + "and more\r\n"),
                   "line 23: the description of record 1 is longer than 55 characters"},
        RejectCase{"EmptyEntryDate", withReplaced(orvLayoutFile(), "\" 7-20-87\"", "\"\""),
                   "line 22: the entry date of record 1 is not a date"},
        RejectCase{
            "LongEntryDate",
            withReplaced(orvLayoutFile(), "\" 7-20-87\"", "\"" + std::string(300, '7') + "\""),
            "line 22: the entry date of record 1 is not a date"},
        RejectCase{"LettersForEntryDate",
                   withReplaced(orvLayoutFile(), "\"07-02-87\"", "\"ab-cd-ef\""),
                   "line 26: the entry date of record 3 is not a date"},
        RejectCase{"MonthThirteen", withReplaced(orvLayoutFile(), "\"07-02-87\"", "\"13-02-87\""),
                   "line 26: the entry date of record 3 is not a date"},
        RejectCase{"ControlInDescription",
                   withReplaced(orvLayoutFile(), "Call the bank",
                                "Call the\x07"
                                "bank"),
                   "line 23: the description of record 1 holds a control character"},
        RejectCase{
            "NulInDescription",
            withReplaced(orvLayoutFile(), "Call the bank", std::string("Call\0the bank", 13)),
            "line 23: the description of record 1 holds a control character"},
        RejectCase{"ControlInName", withReplaced(orvLayoutFile(), "\"HOME\"", "\"HO\tME\""),
                   "line 8: function name 2 holds a control character"},
        RejectCase{"ControlInDate",
                   withReplaced(orvLayoutFile(), "\"07-02-87\"",
                                "\"07-02\x1b"
                                "87\""),
                   "line 26: the entry date of record 3 holds a control character"},
        RejectCase{"MoreRecordsThanAnnounced", withReplaced(orvLayoutFile(), ",3,1", ",2,1"),
                   "line 26: the file goes on after the 2 records its header announces"}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// Blanks that fill a description out to 55 (or beyond) lose nothing, and the
// removed record's date is no date by design: both load as before.
TEST(CurrentFile, FillingBlanksAndTheRemovedRecordsDateStayValid) {
  TempDataDir dir;
  std::string file = withReplaced(orvLayoutFile(), kDesc1 + "\r\n", kDesc1 + "    \r\n");
  file += "\r\n\x1a";  // a blank line and the old end-of-file mark after the records
  dir.write(kCurrentFileName, file);
  expectFixtureStore(loadCurrentJobs(dir.file(kCurrentFileName)));
  // Looks at the removed record through the as-stored read, since the normal load has already
  // dropped it.
  EXPECT_EQ(readCurrentFileAsStored(dir.file(kCurrentFileName)).job(2).enteredDate, kNoDateText);
}

// Whatever a store holds, what it writes loads again: control characters
// (from elsewhere than the loader, which refuses them) do not reach the file.
TEST(CurrentFile, ControlCharactersNeverReachTheFile) {
  TempDataDir dir;
  CurrentJobs jobs = emptyCurrentJobs();
  jobs.functions[1] = "HO\x01ME";
  // Raises the count from 0 to 1 first, because slots are numbered from 1 and the new job must lie
  // within the count.
  JobRecord& job = jobs.job(++jobs.count);
  job = JobRecord{kActiveJob, 1, 2, " 7-20-87", fitDescription("Ring\x07the\rbell\n")};
  jobs.unsavedChanges = true;
  saveCurrentJobs(dir.file(kCurrentFileName), jobs, "07-22-1987", "12:00:00");
  CurrentJobs again = loadCurrentJobs(dir.file(kCurrentFileName));
  // In a name the control character vanishes, while in a description it ends up as a blank, which
  // keeps the words apart.
  EXPECT_EQ(again.functions[1], "HOME");
  EXPECT_EQ(again.job(1).description, fitDescription("Ring the bell"));
}

TEST(CurrentFile, MissingFileIsNamed) {
  TempDataDir dir;
  try {
    loadCurrentJobs(dir.file(kCurrentFileName));
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("CURDAT.OVT: cannot open (No such file"),
              std::string::npos)
        << error.what();
  }
}

// The accepted side of the limit; the refusal cases try 51.
TEST(CurrentFile, FiftyLiveRecordsLoad) {
  TempDataDir dir;
  dir.write(kCurrentFileName, manyLiveRecords(kMaxJobs));
  EXPECT_EQ(loadCurrentJobs(dir.file(kCurrentFileName)).count, kMaxJobs);
}

TEST(CurrentFile, FailedSaveLeavesTheOldFile) {
  TempDataDir dir;
  dir.write(kCurrentFileName, orvLayoutFile());
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  jobs.unsavedChanges = true;
  // Fills the store so that its file is far larger than the limit set below.
  for (int slot = 3; slot <= kMaxJobs; ++slot) jobs.records[slot] = jobs.job(1);
  jobs.count = kMaxJobs;

  // A disk that takes only 100 bytes more.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Lowers just the soft limit, so the process may raise it again afterwards.
  small.rlim_cur = 100;
  // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with EFBIG, the "File too large" checked below.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    saveCurrentJobs(dir.file(kCurrentFileName), jobs, "07-22-1987", "12:00:00");
  } catch (const SaveError& error) {
    message = error.what();
  }
  // Restored before the checks, so that output of the test run going to a file is not cut by the
  // limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_NE(message.find("CURDAT.OVT"), std::string::npos) << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  // The old content can survive a write that fails midway only if the new content goes to a
  // separate file first.
  EXPECT_EQ(dir.read(kCurrentFileName), orvLayoutFile());
  // No new copy is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// The directory "gone" is not created by the test, and the save must not create it either. The
// error names the path that was asked for.
TEST(CurrentFile, SaveIntoAMissingDirectoryFails) {
  TempDataDir dir;
  CurrentJobs jobs = emptyCurrentJobs();
  jobs.unsavedChanges = true;
  std::string path = dir.file("gone/CURDAT.OVT");
  try {
    saveCurrentJobs(path, jobs, "07-22-1987", "12:00:00");
    FAIL();
  } catch (const SaveError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace orvante
