// orv --remind run as installed, in an environment of its own: on a session
// bus of the test's own dbus-daemon, with python3-dbusmock's notification
// daemon recording the calls; without a bus; and on a bus where no
// notification service answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/command_line/command_fixture.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// Runs the reminder as a separate process on a small set of future jobs and checks its exit
// status, its two outputs, the calls a notification service receives and the state left behind. A
// test that needs a bus builds SessionBus first, then NotificationMock with that bus's address,
// and asserts ready() on each before it calls remind(). Both keep their process in a Child, so
// leaving the test stops the mock first and the bus after it. Runs within one test share the state
// directory, so their order matters: a second run on the same date must stay silent.
constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kToday = "07-22-1987";
// How long the mock may take to claim its name on the bus.
constexpr int kNameWaitSteps = 300;
// 300 steps of 50 ms make 15 seconds of sleeping at most; the time spent in the bus calls comes on
// top.
constexpr auto kNameWaitStep = std::chrono::milliseconds(50);

using Environment = std::map<std::string, std::string>;

// A process the test started, stopped by its pid when the object goes.
class Child {
 public:
  // Starts argv with exactly the environment given, standard input from
  // /dev/null, standard output to the pipe's writing end when one is given
  // (else /dev/null), standard error to /dev/null.
  Child(const std::vector<std::string>& argv, const Environment& environment, int outFd = -1) {
    // The strings are built before the fork and outlive the execve call, because env holds bare
    // pointers into them.
    std::vector<std::string> settings;
    for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
    pid_ = ::fork();
    // The parent leaves here with the child's pid, and so does a failed fork with -1, which
    // running() and the destructor both treat as no process.
    if (pid_ != 0) return;
    int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(outFd >= 0 ? outFd : nothing, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : settings) env.push_back(const_cast<char*>(e.c_str()));
    // execve finds the end of each array by its null pointer, so both must be closed this way
    // after the last string.
    args.push_back(nullptr);
    env.push_back(nullptr);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  // SIGTERM asks the process to end and waitpid then blocks until it has, so nothing of it is
  // still running, or left as a zombie, when the next member or directory goes.
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would hold the same pid, and two destructors would signal and wait for one process.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // With WNOHANG, waitpid answers 0 only while the child still runs; once it has ended the answer
  // is its pid or -1.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// The test's own session bus on a socket in dir, ready once it has printed
// its address.
class SessionBus {
 public:
  // Blocks until the daemon has written a whole line or closed its output. Since --print-address=1
  // writes to standard output, the pipe carries the address, and its arrival shows that the socket
  // is listening. The parent closes its own writing end before reading: otherwise a daemon that
  // died at once would never give end of file, and the loop would hang instead of leaving ready_
  // false.
  explicit SessionBus(const TempDataDir& dir) : address_("unix:path=" + dir.file("bus")) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    daemon_ = std::make_unique<Child>(
        std::vector<std::string>{kDbusDaemon, "--session", "--nofork", "--address=" + address_,
                                 "--print-address=1"},
        Environment{{"PATH", "/usr/bin:/bin"}}, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string printed;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') printed += c;
    ::close(pipeFds[0]);
    ready_ = !printed.empty();
  }
  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  std::unique_ptr<Child> daemon_;
  bool ready_ = false;
};

// Whether the name has an owner on the bus.
bool nameOwned(const std::string& address, const char* name) {
  sd_bus* bus = nullptr;
  bool owned = false;
  if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
      sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0) {
    sd_bus_message* reply = nullptr;
    // An int, not a bool: sd-bus stores a "b" value as an int.
    int has = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                           name) >= 0 &&
        sd_bus_message_read(reply, "b", &has) >= 0) {
      owned = has != 0;
    }
    sd_bus_message_unref(reply);
  }
  sd_bus_flush_close_unref(bus);
  return owned;
}

// python3-dbusmock's notification daemon on the bus, logging every call to
// a file.
class NotificationMock {
 public:
  NotificationMock(const SessionBus& bus, const TempDataDir& dir) : log_(dir.file("calls.log")) {
    mock_ = std::make_unique<Child>(
        std::vector<std::string>{kSystemPython, "-m", "dbusmock", "--template",
                                 "notification_daemon", "-l", log_},
        Environment{{"PATH", "/usr/bin:/bin"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // Stops early when the mock has exited, for instance because Python could not load the module;
    // ready_ then stays false and the test's assertion reports it.
    for (int step = 0; step < kNameWaitSteps && mock_->running(); ++step) {
      if (nameOwned(bus.address(), "org.freedesktop.Notifications")) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(kNameWaitStep);
    }
  }
  bool ready() const { return ready_; }
  // The Notify calls logged, each without its time stamp.
  std::vector<std::string> notifyCalls() const {
    std::vector<std::string> calls;
    std::string log = std::filesystem::exists(log_) ? readWholeFile(log_) : "";
    // A call is cut at " -1\n", its last argument and line end, not at the first newline, because
    // the body itself holds newlines. The length end + 3 - at - 1 starts after the leading space
    // and keeps the "-1" but not the newline; without an end the rest of the log is taken.
    for (std::size_t at = log.find(" Notify "); at != std::string::npos;
         at = log.find(" Notify ", at + 1)) {
      std::size_t end = log.find(" -1\n", at);
      calls.push_back(log.substr(at + 1, end == std::string::npos ? end : end + 3 - at - 1));
    }
    return calls;
  }

 private:
  std::string log_;
  std::unique_ptr<Child> mock_;
  bool ready_ = false;
};

struct RemindRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A missing file reads as empty, so a check on its text fails as an expectation.
std::string fileText(const std::string& path) {
  return std::filesystem::exists(path) ? readWholeFile(path) : "";
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and the test would go on.
#define SKIP_WITHOUT_DBUS()                                                          \
  do {                                                                               \
    if (!std::filesystem::exists(kDbusDaemon)) {                                     \
      GTEST_SKIP() << kDbusDaemon << " is missing: install the dbus-daemon package " \
                   << "(.ci/run installs it)";                                       \
    }                                                                                \
  } while (0)

// On 07-22-1987 three of the four jobs count: two of that day and the overdue one of the 20th. The
// job of the 23rd joins them a day later. The \x82 byte is é in code page 437, so the expected
// UTF-8 output also proves the conversion.
class Remind : public testing::Test {
 protected:
  Remind() {
    writeStore(dir, storeWith({"Home"}, {}));
    writeFuture(dir, {
                         futureJob(" 7-22-87", "Renew the passport"),
                         futureJob(" 7-23-87", "Water the plants"),
                         futureJob(" 7-20-87", "Pay the rent & <the> bills", 4),
                         futureJob(" 7-22-87", "Caf\x82 au lait", 2),
                     });
    ::mkdir(home.file("run").c_str(), 0700);
  }

  // orv --remind of this build on the date, with HOME and the state
  // directory in home, and the session bus address when given.
  RemindRun remind(const std::string& busAddress, const std::string& date = kToday) {
    Environment environment = {{"PATH", "/usr/bin:/bin"},
                               {"CAL", dir.prefix()},
                               {"HOME", home.path()},
                               {"XDG_CONFIG_HOME", home.file("config")},
                               {"XDG_STATE_HOME", home.file("state")},
                               {"XDG_RUNTIME_DIR", home.file("run")},
                               {"ORVANTE_DATE", date}};
    // Without this variable D-Bus clients commonly try the socket "bus" in XDG_RUNTIME_DIR. That
    // is the empty directory home/run, while the test's bus lies directly in home, so a run
    // without an address finds neither it nor the user's own.
    if (!busAddress.empty()) environment["DBUS_SESSION_BUS_ADDRESS"] = busAddress;
    std::vector<std::string> command = {"/usr/bin/env", "-i"};
    for (const auto& [name, value] : environment) command.push_back(name + "=" + value);
    // The shell is there to send standard error to a file, apart from the output that runCommand
    // returns. The program and the file arrive as $0 and $1, so their paths need no quoting, and
    // exec makes the status orv's own.
    command.insert(command.end(), {"/bin/sh", "-c", "exec \"$0\" --remind 2>\"$1\"",
                                   suiteProgram("orv"), home.file("stderr")});
    RemindRun run;
    run.out = runCommand(command, &run.status);
    run.err = fileText(home.file("stderr"));
    return run;
  }

  std::string stateDirectory() const { return home.file("state") + "/orvante"; }

  TempDataDir dir;
  TempDataDir home;
};

TEST_F(Remind, NotifiesOnTheSessionBusOnceADay) {
  SKIP_WITHOUT_DBUS();
  SKIP_WITHOUT_PYTHON_MODULE("dbusmock", "python3-dbusmock");
  SessionBus bus(home);
  ASSERT_TRUE(bus.ready());
  NotificationMock mock(bus, home);
  ASSERT_TRUE(mock.ready()) << "the mock did not come on the bus";
  // Taken before the first run and compared after the third, so a write by any of them would show.
  const std::string files = dir.read(kCurrentFileName) + dir.read(kFutureFileName);

  RemindRun first = remind(bus.address());
  EXPECT_EQ(first.status, kExitOk) << first.err;
  EXPECT_EQ(first.out + first.err, "");
  // Soonest first; an overdue job makes it critical (urgency 2); the service
  // reads markup in the body, so & < > come as entities.
  const std::string critical =
      "Notify \"ORVANTE\" 0 \"\" \"3 jobs come due today\" \"Pay the rent &amp; &lt;the&gt; "
      "bills (due 1987-07-20)\nRenew the passport\nCaf\xc3\xa9 au lait\" [] {\"urgency\": 2} -1";
  EXPECT_EQ(mock.notifyCalls(), std::vector<std::string>{critical});

  RemindRun again = remind(bus.address());
  EXPECT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out + again.err, "");
  EXPECT_EQ(mock.notifyCalls().size(), 1u) << "a second run the same day sends nothing";

  struct stat directory {};
  ASSERT_EQ(::stat(stateDirectory().c_str(), &directory), 0);
  // The fixture does not make this directory, so its mode is the program's doing; the mask drops
  // the file type bits.
  EXPECT_EQ(directory.st_mode & 0777, 0700u);
  EXPECT_TRUE(fileText(stateDirectory() + "/reminded").starts_with("1987-07-22\n"));

  // The next day: the job of that day, and the overdue ones again.
  RemindRun nextDay = remind(bus.address(), "07-23-1987");
  EXPECT_EQ(nextDay.status, kExitOk) << nextDay.err;
  std::vector<std::string> calls = mock.notifyCalls();
  // Two calls after three runs: one for each date, none for the repeat.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].starts_with("Notify \"ORVANTE\" 0 \"\" \"4 jobs come due today\" "))
      << calls[1];
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), files) << "it only reads";
}

TEST_F(Remind, OneJobDueTodayIsOfNormalUrgency) {
  SKIP_WITHOUT_DBUS();
  SKIP_WITHOUT_PYTHON_MODULE("dbusmock", "python3-dbusmock");
  // These take the place of the fixture's jobs: one due today and none overdue, which gives the
  // singular title and urgency 1 instead of 2.
  writeFuture(dir, {futureJob(" 7-22-87", "Renew the passport"),
                    futureJob(" 7-24-87", "Water the plants")});
  SessionBus bus(home);
  ASSERT_TRUE(bus.ready());
  NotificationMock mock(bus, home);
  ASSERT_TRUE(mock.ready()) << "the mock did not come on the bus";
  RemindRun run = remind(bus.address());
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(mock.notifyCalls(),
            std::vector<std::string>{"Notify \"ORVANTE\" 0 \"\" \"1 job comes due today\" "
                                     "\"Renew the passport\" [] {\"urgency\": 1} -1"});
}

TEST_F(Remind, WithoutASessionBusPrintsTheLinesOnceADay) {
  RemindRun first = remind("");
  EXPECT_EQ(first.status, kExitOk) << first.err;
  // Plain text here, so & and < > stay as typed, unlike the body sent to the service.
  EXPECT_EQ(first.out,
            "3 jobs come due today\n"
            "Pay the rent & <the> bills (due 1987-07-20)\n"
            "Renew the passport\n"
            "Caf\xc3\xa9 au lait\n");
  EXPECT_EQ(first.err, "");
  RemindRun again = remind("");
  EXPECT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out + again.err, "");

  // Nothing due: nothing printed.
  writeFuture(dir, {futureJob(" 7-24-87", "Water the plants")});
  // The date is a new one, so the silence comes from having no job due and not from the reminder
  // already given on the 22nd.
  RemindRun nothing = remind("", "07-23-1987");
  EXPECT_EQ(nothing.status, kExitOk) << nothing.err;
  EXPECT_EQ(nothing.out + nothing.err, "");
}

TEST_F(Remind, ABusWithoutANotificationServiceSaysSoOnce) {
  SKIP_WITHOUT_DBUS();
  SessionBus bus(home);
  ASSERT_TRUE(bus.ready());
  RemindRun run = remind(bus.address());
  EXPECT_EQ(run.status, kExitFailure);
  // A bus that was given but has no service is a failure, with no falling back to printing the
  // jobs.
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("orv: no notification service answers on the session bus ("))
      << run.err;
  EXPECT_TRUE(run.err.ends_with("): the reminder was not shown\n")) << run.err;
  // The text in the parentheses is left open, so the two checks above would also pass with several
  // lines between; the count holds the message to one line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(std::filesystem::exists(stateDirectory() + "/reminded"))
      << "what was not shown is not kept as reminded of";
}

}  // namespace
}  // namespace orvante::test
