// The journal of changes across files: its bytes read back exactly, a change
// cut short or damaged anywhere ends the reading, and what the next start
// makes of a journal left behind.
#include "shared/store/change_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

// Bytes that look like the journal's own words and line ends, and a NUL.
const std::string kAwkwardBytes = std::string("a\r\nCOMMIT 0\r\nWRITE x\0y", 22);

ChangeSet removalIntoHistory() {
  ChangeSet change;
  change.writeAt("HISTORY.OVT", 138, kAwkwardBytes);
  change.writeAt("HISTORY.OVT", 0, std::string("\x02\x00 header", 9));
  change.replaceWhole("CURDAT.OVT", "new store\r\n");
  return change;
}

ChangeSet deferral() {
  ChangeSet change;
  change.writeAt("FUTDAT.OVT", 150, std::string(75, 'f'));
  change.replaceWhole("CURDAT.OVT", "");
  return change;
}

void expectSameWrites(const ChangeSet& read, const ChangeSet& written) {
  ASSERT_EQ(read.writes().size(), written.writes().size());
  for (std::size_t i = 0; i < written.writes().size(); ++i) {
    SCOPED_TRACE(i);
    const FileWrite& a = read.writes()[i];
    const FileWrite& b = written.writes()[i];
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.whole, b.whole);
    if (!b.whole) {
      EXPECT_EQ(a.offset, b.offset);
    }
    EXPECT_EQ(a.bytes, b.bytes);
  }
}

TEST(ChangeJournal, ReadsBackEveryCompleteChangeAndNothingOfOneCutShort) {
  const std::string first = encodeChange(removalIntoHistory());
  const std::string second = encodeChange(deferral());
  const std::string journal = first + second;
  for (std::size_t length = 0; length <= journal.size(); ++length) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
    std::vector<ChangeSet> read = decodeJournal(std::string_view(journal).substr(0, length));
    std::size_t complete = length < first.size() ? 0 : length < journal.size() ? 1 : 2;
    ASSERT_EQ(read.size(), complete);
    if (complete >= 1) expectSameWrites(read[0], removalIntoHistory());
    if (complete == 2) expectSameWrites(read[1], deferral());
  }
}

TEST(ChangeJournal, ADamagedChangeEndsTheReading) {
  const std::string first = encodeChange(removalIntoHistory());
  const std::string second = encodeChange(deferral());
  // Every byte of the first change changed in turn: neither change is read,
  // the second one not either, as the journal's order is the changes' order.
  for (std::size_t at = 0; at < first.size(); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string damaged = first + second;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_EQ(decodeJournal(damaged).size(), 0u);
  }
}

TEST(ChangeJournal, NamesNoFileButTheJobFilesAndTheHistory) {
  for (const char* name : {"HISTARK.OVT", "../CURDAT.OVT", "ORVANTE.LCK", "notes.txt"}) {
    SCOPED_TRACE(name);
    ChangeSet change;
    change.replaceWhole(name, "planted");
    EXPECT_EQ(decodeJournal(encodeChange(change)).size(), 0u);
  }
}

// What the next start finds: a complete change is made (whole files and
// bytes at offsets), one cut short is dropped, and the journal goes.
TEST(ChangeJournal, TheNextStartMakesTheCompleteChangesAndDropsOneCutShort) {
  TempDataDir dir;
  dir.write("CURDAT.OVT", "old store\r\n");
  dir.write("HISTORY.OVT", std::string(138, 'h'));
  dir.write("FUTDAT.OVT", std::string(150, 'o'));
  const std::string cut = encodeChange(deferral());
  dir.write("ORVANTE.JNL", encodeChange(removalIntoHistory()) + cut.substr(0, cut.size() - 3));
  EXPECT_EQ(finishJournal(dir.prefix()), 1);
  EXPECT_EQ(dir.read("CURDAT.OVT"), "new store\r\n");
  EXPECT_EQ(dir.read("HISTORY.OVT"),
            std::string("\x02\x00 header", 9) + std::string(129, 'h') + kAwkwardBytes);
  EXPECT_EQ(dir.read("FUTDAT.OVT"), std::string(150, 'o')) << "the deferral was never decided";
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
  EXPECT_EQ(finishJournal(dir.prefix()), 0) << "nothing is left to do";
}

// A journal whole and checksummed yet writing outside what its files can
// hold (made by hand, or damaged before its checksum was taken): the changes
// before it are made, it and the rest are dropped with a message naming the
// journal and what to do, and no file grows past what its format holds.
TEST(ChangeJournal, AChangeOutsideTheFilesIsDroppedWithTheRestAndSaid) {
  constexpr std::int64_t kFutureEnd = std::int64_t{kMaxFutureRecords} * kFutureRecordSize;
  constexpr std::int64_t kHistoryEnd = std::int64_t{kMaxHistoryRecord} * kHistoryRecordSize;
  auto writeAt = [](const char* name, std::int64_t offset, std::size_t length) {
    ChangeSet change;
    change.writeAt(name, offset, std::string(length, 'w'));
    return change;
  };
  auto whole = [](const char* name, std::size_t length) {
    ChangeSet change;
    change.replaceWhole(name, std::string(length, 'w'));
    return change;
  };
  const struct {
    const char* name;
    ChangeSet change;
    const char* fault;
  } cases[] = {
      {"into CURDAT.OVT far past its end", writeAt("CURDAT.OVT", 1 << 30, 1),
       "it writes into CURDAT.OVT at byte 1073741824, a file only ever replaced whole"},
      {"into FUTDAT.OVT at 2^40", writeAt("FUTDAT.OVT", std::int64_t{1} << 40, 75),
       "it writes 75 bytes into FUTDAT.OVT at byte 1099511627776, past the 7500 bytes"},
      {"a record of FUTDAT.OVT over its last", writeAt("FUTDAT.OVT", kFutureEnd - 74, 75),
       "it writes 75 bytes into FUTDAT.OVT at byte 7426, past the 7500 bytes the file can hold"},
      {"a record of HISTORY.OVT after its last", writeAt("HISTORY.OVT", kHistoryEnd, 69),
       "it writes 69 bytes into HISTORY.OVT at byte 2260923, past the 2260923 bytes the file can "
       "hold"},
      {"FUTDAT.OVT whole with a record too many", whole("FUTDAT.OVT", kFutureEnd + 75),
       "it replaces FUTDAT.OVT with 7575 bytes, more than the 7500 the file can hold"},
      {"into ORVJOBS.IDS at an offset", writeAt("ORVJOBS.IDS", 11, 1),
       "it writes into ORVJOBS.IDS at byte 11, a file only ever replaced whole"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.write("CURDAT.OVT", "old store\r\n");
    dir.write("FUTDAT.OVT", std::string(150, 'o'));
    dir.write("HISTORY.OVT", std::string(138, 'h'));
    ChangeSet first;
    first.replaceWhole("CURDAT.OVT", "new store\r\n");
    const std::string journal =
        encodeChange(first) + encodeChange(c.change) + encodeChange(deferral());
    JournalContents read = readJournal(journal);
    EXPECT_EQ(read.changes.size(), 1u);
    EXPECT_NE(read.damage.find(std::string("change 2 is damaged: ") + c.fault), std::string::npos)
        << read.damage;

    dir.write("ORVANTE.JNL", journal);
    try {
      finishJournal(dir.prefix());
      ADD_FAILURE() << "the damage is not said";
    } catch (const JournalDamaged& damaged) {
      std::string message = damaged.what();
      EXPECT_EQ(message.rfind(dir.file("ORVANTE.JNL") + ": change 2 is damaged: ", 0), 0u)
          << message;
      EXPECT_NE(message.find("The change before it was made; it and the rest of the journal were "
                             "dropped, and the journal removed. Look over the current and future "
                             "jobs and the history"),
                std::string::npos)
          << message;
    }
    EXPECT_EQ(dir.read("CURDAT.OVT"), "new store\r\n") << "the change before it";
    EXPECT_EQ(dir.read("FUTDAT.OVT"), std::string(150, 'o')) << "nothing of it or after it";
    EXPECT_EQ(dir.read("HISTORY.OVT"), std::string(138, 'h'));
    EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
    EXPECT_EQ(finishJournal(dir.prefix()), 0) << "the next start goes on";

    // Nor does a program begin such a change.
    EXPECT_THROW(commitChanges(dir.prefix(), c.change), ChangeNotMade);
    EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
  }
}

TEST(ChangeJournal, TakesWritesUpToTheLastByteEachFileCanHold) {
  TempDataDir dir;
  dir.write("FUTDAT.OVT", std::string(150, 'o'));
  dir.write("HISTORY.OVT", std::string(138, 'h'));
  ChangeSet change;
  change.writeAt("FUTDAT.OVT", (kMaxFutureRecords - 1) * kFutureRecordSize,
                 std::string(kFutureRecordSize, 'f'));
  change.writeAt("HISTORY.OVT", (kMaxHistoryRecord - 1) * std::int64_t{kHistoryRecordSize},
                 std::string(kHistoryRecordSize, 'r'));
  dir.write("ORVANTE.JNL", encodeChange(change));
  EXPECT_EQ(finishJournal(dir.prefix()), 1);
  EXPECT_EQ(dir.read("FUTDAT.OVT").size(),
            static_cast<std::size_t>(kMaxFutureRecords * kFutureRecordSize));
  EXPECT_EQ(dir.read("HISTORY.OVT").size(),
            static_cast<std::size_t>(kMaxHistoryRecord) * kHistoryRecordSize);
}

// A journal of a million writes (the history's records marked one byte at a
// time, a whole CURDAT.OVT among them): replayed in time only when the fold of
// its writes is linear; folded by comparing each write with the earlier ones
// it would take far longer than the test may run.
TEST(ChangeJournal, AJournalOfAMillionWritesIsReplayed) {
  constexpr int kWrites = 1'000'000;
  constexpr int kRecords = 1000;
  TempDataDir dir;
  dir.write("CURDAT.OVT", "old store\r\n");
  dir.write("HISTORY.OVT",
            std::string(static_cast<std::size_t>(kRecords) * kHistoryRecordSize, ' '));
  std::string journal;
  for (int i = 0; i < kWrites; ++i) {
    ChangeSet change;
    int record = i % kRecords;
    change.writeAt("HISTORY.OVT", std::int64_t{record} * kHistoryRecordSize + i / kRecords % 69,
                   std::string(1, static_cast<char>('a' + i / kRecords % 26)));
    if (i == kWrites / 2) change.replaceWhole("CURDAT.OVT", "new store\r\n");
    journal += encodeChange(change);
  }
  dir.write("ORVANTE.JNL", journal);
  EXPECT_EQ(finishJournal(dir.prefix()), kWrites);
  std::string history = dir.read("HISTORY.OVT");
  ASSERT_EQ(history.size(), static_cast<std::size_t>(kRecords) * kHistoryRecordSize);
  // Each record took a letter at each of its first 1,000 writes' columns: the
  // last to reach a column wins (column c was written in rounds c, c + 69 ...).
  for (int column = 0; column < kHistoryRecordSize; ++column) {
    int lastRound = column + (kWrites / kRecords - 1 - column) / 69 * 69;
    EXPECT_EQ(history[static_cast<std::size_t>(column)], static_cast<char>('a' + lastRound % 26))
        << "column " << column;
  }
  EXPECT_EQ(history.substr(0, kHistoryRecordSize),
            history.substr((kRecords - 1) * kHistoryRecordSize, kHistoryRecordSize));
  EXPECT_EQ(dir.read("CURDAT.OVT"), "new store\r\n");
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
}

// The journal is never followed through a symbolic link: a link in its place,
// dangling or leading to a file, is refused with a message naming it, and
// nothing is created or written behind it.
TEST(ChangeJournal, ALinkInTheJournalsPlaceIsRefusedNeverFollowed) {
  for (bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    TempDataDir dir;
    dir.write("CURDAT.OVT", "old store\r\n");
    std::filesystem::create_directory(dir.file("outside"));
    const std::string behind = dir.file("outside/journal");
    if (!dangling) dir.write("outside/journal", encodeChange(removalIntoHistory()));
    std::filesystem::create_symlink(behind, dir.file("ORVANTE.JNL"));
    const std::string refusal = dir.file("ORVANTE.JNL") +
                                " is a symbolic link, not ORVANTE's journal: ORVANTE does not "
                                "follow it, and nothing was written through it. Remove the link";
    try {
      finishJournal(dir.prefix());
      ADD_FAILURE() << "the link is followed";
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(refusal, 0), 0u) << error.what();
    }
    ChangeSet change;
    change.replaceWhole("CURDAT.OVT", "new store\r\n");
    try {
      commitChanges(dir.prefix(), change);
      ADD_FAILURE() << "the link is followed";
    } catch (const ChangeNotMade& error) {
      EXPECT_EQ(std::string(error.what()).rfind(refusal, 0), 0u) << error.what();
    }
    EXPECT_EQ(dir.read("CURDAT.OVT"), "old store\r\n");
    EXPECT_EQ(std::filesystem::exists(behind), !dangling);
    if (!dangling) {
      EXPECT_EQ(dir.read("outside/journal"), encodeChange(removalIntoHistory()));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("ORVANTE.JNL")));
  }
}

// A change's actions run once it is decided in the journal, carried along
// when it is added to another change, and never when nothing of it was made
// (nor when it was dropped behind a damaged change).
// A change committed, then a later write of one of its files outside the
// journal, then the power gone: the next start must never make the change
// again over the later write. The journal's removal is left unflushed: a
// later save of a file replaced whole flushes the directory, which takes
// the removal with it, and a later write in place settles the journal
// first (as the history's correction and its archive mark do).
struct LaterWriteCase {
  const char* name;
  ChangeSet change;
  std::function<void(const TempDataDir&)> laterWrite;
  const char* file;
  std::string expected;  // what the file holds at the end
};

void writeInPlaceDurably(const TempDataDir& dir, const char* file, std::int64_t offset,
                         const std::string& bytes) {
  settleJournal(dir.prefix());
  UniqueFd fd = writeFileAt(dir.file(file), offset, bytes);
  flushAndClose(fd, dir.file(file));
}

// The history's header as the archive mark leaves it.
std::string markedStale(const std::string& header) {
  TempDataDir scratch;
  scratch.write("HISTORY.OVT", header);
  HistoryFile::openForViewing(scratch.file("HISTORY.OVT")).markArchiveStale();
  return scratch.read("HISTORY.OVT");
}

std::vector<LaterWriteCase> laterWriteCases() {
  ChangeSet whole;
  whole.replaceWhole("CURDAT.OVT", "changed store\r\n");
  ChangeSet history = whole;
  history.writeAt("HISTORY.OVT", 69, std::string(69, 'r'));
  ChangeSet future;
  future.writeAt("FUTDAT.OVT", 75, std::string(75, 'f'));
  ChangeSet header;
  header.writeAt("HISTORY.OVT", 0, std::string(69, 'r'));
  const HistoryRecord corrected{" 7-22-87", "Corrected in the viewer", "Home  "};
  return {
      {"a file replaced whole, then saved again", whole,
       [](const TempDataDir& dir) {
         replaceFileAtomically(dir.file("CURDAT.OVT"), "saved later\r\n");
       },
       "CURDAT.OVT", "saved later\r\n"},
      {"a history record written, then corrected in place", history,
       [](const TempDataDir& dir) {
         writeInPlaceDurably(dir, "HISTORY.OVT", 69, std::string(69, 'c'));
       },
       "HISTORY.OVT", std::string(69, 'h') + std::string(69, 'c')},
      {"a future record written, then written again in place", future,
       [](const TempDataDir& dir) {
         writeInPlaceDurably(dir, "FUTDAT.OVT", 75, std::string(75, 'g'));
       },
       "FUTDAT.OVT", std::string(75, 'o') + std::string(75, 'g')},
      {"a history record written, then corrected by the history's viewer", history,
       [corrected](const TempDataDir& dir) {
         HistoryFile::openForViewing(dir.file("HISTORY.OVT")).rewriteRecord(2, corrected);
       },
       "HISTORY.OVT", std::string(69, 'h') + encodeHistoryRecord(corrected)},
      {"the history's header written, then its archive mark", header,
       [](const TempDataDir& dir) {
         HistoryFile::openForViewing(dir.file("HISTORY.OVT")).markArchiveStale();
       },
       "HISTORY.OVT", markedStale(std::string(69, 'r')) + std::string(69, 'h')},
  };
}

TEST(ChangeJournal, AChangeMadeAgainAfterAPowerCutNeverUndoesALaterWrite) {
  for (const LaterWriteCase& c : laterWriteCases()) {
    for (PowerCutKind kind : kPowerCutKinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(powerCutName(kind)));
      TempDataDir dir;
      dir.write("CURDAT.OVT", "old store\r\n");
      dir.write("HISTORY.OVT", std::string(138, 'h'));
      dir.write("FUTDAT.OVT", std::string(150, 'o'));
      pid_t pid = ::fork();
      if (pid == 0) {
        simulatePowerCut(kind);
        commitChanges(dir.prefix(), c.change);
        c.laterWrite(dir);
        cutPowerNow();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      finishJournal(dir.prefix());  // what the next start does first
      EXPECT_EQ(dir.read(c.file), c.expected);
      EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
    }
  }
}

// A change of a file replaced whole in the data directory, one replaced
// whole behind a link into another directory, and one written in place,
// stopped at each disk call of its commit with what was not flushed lost:
// the next start finds every file as it was, or every file as the change
// left it, and after a commit that returned, always the latter (each file
// and each directory it wrote is flushed before it returns).
TEST(ChangeJournal, APowerCutAtAnyCallOfACommitLeavesAllOfTheChangeOrNone) {
  ChangeSet change;
  change.replaceWhole("CURDAT.OVT", "new store\r\n");
  change.replaceWhole("ORVJOBS.IDS", "new ids\r\n");
  change.writeAt("HISTORY.OVT", 69, std::string(69, 'n'));
  const std::vector<std::pair<const char*, std::string>> before = {
      {"CURDAT.OVT", "old store\r\n"},
      {"ORVJOBS.IDS", "old ids\r\n"},
      {"HISTORY.OVT", std::string(138, 'h')}};
  const std::vector<std::pair<const char*, std::string>> after = {
      {"CURDAT.OVT", "new store\r\n"},
      {"ORVJOBS.IDS", "new ids\r\n"},
      {"HISTORY.OVT", std::string(69, 'h') + std::string(69, 'n')}};
  for (PowerCutKind kind : kPowerCutKinds) {
    bool stopped = true;
    for (long n = 1; stopped; ++n) {
      SCOPED_TRACE(std::string(powerCutName(kind)) + ", stopped at disk call " + std::to_string(n));
      TempDataDir dir;
      std::filesystem::create_directory(dir.file("linked"));
      std::filesystem::create_symlink("linked/ORVJOBS.IDS", dir.file("ORVJOBS.IDS"));
      for (const auto& [name, bytes] : before) dir.write(name, bytes);
      pid_t pid = ::fork();
      if (pid == 0) {
        simulatePowerCut(kind);
        stopAtDiskCall(n);
        commitChanges(dir.prefix(), change);
        cutPowerNow();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      stopped = WEXITSTATUS(status) == kStoppedAtDiskCall;
      ASSERT_TRUE(stopped || WEXITSTATUS(status) == 0);
      finishJournal(dir.prefix());  // what the next start does first
      const bool made = dir.read("CURDAT.OVT") == after[0].second;
      EXPECT_TRUE(made || stopped) << "the commit returned, yet its change was lost";
      for (const auto& [name, bytes] : made ? after : before)
        EXPECT_EQ(dir.read(name), bytes) << name;
      EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
    }
  }
}

TEST(ChangeJournal, ActionsRunOnceTheChangeIsDecided) {
  const struct {
    const char* name;
    bool writes;
    bool added;  // into another change before the commit
    Checkpoint checkpoint;
    bool journalMissing;  // the directory of the journal does not exist
    bool afterDamage;     // the journal holds a change outside the files already
    int runs;
  } cases[] = {
      {"made at once", true, false, Checkpoint::Now, false, false, 1},
      {"left for the checkpoint", true, false, Checkpoint::Later, false, false, 1},
      {"added to another", true, true, Checkpoint::Now, false, false, 1},
      {"nothing to write", false, false, Checkpoint::Now, false, false, 1},
      {"not made", true, false, Checkpoint::Now, true, false, 0},
      {"dropped after a damaged change", true, false, Checkpoint::Now, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.write("FUTDAT.OVT", std::string(150, 'o'));
    if (c.afterDamage) {
      ChangeSet outside;
      outside.writeAt("CURDAT.OVT", 1, "w");
      dir.write("ORVANTE.JNL", encodeChange(outside));
    }
    int runs = 0;
    ChangeSet change = c.writes ? deferral() : ChangeSet();
    change.whenDecided([&runs] { ++runs; });
    ChangeSet committed;
    if (c.added) committed.replaceWhole("CURDAT.OVT", "store\r\n");
    committed.add(change);
    std::string prefix = c.journalMissing ? dir.prefix() + "missing/" : dir.prefix();
    if (c.journalMissing || c.afterDamage) {
      EXPECT_THROW(commitChanges(prefix, committed, c.checkpoint), ChangeNotMade);
    } else {
      commitChanges(prefix, committed, c.checkpoint);
    }
    EXPECT_EQ(runs, c.runs);
    if (c.checkpoint == Checkpoint::Later) finishJournal(prefix);
  }
}

}  // namespace
}  // namespace orvante::test
