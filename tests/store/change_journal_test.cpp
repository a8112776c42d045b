// The journal of changes across files: its bytes read back exactly, a change
// cut short or damaged anywhere ends the reading, and what the next start
// makes of a journal left behind.
#include "shared/store/change_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A change's actions run once it is decided in the journal, carried along
// when it is added to another change, and never when nothing of it was made.
TEST(ChangeJournal, ActionsRunOnceTheChangeIsDecided) {
  const struct {
    const char* name;
    bool writes;
    bool added;  // into another change before the commit
    Checkpoint checkpoint;
    bool journalMissing;  // the directory of the journal does not exist
    int runs;
  } cases[] = {
      {"made at once", true, false, Checkpoint::Now, false, 1},
      {"left for the checkpoint", true, false, Checkpoint::Later, false, 1},
      {"added to another", true, true, Checkpoint::Now, false, 1},
      {"nothing to write", false, false, Checkpoint::Now, false, 1},
      {"not made", true, false, Checkpoint::Now, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    dir.write("FUTDAT.OVT", std::string(150, 'o'));
    int runs = 0;
    ChangeSet change = c.writes ? deferral() : ChangeSet();
    change.whenDecided([&runs] { ++runs; });
    ChangeSet committed;
    if (c.added) committed.replaceWhole("CURDAT.OVT", "store\r\n");
    committed.add(change);
    std::string prefix = c.journalMissing ? dir.prefix() + "missing/" : dir.prefix();
    if (c.journalMissing) {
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
