// The road to a phone through each of two real CalDAV servers, Radicale and
// Xandikos, with the README's vdirsyncer configuration and timer line: a
// phone (tests/support/caldav_phone.py, on python3-caldav) writes to-dos as
// its tasks app does, orv brings them in, completes and changes them, and
// the phone reads them back with its notes, alarms, parent, categories and
// the zone of their DUE still there. A change on both sides between two
// runs of the timer line ends with both changes on the server, and nothing
// stalls.
#include <gtest/gtest.h>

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

const std::string kBakery =
    "Buy \xF0\x9F\x8D\x9E at the bakery on the corner of Elm Street and Oak Road before noon";
const std::string kBakeryJob = "Buy ? at the bakery on the corner of Elm Street and Oak";
const std::string kTilesNotes = "Grey ones, 30 by 60.\nTake the sample back.";
const std::string kPaintNotes = "Two coats; the ladder is in the shed.";

// What the phone checks of each of its to-dos besides the summary, status
// and priority: all that orv holds no field for.
std::string keptOf(const char* uid) {
  std::string uidText = uid;
  std::string common = " parent=phone-kitchen \"due=Europe/Berlin 09:30\"";
  if (uidText == "phone-tiles") {
    return common + " \"description=" + kTilesNotes + "\" alarm=-PT1H categories=Home,Kitchen";
  }
  if (uidText == "phone-paint") {
    return common + " \"description=" + kPaintNotes + "\" alarm=-PT2H categories=Home";
  }
  return common + " alarm=-PT30M categories=Errand,Shopping";
}

// The first python3 that has the caldav module (python3-caldav installs it
// for Debian's own), empty for none.
std::string pythonWithCaldav() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    std::string probe = std::string(python) + " -c 'import caldav, icalendar' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

std::vector<std::string> currentJobs(const TempDataDir& dir) {
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  std::vector<std::string> out;
  for (int slot = 1; slot <= jobs.count; ++slot) {
    const JobRecord& job = jobs.job(slot);
    out.push_back(std::string(1, "ABCDE"[job.priority - 1]) + " " +
                  std::string(trimRight(jobs.functionName(job.functionSlot))) + " " +
                  textFromCodePage437(trimRight(job.description)));
  }
  return out;
}

std::vector<std::string> historyJobs(const TempDataDir& dir) {
  std::vector<std::string> out;
  if (!dir.exists(kHistoryFileName)) return out;
  HistoryFile history = HistoryFile::openForViewing(dir.file(kHistoryFileName));
  for (int n = 2; n <= history.lastRecord(); ++n) {
    HistoryRecord record = history.readRecord(n);
    out.push_back(std::string(trimRight(record.function)) + " " +
                  std::string(trimRight(record.description)));
  }
  return out;
}

class CaldavServers : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    std::string missing = missingProgram({programOf(GetParam()), "vdirsyncer"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    python_ = pythonWithCaldav();
    if (python_.empty()) {
      GTEST_SKIP() << "python3-caldav is not installed: install the python3-caldav package "
                      "(.ci/run installs it)";
    }
    ASSERT_EQ(world_.start(), "");
    ToolRun setup = phone("setup");
    ASSERT_EQ(setup.status, 0) << setup.out << world_.server().log();
    ToolRun discover = world_.shell("vdirsyncer discover");
    ASSERT_EQ(discover.status, 0) << discover.out;

    // An empty data set; the phone's three to-dos, due today, come in.
    writeCurrentFile(dir_.file(kCurrentFileName), storeWith({"Home"}, {}), today_, "09:00:00");
    writeEmptyFutureFile(dir_.file(kFutureFileName));
    ToolRun added = phone("add");
    ASSERT_EQ(added.status, 0) << added.out;
    ToolRun first = world_.timerLine();
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(currentJobs(dir_),
              (std::vector<std::string>{"B Errand " + kBakeryJob, "D Home Paint the hall",
                                        "C Home Choose the tiles"}))
        << first.out;
  }

  ToolRun phone(const std::string& arguments) const {
    return world_.shell(python_ + " " + ORVANTE_SOURCE_DIR + "/tests/support/caldav_phone.py " +
                        world_.server().url() + " " + arguments);
  }
  void phoneSees(const char* uid, const std::string& checks) const {
    ToolRun seen = phone(std::string("expect ") + uid + " " + checks + keptOf(uid));
    EXPECT_EQ(seen.status, 0) << seen.out;
  }

  // orv's screens on the data set, their merges with the vdir on.
  void session(const std::string& keys) {
    HeadlessBackend backend = backendFor(dir_, keys, today_);
    backend.setEnv(kVdirVariable, world_.vdir());
    RunOutcome outcome = runProgram(runOrv, backend);
    ASSERT_FALSE(outcome.scriptEnded);
    ASSERT_EQ(outcome.status, 0);
  }

  std::string dataFiles() const {
    return dir_.read(kCurrentFileName) + dir_.read(kFutureFileName) +
           (dir_.exists(kHistoryFileName) ? dir_.read(kHistoryFileName) : "");
  }

  // The timer line once more: it exits 0 and changes nothing, here or on
  // the server.
  void nothingMoreToDo() {
    std::string files = dataFiles();
    ToolRun again = world_.timerLine();
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
    EXPECT_EQ(dataFiles(), files);
    ToolRun count = phone("count 3");
    EXPECT_EQ(count.status, 0) << count.out;
  }

  TempDataDir dir_;
  CaldavWorld world_{dir_, GetParam()};
  std::string python_;
  std::string today_ = systemDateIn(0);
};

// The tiles removed into the history and the hall's job edited on orv's
// screens: each job's own to-do changes, and the phone sees the one done
// and the other's new summary, with everything else it wrote.
TEST_P(CaldavServers, EachJobKeepsItsOwnToDo) {
  session("<Enter>4<Down><Enter>H3<Down><Enter><End> white<Enter>y<Enter>X");
  EXPECT_EQ(currentJobs(dir_),
            (std::vector<std::string>{"B Errand " + kBakeryJob, "D Home Paint the hall white"}));
  EXPECT_EQ(historyJobs(dir_), (std::vector<std::string>{"Home Choose the tiles"}));
  ToolRun carried = world_.timerLine();
  ASSERT_EQ(carried.status, 0) << carried.out;

  phoneSees("phone-tiles", "status=COMPLETED \"summary=Choose the tiles\" priority=5");
  phoneSees("phone-paint", "status=NEEDS-ACTION \"summary=Paint the hall white\" priority=7");
  phoneSees("phone-bakery", "status=NEEDS-ACTION \"summary=" + kBakery + "\" priority=2");
  nothingMoreToDo();
}

// Between two runs of the timer line orv completes the tiles and gives the
// hall's job priority A, while the phone changes the summaries of both:
// vdirsyncer gives the server's versions the vdir, and orv's merge sends
// its completion and priority out again over them.
TEST_P(CaldavServers, AChangeOnBothSidesKeepsBoth) {
  session("<Enter>4<Down><Enter>H3<Down><Enter><Enter>yAX");
  ASSERT_EQ(currentJobs(dir_),
            (std::vector<std::string>{"B Errand " + kBakeryJob, "A Home Paint the hall"}));
  ToolRun edited = phone("edit phone-tiles \"summary=Choose the tiles, the grey ones\"");
  ASSERT_EQ(edited.status, 0) << edited.out;
  edited = phone("edit phone-paint \"summary=Paint the hall and the stairs\"");
  ASSERT_EQ(edited.status, 0) << edited.out;

  ToolRun merged = world_.timerLine();
  ASSERT_EQ(merged.status, 0) << merged.out;
  EXPECT_NE(merged.out.find("conflict: \"Choose the tiles\" was completed here on " + isoIn(0) +
                            " and changed elsewhere"),
            std::string::npos)
      << merged.out;
  EXPECT_NE(merged.out.find("conflict: \"Paint the hall\" was changed here and elsewhere: both "
                            "changes kept, in one job \"Paint the hall and the stairs\""),
            std::string::npos)
      << merged.out;
  EXPECT_EQ(currentJobs(dir_), (std::vector<std::string>{"B Errand " + kBakeryJob,
                                                         "A Home Paint the hall and the stairs"}));
  EXPECT_EQ(historyJobs(dir_), (std::vector<std::string>{"Home Choose the tiles"}));

  phoneSees("phone-tiles",
            "status=COMPLETED \"summary=Choose the tiles, the grey ones\" priority=5");
  phoneSees("phone-paint",
            "status=NEEDS-ACTION \"summary=Paint the hall and the stairs\" priority=1");
  nothingMoreToDo();
}

INSTANTIATE_TEST_SUITE_P(Servers, CaldavServers,
                         testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         [](const testing::TestParamInfo<ServerKind>& info) {
                           return std::string(info.param == ServerKind::Radicale ? "Radicale"
                                                                                 : "Xandikos");
                         });

}  // namespace
}  // namespace orvante::test
