// The road a user's jobs take to a phone and back, with the real parts: a
// Radicale CalDAV server started on 127.0.0.1 at a free port over a
// temporary storage, vdirsyncer keeping orv's vdir and a second vdir (the
// phone's) in step with it, and todoman working on the second vdir as the
// other device. Nothing of the user's home is used: every configuration,
// status and cache lives in the test's directory.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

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

extern char** environ;

namespace orvante::test {
namespace {

constexpr const char* kLocalHost = "127.0.0.1";
constexpr int kReadyTries = 200;  // 50 ms apart: Radicale has ten seconds to listen

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  ::inet_pton(AF_INET, kLocalHost, &address.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, kLocalHost, &address.sin_addr);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Radicale over a storage of its own with one task collection, test/tasks,
// without authentication; stopped by its pid.
class Radicale {
 public:
  explicit Radicale(const std::string& root) : port_(freePort()) {
    std::string storage = root + "/storage";
    writeText(storage + "/collection-root/test/tasks/.Radicale.props", "{\"tag\": \"VCALENDAR\"}");
    std::string hosts = std::string(kLocalHost) + ":" + std::to_string(port_);
    std::vector<std::string> arguments = {
        "radicale", "--config",    "",     "--server-hosts", hosts,  "--storage-filesystem-folder",
        storage,    "--auth-type", "none", "--web-type",     "none", "--logging-level",
        "warning"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "radicale", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; pid_ > 0 && i < kReadyTries && !accepts(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Radicale() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool listening() const { return pid_ > 0 && accepts(port_); }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

struct ToolRun {
  int status;
  std::string out;
};

// Today as the programs take it (MM-DD-YYYY), and a day after it.
std::string systemDateIn(int days) {
  std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string isoIn(int days) {
  return isoDate(calendarDateOf(todayFromSystemDate(systemDateIn(days))));
}

class CaldavRoad : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"radicale", "vdirsyncer", "todoman"}) {
      if (!onPath(program)) {
        GTEST_SKIP() << program << " is not installed: install the " << program
                     << " package (.ci/run installs it)";
      }
    }
    root_ = dir_.file("world");
    std::filesystem::create_directories(root_ + "/orv/tasks");
    std::filesystem::create_directories(root_ + "/phone/tasks");
    std::filesystem::create_directories(root_ + "/home");
    server_.emplace(root_);
    ASSERT_TRUE(server_->listening()) << "Radicale did not start";
    writeText(root_ + "/vdirsyncer.conf",
              "[general]\nstatus_path = \"" + root_ +
                  "/vdirsyncer-status/\"\n\n"
                  "[pair orv]\na = \"orv_vdir\"\nb = \"server\"\ncollections = [\"tasks\"]\n\n"
                  "[pair phone]\na = \"phone_vdir\"\nb = \"server\"\ncollections = [\"tasks\"]\n\n"
                  "[storage orv_vdir]\ntype = \"filesystem\"\npath = \"" +
                  root_ +
                  "/orv/\"\nfileext = \".ics\"\n\n"
                  "[storage phone_vdir]\ntype = \"filesystem\"\npath = \"" +
                  root_ +
                  "/phone/\"\nfileext = \".ics\"\n\n"
                  "[storage server]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:" +
                  std::to_string(server_->port()) +
                  "/\"\nusername = \"test\"\npassword = \"test\"\n");
    writeText(root_ + "/todoman.py", "path = \"" + root_ +
                                         "/phone/*\"\n"
                                         "date_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                         "default_list = \"tasks\"\ndefault_due = 0\n"
                                         "cache_path = \"" +
                                         root_ + "/todoman-cache.sqlite3\"\n");
    ASSERT_EQ(shell("vdirsyncer -c " + root_ + "/vdirsyncer.conf discover").status, 0);
  }

  // A command with a home, configuration and cache of the test's own.
  ToolRun shell(const std::string& command) {
    std::string home = root_ + "/home";
    std::string line = "cd " + root_ + " && HOME=" + home + " XDG_CONFIG_HOME=" + home +
                       "/.config XDG_CACHE_HOME=" + home + "/.cache XDG_DATA_HOME=" + home +
                       "/.local CAL=" + dir_.prefix() + " ORVANTE_VDIR=" + root_ + "/orv/tasks " +
                       command + " 2>&1";
    ToolRun run{-1, ""};
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      run.out.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  ToolRun orvSync() { return shell(std::string(ORVANTE_BIN_DIR) + "/orv --sync"); }
  ToolRun todoman(const std::string& arguments) {
    return shell("todoman --config " + root_ + "/todoman.py " + arguments);
  }
  // vdirsyncer carries orv's changes to the phone and the phone's to orv.
  void carry() {
    std::string vdirsyncer = "vdirsyncer -c " + root_ + "/vdirsyncer.conf sync ";
    for (const char* pair : {"orv", "phone", "orv"}) {
      ToolRun run = shell(vdirsyncer + pair);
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
  std::string root_;
  std::optional<Radicale> server_;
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
  backend.setEnv(kVdirVariable, root_ + "/orv/tasks");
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
