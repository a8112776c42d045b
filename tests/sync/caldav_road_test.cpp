// The road a user's jobs take to a phone and back, with the real parts: a
// Radicale CalDAV server started on 127.0.0.1 at a free port over a
// temporary storage, vdirsyncer keeping orv's vdir and a second vdir (the
// phone's) in step with it, and todoman working on the second vdir as the
// other device. Nothing of the user's home is used: every configuration,
// status and cache lives in the test's directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "orv/cli/future_jobs_reading.h"
#include "orv/orv.h"
#include "orv/sync/vdir_sync.h"
#include "shared/dates/calendar_dates.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/text/text_export.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/sync/caldav_world.h"

namespace orvante::test {
namespace {

class CaldavRoad : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing = missingProgram({"radicale", "vdirsyncer", "todoman"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(world_.start({"phone"}), "");
    const std::string& root = world_.root();
    writeText(root + "/todoman.py", "path = \"" + root +
                                        "/phone/*\"\n"
                                        "date_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                        "default_list = \"tasks\"\ndefault_due = 0\n"
                                        "cache_path = \"" +
                                        root + "/todoman-cache.sqlite3\"\n");
    ToolRun discover = shell("vdirsyncer discover");
    ASSERT_EQ(discover.status, 0) << discover.out;
  }

  ToolRun shell(const std::string& command) { return world_.shell(command); }
  ToolRun orvSync() { return world_.orvSync(); }
  ToolRun todoman(const std::string& arguments) {
    return shell("todoman --config " + world_.root() + "/todoman.py " + arguments);
  }
  // vdirsyncer carries orv's changes to the phone and the phone's to orv.
  void carry() {
    for (const char* pair : {"orvante", "phone", "orvante"}) {
      ToolRun run = shell(std::string("vdirsyncer sync ") + pair);
      ASSERT_EQ(run.status, 0) << run.out;
    }
  }

  // The todoman id of the task with this summary in its porcelain list.
  std::string taskId(const std::string& summary) {
    std::string list = todoman("--porcelain list").out;
    std::size_t at = list.find("\"summary\": \"" + summary + "\"");
    std::size_t id = list.rfind("\"id\": ", at);
    if (at == std::string::npos || id == std::string::npos) return "";
    id += 6;
    return list.substr(id, list.find(',', id) - id);
  }

  std::string file(const char* name) { return dir_.read(name); }

  TempDataDir dir_;
  CaldavWorld world_{dir_, ServerKind::Radicale};
};

TEST_F(CaldavRoad, JobsToThePhoneAndBack) {
  std::string today = systemDateIn(0);
  std::string entered = formatDateText(storedParts(calendarDateOf(todayFromSystemDate(today))));
  CurrentJobs store =
      storeWith({"Home", "Work"}, {{1, 1, "Water the plants"}, {2, 2, "Send the report"}});
  for (int slot = 1; slot <= store.count; ++slot) store.job(slot).enteredDate = entered;
  writeCurrentFile(dir_.file(kCurrentFileName), store, today, "09:00:00");
  writeEmptyFutureFile(dir_.file(kFutureFileName));

  // orv's jobs reach the phone.
  ToolRun first = orvSync();
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("2 sent out"), std::string::npos) << first.out;
  carry();
  std::string plants = taskId("Water the plants");
  ASSERT_NE(plants, "") << todoman("--porcelain list").out;
  ASSERT_NE(taskId("Send the report"), "");

  // On the phone: one done, two added (one due later).
  ASSERT_EQ(todoman("done " + plants).status, 0);
  ASSERT_EQ(todoman("new -l tasks \"Fix the bike\"").status, 0);
  ASSERT_EQ(todoman("new -l tasks --due " + isoIn(20) + " \"See the dentist\"").status, 0);
  carry();
  ToolRun back = orvSync();
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_NE(back.out.find("completed: \"Water the plants\" on " + isoIn(0)), std::string::npos)
      << back.out;
  HistoryFile history = HistoryFile::openForViewing(dir_.file(kHistoryFileName));
  ASSERT_EQ(history.lastRecord(), 2);
  HistoryRecord done = history.readRecord(2);
  EXPECT_EQ(done.date, entered);
  EXPECT_EQ(trimRight(done.description), "Water the plants");
  EXPECT_EQ(trimRight(done.function), "Home");
  CurrentJobs jobs = loadCurrentJobs(dir_.file(kCurrentFileName));
  ASSERT_EQ(jobs.count, 2);
  EXPECT_EQ(trimRight(jobs.job(1).description), "Send the report");
  EXPECT_EQ(trimRight(jobs.job(2).description), "Fix the bike");
  FutureJobsRead future = readFutureJobs(dir_.file(kFutureFileName));
  ASSERT_EQ(future.records.size(), 3u);
  EXPECT_EQ(trimRight(future.records[2].description), "See the dentist");
  EXPECT_EQ(isoDate(*dayDue(future.records[2].effectiveDate)), isoIn(20));
  EXPECT_EQ(future.records[2].recurrence, kOneTime);

  // On orv's screen: "Send the report" removed into the history; leaving
  // orv sends it out completed, and the phone shows it done.
  HeadlessBackend backend = backendFor(dir_, "4<Enter>H6", today);
  backend.setEnv(kVdirVariable, world_.vdir());
  RunOutcome screen = runProgram(runOrv, backend);
  ASSERT_FALSE(screen.scriptEnded);
  ASSERT_EQ(loadCurrentJobs(dir_.file(kCurrentFileName)).count, 1);
  carry();
  std::string phoneList = todoman("--porcelain list --status ANY").out;
  std::size_t report = phoneList.find("\"summary\": \"Send the report\"");
  ASSERT_NE(report, std::string::npos) << phoneList;
  std::size_t object = phoneList.rfind('{', report);
  EXPECT_NE(phoneList.substr(object, report - object).find("\"completed\": true"),
            std::string::npos)
      << phoneList;

  // A second sync changes nothing, on either side.
  std::string files = file(kCurrentFileName) + file(kFutureFileName) + file(kHistoryFileName);
  ToolRun again = orvSync();
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
  carry();
  ToolRun last = orvSync();
  EXPECT_NE(last.out.find("nothing to change"), std::string::npos) << last.out;
  EXPECT_EQ(file(kCurrentFileName) + file(kFutureFileName) + file(kHistoryFileName), files);
}

}  // namespace
}  // namespace orvante::test
