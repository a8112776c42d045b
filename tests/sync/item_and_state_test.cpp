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

// The DTSTAMP handed to vtodoText, changedItemText and completedItemText, fixed so that the texts
// they build don't depend on the clock.
constexpr const char* kStamp = "19870722T100000Z";

TEST(ItemPriority, BothWays) {
  // Several item priorities fold into one of orv's: 2, 3 and 4 all become 2 (B), while 0, 10 and
  // -1 become 5 (E).
  const struct {
    int itemPriority;
    int priority;  // 1..5 = A..E
  } incoming[] = {{0, 5}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {9, 4}, {10, 5}, {-1, 5}};
  for (const auto& c : incoming) {
    EXPECT_EQ(priorityOfItem(c.itemPriority), c.priority) << "PRIORITY:" << c.itemPriority;
  }
  // What goes out for A to E. The way out and back must return the same letter, but the way in and
  // out need not keep the number: an item's 2 comes in as B, and B goes out as 3. The round trip
  // below also covers 7, which the incoming rows leave out.
  const int outgoing[] = {1, 3, 5, 7, 0};
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    EXPECT_EQ(itemPriorityOf(priority), outgoing[priority - 1]);
    EXPECT_EQ(priorityOfItem(itemPriorityOf(priority)), priority) << "round trip";
  }
}

// Builds a to-do due on a whole day, with no DTSTART of its own. The text in more goes in just
// before END:VTODO, so each line in it must bring its own CR LF.
std::string itemWithRule(const std::string& rule, const std::string& due = "19870801",
                         const std::string& more = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\nBEGIN:VTODO\r\nUID:r\r\n"
         "DTSTAMP:19870722T100000Z\r\nSUMMARY:s\r\nDUE;VALUE=DATE:" +
         due + "\r\nRRULE:" + rule + "\r\n" + more + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// A rule is one of orv's kinds only when the kind's dates are exactly the
// rule's from the day the to-do is due (1987-08-01 a Saturday, unless the
// row names another day).
TEST(ItemRecurrence, TheRulesOfTheKindsAndNoOthers) {
  // Rows of 0 are rules whose dates drift from the kind's sooner or later. UNTIL=20841229 loses
  // the Saturday of December 30, and BYMONTHDAY=29,30,31 with BYSETPOS=-1 finds no day in a 28-day
  // February, where 28,29,30,31 does. A yearly rule with BYMONTHDAY but no BYMONTH falls in all
  // twelve months, so it is no yearly kind even when the due day fits.
  const struct {
    const char* rule;
    int kind;  // 0: none of orv's
    const char* due = "19870801";
    // The day of the month a month-end rule stands for, 0 when the due date alone gives the day. A
    // monthly rule on the last day, due September 30, gives 31: taken from the due date it would
    // be 30, and October would come a day early.
    int ruleDay = 0;
  } rules[] = {
      {"FREQ=WEEKLY", 2},
      {"FREQ=WEEKLY;INTERVAL=2", 3},
      {"FREQ=MONTHLY", 4},
      {"FREQ=MONTHLY;INTERVAL=3", 5},
      {"FREQ=MONTHLY;INTERVAL=6", 6},
      {"FREQ=YEARLY", 7},
      {"FREQ=MONTHLY;INTERVAL=12", 7},
      {"FREQ=WEEKLY;UNTIL=20841231", 2},
      {"FREQ=WEEKLY;UNTIL=20841230T000000Z", 2},  // the last Saturday is December 30
      {"FREQ=WEEKLY;UNTIL=20841229", 0},
      {"FREQ=WEEKLY;UNTIL=19880228", 0},
      {"FREQ=WEEKLY;BYDAY=SA", 2},
      {"FREQ=WEEKLY;WKST=MO;BYDAY=SA", 2},
      {"FREQ=WEEKLY;BYDAY=MO", 0},
      {"FREQ=WEEKLY;BYDAY=MO,TH", 0},
      {"FREQ=MONTHLY;BYDAY=1SA", 0},
      {"FREQ=MONTHLY;BYMONTHDAY=1", 4},
      {"FREQ=MONTHLY;BYMONTHDAY=2", 0},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 4, "19870831", 31},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 4, "19870930", 31},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 0},
      {"FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=-1", 5, "19880229", 31},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", 7, "19880229", 29},
      {"FREQ=YEARLY;BYMONTHDAY=-1", 0, "19871231"},
      {"FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1", 4, "19870930", 31},
      {"FREQ=MONTHLY;BYMONTHDAY=29,30,31;BYSETPOS=-1", 0, "19870930"},
      {"FREQ=MONTHLY", 0, "19870831"},  // the calendar leaves out the months without a 31st
      {"FREQ=MONTHLY;INTERVAL=6", 6, "19870330"},  // March and September
      {"FREQ=MONTHLY;INTERVAL=6", 0, "19870831"},  // no February 31
      {"FREQ=MONTHLY;INTERVAL=3", 5, "19870130"},  // January, April, July, October
      {"FREQ=MONTHLY;INTERVAL=3", 0, "19870131"},
      {"FREQ=YEARLY", 0, "19880229"},
      {"FREQ=YEARLY;BYMONTH=8", 7},
      {"FREQ=YEARLY;BYMONTH=9", 0},
      {"FREQ=YEARLY;BYMONTH=8;BYMONTHDAY=1", 7},
      {"FREQ=YEARLY;BYMONTHDAY=1", 0},
      {"FREQ=DAILY", 0},
      {"FREQ=WEEKLY;INTERVAL=3", 0},
      {"FREQ=MONTHLY;COUNT=3", 0},
      {"FREQ=YEARLY;INTERVAL=2", 0},
      {"FREQ=WEEKLY;BYHOUR=9", 0},
  };
  for (const auto& c : rules) {
    SCOPED_TRACE(std::string(c.rule) + " due " + c.due);
    VdirItem item = readVdirItem("r.ics", itemWithRule(c.rule, c.due));
    ASSERT_EQ(item.type, ItemType::Todo);
    EXPECT_EQ(item.ruleKind, c.kind);
    EXPECT_EQ(item.ruleDay, c.ruleDay);
    // The rule's text is kept even when no kind fits, so an item with a foreign rule can still be
    // told from one without a rule.
    EXPECT_FALSE(item.rule.empty());
  }
}

// A series starting on another day than it is due keeps to the rule's
// steps only by weeks; two rules, dates one by one or dates left out are
// marked for the merge to refuse.
TEST(ItemRecurrence, StartsTwoRulesAndDatesOfTheirOwn) {
  // July 29 is a Wednesday, so BYDAY=WE fits the start and not the Saturday it is due. The three
  // days between them stay the same from week to week, so the due dates still step by seven days.
  VdirItem weekly = readVdirItem(
      "r.ics", itemWithRule("FREQ=WEEKLY;BYDAY=WE", "19870801", "DTSTART;VALUE=DATE:19870729\r\n"));
  EXPECT_EQ(weekly.ruleKind, 2);
  // The same three days don't hold by months: July 29 gives August 1 and August 29 gives September
  // 1, but September 29 gives October 2, where orv's monthly kind would stay on the 1st.
  VdirItem monthly = readVdirItem(
      "r.ics", itemWithRule("FREQ=MONTHLY", "19870801", "DTSTART;VALUE=DATE:19870729\r\n"));
  EXPECT_EQ(monthly.ruleKind, 0);
  // Either rule alone would be a kind; together they are none, and the first one is not picked.
  EXPECT_EQ(readVdirItem("r.ics", itemWithRule("FREQ=WEEKLY", "19870801", "RRULE:FREQ=MONTHLY\r\n"))
                .ruleKind,
            0);
  // A left-out date doesn't change the kind. It shows in hasExceptions, and in the print too,
  // which must differ from that of the same item without the EXDATE.
  VdirItem exceptions = readVdirItem(
      "r.ics", itemWithRule("FREQ=WEEKLY", "19870801", "EXDATE;VALUE=DATE:19870808\r\n"));
  EXPECT_EQ(exceptions.ruleKind, 2);
  EXPECT_TRUE(exceptions.hasExceptions);
  EXPECT_NE(exceptions.print, readVdirItem("r.ics", itemWithRule("FREQ=WEEKLY")).print);
  EXPECT_TRUE(readVdirItem("r.ics",
                           itemWithRule("FREQ=WEEKLY", "19870801", "RDATE;VALUE=DATE:19870805\r\n"))
                  .hasDates);
}

// A zone whose name is in no time zone database, so its offset can come only from this definition.
// Both offsets are +10:00 and there is no DAYLIGHT part, so the date doesn't matter.
constexpr const char* kTenHoursAhead =
    "BEGIN:VTIMEZONE\r\nTZID:Far East\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+1000\r\nTZOFFSETTO:+1000\r\nTZNAME:FE\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Every DATE-TIME is the day the user lives it: in the local time zone.
TEST(ItemDays, TheLocalDayOfEveryKindOfTime) {
  // The times lie close enough to midnight for the zone to move the day. 07:00 in Tokyo on the
  // 12th is 22:00 UTC on the 11th; 03:00 in Berlin is 21:00 in New York the evening before. In Far
  // East, 08:00 is still the 11th in UTC and 11:00 is 01:00 on the 12th. A zone name behind a
  // /mozilla.org/ prefix counts as the zone at its end, and an item without DUE takes its day from
  // DTSTART.
  const struct {
    const char* zone;  // TZ
    const char* due;   // the DUE line
    const char* day;
    bool withZone = false;  // a VTIMEZONE "Far East" of +10:00
  } cases[] = {
      {"UTC", "DUE;TZID=Asia/Tokyo:20270312T070000", "2027-03-11"},
      {"Asia/Tokyo", "DUE;TZID=Asia/Tokyo:20270312T070000", "2027-03-12"},
      {"America/New_York", "DUE;TZID=Europe/Berlin:20270312T030000", "2027-03-11"},
      {"UTC", "DUE;TZID=/mozilla.org/20070129_1/Asia/Tokyo:20270312T070000", "2027-03-11"},
      {"UTC", "DUE;TZID=Far East:20270312T080000", "2027-03-11", true},
      {"UTC", "DUE;TZID=Far East:20270312T110000", "2027-03-12", true},
      {"America/New_York", "DUE:20270312T030000Z", "2027-03-11"},
      {"Asia/Tokyo", "DUE:20270312T030000", "2027-03-12"},  // floating
      {"Asia/Tokyo", "DUE;VALUE=DATE:20270312", "2027-03-12"},
      {"UTC", "DTSTART;TZID=Asia/Tokyo:20270312T070000", "2027-03-11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.due);
    // Has to stand before the item is read, as readVdirItem works out the day in the local zone.
    ZoneOfTheTest zone(c.zone);
    std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n") +
                       (c.withZone ? kTenHoursAhead : "") +
                       "BEGIN:VTODO\r\nUID:z\r\nSUMMARY:s\r\n" + c.due +
                       "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    VdirItem item = readVdirItem("z.ics", text);
    ASSERT_TRUE(item.due);
    EXPECT_EQ(isoDate(*item.due), c.day);
  }
}

// Builds a to-do from property lines parted by "|", so no property may hold that character. An
// alarm follows the properties, which lets a test see that added lines land before it and not
// inside it. There is no SEQUENCE unless the caller gives one.
std::string todoOf(const std::string& lines, const std::string& end = "\r\n") {
  std::string text = "BEGIN:VCALENDAR" + end + "VERSION:2.0" + end + "BEGIN:VTODO" + end + "UID:c" +
                     end + "SUMMARY:s" + end;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t next = lines.find('|', at);
    // The last line has no "|" after it and runs to the end. For "A|B" the pieces start at 0 and
    // 2, then at becomes 4, past the size of 3, and the loop ends.
    if (next == std::string::npos) next = lines.size();
    text += lines.substr(at, next - at) + end;
    at = next + 1;
  }
  return text + "BEGIN:VALARM" + end + "ACTION:DISPLAY" + end + "TRIGGER:-PT1H" + end +
         "END:VALARM" + end + "END:VTODO" + end + "END:VCALENDAR" + end;
}

// A change in place sets its own lines (before the alarm, for one the
// to-do lacks) and leaves every other line as it was; the day of DUE is
// the local one, its time and zone kept.
TEST(ItemInPlace, OnlyTheLinesOfTheChange) {
  using Lines = std::map<std::string, std::vector<std::string>>;
  // A new due day moves the stored date by the difference in local days. 07:00 in Tokyo on the
  // 12th is the 11th in UTC; asking for the 18th adds seven days and writes the 19th. In New York,
  // 03:00Z on the 12th is the evening of the 11th, so asking for the 20th adds nine days, and
  // DTSTART moves by the same nine.
  const struct {
    const char* zone;
    const char* lines;  // the to-do's, "|" between them
    // An empty rule takes RRULE out. A category replaces the first value of the first CATEGORIES
    // line and an empty one removes it, the line going too when nothing is left on it; other
    // values, parameters and later lines stay. An escaped comma belongs to its value and doesn't
    // part two. A rule set on an item without DTSTART adds one equal to its DUE, and when that has
    // a time, the rule's UNTIL is written as a UTC time.
    ItemChange change;
    // The full lines expected for each property after the change; an empty list means that the
    // property is gone.
    Lines changed;
    // The SEQUENCE expected afterwards. An item without one counts as 0 and gets 1; the row that
    // starts at 4 gets 5.
    int sequence = 1;
  } cases[] = {
      {"UTC",
       "DUE;TZID=Asia/Tokyo:20270312T070000|SEQUENCE:4",
       {.due = CalendarDate{2027, 3, 18}},
       {{"DUE", {"DUE;TZID=Asia/Tokyo:20270319T070000"}}},
       5},
      {"America/New_York",
       "DUE:20270312T030000Z|DTSTART:20270311T030000Z",
       {.due = CalendarDate{2027, 3, 20}},
       {{"DUE", {"DUE:20270321T030000Z"}}, {"DTSTART", {"DTSTART:20270320T030000Z"}}}},
      {"UTC",
       "PRIORITY:2",
       {.due = CalendarDate{2027, 3, 20}},
       {{"DUE", {"DUE;VALUE=DATE:20270320"}}}},
      {"UTC",
       "DUE;TZID=Europe/Berlin:20270312T090000",
       {.rule = "FREQ=WEEKLY;UNTIL=20841229"},
       {{"DTSTART", {"DTSTART;TZID=Europe/Berlin:20270312T090000"}},
        {"RRULE", {"RRULE:FREQ=WEEKLY;UNTIL=20841231T000000Z"}}}},
      {"UTC", "DUE;VALUE=DATE:20270312|RRULE:FREQ=DAILY;COUNT=3", {.rule = ""}, {{"RRULE", {}}}},
      {"UTC",
       "CATEGORIES:Errand,Shop\\,ping|CATEGORIES:Later",
       {.category = "Home"},
       {{"CATEGORIES", {"CATEGORIES:Home,Shop\\,ping", "CATEGORIES:Later"}}}},
      {"UTC",
       "CATEGORIES:Errand|CATEGORIES:Later",
       {.category = ""},
       {{"CATEGORIES", {"CATEGORIES:Later"}}}},
      {"UTC",
       "CATEGORIES;LANGUAGE=en:Errand,Shopping",
       {.category = ""},
       {{"CATEGORIES", {"CATEGORIES;LANGUAGE=en:Shopping"}}}},
      {"UTC",
       "PRIORITY:9",
       {.category = "Caf\xC3\xA9"},
       {{"CATEGORIES", {"CATEGORIES:Caf\xC3\xA9"}}}},
      {"UTC",
       "PRIORITY:1",
       {.summary = "Pay; then, rest"},
       {{"SUMMARY", {"SUMMARY:Pay\\; then\\, rest"}}}},
      {"UTC",
       "STATUS:NEEDS-ACTION",
       {.done = CalendarDate{1987, 7, 22}},
       {{"STATUS", {"STATUS:COMPLETED"}},
        {"COMPLETED", {"COMPLETED:19870722T120000Z"}},
        {"PERCENT-COMPLETE", {"PERCENT-COMPLETE:100"}}}},
      {"UTC",
       "STATUS:COMPLETED|COMPLETED:19870721T100000Z|PERCENT-COMPLETE:100",
       {.reopened = true},
       {{"STATUS", {"STATUS:NEEDS-ACTION"}}, {"COMPLETED", {}}, {"PERCENT-COMPLETE", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ZoneOfTheTest zone(c.zone);
    std::string before = todoOf(c.lines);
    std::string after = changedItemText(before, c.change, kStamp);
    expectChangedInPlace(before, after, c.changed, c.sequence);
    EXPECT_NE(after.find("BEGIN:VALARM"), std::string::npos);
    // Reading the result back has to give the very day asked for, which a date moved in the item's
    // own zone instead of the local one could miss.
    if (c.change.due) {
      EXPECT_EQ(readVdirItem("c.ics", after).due, c.change.due);
    }
  }
  // A file of LF lines keeps them.
  std::string plain = todoOf("PRIORITY:2", "\n");
  ItemChange priority;
  priority.priority = 1;
  std::string changed = changedItemText(plain, priority, kStamp);
  EXPECT_EQ(changed.find('\r'), std::string::npos) << changed;
  EXPECT_NE(changed.find("\nPRIORITY:1\n"), std::string::npos) << changed;
  // The item had no SEQUENCE, so this also pins where a new line goes: right after the to-do's own
  // properties and before its alarm.
  EXPECT_NE(changed.find("\nSEQUENCE:1\nBEGIN:VALARM\n"), std::string::npos) << changed;
  // Text without a to-do comes back byte for byte, with no SEQUENCE added.
  EXPECT_EQ(changedItemText("no to-do here\r\n", priority, kStamp), "no to-do here\r\n");
}

// What orv writes for each kind reads back as that kind by its rule, the
// month-end rules of a day past the 28th too, which keep the job's own day.
TEST(JobItem, ReadsBackAsTheJob) {
  // A day past the 28th goes out as a month-end rule even when the months of its cycle all have
  // it: the half-yearly job of March 30 falls in March and September, yet reads back with 30. The
  // days 3 and 15 need no such rule and give 0.
  const struct {
    const char* effective;
    int recurrence;
    int ruleDay;  // the own day a month-end rule keeps, 0 for none
  } jobs[] = {{" 8- 3-87", 1, 0},  {" 8- 3-87", 2, 0},  {" 8- 3-87", 3, 0}, {" 8-15-87", 4, 0},
              {" 8-15-87", 5, 0},  {" 8-15-87", 6, 0},  {" 8-15-87", 7, 0}, {" 1-31-88", 4, 31},
              {" 2-29-88", 7, 29}, {" 2-31-88", 5, 31}, {" 3-30-88", 6, 30}};
  for (const auto& c : jobs) {
    SCOPED_TRACE(std::string(c.effective) + " kind " + std::to_string(c.recurrence));
    // The description holds a semicolon, a comma and a backslash, the characters iCalendar escapes
    // in text, so it comes back the same only if writing and reading agree on the escapes.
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
    // Compared through dayDue because " 2-31-88" is no calendar date. Its result is used
    // unchecked, so each row's text must be one that dayDue can turn into a day.
    EXPECT_EQ(*item.due, *dayDue(c.effective));
    EXPECT_EQ(item.status, ItemStatus::Open);
    EXPECT_FALSE(item.hasDates) << "no dates one by one";
    // Kind 1 doesn't repeat and must go out without an RRULE; for the kinds 2 to 7 the rule has to
    // lead back to the same number.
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
  // On the iCalendar scale, not orv's: the job's priority 2 (B) went out as 3.
  EXPECT_EQ(open.priority, 3);
  EXPECT_FALSE(open.due);
  VdirItem done = readVdirItem("b.ics", completedItemText(text, {1987, 7, 22}, kStamp));
  EXPECT_EQ(done.status, ItemStatus::Completed);
  ASSERT_TRUE(done.completedDay);
  EXPECT_EQ(isoDate(*done.completedDay), "1987-07-22");
  EXPECT_EQ(done.summary, open.summary);
  // The print has to change on completion, or the completed item would pass for the one already
  // known.
  EXPECT_NE(done.print, open.print);
}

TEST(JobItem, OtherComponentsAndUnreadableFiles) {
  // Whatever the file holds, the reader answers with a type and doesn't throw, even for an empty
  // file. A to-do without a UID gets a type of its own, apart from text that is no calendar.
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
  // The ä takes two bytes and each round ends in one to three blanks, so with 40 rounds the folds
  // fall in varied places, among them spots where a reader that trims blanks or decodes line by
  // line would go wrong.
  for (int i = 0; i < 40; ++i) summary += "Wäsche waschen, " + std::string(i % 3, ' ');
  summary += "fertig";
  const std::string description(200'000, 'd');
  // Builds the same item each time, folds it if asked, and only then swaps the line ends, so that
  // the breaks put in by folding are swapped along with the others.
  auto item = [&](bool folded, const char* lineEnd) {
    std::string text = otherDeviceItem(
        "long-1", {"SUMMARY:" + summary, "DESCRIPTION:" + description, "CATEGORIES:Home"});
    if (folded) {
      std::string out;
      std::size_t column = 0;
      for (char c : text) {
        if (c == '\n') column = 0;
        // Counts bytes, not characters, so a fold may cut the ä in two. CR and LF are not counted,
        // which keeps a fold from landing between them. The first line takes 70 bytes; then the
        // break and a tab go in before the next byte.
        if (c != '\r' && c != '\n' && column++ == 70) {
          out += "\r\n\t";
          // The tab and the byte about to be added, so a continuation line is also 70 bytes long,
          // tab included.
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
        // Steps over the LF of the pair just replaced; the loop's own step takes the CR.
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
    // The print depends on what the item says, not on how its lines are folded or ended, so a
    // program that only lays the file out anew causes no change.
    EXPECT_EQ(unfolded.print, folded.print) << "the same item";
  }
}

TEST(SyncStateFile, RoundTripOfEveryByte) {
  SyncState state;
  state.found = true;
  state.historySeen = 32767;
  std::string every;
  // Every byte but NUL. Tab, CR, LF and % matter most, since the file parts its fields with tabs
  // and its records with line ends, and escapes bytes with %.
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  // One pair for each shape of the record: plain, with a blank in the file name and all bytes in
  // the description, with the job as it was before, and with a day done here. The prints include 0
  // and one with its top bit set, which must not be lost on the way through hex.
  state.pairs = {
      {"orvante-0123456789abcdef",
       "orvante-0123456789abcdef.ics",
       0xFEDCBA9876543210ull,
       {JobKind::Current, 3, "Home", "07-01-87", "Tab\there, 100% sure", kNoDateText, 0}},
      {"9086faf1@vm",
       "9086 faf1@vm.ics",
       0,
       {JobKind::Future, 0, "", " 7- 1-87", every, " 2-31-88", 4}},
      {"u3",
       "u3.ics",
       7,
       {JobKind::Current, 2, "Work", "07-01-87", "Sent, not carried yet", kNoDateText, 0},
       SyncedJob{JobKind::Future, 0, "Home", "07-01-87", "As the server has it", " 8- 3-87", 2}},
      {"u4",
       "u4.ics",
       8,
       {JobKind::Current, 1, "", "07-01-87", "Completed here", kNoDateText, 0},
       std::nullopt,
       " 7-22-87"},
  };
  // The stamp is size, seconds, nanoseconds and inode, here with the largest 64-bit inode and a
  // negative time. The second name starts at index 47 of every, which is byte 48, because the byte
  // before it is the slash, and a name with a slash is refused on reading.
  state.items = {
      {"orvante-0123456789abcdef.ics",
       {412, 1784563200, 999999999, 18446744073709551615ull},
       'T',
       'O',
       "orvante-0123456789abcdef",
       0xFEDCBA9876543210ull},
      {every.substr(47, 12) + ".ics", {0, 0, 1, 1}, 'E', 'X', every, 0},
      {"phone-1.ics", {1, -2, 3, 4}, 'N', 'C', "", 1},  // changed before 1970
  };
  TempDataDir dir;
  writeSyncState(dir.file(kSyncStateFileName), state);
  SyncState read = readSyncState(dir.file(kSyncStateFileName));
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.historySeen, 32767);
  EXPECT_EQ(read.items, state.items);
  ASSERT_EQ(read.pairs.size(), state.pairs.size());
  for (std::size_t i = 0; i < state.pairs.size(); ++i) {
    EXPECT_EQ(read.pairs[i].uid, state.pairs[i].uid);
    EXPECT_EQ(read.pairs[i].fileName, state.pairs[i].fileName);
    EXPECT_EQ(read.pairs[i].itemPrint, state.pairs[i].itemPrint);
    EXPECT_EQ(read.pairs[i].job, state.pairs[i].job);
    EXPECT_EQ(read.pairs[i].before, state.pairs[i].before);
    EXPECT_EQ(read.pairs[i].doneHere, state.pairs[i].doneHere);
  }
  // A pair without either group is the ten fields alone.
  EXPECT_NE(syncStateBytes(state).find("\t4\r\nu3\t"), std::string::npos);
  // A state file that isn't there is no error, only not found. An empty one is damage, as the
  // first row of the next test shows.
  EXPECT_FALSE(readSyncState(dir.file("none")).found);
}

TEST(SyncStateFile, DamageNamesTheFileAndTheLine) {
  // The first version is a header, a HISTORY line and pairs of ten fields. The second puts an
  // ITEMS line after the pairs, followed by exactly as many item lines as it says, so a wrong
  // count is reported on the ITEMS line itself. A modification time needs all nine digits of its
  // fraction: 5.000000012 is read, 5.12 is not.
  const struct {
    const char* bytes;
    // Part of the message is enough, so a row may stop short of the full wording.
    const char* message;
  } damaged[] = {
      {"", "line 1 is damaged: not an orv sync state"},
      {"ORVSYNC 3\r\nHISTORY 1\r\nITEMS 0\r\n", "line 1 is damaged"},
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
      {"ORVSYNC 1\r\nHISTORY "
       "1\r\nu\tu.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0\tDONE\r\n",
       "line 3 is damaged: not ten fields, nor BEFORE and a job or DONE and a date after them"},
      {"ORVSYNC 1\r\nHISTORY 1\r\nu\tu.ics\t0123456789abcdef\tC\t1\tH\t07-01-87\td\t00-00-00\t0"
       "\tBEFORE\tX\t1\tH\t07-01-87\td\t00-00-00\t0\r\n",
       "line 3 is damaged: a kind other than C or F"},
      // The items of the second version.
      {"ORVSYNC 2\r\nHISTORY 1\r\n", "line 3 is damaged: no ITEMS line"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS 2\r\n", "line 3 is damaged: not as many item lines"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS 0\r\nu.ics\r\n", "line 3 is damaged: not as many"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS 1\r\nu.ics\t1\r\n", "line 4 is damaged: not eight fields"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS 1\r\nu.ics\t1\t5.12\t9\tT\tO\tu\t0123456789abcdef\r\n",
       "line 4 is damaged: no modification time"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS "
       "1\r\nu.ics\tx\t5.000000012\t9\tT\tO\tu\t0123456789abcdef\r\n",
       "line 4 is damaged: no size"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS "
       "1\r\nu.ics\t1\t5.000000012\t9\tV\tO\tu\t0123456789abcdef\r\n",
       "line 4 is damaged: a type other than one of TEJUN"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS "
       "1\r\nu.ics\t1\t5.000000012\t9\tT\tD\tu\t0123456789abcdef\r\n",
       "line 4 is damaged: a status other than one of OCX"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS 1\r\nu.ics\t1\t5.000000012\t9\tT\tO\tu\t0123\r\n",
       "line 4 is damaged: a fingerprint that is not 16 hex digits"},
      {"ORVSYNC 2\r\nHISTORY 1\r\nITEMS "
       "1\r\n../u.ics\t1\t5.000000012\t9\tT\tO\tu\t0123456789abcdef\r\n",
       "line 4 is damaged: the item file name \"../u.ics\" is no plain name"},
      // A first version's file has no items.
      {"ORVSYNC 1\r\nHISTORY 1\r\nITEMS 0\r\n", "line 3 is damaged: not ten fields"},
  };
  for (const auto& c : damaged) {
    TempDataDir dir;
    dir.write(kSyncStateFileName, c.bytes);
    try {
      // Must throw FatalError. Getting past it means the damage was accepted, and an exception of
      // another type isn't caught below and fails the test as well.
      readSyncState(dir.file(kSyncStateFileName));
      ADD_FAILURE() << "accepted: " << c.bytes;
    } catch (const FatalError& error) {
      std::string message = error.what();
      // With 0 as its second argument rfind looks only at the start, so the message has to begin
      // with the file's full path.
      EXPECT_EQ(message.rfind(dir.file(kSyncStateFileName) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace orvante::test
