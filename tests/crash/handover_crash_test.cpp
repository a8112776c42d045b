// A change handed from a shell to the open orv session (an add, a job done,
// an undo, an import), with either side stopped dead at each of its own disk calls in
// turn: once the next start has recovered the data directory, the change is
// made exactly once when the command said it was, never when it said
// nothing was, never twice, and no request is left half taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "shared/store/data_set.h"
#include "shared/store/disk_calls.h"
#include "shared/store/history_file.h"
#include "shared/store/requests.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/command_in_child.h"

namespace orvante::test {
namespace {

constexpr long kMostDiskCalls = 400;  // far more than either side makes
constexpr const char* kJob = "Buy stamps";
constexpr const char* kOtherJob = "Call the printer man";
constexpr const char* kEarlierJob = "Post the letter";

// A change a shell hands over: the data set it starts from, and how many
// times the recovered files show it made (0 or 1; anything else is a job
// lost or a change made twice). kDataDirectory in an argument stands for
// the data directory's path.
constexpr const char* kDataDirectory = "{data}";
struct HandedChange {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const TempDataDir&)> setUp;
  std::function<int(const TempDataDir&)> timesMade;
};

const HandedChange kChanges[] = {
    {"add",
     {"--add", kJob},
     [](const TempDataDir& dir) {
       writeStore(dir, storeWith({"Home"}, {{1, 2, kOtherJob}}));
       writeFuture(dir, {});
     },
     [](const TempDataDir& dir) {
       return timesCurrent(dir, kOtherJob) == 1 ? timesCurrent(dir, kJob) : -1;
     }},
    // Made twice, the job listed second would go into the history as well.
    {"done",
     {"--done", "1"},
     [](const TempDataDir& dir) {
       writeStore(dir, storeWith({"Home"}, {{1, 1, kJob}, {1, 2, kOtherJob}}));
       writeFuture(dir, {});
     },
     [](const TempDataDir& dir) {
       const int made = timesInHistory(dir, kJob);
       const bool once = made + timesCurrent(dir, kJob) == 1;
       return once && timesCurrent(dir, kOtherJob) == 1 ? made : -1;
     }},
    // Made twice, the earlier add would be taken back as well.
    {"undo",
     {"--undo"},
     [](const TempDataDir& dir) {
       writeStore(dir, storeWith({"Home"}, {{1, 2, kOtherJob}}));
       writeFuture(dir, {});
       ASSERT_EQ(orv(dir, {"--add", kEarlierJob}).status, kExitOk);
       ASSERT_EQ(orv(dir, {"--add", kJob}).status, kExitOk);
     },
     [](const TempDataDir& dir) {
       const int left = timesCurrent(dir, kJob);
       return left <= 1 && timesCurrent(dir, kEarlierJob) == 1 ? 1 - left : -1;
     }},
    // An import made twice adds nothing the second time (the UID is known
    // by then): what it checks is that the command's word holds.
    {"import",
     {"--import", std::string(kDataDirectory) + "/tasks.ics"},
     [](const TempDataDir& dir) {
       writeStore(dir, storeWith({"Home"}, {{1, 2, kOtherJob}}));
       writeFuture(dir, {});
       dir.write("tasks.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\n"
                 "UID:phone-1\r\nSUMMARY:" +
                     std::string(kJob) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
     },
     [](const TempDataDir& dir) {
       return timesCurrent(dir, kOtherJob) == 1 ? timesCurrent(dir, kJob) : -1;
     }},
};

// The change's arguments on this data directory.
std::vector<std::string> argumentsOn(const HandedChange& change, const TempDataDir& dir) {
  std::vector<std::string> arguments = change.arguments;
  for (std::string& argument : arguments) {
    if (argument.starts_with(kDataDirectory)) {
      argument.replace(0, std::string_view(kDataDirectory).size(), dir.path());
    }
  }
  return arguments;
}

// The session: the list, then a wait for a key in which it takes the
// request, then its exit. Stopped at disk call stopAt (0: never).
pid_t startSession(const TempDataDir& dir, long stopAt) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv(kLockFdVariable);
    HeadlessBackend backend = backendFor(dir, "<Enter><idle>X");
    stopAtDiskCall(stopAt);
    runProgram(runOrv, backend);
    ::_exit(0);
  }
  return pid;
}

// Whether the session was stopped at its disk call (not run to its end).
bool endedStopped(pid_t session) {
  int status = 0;
  ::waitpid(session, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kStoppedAtDiskCall;
}

// The request files of one kind in the folder.
int requestsEndingIn(const TempDataDir& dir, const std::string& suffix) {
  if (!dir.exists(kRequestFolderName)) return 0;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(kRequestFolderName))) {
    count += entry.path().filename().string().ends_with(suffix);
  }
  return count;
}

bool requestReachedTheFolder(const TempDataDir& dir) {
  return requestsEndingIn(dir, kRequestSuffix) + requestsEndingIn(dir, kTakenSuffix) +
             requestsEndingIn(dir, kAnswerSuffix) >
         0;
}

// What the next start finds: the change once when the command said it made
// it, not at all when it said nothing was; never lost or made twice; no
// request left waiting or taken.
void checkAfterRecovery(const HandedChange& change, const TempDataDir& dir,
                        const ChildCommandResult& said) {
  recoverDataDirectory(dir.prefix());
  const int made = change.timesMade(dir);
  if (!said.stopped && said.status == kExitOk) {
    EXPECT_EQ(made, 1) << said.out;
  } else if (!said.stopped) {
    EXPECT_EQ(made, 0) << said.err;
  }
  EXPECT_TRUE(made == 0 || made == 1) << "made " << made << " times";
  EXPECT_EQ(requestsEndingIn(dir, kTakenSuffix), 0);
  EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
}

TEST(HandoverCrash, TheSessionStoppedAtAnyDiskCallLeavesTheChangeOnceOrNotAtAll) {
  for (const HandedChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    long n = 1;
    int handed = 0;
    for (; n <= kMostDiskCalls; ++n) {
      SCOPED_TRACE("the session stopped at disk call " + std::to_string(n));
      TempDataDir dir;
      change.setUp(dir);
      pid_t session = startSession(dir, n);
      if (!waitUntilOrvHolds(dir.prefix(), session)) {
        // Stopped in its start, before it held the data: nothing to hand to.
        ::waitpid(session, nullptr, 0);
        continue;
      }
      CommandInChild command(dir, argumentsOn(change, dir), CommandInChild::Start::AtOnce);
      bool stopped = endedStopped(session);
      ChildCommandResult said = command.wait();
      EXPECT_FALSE(said.stopped);
      EXPECT_EQ(said.status, kExitOk) << "the session gone, the command makes it: " << said.err;
      handed += said.out.find("handed to the orv session") != std::string::npos;
      checkAfterRecovery(change, dir, said);
      EXPECT_EQ(requestsEndingIn(dir, kRequestSuffix), 0);
      if (!stopped || testing::Test::HasFailure()) break;
    }
    EXPECT_GT(handed, 1) << "the session made the change in some runs";
    EXPECT_LE(n, kMostDiskCalls) << "the session never ran to its end";
  }
}

TEST(HandoverCrash, TheCommandStoppedAtAnyDiskCallLeavesTheChangeOnceOrNotAtAll) {
  for (const HandedChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    long n = 1;
    for (; n <= kMostDiskCalls; ++n) {
      SCOPED_TRACE("the command stopped at disk call " + std::to_string(n));
      TempDataDir dir;
      change.setUp(dir);
      pid_t session = startSession(dir, 0);
      ASSERT_TRUE(waitUntilOrvHolds(dir.prefix(), session));
      CommandInChild command(dir, argumentsOn(change, dir), CommandInChild::Start::AtOnce, n);
      ChildCommandResult said = command.wait();
      // A command stopped before its request was in place leaves the session
      // waiting for one in vain: it is ended where it waits, changing nothing.
      // (A request answered and its answer read leaves no file, but the change.)
      const bool reached = requestReachedTheFolder(dir);
      if (said.stopped && !reached && change.timesMade(dir) == 0) ::kill(session, SIGKILL);
      ::waitpid(session, nullptr, 0);
      checkAfterRecovery(change, dir, said);
      if (reached) {
        EXPECT_EQ(change.timesMade(dir), 1) << "a request in place is made";
      }
      if (!said.stopped || testing::Test::HasFailure()) break;
    }
    EXPECT_GT(n, 3) << "the command made hardly any disk call";
    EXPECT_LE(n, kMostDiskCalls) << "the command never ran to its end";
  }
}

}  // namespace
}  // namespace orvante::test
