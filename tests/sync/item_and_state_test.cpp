// The pieces of a merge on their own: a job's item and what reading it
// back gives, the priorities and recurrences both ways, and the state file.
#include <gtest/gtest.h>

#include "orv/sync/vdir_item.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/sync_state.h"
#include "tests/support/program_run.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

constexpr const char* kStamp = "19870722T100000Z";

TEST(ItemPriority, BothWays) {
  const struct {
    int itemPriority;
    int priority;  // 1..5 = A..E
  } incoming[] = {{0, 5}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {9, 4}, {10, 5}, {-1, 5}};
  for (const auto& c : incoming) {
    EXPECT_EQ(priorityOfItem(c.itemPriority), c.priority) << "PRIORITY:" << c.itemPriority;
  }
  const int outgoing[] = {1, 3, 5, 7, 0};
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    EXPECT_EQ(itemPriorityOf(priority), outgoing[priority - 1]);
    EXPECT_EQ(priorityOfItem(itemPriorityOf(priority)), priority) << "round trip";
  }
}

std::string itemWithRule(const std::string& rule) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\nBEGIN:VTODO\r\nUID:r\r\n"
         "DTSTAMP:19870722T100000Z\r\nSUMMARY:s\r\nDUE;VALUE=DATE:19870801\r\nRRULE:" +
         rule + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

TEST(ItemRecurrence, TheRulesOfTheKindsAndNoOthers) {
  const struct {
    const char* rule;
    int kind;  // 0: none of orv's
  } rules[] = {
      {"FREQ=WEEKLY", 2},
      {"FREQ=WEEKLY;INTERVAL=2", 3},
      {"FREQ=MONTHLY", 4},
      {"FREQ=MONTHLY;INTERVAL=3", 5},
      {"FREQ=MONTHLY;INTERVAL=6", 6},
      {"FREQ=YEARLY", 7},
      {"FREQ=MONTHLY;INTERVAL=12", 7},
      {"FREQ=WEEKLY;UNTIL=19880228", 2},
      {"FREQ=DAILY", 0},
      {"FREQ=WEEKLY;INTERVAL=3", 0},
      {"FREQ=WEEKLY;BYDAY=MO,TH", 0},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 0},
      {"FREQ=MONTHLY;COUNT=3", 0},
      {"FREQ=YEARLY;INTERVAL=2", 0},
  };
  for (const auto& c : rules) {
    VdirItem item = readVdirItem("r.ics", itemWithRule(c.rule));
    ASSERT_EQ(item.type, ItemType::Todo) << c.rule;
    EXPECT_EQ(item.ruleKind, c.kind) << c.rule;
    EXPECT_FALSE(item.rule.empty()) << c.rule;
  }
}

// What orv writes for each kind reads back as that kind by its rule, the
// month-end rules of a day past the 28th too, which keep the job's own day.
TEST(JobItem, ReadsBackAsTheJob) {
  const struct {
    const char* effective;
    int recurrence;
    int ruleDay;  // the own day a month-end rule keeps, 0 for none
  } jobs[] = {{" 8- 3-87", 1, 0},  {" 8- 3-87", 2, 0},  {" 8- 3-87", 3, 0}, {" 8-15-87", 4, 0},
              {" 8-15-87", 5, 0},  {" 8-15-87", 6, 0},  {" 8-15-87", 7, 0}, {" 1-31-88", 4, 31},
              {" 2-29-88", 7, 29}, {" 2-31-88", 5, 31}, {" 3-30-88", 6, 30}};
  for (const auto& c : jobs) {
    SCOPED_TRACE(std::string(c.effective) + " kind " + std::to_string(c.recurrence));
    SyncedJob job{
        JobKind::Future, 0,           "Home", " 7- 1-87", "Pay the rent; then, the \\ bill",
        c.effective,     c.recurrence};
    VdirItem item = readVdirItem("a.ics", vtodoText(job, "orvante-a", kStamp));
    ASSERT_EQ(item.type, ItemType::Todo);
    EXPECT_EQ(item.uid, "orvante-a");
    EXPECT_EQ(item.summary, "Pay the rent; then, the \\ bill");
    EXPECT_EQ(item.category, "Home");
    EXPECT_EQ(item.priority, 0);
    ASSERT_TRUE(item.created);
    EXPECT_EQ(isoDate(*item.created), "1987-07-01");
    ASSERT_TRUE(item.due);
    EXPECT_EQ(*item.due, *dayDue(c.effective));
    EXPECT_EQ(item.status, ItemStatus::Open);
    EXPECT_FALSE(item.hasDates) << "no dates one by one";
    if (c.recurrence == 1) {
      EXPECT_TRUE(item.rule.empty());
    } else {
      EXPECT_EQ(item.ruleKind, c.recurrence) << item.rule;
      EXPECT_EQ(item.ruleDay, c.ruleDay) << item.rule;
    }
  }
}

TEST(JobItem, ACurrentJobAndItsCompletion) {
  SyncedJob job{JobKind::Current, 2, "", "07-01-87", "Zo\x89's caf\x82", kNoDateText, 0};
  std::string text = vtodoText(job, "orvante-b", kStamp);
  VdirItem open = readVdirItem("b.ics", text);
  EXPECT_EQ(open.summary, "Zo\xC3\xAB's caf\xC3\xA9") << "code page 437 bytes to UTF-8";
  EXPECT_EQ(open.category, "");
  EXPECT_EQ(open.priority, 3);
  EXPECT_FALSE(open.due);
  VdirItem done = readVdirItem("b.ics", completedItemText(text, {1987, 7, 22}, kStamp));
  EXPECT_EQ(done.status, ItemStatus::Completed);
  ASSERT_TRUE(done.completedDay);
  EXPECT_EQ(isoDate(*done.completedDay), "1987-07-22");
  EXPECT_EQ(done.summary, open.summary);
  EXPECT_NE(done.print, open.print);
}

TEST(JobItem, OtherComponentsAndUnreadableFiles) {
  const struct {
    const char* text;
    ItemType type;
  } files[] = {
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       ItemType::Event},
      {"BEGIN:VCALENDAR\r\nBEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n",
       ItemType::Journal},
      {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
       ItemType::NoUid},
      {"not an iCalendar file at all\n", ItemType::Unreadable},
      {"", ItemType::Unreadable},
  };
  for (const auto& c : files) EXPECT_EQ(readVdirItem("f.ics", c.text).type, c.type) << c.text;
}

// A line far longer than iCalendar folds its lines at, as a program that
// does not fold writes it (a CR LF or a bare LF file, multi-byte characters
// and blanks where a fold would go), is read as the same item folded.
TEST(JobItem, LongUnfoldedLinesReadAsTheFoldedItem) {
  std::string summary;
  for (int i = 0; i < 40; ++i) summary += "Wäsche waschen, " + std::string(i % 3, ' ');
  summary += "fertig";
  const std::string description(200'000, 'd');
  auto item = [&](bool folded, const char* lineEnd) {
    std::string text = otherDeviceItem(
        "long-1", {"SUMMARY:" + summary, "DESCRIPTION:" + description, "CATEGORIES:Home"});
    if (folded) {
      std::string out;
      std::size_t column = 0;
      for (char c : text) {
        if (c == '\n') column = 0;
        if (c != '\r' && c != '\n' && column++ == 70) {
          out += "\r\n\t";
          column = 2;
        }
        out += c;
      }
      text = out;
    }
    std::string ends;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text.compare(at, 2, "\r\n") == 0) {
        ends += lineEnd;
        ++at;
      } else {
        ends += text[at];
      }
    }
    return readVdirItem("long.ics", ends);
  };
  VdirItem folded = item(true, "\r\n");
  ASSERT_EQ(folded.type, ItemType::Todo);
  EXPECT_EQ(folded.summary, summary);
  EXPECT_EQ(folded.category, "Home");
  for (const char* lineEnd : {"\r\n", "\n"}) {
    VdirItem unfolded = item(false, lineEnd);
    EXPECT_EQ(unfolded.type, ItemType::Todo);
    EXPECT_EQ(unfolded.summary, summary);
    EXPECT_EQ(unfolded.print, folded.print) << "the same item";
  }
}

TEST(SyncStateFile, RoundTripOfEveryByte) {
  SyncState state;
  state.found = true;
  state.historySeen = 32767;
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  state.pairs = {
      {"orvante-0123456789abcdef",
       "orvante-0123456789abcdef.ics",
       0xFEDCBA9876543210ull,
       {JobKind::Current, 3, "Home", "07-01-87", "Tab\there, 100% sure", kNoDateText, 0}},
      {"9086faf1@vm",
       "9086 faf1@vm.ics",
       0,
       {JobKind::Future, 0, "", " 7- 1-87", every, " 2-31-88", 4}},
  };
  TempDataDir dir;
  writeSyncState(dir.file(kSyncStateFileName), state);
  SyncState read = readSyncState(dir.file(kSyncStateFileName));
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.historySeen, 32767);
  ASSERT_EQ(read.pairs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.pairs[i].uid, state.pairs[i].uid);
    EXPECT_EQ(read.pairs[i].fileName, state.pairs[i].fileName);
    EXPECT_EQ(read.pairs[i].itemPrint, state.pairs[i].itemPrint);
    EXPECT_EQ(read.pairs[i].job, state.pairs[i].job);
  }
  EXPECT_FALSE(readSyncState(dir.file("none")).found);
}

TEST(SyncStateFile, DamageNamesTheFileAndTheLine) {
  const struct {
    const char* bytes;
    const char* message;
  } damaged[] = {
      {"", "line 1 is damaged: not an orv sync state"},
      {"ORVSYNC 2\r\nHISTORY 1\r\n", "line 1 is damaged"},
      {"ORVSYNC 1\r\nHISTORY x\r\n", "line 2 is damaged: no number"},
      {"ORVSYNC 1\r\nHISTORY 1\r\na\tb\r\n", "line 3 is damaged: not ten fields"},
      {"ORVSYNC 1\r\nHISTORY 1\r\nu\tu.ics\t0123\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "line 3 is damaged: a fingerprint that is not 16 hex digits"},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\tu.ics\t0123456789abcdef\tX\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "line 3 is damaged: a kind other than C or F"},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\tu.ics\t0123456789abcdef\tC\t1\t%G1\t07-01-87\td\t00-00-00\t0\r\n",
       "line 3 is damaged: a % not followed by two hex digits"},
      // Item names that would lead out of the vdir, or are no item's.
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\t../escaped.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "line 3 is damaged: the item file name \"../escaped.ics\" is no plain name ending in .ics "
       "in the vdir. Remove the file to pair the jobs with the vdir's items by their content."},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\t/home/me/x.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "the item file name \"/home/me/x.ics\" is no plain name"},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\tnotes.txt\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "the item file name \"notes.txt\" is no plain name"},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\t.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "the item file name \".ics\" is no plain name"},
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\tx%00.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "the item file name \"x%00.ics\" is no plain name"},
  };
  for (const auto& c : damaged) {
    TempDataDir dir;
    dir.write(kSyncStateFileName, c.bytes);
    try {
      readSyncState(dir.file(kSyncStateFileName));
      ADD_FAILURE() << "accepted: " << c.bytes;
    } catch (const FatalError& error) {
      std::string message = error.what();
      EXPECT_EQ(message.rfind(dir.file(kSyncStateFileName) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace orvante::test
