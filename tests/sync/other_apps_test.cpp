// To-dos as other task apps write them (tests/sync/fixtures: made for these
// tests in the manner of each app): each comes in, or is named as not
// brought in; none is written by a merge that changes nothing of its job;
// and a change of its job here rewrites only the lines of that change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

constexpr const char* kToday = "03-10-2027";  // a Wednesday
const std::string kFixtures = std::string(ORVANTE_SOURCE_DIR) + "/tests/sync/fixtures";

using ChangeHere = std::function<void(SyncWorld&)>;

// The current job of the description changed here.
ChangeHere currentJob(const std::string& description, const std::function<void(JobRecord&)>& edit) {
  return [description, edit](SyncWorld& w) {
    CurrentJobs jobs = w.jobs();
    for (int slot = 1; slot <= jobs.count; ++slot) {
      if (trimRight(jobs.job(slot).description) == description) edit(jobs.job(slot));
    }
    w.saveJobs(jobs);
  };
}

// The future job of the description changed here.
ChangeHere futureJobOf(const std::string& description,
                       const std::function<void(FutureJobRecord&, CurrentJobs&)>& edit) {
  return [description, edit](SyncWorld& w) {
    FutureJobsRead read = readFutureJobs(w.dir.file(kFutureFileName));
    CurrentJobs jobs = w.jobs();
    std::vector<FutureJobRecord> records(read.records.begin() + kFirstFutureJobRecord,
                                         read.records.end());
    for (FutureJobRecord& record : records) {
      if (trimRight(record.description) == description) edit(record, jobs);
    }
    writeFuture(w.dir, records);
    w.saveJobs(jobs);
  };
}

void aWeekLater(FutureJobRecord& record, CurrentJobs&) {
  record.effectiveDate = formatDateText(advanceDate(parseDateText(record.effectiveDate), kWeek, 1));
}

struct OtherApp {
  const char* file;
  std::string line;  // the start of its line of the first merge's report
  ChangeHere change = nullptr;
  std::map<std::string, std::vector<std::string>> changed = {};
  int sequence = 0;  // SEQUENCE after the change
};

std::vector<OtherApp> otherApps() {
  return {
      {"tasks-org-library.ics",
       "brought in: \"Renew the library card\" as a current job",
       currentJob("Renew the library card", [](JobRecord& job) { job.priority = 1; }),
       {{"PRIORITY", {"PRIORITY:1"}}},
       1},
      {"thunderbird-standup.ics",
       "brought in: \"Write the weekly status mail\" as a weekly future job for 2027-03-15",
       futureJobOf("Write the weekly status mail", aWeekLater),
       {{"DTSTART", {"DTSTART;TZID=Europe/Berlin:20270322T080000"}},
        {"DUE", {"DUE;TZID=Europe/Berlin:20270322T090000"}}},
       2},
      {"apple-reminders-tyres.ics",
       "brought in: \"Change to the summer tyres\" as a one-time future job for 2027-03-20",
       futureJobOf("Change to the summer tyres", aWeekLater),
       {{"DTSTART", {"DTSTART;TZID=America/New_York:20270327T180000"}},
        {"DUE", {"DUE;TZID=America/New_York:20270327T180000"}}},
       1},
      {"nextcloud-tasks-hedge.ics",
       "brought in: \"Cut the hedge\" as a current job",
       currentJob("Cut the hedge", [](JobRecord& job) { job.priority = 3; }),
       {{"PRIORITY", {"PRIORITY:5"}}},
       1},
      {"evolution-tax.ics",
       "brought in: \"Send in the tax return\" as a one-time future job for 2027-04-02",
       futureJobOf("Send in the tax return", aWeekLater),
       {{"DUE", {"DUE;VALUE=DATE:20270409"}}},
       2},
      {"jtx-board-rent.ics",
       "brought in: \"Transfer the rent\" as a monthly future job for 2027-03-31",
       futureJobOf("Transfer the rent",
                   [](FutureJobRecord& record, CurrentJobs&) { record.functionSlot = 1; }),
       {{"CATEGORIES", {"CATEGORIES:Home"}}},
       1},
      {"todoman-dentist.ics",
       "brought in: \"Call the dentist about the crown\" as a one-time future job for 2027-03-11",
       futureJobOf("Call the dentist about the crown",
                   [](FutureJobRecord& record, CurrentJobs&) {
                     record.description = fitDescription("Call the dentist");
                   }),
       {{"SUMMARY", {"SUMMARY:Call the dentist"}}},
       1},
      {"thunderbird-daily.ics",
       "not brought in: thunderbird-daily.ics: its recurrence (RRULE:FREQ=DAILY) is none of orv's"},
      {"apple-reminders-course.ics",
       "not brought in: apple-reminders-course.ics: its recurrence (RRULE:FREQ=WEEKLY;UNTIL="},
      {"nextcloud-tasks-pills.ics",
       "not brought in: nextcloud-tasks-pills.ics: its recurrence (RRULE:FREQ=MONTHLY;COUNT=6) "
       "is none of orv's"},
      {"tasks-org-gym.ics",
       "not brought in: tasks-org-gym.ics: its recurrence (RRULE:FREQ=WEEKLY but not on the "
       "dates of its EXDATE)"},
      {"evolution-concert.ics", "not brought in: evolution-concert.ics: it is an event (VEVENT)"},
      {"jtx-board-notes.ics",
       "not brought in: jtx-board-notes.ics: it is a journal entry (VJOURNAL)"},
  };
}

std::map<std::string, std::string> itemFiles(const SyncWorld& world) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(world.vdir())) {
    std::string name = entry.path().filename().string();
    files[name] = world.readItem(name);
  }
  return files;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(OtherApps, EachComesInOrIsNamedAndOnlyItsChangeIsWritten) {
  ZoneOfTheTest utc("UTC");
  SyncWorld world;
  world.saveJobs(storeWith({"Home"}, {}));
  writeFuture(world.dir, {});
  const std::vector<OtherApp> apps = otherApps();
  for (const OtherApp& app : apps) {
    std::filesystem::copy_file(kFixtures + "/" + app.file, world.itemPath(app.file));
  }
  const std::map<std::string, std::string> asWritten = itemFiles(world);
  ASSERT_EQ(asWritten.size(), apps.size()) << "every fixture is in the vdir";

  CommandResult first = world.sync(kToday);
  ASSERT_EQ(first.status, kExitOk) << first.err;
  for (const OtherApp& app : apps) {
    EXPECT_EQ(countOf(first.out, "\n" + app.line) + (first.out.rfind(app.line, 0) == 0), 1u)
        << app.line << "\n"
        << first.out;
  }
  EXPECT_EQ(itemFiles(world), asWritten) << "coming in writes no item";

  CommandResult again = world.sync(kToday);
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(countOf(again.out, "\n"), 7u) << "the six refusals and the summary\n" << again.out;
  EXPECT_EQ(countOf(again.out, "not brought in: "), 6u) << again.out;
  EXPECT_EQ(itemFiles(world), asWritten) << "a merge of nothing changed writes no item";

  for (const OtherApp& app : apps) {
    if (app.change) app.change(world);
  }
  CommandResult changed = world.sync(kToday);
  ASSERT_EQ(changed.status, kExitOk) << changed.err;
  std::map<std::string, std::string> after = itemFiles(world);
  ASSERT_EQ(after.size(), apps.size()) << changed.out;
  for (const OtherApp& app : apps) {
    SCOPED_TRACE(app.file);
    if (app.change) {
      expectChangedInPlace(asWritten.at(app.file), after.at(app.file), app.changed, app.sequence);
    } else {
      EXPECT_EQ(after.at(app.file), asWritten.at(app.file));
    }
  }
}

}  // namespace
}  // namespace orvante::test
