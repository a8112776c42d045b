/*
 * Builds the bytes of a future jobs file in memory, writes them to a temporary directory, lets
 * FutureFile work on them and compares what is then on disk. Record 1 is the header, so jobs start
 * at record 2 and the last record number is one more than the number of job records. The first
 * tests tie the encoders to literal offsets, and the later ones use those encoders to build both
 * input and expected bytes. Tests that change records open the file and take its header first;
 * maintenance then makes a full pass only when a change has been noted.
 */
#include "shared/store/future_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "tests/support/program_run.h"

namespace orvante {
namespace {

using test::TempDataDir;

// Low byte first, so 12 becomes 0C 00 and -2 becomes FE FF. The braces build the string from two
// characters, which keeps a zero byte that a C string would end at.
std::string le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// The dates must be exactly eight characters, with a blank for a leading zero, because the tests
// look for every later field at a fixed offset.
FutureJobRecord job(const char* date, const char* text, int slot = 3, int recurrence = 2) {
  return FutureJobRecord{date, slot, " 7- 1-87", text, recurrence};
}

// Looks like a record that markDeleted has already written: no-date text and the deletion
// description, with the slot still there. It does not touch any header, so the caller has to count
// it in deletedCount.
FutureJobRecord deleted(int slot = 4) {
  return FutureJobRecord{kNoDateText, slot, " 6- 1-87", kFutureDeletedDescription, 1};
}

// A future file holding a header and the given job records.
std::string futureFile(const FutureFileHeader& header, const std::vector<FutureJobRecord>& jobs) {
  // No check ties the header to the jobs, which lets a test write a header that contradicts the
  // records after it.
  std::string bytes = encodeFutureHeader(header);
  for (const FutureJobRecord& r : jobs) bytes += encodeFutureRecord(r);
  return bytes;
}

// lastRecord includes the header itself: a file with one job needs 2. The default next due record,
// 2, is therefore the first job.
FutureFileHeader headerFor(int lastRecord, int deletedCount, const char* nextDue = " 8- 1-87",
                           int nextDueRecord = 2) {
  FutureFileHeader h;
  h.nextDueDate = nextDue;
  h.lastRecord = lastRecord;
  h.nextDueRecord = nextDueRecord;
  h.deletedCount = deletedCount;
  return h;
}

// Records are numbered from 1, so record 3 starts at byte 150. A number more than one past the end
// of the file makes substr throw.
std::string recordBytes(const std::string& file, int n) {
  return file.substr(static_cast<std::size_t>(n - 1) * kFutureRecordSize, kFutureRecordSize);
}

// Pins the layout to literal offsets: date 0-7, slot 8-9, second date 10-17, description 18-72,
// recurrence 73-74, 75 bytes in all. The description comes back padded to its full 55 characters,
// not as the short text that went in.
TEST(FutureFile, RecordBytes) {
  std::string bytes = encodeFutureRecord(job(" 7-29-87", "Pay the rent", 12, 4));
  ASSERT_EQ(bytes.size(), 75u);
  EXPECT_EQ(bytes.substr(0, 8), " 7-29-87");
  EXPECT_EQ(bytes.substr(8, 2), le16(12));
  EXPECT_EQ(bytes.substr(10, 8), " 7- 1-87");
  EXPECT_EQ(bytes.substr(18, 55), fitDescription("Pay the rent"));
  EXPECT_EQ(bytes.substr(73, 2), le16(4));
  FutureJobRecord back = decodeFutureRecord(bytes);
  EXPECT_EQ(back.effectiveDate, " 7-29-87");
  EXPECT_EQ(back.functionSlot, 12);
  EXPECT_EQ(back.recurrence, 4);
  EXPECT_EQ(back.description, fitDescription("Pay the rent"));
}

TEST(FutureFile, EmptyFileAndHeaderBytes) {
  TempDataDir dir;
  writeEmptyFutureFile(dir.file(kFutureFileName));
  std::string bytes = dir.read(kFutureFileName);
  // The fields add up to one record: 8 + 2 + 2 + 6 + 2 + 53 + 2 = 75. The last record number is 1
  // because the header counts itself.
  EXPECT_EQ(bytes, "12-31-99" + le16(1) + le16(0) + std::string(6, ' ') + le16(0) +
                       std::string(53, ' ') + "V4");
  FutureFile file = FutureFile::open(dir.file(kFutureFileName));
  EXPECT_TRUE(file.hasVersionTag());
  FutureFileHeader header = file.takeHeader();
  EXPECT_EQ(header.lastRecord, 1);
  EXPECT_EQ(file.nextDueKey(), kNoLiveJobKey);

  // The number fields are signed 16-bit values. A damaged count has to decode as negative for
  // takeHeader to be able to refuse it, instead of turning into 65534.
  FutureFileHeader negative = headerFor(-2, 0);
  EXPECT_EQ(encodeFutureHeader(negative).substr(8, 2), "\xFE\xFF");
  EXPECT_EQ(decodeFutureHeader(encodeFutureHeader(negative)).lastRecord, -2);
}

// Asking for the tag needs no valid header: an empty file answers false instead of throwing, and
// so does a full header with another tag.
TEST(FutureFile, VersionTagOfAShortOrOtherFile) {
  TempDataDir dir;
  dir.write(kFutureFileName, "");
  EXPECT_FALSE(FutureFile::open(dir.file(kFutureFileName)).hasVersionTag());
  FutureFileHeader old = headerFor(1, 0);
  old.versionTag = "V3";
  dir.write(kFutureFileName, encodeFutureHeader(old));
  EXPECT_FALSE(FutureFile::open(dir.file(kFutureFileName)).hasVersionTag());
}

struct NextDueCase {
  const char* date;
  int record;
  DateKey key;
};

// Lets GoogleTest print a case readably when it fails, instead of dumping the bytes of the struct.
inline std::ostream& operator<<(std::ostream& out, const NextDueCase& c) {
  return out << "[" << c.date << "] record " << c.record;
}

class NextDueKeyTest : public testing::TestWithParam<NextDueCase> {};

// The header has five records, so record 5 is the last one a header may name; 0 and 6 both mean no
// live job, whatever the date says. The date 12-31-99 alone does not mean "none": with record 3 it
// is an ordinary due date. A no-date text gives no key even with a valid record number.
TEST_P(NextDueKeyTest, FromHeader) {
  FutureFileHeader h = headerFor(5, 0, GetParam().date, GetParam().record);
  EXPECT_EQ(nextDueKeyOf(h), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(FutureFile, NextDueKeyTest,
                         testing::Values(NextDueCase{" 8- 1-87", 2, dateKeyOf(" 8- 1-87")},
                                         NextDueCase{" 3- 1-27", 5, dateKeyOf(" 3- 1-27")},
                                         NextDueCase{"12-31-99", 0, kNoLiveJobKey},
                                         NextDueCase{"12-31-99", 3, dateKeyOf("12-31-99")},
                                         NextDueCase{"00-00-00", 3, kNoLiveJobKey},
                                         NextDueCase{" 8- 1-87", 0, kNoLiveJobKey},
                                         NextDueCase{" 8- 1-87", 6, kNoLiveJobKey}));

struct HeaderFault {
  FutureFileHeader header;
  int records;
  const char* messagePart;
};

inline std::ostream& operator<<(std::ostream& out, const HeaderFault& c) {
  return out << c.messagePart;
}

class FutureHeaderRejects : public testing::TestWithParam<HeaderFault> {};

// Each case breaks one rule and keeps the others. With 101 as last record there are 100 jobs, so
// the file really holds 101 records and only the upper limit of 100 can be the cause. With -1
// deleted records, the last record number 3 matches the two jobs plus the header.
TEST_P(FutureHeaderRejects, NamingTheFile) {
  TempDataDir dir;
  std::vector<FutureJobRecord> jobs(static_cast<std::size_t>(GetParam().records),
                                    job(" 8- 1-87", "x"));
  std::string bytes = futureFile(GetParam().header, jobs);
  dir.write(kFutureFileName, bytes);
  FutureFile file = FutureFile::open(dir.file(kFutureFileName));
  try {
    file.takeHeader();
    // Reached only if the header was accepted. FAIL returns from the test, so the comparison after
    // the catch block is then skipped.
    FAIL();
  } catch (const FatalError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find(dir.file(kFutureFileName) + ", record 1: "), std::string::npos);
    EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
  }
  // A refusal must leave the file byte for byte as it was.
  EXPECT_EQ(dir.read(kFutureFileName), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    FutureFile, FutureHeaderRejects,
    testing::Values(HeaderFault{headerFor(0, 0), 0, "the last record number is 0"},
                    HeaderFault{headerFor(101, 0), 100, "the last record number is 101"},
                    HeaderFault{headerFor(3, -1), 2, "deleted records is -1"},
                    HeaderFault{headerFor(5, 0), 2, "names 5 records but the file holds only 3"}));

// A file open for a run, with its header taken.
struct OpenFuture {
  // The bytes have to be on disk before the file is opened, which is why the file is held by
  // pointer and made in the body. takeHeader throws on a bad header, so this suits only files that
  // are meant to be accepted.
  explicit OpenFuture(const TempDataDir& dir, const std::string& bytes)
      : path(dir.file(kFutureFileName)) {
    dir.write(kFutureFileName, bytes);
    file = std::make_unique<FutureFile>(FutureFile::open(path));
    file->takeHeader();
  }
  std::string path;
  std::unique_ptr<FutureFile> file;
};

// append returns the number of the new record, here 3 after the header and one job. markDeleted
// replaces the date and the description on disk, and raises the count kept in memory and notes the
// change for the next pass.
TEST(FutureFile, AppendAndMarkDeletedWriteTheRecordsAtOnce) {
  TempDataDir dir;
  std::string start = futureFile(headerFor(2, 0), {job(" 8- 1-87", "first")});
  OpenFuture open(dir, start);
  EXPECT_EQ(open.file->append(job(" 9- 1-87", "second")), 3);
  EXPECT_EQ(open.file->lastRecord(), 3);
  std::string bytes = dir.read(kFutureFileName);
  EXPECT_EQ(recordBytes(bytes, 3), encodeFutureRecord(job(" 9- 1-87", "second")));
  // The header counts the new record at once (a crash before the pass must
  // not leave it beyond the last record); the rest of it waits for the pass.
  FutureFileHeader header = decodeFutureHeader(recordBytes(bytes, 1));
  EXPECT_EQ(header.lastRecord, 3);
  // With the one expected difference put back, the rest of the header must equal the starting
  // bytes.
  header.lastRecord = 2;
  EXPECT_EQ(encodeFutureHeader(header), recordBytes(start, 1));
  open.file->markDeleted(2);
  EXPECT_EQ(open.file->deletedCount(), 1);
  EXPECT_TRUE(open.file->futureChanged());
  FutureJobRecord gone = decodeFutureRecord(recordBytes(dir.read(kFutureFileName), 2));
  EXPECT_EQ(gone.effectiveDate, "00-00-00");
  EXPECT_EQ(gone.description, fitDescription("EMPTY"));
  EXPECT_EQ(gone.functionSlot, 3);  // kept
}

// The limit of 100 includes the header, so 99 job records fill the file. All of them are deleted
// here and the append is still refused with 0: deleted records are not reused by append.
TEST(FutureFile, AppendIsRefusedAtOneHundred) {
  TempDataDir dir;
  std::vector<FutureJobRecord> jobs(99, deleted());
  std::string bytes = futureFile(headerFor(100, 99), jobs);
  OpenFuture open(dir, bytes);
  EXPECT_TRUE(open.file->isFull());
  EXPECT_EQ(open.file->append(job(" 9- 1-87", "more")), 0);
  EXPECT_EQ(dir.read(kFutureFileName), bytes);
}

TEST(FutureFile, UnchangedPassRewritesOnlyCountsAndTag) {
  TempDataDir dir;
  // The header claims two deleted records although the file has none. A pass without changes must
  // keep that 2, so it does not recount, and it must keep the reserved bytes too.
  FutureFileHeader header = headerFor(3, 2, " 8- 1-87", 3);
  header.reserved = "abcdef";
  header.versionTag = "V4";
  std::string bytes = futureFile(header, {job(" 9- 1-87", "a"), job(" 8- 1-87", "b")});
  bytes.replace(20, 10, "leftovers!");  // filler bytes 20-72 become spaces
  OpenFuture open(dir, bytes);
  // Adding a job due after the header's next due date does not by itself ask for a full pass,
  // though the last record number still rises to 4.
  open.file->append(job(" 1- 1-90", "later"));  // later than the next due: no change
  MaintenanceResult result = maintainFutureFile(*open.file);
  EXPECT_FALSE(result.fullPass);
  std::string after = dir.read(kFutureFileName);
  FutureFileHeader expected = header;
  expected.lastRecord = 4;
  EXPECT_EQ(recordBytes(after, 1), encodeFutureHeader(expected));
  EXPECT_EQ(after.substr(75), bytes.substr(75) + encodeFutureRecord(job(" 1- 1-90", "later")));
}

// Records 3 and 5 both fall on 1 August 1987, written differently, and the later record wins. The
// stale header date of 1985 must lose although it is earlier, since a full pass goes by the
// records alone.
TEST(FutureFile, FullPassPicksTheEarliestAndOnEqualDatesTheLaterRecord) {
  TempDataDir dir;
  FutureFileHeader header = headerFor(5, 1, " 1- 1-85", 2);
  header.reserved = "abcdef";
  std::string bytes = futureFile(
      header, {job(" 9- 1-87", "a"), job(" 8- 1-87", "b"), deleted(), job("08-01-87", "d")});
  OpenFuture open(dir, bytes);
  open.file->setFutureChanged();
  MaintenanceResult result = maintainFutureFile(*open.file);
  EXPECT_TRUE(result.fullPass);
  EXPECT_FALSE(result.compacted);
  FutureFileHeader written = decodeFutureHeader(dir.read(kFutureFileName));
  EXPECT_EQ(written.nextDueDate, "08-01-87");  // as the record holds it
  EXPECT_EQ(written.nextDueRecord, 5);
  EXPECT_EQ(written.lastRecord, 5);
  EXPECT_EQ(written.deletedCount, 1);
  // A full pass blanks the reserved bytes, which the pass without changes leaves alone.
  EXPECT_EQ(written.reserved, "      ");
  EXPECT_EQ(open.file->nextDueKey(), dateKeyOf(" 8- 1-87"));
  EXPECT_FALSE(open.file->futureChanged());
  EXPECT_EQ(dir.read(kFutureFileName).substr(75), bytes.substr(75));
}

TEST(FutureFile, TheHeaderNamesTheNextDueJobAsAFullPassWould) {
  // These become records 2 to 6. The next due job is record 5, on the same date as record 3, while
  // records 4 and 6 have no usable date and cannot be chosen.
  const std::vector<FutureJobRecord> jobs = {job(" 9- 1-87", "a"), job(" 8- 1-87", "b"), deleted(),
                                             job("08-01-87", "d"), job("13-45-87", "no date")};
  const struct {
    const char* name;
    FutureFileHeader header;
    std::vector<FutureJobRecord> jobs;
    bool current;
  } cases[] = {
      {"the later of two equal dates", headerFor(6, 1, " 8- 1-87", 5), jobs, true},
      {"the earlier of two equal dates", headerFor(6, 1, " 8- 1-87", 3), jobs, false},
      {"an older date", headerFor(6, 1, " 7- 1-87", 5), jobs, false},
      {"the deleted record", headerFor(6, 1, " 8- 1-87", 4), jobs, false},
      {"none while jobs are live", headerFor(6, 1, "12-31-99", 0), jobs, false},
      {"none, nothing live",
       headerFor(4, 2, "12-31-99", 0),
       {deleted(), job("13-45-87", "no date"), deleted()},
       true},
      {"a job where nothing is live",
       headerFor(3, 1, " 8- 1-87", 3),
       {deleted(), job("13-45-87", "no date")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    const std::string bytes = futureFile(c.header, c.jobs);
    OpenFuture open(dir, bytes);
    // The header's " 8- 1-87" agrees with the record's "08-01-87", so dates are compared by value
    // and not by their text. The question must not repair anything: the file is compared again
    // right after.
    EXPECT_EQ(headerNamesTheNextDueJob(*open.file), c.current);
    EXPECT_EQ(dir.read(kFutureFileName), bytes) << "only read";
  }
}

TEST(FutureFile, FullPassWithNothingLiveAndADateAfter1999) {
  TempDataDir dir;
  std::string bytes = futureFile(headerFor(4, 2), {deleted(), job(" 1- 4-00", "y2k"), deleted()});
  OpenFuture open(dir, bytes);
  open.file->setFutureChanged();
  maintainFutureFile(*open.file);
  FutureFileHeader written = decodeFutureHeader(dir.read(kFutureFileName));
  EXPECT_EQ(written.nextDueDate, " 1- 4-00");  // 2000 is a real date now
  EXPECT_EQ(written.nextDueRecord, 3);

  // The default header still names record 2, which is a deleted record here. The full pass must
  // replace that with the "no live job" pair, 12-31-99 and record 0.
  std::string none = futureFile(headerFor(3, 2), {deleted(), deleted()});
  OpenFuture empty(dir, none);
  empty.file->setFutureChanged();
  maintainFutureFile(*empty.file);
  written = decodeFutureHeader(dir.read(kFutureFileName));
  EXPECT_EQ(written.nextDueDate, "12-31-99");
  EXPECT_EQ(written.nextDueRecord, 0);
  EXPECT_EQ(empty.file->nextDueKey(), kNoLiveJobKey);
}

// Month 13 is no date, so the full pass overwrites that date with 00-00-00. Unlike markDeleted it
// leaves the description readable and the deleted count at 0, and the next due job is the valid
// one in record 3.
TEST(FutureFile, NoDateRecordIsMarkedButNotCountedAndKeepsItsText) {
  TempDataDir dir;
  std::string bytes =
      futureFile(headerFor(3, 0), {job("13-01-26", "bad month"), job(" 2- 1-27", "ok")});
  OpenFuture open(dir, bytes);
  open.file->setFutureChanged();
  maintainFutureFile(*open.file);
  std::string after = dir.read(kFutureFileName);
  FutureJobRecord marked = decodeFutureRecord(recordBytes(after, 2));
  EXPECT_EQ(marked.effectiveDate, "00-00-00");
  EXPECT_EQ(marked.description, fitDescription("bad month"));
  FutureFileHeader written = decodeFutureHeader(after);
  EXPECT_EQ(written.deletedCount, 0);
  EXPECT_EQ(written.nextDueRecord, 3);
}

// Live records interleaved with deleted ones; deletedCount as given.
std::string fileWithDeletions(int deletions, int deletedCount) {
  std::vector<FutureJobRecord> jobs;
  // Pair i puts its deleted record at 2 + 2i and its live job at 3 + 2i. Job 5 has the earliest
  // date, so it is the next due job, in record 13.
  for (int i = 0; i < deletions; ++i) {
    jobs.push_back(deleted());
    jobs.push_back(job(i == 5 ? " 3- 1-26" : " 6- 1-26", ("job " + std::to_string(i)).c_str()));
  }
  return futureFile(headerFor(static_cast<int>(jobs.size()) + 1, deletedCount), jobs);
}

// Ten is the highest deleted count that leaves the records in place; the next test crosses it with
// eleven. The file keeps its 21 records: the header and ten pairs.
TEST(FutureFile, TenDeletionsDoNotCompact) {
  TempDataDir dir;
  std::string bytes = fileWithDeletions(10, 10);
  OpenFuture open(dir, bytes);
  open.file->setFutureChanged();
  EXPECT_FALSE(maintainFutureFile(*open.file).compacted);
  EXPECT_EQ(open.file->lastRecord(), 21);
  FutureFileHeader written = decodeFutureHeader(dir.read(kFutureFileName));
  EXPECT_EQ(written.deletedCount, 10);
  EXPECT_EQ(written.nextDueRecord, 13);  // job 5 in record 13
}

TEST(FutureFile, ElevenDeletionsCompactKeepingTheTailBytes) {
  TempDataDir dir;
  // Ten counted deletions and one more marked now; a record marked for no
  // date by an earlier pass is squeezed out too.
  std::string bytes = fileWithDeletions(10, 10) + encodeFutureRecord(deleted(9));
  FutureFileHeader header = decodeFutureHeader(bytes);
  header.lastRecord = 22;
  bytes.replace(0, 75, encodeFutureHeader(header));
  OpenFuture open(dir, bytes);
  // Raises the count from 10 to 11, which triggers the compaction, and notes the change that makes
  // the pass a full one.
  open.file->markDeleted(2 * 3 + 1);  // "job 2"... record 7 is the live job 2
  MaintenanceResult result = maintainFutureFile(*open.file);
  EXPECT_TRUE(result.compacted);
  EXPECT_EQ(open.file->lastRecord(), 10);  // 21 job records, 12 of them deleted
  EXPECT_EQ(open.file->deletedCount(), 0);
  std::string after = dir.read(kFutureFileName);
  ASSERT_EQ(after.size(), bytes.size());  // never shortened
  FutureFileHeader written = decodeFutureHeader(after);
  EXPECT_EQ(written.lastRecord, 10);
  EXPECT_EQ(written.deletedCount, 0);
  EXPECT_EQ(written.nextDueRecord, 6);  // job 5 after jobs 0, 1, 3, 4
  std::vector<std::string> texts;
  // The live jobs must keep their order when they move down, with only job 2 missing.
  for (int n = 2; n <= 10; ++n) {
    texts.push_back(decodeFutureRecord(recordBytes(after, n)).description.substr(0, 5));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"job 0", "job 1", "job 3", "job 4", "job 5", "job 6",
                                             "job 7", "job 8", "job 9"}));
  // Bytes from offset 750 on, the old records 11 to 22, stay as they were. They are now beyond the
  // last record number, so only the header tells them from live records.
  EXPECT_EQ(after.substr(10 * 75), bytes.substr(10 * 75));
  // The next append goes right after the new last record.
  EXPECT_EQ(open.file->append(job(" 1- 1-27", "new")), 11);
  EXPECT_EQ(decodeFutureRecord(recordBytes(dir.read(kFutureFileName), 11)).description.substr(0, 3),
            "new");
}

// The compaction replaces the file whole: through a symbolic link it goes to
// the file linked to, and the link stays.
TEST(FutureFile, CompactionKeepsASymbolicLink) {
  TempDataDir dir;
  // Eleven counted deletions compact without another markDeleted. Of 23 records the header and
  // eleven live jobs remain, hence 12.
  std::string bytes = fileWithDeletions(11, 11);
  dir.write("real.OVT", bytes);
  std::filesystem::create_symlink("real.OVT", dir.file(kFutureFileName));
  FutureFile file = FutureFile::open(dir.file(kFutureFileName));
  file.takeHeader();
  file.setFutureChanged();
  EXPECT_TRUE(maintainFutureFile(file).compacted);
  // is_symlink looks at the link itself and does not follow it, so it would be false if the new
  // file had taken the link's place.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file(kFutureFileName)));
  EXPECT_EQ(decodeFutureHeader(dir.read("real.OVT")).lastRecord, 12);
  // The file kept open afterwards is the one linked to.
  EXPECT_EQ(file.append(job(" 1- 1-27", "new")), 13);
  EXPECT_EQ(decodeFutureRecord(recordBytes(dir.read("real.OVT"), 13)).description.substr(0, 3),
            "new");
}

}  // namespace
}  // namespace orvante
