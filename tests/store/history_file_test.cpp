/*
 * Checks the history file, its journaled appends and the small archive list of function names,
 * comparing whole files byte by byte. A history record has 69 bytes, and record 1 is a header
 * whose first two bytes hold the last record number. An append takes two steps: prepareAppend
 * fills a ChangeSet, or refuses, and commitChanges carries it out through the journal. Header
 * marks and rewritten records are instead called directly on the HistoryFile. The archive tests
 * cover a text file of quoted names, one to a line.
 */
#include "shared/store/history_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/store/archive_file.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "tests/support/history_fixture.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

// Low byte first, so 3 becomes 03 00. With the usual 67 characters of rest the header has the 69
// bytes of a record.
std::string header(int lastRecord, std::string rest) {
  std::string bytes{static_cast<char>(lastRecord & 0xFF), static_cast<char>(lastRecord >> 8)};
  return bytes + rest;
}

class HistoryFileTest : public testing::Test {
 protected:
  std::string path() const { return dir.file(kHistoryFileName); }
  // The programs' append: prepared, then committed through the journal.
  // False when the history has no room for the records.
  bool append(HistoryFile& history, const std::vector<HistoryRecord>& records) {
    ChangeSet change;
    // A refusal returns before the commit, so nothing reaches the journal or the file. The history
    // counts new records only through commitChanges, so stopping after prepareAppend would leave
    // lastRecord unchanged.
    if (!history.prepareAppend(records, change)) return false;
    commitChanges(dir.prefix(), change);
    return true;
  }
  TempDataDir dir;
};

// Opening a missing file creates it with a header that counts only itself. One record then makes 2
// x 69 = 138 bytes: 8 for the date, 55 for the description and 6 for the function. The journal
// must be gone once the commit has succeeded.
TEST_F(HistoryFileTest, FirstAppendToANewFileGives138Bytes) {
  HistoryFile history = HistoryFile::OpenHistory(path());
  EXPECT_EQ(dir.read(kHistoryFileName), header(1, std::string(67, ' ')));
  EXPECT_TRUE(append(history, {{" 7-22-87", "Call the bank", "CALLS"}}));
  std::string bytes = dir.read(kHistoryFileName);
  EXPECT_EQ(bytes, header(2, std::string(67, ' ')) + " 7-22-87" + fitDescription("Call the bank") +
                       "CALLS ");
  EXPECT_EQ(bytes.size(), 138u);
  EXPECT_FALSE(dir.exists(kJournalFileName));

  // A description cut after 55 characters, a job without function.
  append(history, {{" 7-22-87", std::string(60, 'd'), ""}});
  bytes = dir.read(kHistoryFileName);
  EXPECT_EQ(bytes.size(), 207u);
  EXPECT_EQ(bytes.substr(138), " 7-22-87" + std::string(55, 'd') + "      ");
  EXPECT_EQ(history.lastRecord(), 3);
  // The length is given because the second byte is zero and would otherwise end the literal.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x03\x00", 2));
}

TEST_F(HistoryFileTest, HeaderWritesKeepBytes64To69) {
  // After the two number bytes come six old bytes, the archive marker at offset 8, 54 filler bytes
  // and six carried bytes at offsets 63-68. An append blanks the old six but leaves the filler,
  // while marking the archive stale blanks the filler as well. The carried bytes survive both.
  std::string rest = "old L!" + std::string("#") + std::string(54, 'z') + "KEEPME";
  dir.write(kHistoryFileName, header(1, rest));
  HistoryFile history = HistoryFile::OpenHistory(path());
  append(history, {{" 7-22-87", "x", "HOME"}});
  std::string bytes = dir.read(kHistoryFileName);
  EXPECT_EQ(bytes.substr(0, 69),
            header(2, std::string(6, ' ') + "#" + std::string(54, 'z') + "KEEPME"));
  history.markArchiveStale();
  bytes = dir.read(kHistoryFileName);
  EXPECT_EQ(bytes.substr(0, 69),
            header(2, std::string(6, ' ') + "%" + std::string(54, ' ') + "KEEPME"));
  EXPECT_EQ(history.readHeader().archiveMarker, '%');
  // The marker is '#' for a current archive and '%' for a stale one.
  history.markArchiveCurrent();
  EXPECT_EQ(dir.read(kHistoryFileName)[8], '#');
  EXPECT_EQ(history.readHeader().carried, "KEEPME");
  EXPECT_EQ(history.readHeader().lastRecord, 2);
}

// Records that would take L beyond 32767 are refused together, before any
// write; the last record number itself can be reached.
TEST_F(HistoryFileTest, AppendBeyondTheLastRecordNumberIsRefused) {
  const struct {
    int last;
    int records;
    bool fits;
  } cases[] = {
      {kMaxHistoryRecord, 1, false},
      {kMaxHistoryRecord - 1, 1, true},
      {kMaxHistoryRecord - 1, 2, false},
      {kMaxHistoryRecord - 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + " + " + std::to_string(c.records));
    // The file must really hold as many records as its header says, or OpenHistory would refuse it
    // before the append is tried.
    std::string bytes = header(c.last, std::string(67, ' ')) + test::blankRecordsUpTo(c.last);
    dir.write(kHistoryFileName, bytes);
    HistoryFile history = HistoryFile::OpenHistory(path());
    std::vector<HistoryRecord> records(static_cast<std::size_t>(c.records),
                                       HistoryRecord{" 7-22-87", "x", "HOME"});
    ChangeSet change;
    EXPECT_EQ(history.prepareAppend(records, change), c.fits);
    if (!c.fits) {
      // An empty change set shows that no part of a refused group was prepared: with 32766 and two
      // records, the first one alone would have fitted.
      EXPECT_TRUE(change.empty());
      EXPECT_EQ(history.lastRecord(), c.last);
      EXPECT_EQ(dir.read(kHistoryFileName), bytes);
      continue;
    }
    commitChanges(dir.prefix(), change);
    EXPECT_EQ(history.lastRecord(), kMaxHistoryRecord);
    // 32767 is 7FFF, stored low byte first.
    EXPECT_EQ(dir.read(kHistoryFileName).substr(0, 2), "\xFF\x7F");
  }
}

// One change carries both records, and the header goes straight from 1 to 3. The next append
// continues at record 4, so the count in memory has followed.
TEST_F(HistoryFileTest, SeveralRecordsGoInOneAppendInTheirOrder) {
  HistoryFile history = HistoryFile::OpenHistory(path());
  EXPECT_TRUE(append(history, {{" 7-20-87", "first", "CALLS"}, {" 7-21-87", "second", ""}}));
  EXPECT_EQ(history.lastRecord(), 3);
  EXPECT_EQ(dir.read(kHistoryFileName), header(3, std::string(67, ' ')) + " 7-20-87" +
                                            fitDescription("first") + "CALLS " + " 7-21-87" +
                                            fitDescription("second") + "      ");
  EXPECT_TRUE(append(history, {{" 7-22-87", "third", "HOME"}}));
  EXPECT_EQ(history.readRecord(4).description, fitDescription("third"));
  EXPECT_EQ(history.readHeader().lastRecord, 4);
}

// The file counts the records from the moment their change is decided: not
// while it is only prepared, nor when nothing of it was made, but also when
// it is left in the journal for the next start to finish.
TEST_F(HistoryFileTest, AnAppendCountsOnceItsChangeIsDecided) {
  HistoryFile history = HistoryFile::OpenHistory(path());
  ChangeSet change;
  ASSERT_TRUE(history.prepareAppend({{" 7-22-87", "x", "HOME"}}, change));
  EXPECT_EQ(history.lastRecord(), 1);

  // The journal cannot be written: its directory is missing.
  EXPECT_THROW(commitChanges(dir.prefix() + "missing/", change), ChangeNotMade);
  EXPECT_EQ(history.lastRecord(), 1);
  EXPECT_EQ(dir.read(kHistoryFileName), header(1, std::string(67, ' ')));

  // HISTORY.OVT cannot be written: a directory stands in its place.
  std::filesystem::rename(path(), dir.file("HISTORY.OLD"));
  std::filesystem::create_directory(path());
  // The same change set is used again, as the failed commit made nothing of it. This time the
  // journal can be written but its target cannot, so the append is decided, counts as record 2 and
  // keeps its journal.
  EXPECT_THROW(commitChanges(dir.prefix(), change), ChangePending);
  EXPECT_EQ(history.lastRecord(), 2);
  EXPECT_TRUE(dir.exists(kJournalFileName));
}

// The header counts itself, so 1 is the lowest valid number and 0 can only be damage.
TEST_F(HistoryFileTest, DamagedLastRecordNumberIsRefusedBeforeAnyWrite) {
  std::string bytes = header(0, std::string(67, ' '));
  dir.write(kHistoryFileName, bytes);
  EXPECT_THROW(HistoryFile::OpenHistory(path()), FatalError);
  EXPECT_EQ(dir.read(kHistoryFileName), bytes);
}

// An append goes right after the last record the header counts: counted
// beyond the end of the file, it would leave a gap of made-up records.
TEST_F(HistoryFileTest, ALastRecordNumberBeyondTheFileIsRefusedBeforeAnyWrite) {
  std::string bytes = header(3, std::string(67, ' ')) + std::string(kHistoryRecordSize, 'r');
  dir.write(kHistoryFileName, bytes);
  try {
    HistoryFile::OpenHistory(path());
    ADD_FAILURE() << "opened";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()),
              path() +
                  ", record 1: the last record number is 3, but the file holds only 2 "
                  "records.");
  }
  EXPECT_EQ(dir.read(kHistoryFileName), bytes);

  // A last record cut short is still one of the file's.
  std::string cut = bytes + "07-22-87";
  dir.write(kHistoryFileName, cut);
  EXPECT_EQ(HistoryFile::OpenHistory(path()).lastRecord(), 3);
}

// Where OpenHistory gives a new file a header and counts 1, viewing reports 0 for a file without a
// complete header, such as the five bytes of "short", and does not throw.
TEST_F(HistoryFileTest, ViewerOpeningWritesNothing) {
  {
    HistoryFile none = HistoryFile::openForViewing(path());
    EXPECT_EQ(none.lastRecord(), 0);
  }
  EXPECT_EQ(dir.read(kHistoryFileName), "");
  dir.write(kHistoryFileName, "short");
  EXPECT_EQ(HistoryFile::openForViewing(path()).lastRecord(), 0);
}

TEST_F(HistoryFileTest, RewriteInPlace) {
  HistoryFile history = HistoryFile::OpenHistory(path());
  append(history, {{" 7-20-87", "first", "CALLS"}});
  append(history, {{" 7-21-87", "second", "HOME"}});
  HistoryRecord record = history.readRecord(2);
  EXPECT_EQ(record.date, " 7-20-87");
  EXPECT_EQ(record.function, "CALLS ");
  record.description = "first, corrected";
  record.function = "WORK";
  // Record 2 lies at bytes 69 to 137. The new texts are fitted to the fixed widths, "WORK" with
  // two blanks, so the file keeps its 207 bytes and record 3 does not move.
  history.rewriteRecord(2, record);
  std::string bytes = dir.read(kHistoryFileName);
  EXPECT_EQ(bytes.size(), 207u);
  EXPECT_EQ(bytes.substr(69, 69), " 7-20-87" + fitDescription("first, corrected") + "WORK  ");
  EXPECT_EQ(history.readRecord(3).description, fitDescription("second"));
}

// A name is padded to six characters, then quoted and ended with CR and LF: 1 + 6 + 1 + 2 = 10
// bytes.
TEST(ArchiveFile, LineBytes) {
  EXPECT_EQ(archiveLine("CALLS"), std::string("\"CALLS \"\r\n"));
  EXPECT_EQ(archiveLine("CALLS").size(), 10u);
}

// Names beyond the sixteenth are dropped without failing the read. The list counts from 1, so
// names[16] is the last one read and names[0] holds none of them.
TEST(ArchiveFile, ReadsTheFirstSixteenNames) {
  TempDataDir dir;
  std::string bytes;
  for (int i = 1; i <= 20; ++i) bytes += archiveLine("N" + std::to_string(i));
  dir.write(kArchiveFileName, bytes);
  std::optional<ArchivedFunctions> list = readArchivedFunctions(dir.file(kArchiveFileName));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count, 16);
  EXPECT_EQ(list->names[1], "N1    ");
  EXPECT_EQ(list->names[16], "N16   ");
}

TEST(ArchiveFile, WriteAppendAndReadBack) {
  TempDataDir dir;
  ArchivedFunctions list;
  // The count is raised before it is used as the index, which puts the first name at 1.
  list.names[++list.count] = "OLD   ";
  list.names[++list.count] = " SP   ";
  writeArchivedFunctions(dir.file(kArchiveFileName), list);
  {
    ArchiveAppender appender(dir.file(kArchiveFileName));
    appender.append("NEW");
  }
  EXPECT_EQ(dir.read(kArchiveFileName), "\"OLD   \"\r\n\" SP   \"\r\n\"NEW   \"\r\n");
  std::optional<ArchivedFunctions> back = readArchivedFunctions(dir.file(kArchiveFileName));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count, 3);
  EXPECT_EQ(back->names[2], " SP   ");  // blanks kept
}

// One line without quotes makes the whole list unusable, even after a good first line. An empty
// file is different: it gives a list with no names, so callers can tell "nothing archived" from
// "cannot be read".
TEST(ArchiveFile, MissingOrDamagedFileGivesNothing) {
  TempDataDir dir;
  EXPECT_FALSE(readArchivedFunctions(dir.file(kArchiveFileName)));
  dir.write(kArchiveFileName, "\"OK    \"\r\nnot quoted\r\n");
  EXPECT_FALSE(readArchivedFunctions(dir.file(kArchiveFileName)));
  dir.write(kArchiveFileName, "");
  std::optional<ArchivedFunctions> empty = readArchivedFunctions(dir.file(kArchiveFileName));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count, 0);
}

}  // namespace
}  // namespace orvante
