// orv --sync over fixture vdirs: from a data set synced once, one change on
// either side (or both), then a second merge; each case's data files, vdir
// and report compared after, and a third merge that changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

// Each line is a job as world.current() renders it: the priority as a letter (1 is A, 2 is B, up
// to 5 for E), the function's name, then the description. The order is that of the slots, and it
// is compared as it stands, so a case that appends a job expects its line last.
const std::vector<std::string> kCurrent = {"A Home Water the plants", "B Work Send the report"};
const std::vector<std::string> kFuture = {"1987-08-03 Weekly Work Team meeting",
                                          "1987-09-14 One-time Home Renew the passport"};
// An item as world.items() renders it: summary, category, PRIORITY, due date with the FREQ of its
// rule, and state. A dash means none, and P0 an item without a priority. Priorities A to D of a
// job go out as 1, 3, 5 and 7 and E as 0, which is why the "B" job of kCurrent is P3 here. The
// future jobs carry no priority and so start at P0.
const std::string kPlants = "Water the plants|Home|P1|-|open";
const std::string kReport = "Send the report|Work|P3|-|open";
const std::string kMeeting = "Team meeting|Work|P0|1987-08-03 FREQ=WEEKLY|open";
const std::string kPassport = "Renew the passport|Home|P0|1987-09-14|open";
const std::vector<std::string> kItems = {kPassport, kReport, kMeeting, kPlants};

// Works on its own copy, so an expected list can be written in whatever order reads best.
// Duplicates stay, which matters where a conflict leaves two items that differ in one field.
std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Two current and two future jobs, synced once with an empty vdir.
void syncedOnce(SyncWorld& world) {
  // Home becomes function 1 and Work function 2. The cases name functions by these numbers, so a
  // change of this order changes what their records mean.
  world.saveJobs(
      storeWith({"Home", "Work"}, {{1, 1, "Water the plants"}, {2, 2, "Send the report"}}));
  // After the date and description come the recurrence (2 is weekly) and the function's number.
  // The list is the whole file: a case that changes one future job writes the others again beside
  // it, and one left out is gone.
  writeFuture(world.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 2),
                          futureJob(" 9-14-87", "Renew the passport", kOneTime, 1)});
  // The merge the cases start from. It gives each of the four jobs its item and leaves the state
  // that the second merge compares with to tell which side changed. Without it the second merge
  // would see new jobs, not changed ones.
  CommandResult first = world.sync();
  ASSERT_EQ(first.status, kExitOk) << first.err;
  ASSERT_EQ(world.items(), sorted(kItems)) << first.out;
}

// Stands for an edit made in orv between two merges: the current jobs are read from the data set,
// changed in memory and written back. The vdir and the future jobs are not touched, so whatever
// else a case needs there it does itself.
void changeJobs(SyncWorld& world, const std::function<void(CurrentJobs&)>& change) {
  CurrentJobs jobs = world.jobs();
  change(jobs);
  world.saveJobs(jobs);
}

// Slots count from 1 and the jobs lie without gaps, so the later ones move down. With two jobs,
// slot 2 is copied to slot 1, then slot 2 is blanked and the count becomes 1. The blanking keeps a
// stale copy out of the slot past the end.
void removeFirstJob(CurrentJobs& jobs) {
  for (int slot = 1; slot < jobs.count; ++slot) jobs.job(slot) = jobs.job(slot + 1);
  jobs.job(jobs.count--) = JobRecord{};
}

// The first job removed into the history here.
void completedHere(SyncWorld& w) {
  changeJobs(w, removeFirstJob);
  // This record is what makes the removal a completion. The DeletedHere case removes the same job
  // without it, and there the item is taken out of the vdir instead of being sent out as
  // completed. The function is padded to six characters, the width that "Errand" fills.
  writeHistory(w.dir, {{" 7-22-87", fitDescription("Water the plants"), "Home  "}});
}

// A change here sent out by a merge; then vdirsyncer's conflict resolution
// ("b wins") puts the server's version of the first job's item in its
// place, with a line of it changed on the phone meanwhile.
std::function<void(SyncWorld&)> sentThenReplaced(const std::function<void(SyncWorld&)>& here,
                                                 const std::string& from, const std::string& to) {
  return [=](SyncWorld& w) {
    // The name and text are taken before the change here, while the item still has the summary it
    // is looked up by and the content the server would hold.
    std::string file = w.fileOf("Water the plants");
    std::string server = w.readItem(file);
    here(w);
    CommandResult sent = w.sync();
    ASSERT_EQ(sent.status, kExitOk) << sent.err;
    // Makes sure the merge did write the change into this file. If it had not, putting the older
    // text back would replace nothing, and the case would no longer test a sent change that got
    // lost.
    ASSERT_NE(w.readItem(file), server) << sent.out;
    // The line end is part of the search, so the text must close its line and a longer summary
    // with the same beginning is not matched. The replacement covers the text alone and leaves the
    // line end in place.
    std::size_t at = server.find(from + "\r\n");
    ASSERT_NE(at, std::string::npos) << server;
    w.writeItem(file, server.replace(at, from.size(), to));
  };
}

// One row of the table, filled by position, so the order of the fields counts: a row with
// phoneChanges needs an empty someLines before it. The change runs once, after syncedOnce and
// before the second merge; the rest is what that merge must leave behind.
struct MergeCase {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores, as GoogleTest asks. It is a bare pointer and relies on a string literal behind
  // it, since the rows outlive the functions that build them.
  const char* name;
  std::function<void(SyncWorld&)> change;
  // The report may have exactly one line more than these, its closing summary. A line compares by
  // its beginning, so a row can stop before a part that differs from run to run, such as a
  // generated item name.
  std::vector<std::string> lines;  // each the start of one report line, in order
  std::vector<std::string> current;
  std::vector<std::string> future;
  std::vector<std::string> history;
  std::vector<std::string> items;
  // For a case of many jobs: lines the report holds, checked instead of
  // the lines, current jobs and items above.
  std::vector<std::string> someLines = {};
  // For a case that changes phone-1.ics in place: the to-do's lines of the
  // properties it changes, and its SEQUENCE after; every other line stays.
  std::map<std::string, std::vector<std::string>> phoneChanges = {};
  // Looked at only together with phoneChanges. The to-do's own count goes up by one for a change
  // sent out, so the rich to-do goes from 2 to 3 and the weekly one from 7 to 8.
  int phoneSequence = 0;
};

const std::string kPhoneTodo = "phone-1.ics";

// A to-do of a phone with more than orv holds: notes, a place, a link, an
// alarm, a parent, a second category, a time and zone of its DUE (and the
// zone's VTIMEZONE), a property of the app's own, and a summary longer
// than 55 characters with a character code page 437 lacks.
const std::string kRichTodo =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Tasks 12.4//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTODO\r\nUID:phone-1\r\nDTSTAMP:19870720T080000Z\r\nCREATED:19870720T080000Z\r\n"
    "LAST-MODIFIED:19870720T080000Z\r\nSEQUENCE:2\r\n"
    "SUMMARY:Buy \xF0\x9F\x8D\x9E at the bakery on the corner of Elm Street and Oak Road "
    "before noon\r\n"
    "DESCRIPTION:Rye\\, not wheat.\\nAsk for the receipt and the loyalty card\\, which th\r\n"
    " e shop stamps.\r\n"
    "LOCATION:Bakery M\xC3\xBCller\\, Elm Street 4\r\nURL:https://example.org/bakery\r\n"
    "CATEGORIES:Errand,Shopping\r\nPRIORITY:2\r\nRELATED-TO;RELTYPE=PARENT:phone-0\r\n"
    "X-PHONE-COLOR:#ff8800\r\nDUE;TZID=Europe/Berlin:19870721T093000\r\nSTATUS:NEEDS-ACTION\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Bakery\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n"
    "END:VTODO\r\nEND:VCALENDAR\r\n";
// The summary as the item keeps it, unescaped and uncut. It stays whole in the vdir as long as the
// job's description here is still the shortened form of it.
const std::string kRichSummary =
    "Buy \xF0\x9F\x8D\x9E at the bakery on the corner of Elm Street and Oak Road before noon";
// The same summary as the data files hold it: the character missing from the code page becomes one
// question mark, and the text is cut after 55 characters, which falls right behind "Oak".
const std::string kRichJob = "Buy ? at the bakery on the corner of Elm Street and Oak";
// The to-do's category is new as well and is added after Home and Work, so its function has the
// number 3 too. InPlaceDateHere uses the constant in that second sense.
constexpr int kRichSlot = 3;  // its job's, after the jobs of syncedOnce

// The rich to-do brought in (a current job, due yesterday), then its job
// changed here.
std::function<void(SyncWorld&)> richTodoChangedHere(
    const std::function<void(SyncWorld&, CurrentJobs&)>& change) {
  return [change](SyncWorld& w) {
    // This first merge has to happen inside the change: it brings the to-do in and records it, so
    // that the merge under test sees a known item whose job changed, not a new one. The jobs are
    // read after it, since it has added the job to the file.
    w.writeItem(kPhoneTodo, kRichTodo);
    ASSERT_EQ(w.sync().status, kExitOk);
    // Shows the rules for coming in: the first of the two categories becomes the function,
    // PRIORITY 2 becomes B, and a date already past makes a current job, placed after the others.
    // The changes below rely on it being the last one.
    ASSERT_EQ(w.current().back(), "B Errand " + kRichJob);
    CurrentJobs jobs = w.jobs();
    change(w, jobs);
    w.saveJobs(jobs);
  };
}

// A weekly to-do of a phone's, on Mondays, with notes and an alarm.
std::string phoneWeekly(const std::string& day, const std::string& more = "") {
  // A given "more" is joined to the end of the X-APPLE-SORT-ORDER line as it stands, unlike in
  // phoneRule, where it becomes a line of its own. The alarm, the notes and the extra rule parts
  // WKST and BYDAY are there to prove that moving the series leaves them alone.
  return otherDeviceItem(
      "phone-1",
      {"SUMMARY:Put the bins out", "DESCRIPTION:The green one too", "SEQUENCE:7",
       "DTSTART;VALUE=DATE:" + day, "DUE;VALUE=DATE:" + day, "RRULE:FREQ=WEEKLY;WKST=MO;BYDAY=MO",
       "X-APPLE-SORT-ORDER:3" + more, "STATUS:NEEDS-ACTION", "BEGIN:VALARM", "ACTION:DISPLAY",
       "TRIGGER:PT9H", "END:VALARM"});
}

// A to-do of a phone's with this rule, due 1987-08-03 (a Monday).
std::function<void(SyncWorld&)> phoneRule(const std::string& rule, const std::string& more = "") {
  // The values are captured by copy because the function runs long after the strings passed in are
  // gone. The item has no DTSTART, so the series has its date from DUE alone.
  return [rule, more](SyncWorld& w) {
    std::vector<std::string> lines = {"SUMMARY:Feed the cat", "DUE;VALUE=DATE:19870803",
                                      "RRULE:" + rule};
    // A whole property such as an EXDATE or RDATE line, which stands beside the rule and not
    // inside it. An empty one is left out so that no blank line gets into the item.
    if (!more.empty()) lines.push_back(more);
    w.writeItem(kPhoneTodo, otherDeviceItem("phone-1", lines));
  };
}

// Rules orv cannot hold come not in, named at every merge, and stay as
// they are.
std::vector<MergeCase> refusedRules() {
  // The reason given in the report is written out per rule, since it quotes the rule as the item
  // has it. It is left empty for the one with an RDATE, where the rule itself is fine and the
  // sentence is a different one.
  const struct {
    const char* name;
    const char* rule;
    const char* more;
    const char* why;
  } rules[] = {
      {"RuleEndsBefore2084", "FREQ=WEEKLY;UNTIL=19871231", "",
       "(RRULE:FREQ=WEEKLY;UNTIL=19871231)"},
      {"RuleWithCount", "FREQ=WEEKLY;COUNT=5", "", "(RRULE:FREQ=WEEKLY;COUNT=5)"},
      {"RuleOnTwoDays", "FREQ=WEEKLY;BYDAY=MO,TH", "", "(RRULE:FREQ=WEEKLY;BYDAY=MO,TH)"},
      {"RuleEveryThreeWeeks", "FREQ=WEEKLY;INTERVAL=3", "", "(RRULE:FREQ=WEEKLY;INTERVAL=3)"},
      {"RuleDaily", "FREQ=DAILY", "", "(RRULE:FREQ=DAILY)"},
      {"RuleWithExceptions", "FREQ=WEEKLY", "EXDATE;VALUE=DATE:19870810",
       "(RRULE:FREQ=WEEKLY but not on the dates of its EXDATE)"},
      {"RuleWithDates", "FREQ=WEEKLY", "RDATE;VALUE=DATE:19870805", ""},
  };
  std::vector<MergeCase> cases;
  for (const auto& r : rules) {
    std::string why = *r.why ? std::string("its recurrence ") + r.why + " is none of orv's"
                             : "it comes back on dates listed one by one (RDATE)";
    // The expected item shows the bare FREQ value. For "FREQ=WEEKLY;COUNT=5" the semicolon is at
    // 11, so 6 characters from position 5 give "WEEKLY". "FREQ=DAILY" has no semicolon: find gives
    // npos, and substr then stops at the end of the string, which gives "DAILY".
    cases.push_back(
        {r.name,
         phoneRule(r.rule, r.more),
         {"not brought in: phone-1.ics: " + why},
         kCurrent,
         kFuture,
         {},
         {kPassport, kReport, kMeeting, kPlants,
          "Feed the cat|-|P0|1987-08-03 FREQ=" +
              std::string(r.rule).substr(5, std::string(r.rule).find(';') - 5) + "|open"}});
  }
  return cases;
}

// Jobs that came from a phone's item, changed afterwards. Each row with phoneChanges names the
// properties that may differ in the file after the merge, and the comparison holds every other
// line to what it was. Thus a merge that rebuilt the item from the job, losing alarm, place or
// time zone, would fail here.
std::vector<MergeCase> inPlaceCases() {
  // PRIORITY stays 2, although a job of priority B sent out as new gets 3: the item's own number
  // is kept while it still stands for the same letter.
  const std::string rich = kRichSummary + "|Errand|P2|1987-07-21|open";
  const std::vector<std::string> current = {kCurrent[0], kCurrent[1], "B Errand " + kRichJob};
  return {
      {"InPlacePriorityHere",
       richTodoChangedHere([](SyncWorld&, CurrentJobs& jobs) { jobs.job(kRichSlot).priority = 1; }),
       {"sent out: \"" + kRichJob + "\" (changed here)"},
       {kCurrent[0], kCurrent[1], "A Errand " + kRichJob},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, kRichSummary + "|Errand|P1|1987-07-21|open"},
       {},
       {{"PRIORITY", {"PRIORITY:1"}}},
       3},
      {"InPlaceTextHere",
       richTodoChangedHere([](SyncWorld&, CurrentJobs& jobs) {
         // A new description replaces the whole long summary, not just its first 55 characters.
         // The comma is escaped in the SUMMARY line, as iCalendar text requires, while the
         // rendered item shows it plain.
         jobs.job(kRichSlot).description = fitDescription("Buy rye bread, a big one");
       }),
       {"sent out: \"Buy rye bread, a big one\" (changed here)"},
       {kCurrent[0], kCurrent[1], "B Errand Buy rye bread, a big one"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants,
        "Buy rye bread, a big one|Errand|P2|1987-07-21|open"},
       {},
       {{"SUMMARY", {"SUMMARY:Buy rye bread\\, a big one"}}},
       3},
      {"InPlaceFunctionHere",
       richTodoChangedHere(
           [](SyncWorld&, CurrentJobs& jobs) { jobs.job(kRichSlot).functionSlot = 1; }),
       {"sent out: \"" + kRichJob + "\" (changed here)"},
       {kCurrent[0], kCurrent[1], "B Home " + kRichJob},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, kRichSummary + "|Home|P2|1987-07-21|open"},
       {},
       {{"CATEGORIES", {"CATEGORIES:Home,Shopping"}}},
       3},
      {"InPlaceDateHere",
       richTodoChangedHere([](SyncWorld& w, CurrentJobs& jobs) {
         // Deferred to August 5: out of the current jobs, into the future ones.
         JobRecord job = jobs.job(kRichSlot);
         jobs.job(jobs.count--) = JobRecord{};
         // The 3 in the new record is the function's number, Errand, and not the slot the job had.
         // The two other future jobs are written again unchanged, as the call replaces the file.
         writeFuture(w.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 2),
                             futureJob(" 9-14-87", "Renew the passport", kOneTime, 1),
                             FutureJobRecord{" 8- 5-87", kRichSlot, job.enteredDate,
                                             job.description, kOneTime}});
       }),
       {"sent out: \"" + kRichJob + "\" (changed here)"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-08-05 One-time Errand " + kRichJob},
       {},
       {kPassport, kReport, kMeeting, kPlants, kRichSummary + "|Errand|P2|1987-08-05|open"},
       {},
       {{"DUE", {"DUE;TZID=Europe/Berlin:19870805T093000"}}},
       3},
      {"InPlaceCompletedHere",
       richTodoChangedHere([](SyncWorld& w, CurrentJobs& jobs) {
         // Needs its own copy, since the record it comes from is blanked before the history is
         // written. The shortened text is what the history gets, and the merge still has to find
         // the long item by it.
         std::string description = jobs.job(kRichSlot).description;
         jobs.job(jobs.count--) = JobRecord{};
         // The history knows a day but no hour. The item's COMPLETED is expected at noon UTC of
         // that day, and PERCENT-COMPLETE is added next to it.
         writeHistory(w.dir, {{" 7-22-87", description, "Errand"}});
       }),
       {"completed: \"" + kRichJob + "\" on 1987-07-22 here (sent out as completed)"},
       kCurrent,
       kFuture,
       {" 7-22-87 Errand " + kRichJob},
       {kPassport, kReport, kMeeting, kPlants,
        kRichSummary + "|Errand|P2|1987-07-21|completed 1987-07-22"},
       {},
       {{"STATUS", {"STATUS:COMPLETED"}},
        {"COMPLETED", {"COMPLETED:19870722T120000Z"}},
        {"PERCENT-COMPLETE", {"PERCENT-COMPLETE:100"}}},
       3},
      {"InPlaceNothingChangedHere",
       richTodoChangedHere([](SyncWorld&, CurrentJobs&) {}),
       {},
       current,
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, rich}},
      // Brought in (due on Monday the 20th), its job entered at the start
      // and its series moved on to the 27th: the series' item keeps its
      // rule, notes and alarm, and the job entered is that Monday's to-do.
      {"InPlaceSeriesMovedOnHere",
       [](SyncWorld& w) {
         // Monday the 20th is already past on the test's day, the 22nd. The merge takes the series
         // in, and the records written next are what is left after its job has been entered: the
         // series on the 27th and a current job for the 20th.
         w.writeItem(kPhoneTodo, phoneWeekly("19870720"));
         ASSERT_EQ(w.sync().status, kExitOk);
         writeFuture(w.dir,
                     {futureJob(" 8- 3-87", "Team meeting", 2, 2),
                      futureJob(" 9-14-87", "Renew the passport", kOneTime, 1),
                      futureJob(" 7-27-87", "Put the bins out", 2, kNoFunction, "07-22-87")});
         // A current job holds no due date, yet its new item is expected with 1987-07-20, so the
         // merge has to take the day from the series it came out of. The job's priority 2 goes out
         // as P3.
         changeJobs(w, [](CurrentJobs& jobs) {
           jobs.job(++jobs.count) = JobRecord{kActiveJob, kNoFunction, 2, "07-22-87",
                                              fitDescription("Put the bins out")};
         });
       },
       {"sent out: \"Put the bins out\" (changed here)",
        "sent out: \"Put the bins out\" (new here)"},
       {kCurrent[0], kCurrent[1], "B - Put the bins out"},
       {kFuture[0], kFuture[1], "1987-07-27 Weekly - Put the bins out"},
       {},
       {kPassport, kReport, kMeeting, kPlants, "Put the bins out|-|P0|1987-07-27 FREQ=WEEKLY|open",
        "Put the bins out|-|P3|1987-07-20|open"},
       {},
       {{"DTSTART", {"DTSTART;VALUE=DATE:19870727"}}, {"DUE", {"DUE;VALUE=DATE:19870727"}}},
       8},
      // Completed on the phone: into the history, and the series moves on
      // over the same item, open again.
      {"InPlaceSeriesCompletedElsewhere",
       [](SyncWorld& w) {
         // Here the file compared against already has the status COMPLETED, as it is read after
         // this edit. That is why STATUS appears among the changes with its former value, and
         // COMPLETED and PERCENT-COMPLETE with empty lists, meaning that no such line may remain.
         w.writeItem(kPhoneTodo, phoneWeekly("19870727"));
         ASSERT_EQ(w.sync().status, kExitOk);
         w.editItem("Put the bins out", "STATUS:NEEDS-ACTION",
                    "STATUS:COMPLETED\r\nCOMPLETED:19870721T100000Z\r\nPERCENT-COMPLETE:100");
       },
       {"completed: \"Put the bins out\" on 1987-07-21 elsewhere",
        "sent out: \"Put the bins out\" for 1987-08-03"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-08-03 Weekly - Put the bins out"},
       {" 7-21-87 - Put the bins out"},
       {kPassport, kReport, kMeeting, kPlants, "Put the bins out|-|P0|1987-08-03 FREQ=WEEKLY|open"},
       {},
       {{"DTSTART", {"DTSTART;VALUE=DATE:19870803"}},
        {"DUE", {"DUE;VALUE=DATE:19870803"}},
        {"STATUS", {"STATUS:NEEDS-ACTION"}},
        {"COMPLETED", {}},
        {"PERCENT-COMPLETE", {}}},
       8},
  };
}

// The table for MergeTable. The rows share the start made by syncedOnce and the date 1987-07-22 as
// today, so a row states just its own change and the full result. Expected lists name the
// untouched jobs too, which catches a merge that changes a neighbour.
std::vector<MergeCase> mergeCases() {
  std::vector<MergeCase> cases = {
      {"NothingChanged", [](SyncWorld&) {}, {}, kCurrent, kFuture, {}, kItems},
      {"NewHere",
       [](SyncWorld& w) {
         changeJobs(w, [](CurrentJobs& jobs) {
           // The count goes up first, so the record lands in the first free slot. Its fields are
           // status, function, priority, entered date and description; priority 5 is E, which goes
           // out without a priority, as P0.
           jobs.job(++jobs.count) =
               JobRecord{kActiveJob, kNoFunction, 5, "07-22-87", fitDescription("Buy stamps")};
         });
       },
       {"sent out: \"Buy stamps\" (new here)"},
       {"A Home Water the plants", "B Work Send the report", "E - Buy stamps"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "Buy stamps|-|P0|-|open"}},
      {"NewElsewhereCurrent",
       [](SyncWorld& w) {
         // The item has no date, so it becomes a current job. PRIORITY 2 is read as B, and the
         // item still says 2 afterwards: coming in does not write the item back with orv's own
         // number 3.
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Fix the bike", "CATEGORIES:Work",
                                                 "PRIORITY:2", "CREATED:19870720T090000Z"}));
       },
       {"brought in: \"Fix the bike\" as a current job"},
       {"A Home Water the plants", "B Work Send the report", "B Work Fix the bike"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "Fix the bike|Work|P2|-|open"}},
      {"NewElsewhereDueTodayIsCurrent",
       [](SyncWorld& w) {
         // The boundary between the two lists: a date equal to today still makes a current job,
         // and one day later would make a future one. The item keeps its DUE, although the job has
         // no place for it.
         w.writeItem(kPhoneTodo, otherDeviceItem("phone-1", {"SUMMARY:Pay the bill",
                                                             "DUE;VALUE=DATE:19870722"}));
       },
       {"brought in: \"Pay the bill\" as a current job"},
       {"A Home Water the plants", "B Work Send the report", "E - Pay the bill"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "Pay the bill|-|P0|1987-07-22|open"}},
      {"NewElsewhereFutureAndNewFunction",
       [](SyncWorld& w) {
         // The category is not yet a function, so one is created, and the report names it before
         // the job that uses it.
         w.writeItem(kPhoneTodo, otherDeviceItem("phone-1", {"SUMMARY:Dentist", "CATEGORIES:Health",
                                                             "DUE;VALUE=DATE:19870901"}));
       },
       {"new function: \"Health\"",
        "brought in: \"Dentist\" as a one-time future job for 1987-09-01"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-09-01 One-time Health Dentist"},
       {},
       {kPassport, kReport, kMeeting, kPlants, "Dentist|Health|P0|1987-09-01|open"}},
      {"NewElsewhereRecurring",
       [](SyncWorld& w) {
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Pay the rent", "CATEGORIES:Home",
                                                 "DUE;VALUE=DATE:19870801", "RRULE:FREQ=MONTHLY"}));
       },
       {"brought in: \"Pay the rent\" as a monthly future job for 1987-08-01"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-08-01 Monthly Home Pay the rent"},
       {},
       {kPassport, kReport, kMeeting, kPlants,
        "Pay the rent|Home|P0|1987-08-01 FREQ=MONTHLY|open"}},
      {"NewElsewhereAnnual",
       [](SyncWorld& w) {
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Renew the insurance",
                                                 "DUE;VALUE=DATE:19871001", "RRULE:FREQ=YEARLY"}));
       },
       {"brought in: \"Renew the insurance\" as an annual future job for 1987-10-01"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-10-01 Annual - Renew the insurance"},
       {},
       {kPassport, kReport, kMeeting, kPlants,
        "Renew the insurance|-|P0|1987-10-01 FREQ=YEARLY|open"}},
      {"EditedHere",
       [](SyncWorld& w) {
         changeJobs(w, [](CurrentJobs& jobs) {
           // Two fields of one job change in one edit and must give a single report line, under
           // the new description. Priority 3 is C and goes out as 5.
           jobs.job(1).description = fitDescription("Water the roses");
           jobs.job(1).priority = 3;
         });
       },
       {"sent out: \"Water the roses\" (changed here)"},
       {"C Home Water the roses", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the roses|Home|P5|-|open"}},
      {"EditedElsewhere",
       [](SyncWorld& w) {
         // The second edit has to look the item up by its new summary, because the first has
         // already replaced the old one. PRIORITY 9 comes in as D and stays 9, although D would be
         // sent out as 7.
         w.editItem("Water the plants", "SUMMARY:Water the plants", "SUMMARY:Water the ferns");
         w.editItem("Water the ferns", "PRIORITY:1", "PRIORITY:9");
       },
       {"brought in: \"Water the ferns\" (changed elsewhere)"},
       {"D Home Water the ferns", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the ferns|Home|P9|-|open"}},
      // Each side changed another part: both changes in the one job and
      // its item.
      {"EditedOnBothSides",
       [](SyncWorld& w) {
         // Priority here and summary there do not overlap, so the merge can join them: the job
         // takes "cactus" and the item takes the 3 that stands for B. The next case changes the
         // same field on both sides, where this is not possible.
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 2; });
         w.editItem("Water the plants", "SUMMARY:Water the plants", "SUMMARY:Water the cactus");
       },
       {"conflict: \"Water the plants\" was changed here and elsewhere: both changes kept, in one "
        "job \"Water the cactus\""},
       {"B Home Water the cactus", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the cactus|Home|P3|-|open"}},
      // Both changed the priority: nothing is lost, the other version comes
      // in as a second job.
      {"OnePartEditedOnBothSides",
       [](SyncWorld& w) {
         // From a common start of 1, this side goes to 2 (sent as 3) and the other to 9 (read as
         // D). No joined value could hold both, so two jobs and two items are expected, the
         // version from elsewhere placed last.
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 2; });
         w.editItem("Water the plants", "PRIORITY:1", "PRIORITY:9");
       },
       {"conflict: \"Water the plants\" was changed here and elsewhere: kept here, the other "
        "version comes in as a second job"},
       {"B Home Water the plants", "B Work Send the report", "D Home Water the plants"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P9|-|open",
        "Water the plants|Home|P3|-|open"}},
      // orv sent its change out; vdirsyncer's conflict resolution then put
      // the server's version, changed on the phone, in its place: what orv
      // sent goes out again over it.
      {"SentChangeReplacedByTheServersVersion",
       sentThenReplaced(
           [](SyncWorld& w) { changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 2; }); },
           "SUMMARY:Water the plants", "SUMMARY:Water the cactus"),
       {"conflict: \"Water the plants\" was changed here and elsewhere: both changes kept, in one "
        "job \"Water the cactus\""},
       {"B Home Water the cactus", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the cactus|Home|P3|-|open"}},
      {"SentCompletionReplacedByTheServersVersion",
       sentThenReplaced(completedHere, "SUMMARY:Water the plants", "SUMMARY:Water the ferns"),
       {"conflict: \"Water the plants\" was completed here on 1987-07-22 and changed elsewhere: "
        "sent out as completed, with the changes made elsewhere"},
       {"B Work Send the report"},
       kFuture,
       {" 7-22-87 Home Water the plants"},
       {kPassport, kReport, kMeeting, "Water the ferns|Home|P1|-|completed 1987-07-22"}},
      {"CompletedHereChangedElsewhere",
       [](SyncWorld& w) {
         completedHere(w);
         w.editItem("Water the plants", "SUMMARY:Water the plants", "SUMMARY:Water the ferns");
       },
       {"conflict: \"Water the plants\" was completed here on 1987-07-22 and changed elsewhere: "
        "sent out as completed, with the changes made elsewhere"},
       {"B Work Send the report"},
       kFuture,
       {" 7-22-87 Home Water the plants"},
       {kPassport, kReport, kMeeting, "Water the ferns|Home|P1|-|completed 1987-07-22"}},
      {"DeletedHere",
       [](SyncWorld& w) { changeJobs(w, removeFirstJob); },
       {"deleted: \"Water the plants\" (deleted here, its item removed)"},
       {"B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting}},
      {"DeletedElsewhere",
       [](SyncWorld& w) { std::filesystem::remove(w.itemPath(w.fileOf("Water the plants"))); },
       {"deleted: \"Water the plants\" (deleted elsewhere)"},
       {"B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting}},
      {"DeletedElsewhereChangedHere",
       [](SyncWorld& w) {
         // The item is looked up while it exists and then removed, so the change to the job comes
         // on top of a deletion. Compare DeletedElsewhere: there the unchanged job goes; here the
         // change wins and an item is written once more.
         std::filesystem::remove(w.itemPath(w.fileOf("Water the plants")));
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 4; });
       },
       {"sent out: \"Water the plants\" again (deleted elsewhere, changed here)"},
       {"D Home Water the plants", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P7|-|open"}},
      {"CompletedElsewhere",
       [](SyncWorld& w) {
         // One line is replaced by two, the second carrying the day that goes into the history.
         // With an earlier day than today in it, the case shows that the date comes from the item
         // and not from the clock.
         w.editItem("Water the plants", "STATUS:NEEDS-ACTION",
                    "STATUS:COMPLETED\r\nCOMPLETED:19870720T150000Z");
       },
       {"completed: \"Water the plants\" on 1987-07-20 elsewhere (into the history)"},
       {"B Work Send the report"},
       kFuture,
       {" 7-20-87 Home Water the plants"},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P1|-|completed 1987-07-20"}},
      {"PercentCompleteElsewhereIsToday",
       [](SyncWorld& w) { w.addProperty("Send the report", "PERCENT-COMPLETE:100"); },
       {"completed: \"Send the report\" on 1987-07-22 elsewhere (into the history)"},
       {"A Home Water the plants"},
       kFuture,
       {" 7-22-87 Work Send the report"},
       {kPassport, "Send the report|Work|P3|-|completed", kMeeting, kPlants}},
      {"CancelledElsewhere",
       [](SyncWorld& w) {
         // Cancelled is treated as deleted: the future job goes and the history stays empty. The
         // item itself is left in the vdir with its status, so the following merge must pass over
         // it without bringing it in.
         w.editItem("Renew the passport", "STATUS:NEEDS-ACTION", "STATUS:CANCELLED");
       },
       {"deleted: \"Renew the passport\" (cancelled elsewhere)"},
       kCurrent,
       {kFuture[0]},
       {},
       {"Renew the passport|Home|P0|1987-09-14|cancelled", kReport, kMeeting, kPlants}},
      {"RemovedIntoTheHistoryHere",
       [](SyncWorld& w) {
         changeJobs(w, removeFirstJob);
         writeHistory(w.dir, {{" 7-22-87", fitDescription("Water the plants"), "Home  "}});
       },
       {"completed: \"Water the plants\" on 1987-07-22 here (sent out as completed)"},
       {"B Work Send the report"},
       kFuture,
       {" 7-22-87 Home Water the plants"},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P1|-|completed 1987-07-22"}},
      {"RecurringMovedOnElsewhere",
       [](SyncWorld& w) {
         std::string name = w.fileOf("Team meeting");
         std::string text = w.readItem(name);
         // The start and the due date move together, as a phone would move the whole series. The
         // eight digits after the property's prefix are replaced by eight others, so the length of
         // the text and the rest of the line stay the same.
         for (const char* property : {"DUE;VALUE=DATE:", "DTSTART;VALUE=DATE:"}) {
           std::size_t at = text.find(std::string(property) + "19870803");
           ASSERT_NE(at, std::string::npos);
           text.replace(at + std::string(property).size(), 8, "19870810");
         }
         w.writeItem(name, text);
       },
       {"brought in: \"Team meeting\" (changed elsewhere)"},
       kCurrent,
       {"1987-08-10 Weekly Work Team meeting", kFuture[1]},
       {},
       {kPassport, kReport, "Team meeting|Work|P0|1987-08-10 FREQ=WEEKLY|open", kPlants}},
      {"RecurringCompletedElsewhereStepsOn",
       [](SyncWorld& w) {
         // The series steps on from its due date, not from the day it was done: August 3 plus a
         // week is August 10, while July 21 plus a week would be July 28. The item stays the one
         // of the series and is open again.
         w.editItem("Team meeting", "STATUS:NEEDS-ACTION",
                    "STATUS:COMPLETED\r\nCOMPLETED:19870721T100000Z");
       },
       {"completed: \"Team meeting\" on 1987-07-21 elsewhere",
        "sent out: \"Team meeting\" for 1987-08-10"},
       kCurrent,
       {"1987-08-10 Weekly Work Team meeting", kFuture[1]},
       {" 7-21-87 Work Team meeting"},
       {kPassport, kReport, "Team meeting|Work|P0|1987-08-10 FREQ=WEEKLY|open", kPlants}},
      {"FullTable",
       [](SyncWorld& w) {
         changeJobs(w, [](CurrentJobs& jobs) {
           // Fills the table from 2 jobs to its limit of 50, so 48 new ones go out and the to-do
           // from the phone finds no slot. The report would be too long to list, hence someLines.
           while (jobs.count < kMaxJobs) {
             jobs.job(++jobs.count) = JobRecord{kActiveJob, 1, 5, "07-01-87", fitDescription("x")};
           }
         });
         w.writeItem(kPhoneTodo, otherDeviceItem("phone-1", {"SUMMARY:One too many"}));
       },
       {},
       {},
       kFuture,
       {},
       {},
       {"sent out: \"x\" (new here)",
        "not brought in: phone-1.ics: the current jobs are full (50)"}},
      {"FullFutureTable",
       [](SyncWorld& w) {
         std::vector<FutureJobRecord> records = {
             futureJob(" 8- 3-87", "Team meeting", 2, 2),
             futureJob(" 9-14-87", "Renew the passport", kOneTime, 1)};
         // Filled up in the same way for the future jobs, with the to-do dated after today so that
         // it is this table it needs a place in.
         while (records.size() < kMaxFutureRecords - 1)
           records.push_back(futureJob("12-1-87", "y"));
         writeFuture(w.dir, records);
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Later", "DUE;VALUE=DATE:19871001"}));
       },
       {},
       {},
       {},
       {},
       {},
       {"sent out: \"y\" (new here)",
        "not brought in: phone-1.ics: the future jobs are full (99 records)"}},
      {"UnknownRecurrence",
       [](SyncWorld& w) {
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Feed the cat", "DUE;VALUE=DATE:19870801",
                                                 "RRULE:FREQ=DAILY"}));
       },
       {"not brought in: phone-1.ics: its recurrence (RRULE:FREQ=DAILY) is none of orv's"},
       kCurrent,
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "Feed the cat|-|P0|1987-08-01 FREQ=DAILY|open"}},
      {"Event",
       [](SyncWorld& w) {
         // Uses another file name than the other cases, which is why the test body looks for
         // party.ics as well when it remembers an item that must stay as it was.
         w.writeItem(
             "party.ics",
             otherDeviceItem("party", {"SUMMARY:Party", "DTSTART;VALUE=DATE:19870801"}, "VEVENT"));
       },
       {"not brought in: party.ics: it is an event (VEVENT)"},
       kCurrent,
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "(not a to-do) party.ics"}},
      {"LongSummaryComesInCut",
       [](SyncWorld& w) {
         // The cut falls after "corner of", the 55th character. The warning comes in the same
         // report as the job, while the item keeps its full summary, as the expected line shows.
         w.writeItem(
             kPhoneTodo,
             otherDeviceItem("phone-1", {"SUMMARY:Write to the council about the "
                                         "parking on the corner of Elm Street and Oak Road"}));
       },
       {"warning: phone-1.ics: the summary is longer than 55 characters",
        "brought in: \"Write to the council about the parking on the corner of\""},
       {"A Home Water the plants", "B Work Send the report",
        "E - Write to the council about the parking on the corner of"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants,
        "Write to the council about the parking on the corner of Elm Street and Oak "
        "Road|-|P0|-|open"}},
      {"SummaryOutsideCodePage437",
       [](SyncWorld& w) {
         // The ë exists in code page 437 and comes through; the two Chinese characters do not and
         // become one question mark each. The item keeps the real characters, so the replacement
         // must not be mistaken for an edit made here.
         w.writeItem(kPhoneTodo, otherDeviceItem("phone-1", {"SUMMARY:Call Zoë about the 会议"}));
       },
       {"warning: phone-1.ics: the summary has characters the data files cannot hold",
        "brought in: \"Call Zoë about the ??\" as a current job"},
       {"A Home Water the plants", "B Work Send the report", "E - Call Zoë about the ??"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "Call Zoë about the 会议|-|P0|-|open"}},
      {"ResequencedFunctionsChangeNothing",
       [](SyncWorld& w) {
         changeJobs(w, [](CurrentJobs& jobs) {
           std::swap(jobs.functions[1], jobs.functions[2]);
           for (int slot = 1; slot <= jobs.count; ++slot) {
             // With two functions, 3 minus the number turns 1 into 2 and 2 into 1, following the
             // swap of the names above. Each job thus still belongs to the function of the same
             // name, and a merge comparing numbers instead of names would report changes.
             jobs.job(slot).functionSlot = 3 - jobs.job(slot).functionSlot;
           }
         });
         writeFuture(w.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 1),
                             futureJob(" 9-14-87", "Renew the passport", kOneTime, 2)});
       },
       {},
       kCurrent,
       kFuture,
       {},
       kItems},
      {"ActivatedJobKeepsItsItem",
       [](SyncWorld& w) {
         // The passport job leaves the future list here and turns up among the current jobs below.
         // The merge has to see one job that moved, not a deletion and a new job: the same item
         // loses its date and takes P3 from the priority B.
         writeFuture(w.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 2)});
         changeJobs(w, [](CurrentJobs& jobs) {
           jobs.job(++jobs.count) =
               JobRecord{kActiveJob, 1, 2, " 7- 1-87", fitDescription("Renew the passport")};
         });
       },
       {"sent out: \"Renew the passport\" (changed here)"},
       {"A Home Water the plants", "B Work Send the report", "B Home Renew the passport"},
       {kFuture[0]},
       {},
       {"Renew the passport|Home|P3|-|open", kReport, kMeeting, kPlants}},
      {"Journal",
       [](SyncWorld& w) {
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Diary", "DTSTART;VALUE=DATE:19870721"},
                                     "VJOURNAL"));
       },
       {"not brought in: phone-1.ics: it is a journal entry (VJOURNAL)"},
       kCurrent,
       kFuture,
       {},
       {kPassport, kReport, kMeeting, kPlants, "(not a to-do) phone-1.ics"}},
      {"DeferredHereKeepsItsItem",
       [](SyncWorld& w) {
         // The report is the last current job, so blanking its slot is enough and nothing has to
         // move down. It returns in the future list with the same description.
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(jobs.count--) = JobRecord{}; });
         writeFuture(w.dir, {futureJob(" 8- 3-87", "Team meeting", 2, 2),
                             futureJob(" 9-14-87", "Renew the passport", kOneTime, 1),
                             futureJob(" 9- 1-87", "Send the report", kOneTime, 2, "07-01-87")});
       },
       {"sent out: \"Send the report\" (changed here)"},
       {"A Home Water the plants"},
       {kFuture[0], kFuture[1], "1987-09-01 One-time Work Send the report"},
       {},
       // A future job has no priority: the item keeps its PRIORITY.
       {kPassport, "Send the report|Work|P3|1987-09-01|open", kMeeting, kPlants}},
      {"ReorderedHereChangesNothing",
       [](SyncWorld& w) {
         // Slots and sort option change while the jobs themselves do not, so nothing may be sent
         // out. The expected current jobs are in the new order, which also shows that the merge
         // does not put them back.
         changeJobs(w, [](CurrentJobs& jobs) {
           std::swap(jobs.job(1), jobs.job(2));
           jobs.sortOption = ListOrder::ByFunction;
         });
       },
       {},
       {"B Work Send the report", "A Home Water the plants"},
       kFuture,
       {},
       kItems},
      {"CompletedElsewhereChangedHere",
       [](SyncWorld& w) {
         // Both outcomes are kept: the job done elsewhere goes into the history and its item stays
         // completed with the old P1, while the job changed here remains and has an open item with
         // P3.
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 2; });
         w.editItem("Water the plants", "STATUS:NEEDS-ACTION",
                    "STATUS:COMPLETED\r\nCOMPLETED:19870720T150000Z");
       },
       {"conflict: \"Water the plants\" was completed elsewhere on 1987-07-20 and changed here"},
       {"B Home Water the plants", "B Work Send the report"},
       kFuture,
       {" 7-20-87 Home Water the plants"},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P1|-|completed 1987-07-20",
        "Water the plants|Home|P3|-|open"}},
      {"CancelledElsewhereChangedHere",
       [](SyncWorld& w) {
         // Unlike a completion, a cancellation leaves no second item behind: the changed job goes
         // out again and one open item is left, with the new priority.
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 2; });
         w.editItem("Water the plants", "STATUS:NEEDS-ACTION", "STATUS:CANCELLED");
       },
       {"conflict: \"Water the plants\" was cancelled elsewhere and changed here: sent out again"},
       {"B Home Water the plants", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P3|-|open"}},
      {"RemovedHereChangedElsewhere",
       [](SyncWorld& w) {
         // There is no history record, so this is a deletion and not a completion. The change
         // elsewhere outweighs it: the job comes back in the last slot, with the priority A that
         // its item still has.
         changeJobs(w, removeFirstJob);
         w.editItem("Water the plants", "SUMMARY:Water the plants", "SUMMARY:Water the ferns");
       },
       {"conflict: \"Water the plants\" was removed here and changed elsewhere",
        "brought in: \"Water the ferns\" as a current job"},
       {"B Work Send the report", "A Home Water the ferns"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the ferns|Home|P1|-|open"}},
      {"LostStateFileAndAJobChangedSince",
       [](SyncWorld& w) {
         // Without the state there is no record of which item belongs to which job, so the merge
         // has to pair them by what they contain. The priority changed as well, so the pairing
         // must hold although the two no longer agree. The expected line stops inside the item's
         // name.
         std::filesystem::remove(w.dir.file(kSyncStateFileName));
         changeJobs(w, [](CurrentJobs& jobs) { jobs.job(1).priority = 3; });
       },
       {"sent out: \"Water the plants\" (paired with orvante-"},
       {"C Home Water the plants", "B Work Send the report"},
       kFuture,
       {},
       {kPassport, kReport, kMeeting, "Water the plants|Home|P5|-|open"}},
      {"LostStateFileDoublesNothing",
       [](SyncWorld& w) { std::filesystem::remove(w.dir.file(kSyncStateFileName)); },
       {},
       kCurrent,
       kFuture,
       {},
       kItems},
      {"RuleEndingIn2084",
       phoneRule("FREQ=WEEKLY;UNTIL=20841225"),
       {"brought in: \"Feed the cat\" as a weekly future job for 1987-08-03"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-08-03 Weekly - Feed the cat"},
       {},
       {kPassport, kReport, kMeeting, kPlants, "Feed the cat|-|P0|1987-08-03 FREQ=WEEKLY|open"}},
      {"LastDayOfTheMonthRule",
       [](SyncWorld& w) {
         // BYMONTHDAY=-1 means the last day of a month, and September 30 is one, so the rule and
         // the date agree and it can be held as a monthly job.
         w.writeItem(kPhoneTodo,
                     otherDeviceItem("phone-1", {"SUMMARY:Pay the rent", "DUE;VALUE=DATE:19870930",
                                                 "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"}));
       },
       {"brought in: \"Pay the rent\" as a monthly future job for 1987-09-30"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-09-30 Monthly - Pay the rent"},
       {},
       {kPassport, kReport, kMeeting, kPlants, "Pay the rent|-|P0|1987-09-30 FREQ=MONTHLY|open"}},
      // 07:00 in Tokyo on August 12 is 22:00 on August 11 in UTC, the
      // zone of the test.
      {"DueInAnotherZone",
       [](SyncWorld& w) {
         w.writeItem(kPhoneTodo,
                     otherDeviceItem(
                         "phone-1", {"SUMMARY:Call Kenji", "DUE;TZID=Asia/Tokyo:19870812T070000"}));
       },
       {"brought in: \"Call Kenji\" as a one-time future job for 1987-08-11"},
       kCurrent,
       {kFuture[0], kFuture[1], "1987-08-11 One-time - Call Kenji"},
       {},
       {kPassport, kReport, kMeeting, kPlants, "Call Kenji|-|P0|1987-08-11|open"}},
  };
  for (std::vector<MergeCase> more : {inPlaceCases(), refusedRules()}) {
    cases.insert(cases.end(), more.begin(), more.end());
  }
  return cases;
}

// getline drops the line ends, and a final one does not add an empty line: "a\nb\n" gives two
// lines. The count of the report's lines in the test depends on that.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// GoogleTest finds this by the type's namespace and uses it when it prints a parameter. Without it
// a failure would show the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) {
  *out << c.name;
}

class MergeTable : public testing::TestWithParam<MergeCase> {};

// Runs one row: start, change, second merge, comparison, then a third merge to show that the
// second left nothing to do. The third is a check of its own, since a merge that wrote a file
// without recording it could pass the first comparisons and then report the same job again.
TEST_P(MergeTable, DataFilesAndVdirAfterTheMerge) {
  const MergeCase& c = GetParam();
  // Set before the first merge and kept until the test ends. Which day a time falls on depends on
  // the zone, as in DueInAnotherZone.
  ZoneOfTheTest utc("UTC");
  SyncWorld world;
  syncedOnce(world);
  c.change(world);
  // Read after the change and before the merge, so it includes what the case itself did to the
  // file, an earlier merge among it. It is empty for a case with neither file, which turns the
  // comparison further down off.
  std::string untouched = world.dir.exists("tasks/" + kPhoneTodo) ? world.readItem(kPhoneTodo)
                          : world.dir.exists("tasks/party.ics")   ? world.readItem("party.ics")
                                                                  : "";
  CommandResult second = world.sync();
  ASSERT_EQ(second.status, kExitOk) << second.err;
  std::vector<std::string> lines = linesOf(second.out);
  if (c.someLines.empty()) {
    // The extra line is the summary. An ASSERT because the loop below indexes the report by the
    // expected lines and would run past the end of a shorter one.
    ASSERT_EQ(lines.size(), c.lines.size() + 1) << second.out;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]) << second.out;
    }
    EXPECT_EQ(world.current(), c.current);
    EXPECT_EQ(world.future(), c.future);
    EXPECT_EQ(world.items(), sorted(c.items)) << second.out;
  } else {
    for (const std::string& line : c.someLines) {
      // The newline in front ties the text to the start of a line. The report's very first line
      // has none before it, so it cannot match, which does no harm to a line that repeats for
      // dozens of jobs.
      EXPECT_NE(second.out.find("\n" + line), std::string::npos) << second.out;
    }
    // Every job is an item, the one refused no job.
    EXPECT_EQ(world.items().size(), world.current().size() + world.future().size() + 1);
  }
  EXPECT_EQ(world.history(), c.history);
  // An item that did not come in, or came in cut, is left as it was; one
  // whose job changed here changes only in the lines of the change.
  if (!c.phoneChanges.empty()) {
    // The sequence is checked along with the named properties, because other devices may use it to
    // tell the newer version.
    expectChangedInPlace(untouched, world.readItem(kPhoneTodo), c.phoneChanges, c.phoneSequence);
  } else if (!untouched.empty()) {
    std::string name = world.dir.exists("tasks/" + kPhoneTodo) ? kPhoneTodo : "party.ics";
    EXPECT_EQ(world.readItem(name), untouched);
  }
  // Once merged, a merge changes nothing (an item refused is named again).
  std::string files = world.dir.read(kCurrentFileName) + world.dir.read(kFutureFileName);
  CommandResult third = world.sync();
  ASSERT_EQ(third.status, kExitOk) << third.err;
  std::vector<std::string> refused;
  for (const std::string& line : lines) {
    // Picked from the second report by their beginning and kept in order. Warnings are not among
    // them: an item that came in cut is warned about once and must be silent the next time.
    if (line.rfind("not brought in: ", 0) == 0) refused.push_back(line);
  }
  std::vector<std::string> again = linesOf(third.out);
  // The summary is expected even when nothing happened, and taking the last line off an empty list
  // would be undefined.
  ASSERT_FALSE(again.empty());
  again.pop_back();  // the summary
  EXPECT_EQ(again, refused) << "only the refusals, named again";
  EXPECT_EQ(world.dir.read(kCurrentFileName) + world.dir.read(kFutureFileName), files);
}

// The third argument names each test after its row, so one case can be run by a filter on its name
// instead of by its index in the table.
INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, testing::ValuesIn(mergeCases()),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvante::test

namespace orvante::test {
namespace {

// A quarterly job on the 31st is held as "February 31"; its item is due on
// February 29 (1988 is a leap year), the day orv brings it in, with the
// month-end rule. A change elsewhere to its summary leaves the day it is
// held on, which the later steps go back to.
TEST(MergeKeeps, AMonthEndDateKeepsTheJobsOwnDay) {
  SyncWorld world;
  world.saveJobs(storeWith({"Home"}, {}));
  // Recurrence 4 with a day that February does not have. The record holds the day the job wants,
  // and the item must be given one that exists.
  writeFuture(world.dir, {futureJob(" 2-31-88", "Pay the rent", 4, 1)});
  ASSERT_EQ(world.sync().status, kExitOk);
  // The rendered item shows the FREQ alone, so a quarterly job reads as MONTHLY here.
  ASSERT_EQ(world.items(),
            (std::vector<std::string>{"Pay the rent|Home|P0|1988-02-29 FREQ=MONTHLY|open"}));
  // An edit that has nothing to do with the date. Bringing it in writes the job again, and taking
  // the date from the item at that point would turn the 31 into 29 for good.
  world.editItem("Pay the rent", "SUMMARY:Pay the rent", "SUMMARY:Pay the rent and the garage");
  CommandResult result = world.sync();
  ASSERT_EQ(result.status, kExitOk) << result.err;
  FutureJobsRead read = readFutureJobs(world.dir.file(kFutureFileName));
  // The one job is expected at index 2 of three records. This is an ASSERT because the lines below
  // read that index.
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.records[2].effectiveDate, " 2-31-88");
  EXPECT_EQ(trimRight(read.records[2].description), "Pay the rent and the garage");
  EXPECT_EQ(read.records[2].recurrence, 4);
}

}  // namespace
}  // namespace orvante::test
