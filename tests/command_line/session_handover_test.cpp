// A command of a shell while orv is open on the same data: the session
// takes the change while it waits for a key, saves it and shows it; the
// command prints the session's answer and ends with its status. While
// another program holds the data the command is refused, saying which
// program to leave.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "orv/orv.h"
#include "shared/store/requests.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/command_in_child.h"
#include "tests/support/held_reservation.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

constexpr const char* kHanded = " (handed to the orv session open on this data set)";

void writeDataSet(const TempDataDir& dir) {
  writeStore(dir, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
  writeFuture(dir, {});
}

int timesFuture(const TempDataDir& dir, const std::string& description) {
  FutureFile future = FutureFile::openForReading(dir.file(kFutureFileName));
  future.takeHeader();
  int times = 0;
  for (const FutureJobRecord& record : future.readAllRecords()) {
    times += !record.isDeleted() && record.description == fitDescription(description);
  }
  return times;
}

// The names in the request folder.
std::set<std::string> requestFiles(const TempDataDir& dir) {
  std::set<std::string> names;
  if (!dir.exists(kRequestFolderName)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(kRequestFolderName))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Waits (polling) until a request waits in the folder.
bool requestSubmitted(const TempDataDir& dir) {
  for (int poll = 0; poll < 2000; ++poll) {
    for (const std::string& name : requestFiles(dir)) {
      if (name.ends_with(kRequestSuffix)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The session run with its script, and the command started once the
// session waits where the script snaps "waiting": an earlier wait (the
// menu's, before a key) cannot take it first.
struct Meeting {
  RunOutcome session;
  ChildCommandResult said;
};
Meeting meetWhereWaiting(HeadlessBackend& backend, const TempDataDir& at,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& commandEnvironment = {}) {
  std::optional<CommandInChild> command;
  backend.onSnapshot("waiting", [&] {
    // The command's own environment; the session's is its backend's.
    for (const auto& [name, value] : commandEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
    command.emplace(at, arguments, CommandInChild::Start::AtOnce);
    for (const auto& [name, value] : commandEnvironment) ::unsetenv(name.c_str());
  });
  RunOutcome session = runProgram(runOrv, backend);
  if (!command) {
    ADD_FAILURE() << "the session never waited where the script snaps \"waiting\"";
    return {session, {}};
  }
  return {session, command->wait()};
}

// The session took the request, and the command printed this answer and
// ended with this status (errContains empty: nothing on standard error).
void expectAnswered(const RunOutcome& session, const ChildCommandResult& said, int status,
                    const std::string& out, const std::string& errContains) {
  EXPECT_EQ(session.status, kExitOk);
  EXPECT_FALSE(session.scriptEnded) << "the session never took the request";
  EXPECT_EQ(said.status, status) << said.err;
  EXPECT_EQ(said.out, out);
  if (errContains.empty()) {
    EXPECT_EQ(said.err, "");
  } else {
    EXPECT_NE(said.err.find(errContains), std::string::npos) << said.err;
  }
}

class SessionHandover : public testing::Test {
 protected:
  SessionHandover() {
    ::unsetenv(kLockFdVariable);
    writeDataSet(dir);
  }
  TempDataDir dir;
};

struct HandedCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;          // the whole standard output
  std::string errContains;  // empty: nothing on standard error
  const char* current;      // in CURDAT.OVT once and on the list, or nullptr
  const char* future;       // in FUTDAT.OVT once, or nullptr
};

// The session lists the jobs, then waits for a key while the command, in
// another process, hands it the change; the list drawn next is the one
// that follows the change.
TEST_F(SessionHandover, TheOpenSessionMakesTheChangeAndTheCommandSaysSo) {
  const std::vector<HandedCase> cases = {
      {"a current job",
       {"--add", "Call the plumber", "--function", "Home", "--priority", "B"},
       kExitOk,
       std::string("Added a current job, priority B, function Home: Call the plumber") + kHanded +
           "\n",
       "",
       "Call the plumber",
       nullptr},
      {"a future job",
       {"--add", "Renew the passport", "--due", "1987-08-01"},
       kExitOk,
       std::string("Added a one-time future job for 1987-08-01, function none: Renew the "
                   "passport") +
           kHanded + "\n",
       "",
       nullptr,
       "Renew the passport"},
      {"a refusal",
       {"--add", "Mow", "--function", "Garden"},
       kExitUsage,
       "",
       "orv: --function: there is no function 'Garden'; the functions are: Home",
       nullptr,
       nullptr},
  };
  for (const HandedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir at;
    writeDataSet(at);
    HeadlessBackend backend = backendFor(at, "<Enter><snap:waiting><idle><snap:after>X");
    auto [session, said] = meetWhereWaiting(backend, at, c.arguments);

    expectAnswered(session, said, c.status, c.out, c.errContains);
    const TextPage& after = backend.snapshot("after");
    EXPECT_TRUE(screenContains(after, "Water the plants")) << dump(after);
    if (c.current != nullptr) {
      EXPECT_TRUE(screenContains(after, c.current)) << dump(after);
      EXPECT_EQ(timesCurrent(at, c.current), 1);
    }
    if (c.future != nullptr) {
      EXPECT_EQ(timesFuture(at, c.future), 1);
    }
    EXPECT_EQ(timesCurrent(at, "Mow"), 0);
    EXPECT_EQ(requestFiles(at), std::set<std::string>{}) << "every request answered and read";
  }
}

// The two jobs of the table below: 1 and 2 on the list, by priority.
void writeTwoJobs(const TempDataDir& dir) {
  writeStore(dir, storeWith({"Home"}, {{1, 2, "Water the plants"}, {1, 3, "Pay the rent"}}));
  writeFuture(dir, {});
}

struct SessionCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;          // the whole standard output
  std::string errContains;  // empty: nothing on standard error
  // Made before the session starts (a listing, a change to undo).
  std::function<void(const TempDataDir&)> before = {};
  std::vector<const char*> listed = {};     // on the list drawn next, each once in CURDAT.OVT
  std::vector<const char*> notListed = {};  // neither on that list nor in CURDAT.OVT
  std::function<void(const TempDataDir&)> files = {};  // what else the files hold
};

// Every command that changes jobs, handed to the session while it waits on
// its list: its answer, the files, and the list drawn next. A refusal is
// the command's own, and writes nothing.
TEST_F(SessionHandover, EveryChangingCommandIsMadeByTheSessionAndShownOnItsList) {
  auto handed = [](const std::string& line) { return line + kHanded + "\n"; };
  const std::vector<SessionCase> cases = {
      {"done",
       {"--done", "1"},
       kExitOk,
       handed("Into the history, completed 1987-07-22: Water the plants"),
       "",
       {},
       {"Pay the rent"},
       {"Water the plants"},
       [](const TempDataDir& at) { EXPECT_EQ(timesInHistory(at, "Water the plants"), 1); }},
      {"delete",
       {"--delete", "2"},
       kExitOk,
       handed("Deleted: Pay the rent"),
       "",
       {},
       {"Water the plants"},
       {"Pay the rent"},
       [](const TempDataDir& at) { EXPECT_EQ(timesInHistory(at, "Pay the rent"), 0); }},
      {"edit",
       {"--edit", "1", "--text", "Water the roses", "--priority", "A"},
       kExitOk,
       handed("Edited a current job, priority A, function Home: Water the roses"),
       "",
       {},
       {"Water the roses", "Pay the rent"},
       {"Water the plants"}},
      {"defer",
       {"--defer", "2", "--due", "1987-08-01"},
       kExitOk,
       handed("Deferred to a one-time future job for 1987-08-01, function Home: Pay the rent"),
       "",
       {},
       {"Water the plants"},
       {"Pay the rent"},
       [](const TempDataDir& at) { EXPECT_EQ(timesFuture(at, "Pay the rent"), 1); }},
      {"new function",
       {"--new-function", "Garden"},
       kExitOk,
       handed("Named a new function: Garden"),
       "",
       {},
       {"Water the plants", "Pay the rent"},
       {},
       [](const TempDataDir& at) {
         CurrentJobs jobs = loadCurrentJobs(at.file(kCurrentFileName));
         EXPECT_EQ(jobs.functionName(2), "Garden");
       }},
      {"undo of a shell's add",
       {"--undo"},
       kExitOk,
       handed("took back: 'Buy stamps' added"),
       "",
       [](const TempDataDir& at) {
         ASSERT_EQ(orv(at, {"--add", "Buy stamps"}).status, kExitOk);
       },
       {"Water the plants", "Pay the rent"},
       {"Buy stamps"}},
      {"a job number past the list",
       {"--done", "3"},
       kExitUsage,
       "",
       "orv: there is no job 3: the list has 2 jobs"},
      {"a stale job number",
       {"--delete", "1"},
       kExitUsage,
       "",
       "list again",
       [](const TempDataDir& at) {
         ASSERT_EQ(orv(at, {"--list"}).status, kExitOk);
         writeStore(at, storeWith({"Home"}, {{1, 2, "Feed the cat"}, {1, 3, "Pay the rent"}}));
       }},
      {"an unknown function",
       {"--edit", "1", "--function", "Garden"},
       kExitUsage,
       "",
       "orv: --function: there is no function 'Garden'; the functions are: Home"},
      {"a day not after today",
       {"--defer", "1", "--due", "1987-07-01"},
       kExitUsage,
       "",
       "a job is deferred to a day after today, and 1987-07-01 is not"},
      {"a name taken",
       {"--new-function", "home"},
       kExitUsage,
       "",
       "there is a function Home already"},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir at;
    writeTwoJobs(at);
    if (c.before) c.before(at);
    const std::string before = dataFiles(at);
    HeadlessBackend backend = backendFor(at, "<Enter><snap:waiting><idle><snap:after>X");
    auto [session, said] = meetWhereWaiting(backend, at, c.arguments);

    expectAnswered(session, said, c.status, c.out, c.errContains);
    if (c.status != kExitOk) {
      EXPECT_EQ(dataFiles(at), before) << "a refusal writes nothing";
      EXPECT_FALSE(at.exists(kRequestsMadeFileName));
    }
    const TextPage& after = backend.snapshot("after");
    for (const char* job : c.listed) {
      EXPECT_TRUE(screenContains(after, job)) << job << "\n" << dump(after);
      EXPECT_EQ(timesCurrent(at, job), 1) << job;
    }
    for (const char* job : c.notListed) {
      EXPECT_FALSE(screenContains(after, job)) << job << "\n" << dump(after);
      EXPECT_EQ(timesCurrent(at, job), 0) << job;
    }
    if (c.files) c.files(at);
    EXPECT_EQ(requestFiles(at), std::set<std::string>{}) << "every request answered and read";
  }
}

// On the menu, the session takes the change as well; the menu drawn again
// is the one it showed.
TEST_F(SessionHandover, OnTheMenuTheChangeIsTakenAndTheMenuStaysAsItWas) {
  CommandInChild command(dir, {"--add", "Call the plumber"});
  HeadlessBackend backend = backendFor(dir, "<snap:before><idle><snap:after><Enter><snap:list>X");
  RunOutcome session = runProgram(runOrv, backend);
  ChildCommandResult said = command.wait();
  EXPECT_EQ(session.status, kExitOk);
  EXPECT_EQ(said.status, kExitOk) << said.err;
  EXPECT_EQ(dump(backend.snapshot("after")), dump(backend.snapshot("before")));
  EXPECT_TRUE(screenContains(backend.snapshot("list"), "Call the plumber"));
  EXPECT_EQ(timesCurrent(dir, "Call the plumber"), 1);
}

// The other waits for a command take the change too: the help window (the
// list drawn once it closes shows it), the future-jobs menu, and the
// future-jobs list, drawn afresh with the job handed over. The command
// starts once the session waits there ("waiting"), so that no earlier wait
// takes it.
TEST_F(SessionHandover, TheHelpAndTheFutureScreensTakeTheChangeWhileTheyWait) {
  const FutureJobRecord renew{"08-01-87", kNoFunction, "07-20-87",
                              fitDescription("Renew the passport"), kOneTime};
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* script;
    const char* shown;  // on the screen snapped as "after"
  } waits[] = {
      {"the help window",
       {"--add", "Call the plumber"},
       "<Enter>?<snap:waiting><idle>Z<snap:after>X",
       "Call the plumber"},
      {"the future-jobs menu",
       {"--add", "Call the plumber"},
       "F<snap:waiting><idle><Esc><Enter><snap:after>X",
       "Call the plumber"},
      {"the future-jobs list",
       {"--add", "Buy a kite", "--due", "1987-09-01"},
       "F<Enter><snap:waiting><idle><snap:after><Esc>X",
       "Buy a kite"},
  };
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.name);
    TempDataDir at;
    writeStore(at, storeWith({"Home"}, {{1, 2, "Water the plants"}}));
    writeFuture(at, {renew});
    HeadlessBackend backend = backendFor(at, wait.script);
    auto [session, said] = meetWhereWaiting(backend, at, wait.arguments);
    EXPECT_EQ(session.status, kExitOk);
    EXPECT_FALSE(session.scriptEnded) << "the session never took the request";
    EXPECT_EQ(said.status, kExitOk) << said.err;
    EXPECT_NE(said.out.find(kHanded), std::string::npos) << said.out;
    EXPECT_TRUE(screenContains(backend.snapshot("after"), wait.shown))
        << dump(backend.snapshot("after"));
    EXPECT_EQ(requestFiles(at), std::set<std::string>{});
  }
}

// A merge from a shell is made by the session, with the vdir the command
// names: the session's job goes out to it.
TEST_F(SessionHandover, ASyncIsMadeByTheSessionWithTheCommandsVdir) {
  TempDataDir vdir;
  HeadlessBackend backend = backendFor(dir, "<Enter><snap:waiting><idle>X");
  auto [session, said] =
      meetWhereWaiting(backend, dir, {"--sync"}, {{"ORVANTE_VDIR", vdir.path()}});
  EXPECT_EQ(session.status, kExitOk);
  EXPECT_EQ(said.status, kExitOk) << said.err;
  EXPECT_NE(said.out.find(": 0 brought in, 1 sent out, 0 completed"), std::string::npos)
      << said.out;
  EXPECT_TRUE(said.out.ends_with(std::string(kHanded) + "\n")) << said.out;
  int items = 0;
  for (const auto& entry : std::filesystem::directory_iterator(vdir.path())) {
    items += entry.path().extension() == ".ics";
  }
  EXPECT_EQ(items, 1);
  EXPECT_EQ(requestFiles(dir), std::set<std::string>{});
}

// An import is made by the session from the file the command names, given
// relative to the command's own directory; its to-dos keep their UIDs, so
// that the same file imported again, with no session, adds nothing.
TEST_F(SessionHandover, AnImportIsMadeByTheSessionAndKeepsItsIdentities) {
  TempDataDir elsewhere;
  elsewhere.write("tasks.ics",
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                  "BEGIN:VTODO\r\nUID:phone-7\r\nSUMMARY:Call the plumber\r\n"
                  "PRIORITY:1\r\nEND:VTODO\r\n"
                  "BEGIN:VTODO\r\nUID:phone-8\r\nSUMMARY:Sort the receipts\r\n"
                  "STATUS:COMPLETED\r\nCOMPLETED:19870720T100000Z\r\nEND:VTODO\r\n"
                  "END:VCALENDAR\r\n");
  const std::string file = elsewhere.file("tasks.ics");
  const std::string ourDirectory = std::filesystem::current_path().string();
  HeadlessBackend backend = backendFor(dir, "<Enter><snap:waiting><idle><snap:after>X");
  std::optional<CommandInChild> command;
  backend.onSnapshot("waiting", [&] {
    std::filesystem::current_path(elsewhere.path());
    command.emplace(dir, std::vector<std::string>{"--import", "tasks.ics"},
                    CommandInChild::Start::AtOnce);
    std::filesystem::current_path(ourDirectory);
  });
  RunOutcome session = runProgram(runOrv, backend);
  ASSERT_TRUE(command);
  ChildCommandResult said = command->wait();
  EXPECT_EQ(session.status, kExitOk);
  EXPECT_FALSE(session.scriptEnded) << "the session never took the request";
  EXPECT_EQ(said.status, kExitOk) << said.err;
  EXPECT_EQ(said.out, "Imported from " + file +
                          " (an iCalendar file): 1 current job, 0 future jobs, 1 into the "
                          "history; 0 already there, 0 skipped." +
                          kHanded + "\n");
  EXPECT_TRUE(screenContains(backend.snapshot("after"), "Call the plumber"))
      << dump(backend.snapshot("after"));
  EXPECT_EQ(timesCurrent(dir, "Call the plumber"), 1);
  EXPECT_EQ(timesInHistory(dir, "Sort the receipts"), 1);
  EXPECT_EQ(requestFiles(dir), std::set<std::string>{});

  const std::string before = dataFiles(dir);
  CommandResult again = orv(dir, {"--import", file});
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_NE(again.out.find("0 current jobs, 0 future jobs, 0 into the history; 2 already there"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(dataFiles(dir), before);
}

// A session that ends before it takes the request: the command withdraws
// it and adds the job itself, under the reservation it can take now.
TEST_F(SessionHandover, ASessionGoneBeforeItTookTheRequestLeavesTheChangeToTheCommand) {
  HeldReservation session(dir.prefix(), SuiteProgram::Orv);
  ASSERT_TRUE(session.held());
  CommandInChild command(dir, {"--add", "Call the plumber"}, CommandInChild::Start::AtOnce);
  ASSERT_TRUE(requestSubmitted(dir));
  session.letGo();
  ChildCommandResult said = command.wait();
  EXPECT_EQ(said.status, kExitOk) << said.err;
  EXPECT_EQ(said.out, "Added a current job, priority E, function none: Call the plumber\n");
  EXPECT_EQ(timesCurrent(dir, "Call the plumber"), 1);
  EXPECT_EQ(requestFiles(dir), std::set<std::string>{});
}

// A session that holds the data but takes nothing (stopped with Ctrl-Z, or
// in a question of its own): the command withdraws its request at the time
// limit, and nothing is changed.
TEST_F(SessionHandover, ARequestNotTakenInTimeIsWithdrawnAndNothingChanges) {
  HeldReservation session(dir.prefix(), SuiteProgram::Orv);
  ASSERT_TRUE(session.held());
  const std::string before = dir.read(kCurrentFileName);
  CommandResult said = orv(dir, {"--add", "Call the plumber"});
  EXPECT_EQ(said.status, kExitFailure);
  EXPECT_NE(said.err.find("did not take the change within 10 seconds"), std::string::npos)
      << said.err;
  EXPECT_NE(said.err.find("Nothing was changed"), std::string::npos) << said.err;
  EXPECT_EQ(said.out, "");
  EXPECT_EQ(requestFiles(dir), std::set<std::string>{});
  EXPECT_EQ(dir.read(kCurrentFileName), before);
}

// Another program of the suite holding the data: refused as ever, and the
// message says which program to leave; a holder that names none (a command
// of a shell) is refused as before.
TEST_F(SessionHandover, WhileAnotherProgramHoldsTheDataTheCommandSaysWhichToLeave) {
  struct Holder {
    std::optional<SuiteProgram> program;
    const char* says;  // nullptr: no program named
  };
  const Holder holders[] = {
      {SuiteProgram::Orvhist, "leave orvhist, and give the command again"},
      {SuiteProgram::Orvseq, "leave orvseq"},
      {SuiteProgram::Orvfix, "orvfix has it open"},
      {std::nullopt, nullptr},
  };
  const std::string before = dir.read(kCurrentFileName) + dir.read(kFutureFileName);
  TempDataDir vdir;
  ::setenv("ORVANTE_VDIR", vdir.path().c_str(), 1);
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.says != nullptr ? holder.says : "no program named");
    HeldReservation other(dir.prefix(), holder.program);
    ASSERT_TRUE(other.held());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add", "x"}, std::vector<std::string>{"--sync"}}) {
      CommandResult said = runCommandLine(dir, Program::Orv, args);
      EXPECT_EQ(said.status, kExitFailure);
      EXPECT_NE(said.err.find("is in use by another ORVANTE program"), std::string::npos)
          << said.err;
      if (holder.says != nullptr) {
        EXPECT_NE(said.err.find(holder.says), std::string::npos) << said.err;
      } else {
        EXPECT_EQ(said.err.find("leave"), std::string::npos) << said.err;
      }
    }
    EXPECT_EQ(requestFiles(dir), std::set<std::string>{}) << "nothing handed to a program but orv";
  }
  ::unsetenv("ORVANTE_VDIR");
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), before);
}

}  // namespace
}  // namespace orvante::test
