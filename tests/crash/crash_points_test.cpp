// A crash at every disk call: each scenario runs in a child process that is
// stopped dead (no clean-up, no destructor) at its Nth call that changes the
// disk, for every N up to the run's last call; then what the next start of a
// program does (the recovery of the data directory) runs, and the files must
// hold every job exactly once, each recurring job on its next date, and no
// working copy or journal left behind.
//
// The fault column: the same scenarios with each disk call in turn failing
// (the 1st open, the 2nd open ..., the 1st write ...), once with ENOSPC and
// once with EIO. The program must say which file and why, end or go on as it
// does on such a failure (never die of it), and leave the same files a crash
// there would.
//
// The power-cut column: the same stops, with what had not been flushed by
// then lost (see simulatePowerCut), for each kind of file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "orv/cli/orv_command_line.h"
#include "orv/orv.h"
#include "orvseq/orvseq.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/disk_calls.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"
#include "tests/crash/failures_so_far.h"
#include "tests/orvseq/sequencer_fixture.h"
#include "tests/support/child_pipe.h"
#include "tests/support/future_fixture.h"
#include "tests/support/history_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

constexpr long kMostDiskCalls = 400;  // far more than any scenario makes
constexpr int kFaults[] = {ENOSPC, EIO};

// What the files hold once the next start has recovered them.
struct Files {
  CurrentJobs jobs;
  std::vector<FutureJobRecord> future;  // live records only
  std::vector<HistoryRecord> history;
  std::string store, futureBytes;
};

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int timesCurrent(const Files& files, const std::string& description) {
  int times = 0;
  for (int slot = 1; slot <= files.jobs.count; ++slot) {
    times += trimmed(files.jobs.job(slot).description) == description;
  }
  return times;
}

std::vector<FutureJobRecord> liveFuture(const Files& files, const std::string& description) {
  std::vector<FutureJobRecord> found;
  for (const FutureJobRecord& record : files.future) {
    if (trimmed(record.description) == description) found.push_back(record);
  }
  return found;
}

int timesInHistory(const Files& files, const std::string& description) {
  int times = 0;
  for (const HistoryRecord& record : files.history)
    times += trimmed(record.description) == description;
  return times;
}

Files readFiles(const TempDataDir& dir) {
  Files files;
  files.store = dir.read("CURDAT.OVT");
  files.futureBytes = dir.read("FUTDAT.OVT");
  files.jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  FutureFile future = FutureFile::openForReading(dir.file("FUTDAT.OVT"));
  future.takeHeader();
  for (const FutureJobRecord& record : future.readAllRecords()) {
    if (!record.isDeleted() && !record.description.empty()) files.future.push_back(record);
  }
  if (dir.exists("HISTORY.OVT")) {
    HistoryFile history = HistoryFile::openForViewing(dir.file("HISTORY.OVT"));
    for (int n = 2; n <= history.lastRecord(); ++n) files.history.push_back(history.readRecord(n));
  }
  return files;
}

// ORVJOBS.IDS never disagrees with the files it describes: each line's
// record is the one it was written for (a future record deleted in place may
// keep its old line, which then matches nothing).
void checkIdentitiesAgree(const TempDataDir& dir) {
  if (!dir.exists("ORVJOBS.IDS")) return;
  std::optional<JobIds> ids = decodeJobIds(dir.read("ORVJOBS.IDS"));
  ASSERT_TRUE(ids) << "ORVJOBS.IDS is damaged";
  CurrentJobs jobs = loadCurrentJobs(dir.file("CURDAT.OVT"));
  for (const JobIdLine& line : ids->current) {
    ASSERT_LE(line.place, jobs.count) << line.id;
    const JobRecord& job = jobs.job(line.place);
    EXPECT_EQ(line.print, recordPrint(job.enteredDate, job.description)) << line.id;
  }
  FutureFile future = FutureFile::openForReading(dir.file("FUTDAT.OVT"));
  future.takeHeader();
  std::vector<FutureJobRecord> records = future.readAllRecords();
  for (const JobIdLine& line : ids->future) {
    ASSERT_LT(line.place, static_cast<int>(records.size())) << line.id;
    const FutureJobRecord& record = records[static_cast<std::size_t>(line.place)];
    if (record.isDeleted()) continue;
    EXPECT_EQ(line.print, recordPrint(record.enteredDate, record.description)) << line.id;
  }
  if (ids->history.empty()) return;
  HistoryFile history = HistoryFile::openForViewing(dir.file("HISTORY.OVT"));
  for (const JobIdLine& line : ids->history) {
    ASSERT_LE(line.place, history.lastRecord()) << line.id;
    HistoryRecord record = history.readRecord(line.place);
    EXPECT_EQ(line.print, recordPrint(record.date, record.description)) << line.id;
  }
}

struct Scenario {
  const char* name;
  std::function<int(Console&)> program;
  const char* keys;
  std::function<void(const TempDataDir&)> setUp;
  // The invariants of the files after a crash anywhere (and after none).
  std::function<void(const Files&)> check;
};

const FixtureFutureJob kWeekly{" 7-15-87", 16, " 6- 1-87", "Water the plants", 2};
const FixtureFutureJob kOnce{" 7-20-87", 16, " 6- 1-87", "Renew the passport", 1};
const FixtureFutureJob kLater{" 8- 1-87", 16, " 6- 1-87", "Clean the pond", 1};

void writeStoreAndFuture(const TempDataDir& dir, const std::vector<std::string>& records) {
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", futureFile(records.empty() ? "12-31-99" : " 7-15-87",
                                     records.empty() ? 0 : 2, 0, records));
  dir.write("HISTORY.OVT", historyHeaderBytes(1));
}

// The weekly job of July 15 was due on the 15th and the 22nd: each time it
// came in, it moved on a week; the one-time job came in once or is still due.
void checkBroughtIn(const Files& files) {
  std::vector<FutureJobRecord> weekly = liveFuture(files, "Water the plants");
  ASSERT_EQ(weekly.size(), 1u) << "the weekly job keeps one record";
  const std::vector<std::string> steps = {" 7-15-87", " 7-22-87", " 7-29-87"};
  auto step = std::find(steps.begin(), steps.end(), weekly[0].effectiveDate);
  ASSERT_NE(step, steps.end()) << weekly[0].effectiveDate;
  EXPECT_EQ(timesCurrent(files, "Water the plants"), step - steps.begin())
      << "entered once for every step its record moved on";
  EXPECT_EQ(timesCurrent(files, "Renew the passport") +
                static_cast<int>(liveFuture(files, "Renew the passport").size()),
            1);
  EXPECT_EQ(timesCurrent(files, "Call the printer man"), 1);
}

void checkRemovedIntoHistory(const Files& files) {
  EXPECT_EQ(
      timesCurrent(files, "Call the printer man") + timesInHistory(files, "Call the printer man"),
      1);
}

void checkDeferred(const Files& files) {
  EXPECT_EQ(timesCurrent(files, "Call the printer man") +
                static_cast<int>(liveFuture(files, "Call the printer man").size()),
            1);
}

void checkFutureIntoHistory(const Files& files) {
  EXPECT_EQ(static_cast<int>(liveFuture(files, "Clean the pond").size()) +
                timesInHistory(files, "Clean the pond"),
            1);
}

// orv --undo as a scenario's program: its output is what the run leaves to
// be printed.
int runUndo(Console& console) {
  std::ostringstream out, err;
  CommandContext context{dataPrefix(console.environmentLookup()).prefix,
                         console.systemDate(),
                         console.systemTime(),
                         "19870722T100000Z",
                         out,
                         err};
  int status = runOrvCommandLine(std::vector<std::string>{"--undo"}, context);
  console.setExitMessage(out.str() + err.str());
  return status;
}

// The removal into the history made by a whole run first, for an undo.
void removeIntoTheHistory(const TempDataDir& dir) {
  writeStoreAndFuture(dir, {});
  HeadlessBackend backend = backendFor(dir, "<Enter>4<Enter>HX");
  runProgram(runOrv, backend);
  forgetHandedOverReservation();
}

void checkAdded(const Files& files) {
  EXPECT_LE(timesCurrent(files, "Buy stamps"), 1);
  EXPECT_EQ(timesCurrent(files, "Call the printer man"), 1);
}

// orv --done 1 from a shell prompt on the data directory the console's CAL
// names; what it said is left as the run's last message.
int doneFromTheShell(Console& console) {
  std::ostringstream out, err;
  CommandContext context{console.lookupEnvironment("CAL").value_or(""),
                         console.systemDate(),
                         console.systemTime(),
                         "19870722T100000Z",
                         out,
                         err};
  int status = runOrvCommandLine(std::vector<std::string>{"--done", "1"}, context);
  console.setExitMessage(out.str() + err.str());
  return status;
}

std::vector<Scenario> scenarios() {
  return {
      {"jobs brought in at start-up", runOrv, "abcX",
       [](const TempDataDir& dir) {
         writeStoreAndFuture(dir, {futureRecord(kWeekly), futureRecord(kOnce)});
       },
       checkBroughtIn},
      {"a removal into the history", runOrv, "<Enter>4<Enter>HX",
       [](const TempDataDir& dir) { writeStoreAndFuture(dir, {}); }, checkRemovedIntoHistory},
      {"a deferral", runOrv, "<Enter>5<Enter><Enter>yX",
       [](const TempDataDir& dir) { writeStoreAndFuture(dir, {}); }, checkDeferred},
      {"a future job removed into the history", runOrv, "F4<Enter>HX",
       [](const TempDataDir& dir) { writeStoreAndFuture(dir, {futureRecord(kLater)}); },
       checkFutureIntoHistory},
      {"the save after an add", runOrv, "2Buy stamps<Enter><Esc>cX",
       [](const TempDataDir& dir) { writeStoreAndFuture(dir, {}); }, checkAdded},
      {"orv --done from the shell", doneFromTheShell, "",
       [](const TempDataDir& dir) { writeStoreAndFuture(dir, {}); }, checkRemovedIntoHistory},
      // The job is current again (undone) or stays in the history, once.
      {"an undo of a removal into the history", runUndo, "", removeIntoTheHistory,
       checkRemovedIntoHistory},
  };
}

// Runs the scenario in a child stopped at disk call n (0: never), with what
// was not flushed lost there when a power cut is chosen; true when it was
// stopped there, false when it ran to its end first.
bool stoppedAt(const Scenario& scenario, const TempDataDir& dir, long n,
               std::optional<PowerCutKind> powerCut = std::nullopt) {
  pid_t pid = ::fork();
  if (pid == 0) {
    forgetHandedOverReservation();
    HeadlessBackend backend = backendFor(dir, scenario.keys);
    if (powerCut) simulatePowerCut(*powerCut);
    stopAtDiskCall(n);
    runProgram(scenario.program, backend);
    if (powerCut) cutPowerNow();  // the power fails once the run is over
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the run died otherwise than stopped";
  return WIFEXITED(status) && WEXITSTATUS(status) == kStoppedAtDiskCall;
}

const std::set<std::string> kDataFiles = {"CURDAT.OVT",  "FUTDAT.OVT",  "HISTORY.OVT",
                                          "HISTARK.OVT", "ORVANTE.LCK", "ORVJOBS.IDS",
                                          "ORVUNDO.LOG"};

std::set<std::string> leftOver(const TempDataDir& dir) {
  std::set<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (!kDataFiles.contains(name)) others.insert(name);
  }
  return others;
}

// A backend that keeps the text of every page the program showed, so that a
// message shown for a moment is read too.
class RecordingBackend : public HeadlessBackend {
 public:
  void present(TextPage& page) override {
    HeadlessBackend::present(page);
    record(page);
  }
  Key nextKey(const TextPage& page) override {
    record(page);
    return HeadlessBackend::nextKey(page);
  }
  // Each page that differed from the one before, its rows joined by spaces
  // (a message wrapped over rows reads as one line).
  const std::string& shown() const { return shown_; }

 private:
  void record(const TextPage& page) {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) text += rowOf(page, row) + " ";
    if (text != last_) shown_ += text + "\n";
    last_ = std::move(text);
  }

  std::string shown_;
  std::string last_;
};

struct FaultRun {
  bool failed = false;  // the chosen call was reached, and failed
  std::string shown;    // every page shown, and the message left at the end
};

// Runs the scenario in a child whose nth call of the kind fails with err; the
// child reports through a pipe whether the call was reached and what it
// showed.
FaultRun runWithFault(const Scenario& scenario, const TempDataDir& dir, DiskCall call, long nth,
                      int err) {
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    forgetHandedOverReservation();
    RecordingBackend backend;
    backend.setEnv("CAL", dir.prefix());
    backend.keys(scenario.keys);
    failDiskCall(call, nth, err);
    RunOutcome outcome = runProgram(scenario.program, backend);
    writeAll(report[1], (diskCallFailed() ? "1" : "0") + backend.shown() + outcome.exitMessage);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text = readAll(report[0]);
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run died of the failure (status " << status << ")";
  if (text.empty()) return {};
  return FaultRun{text[0] == '1', text.substr(1)};
}

// How far before the cause the file it is about may be named: "path: cannot
// create its new copy (cause)", or a sentence about the file and then that.
constexpr std::size_t kMessageReach = 160;

// Whether the text names a file of the data directory (or the directory
// itself) and, right after it, the cause of the failure.
bool namesFileAndCause(const std::string& shown, const TempDataDir& dir, int err) {
  const std::string cause = std::string("(") + std::strerror(err) + ")";
  for (std::size_t at = shown.find(cause); at != std::string::npos;
       at = shown.find(cause, at + 1)) {
    std::size_t from = at > kMessageReach ? at - kMessageReach : 0;
    if (shown.substr(from, at - from).find(dir.path()) != std::string::npos) return true;
  }
  return false;
}

std::string faultName(DiskCall call, long nth, int err) {
  return "call " + std::to_string(nth) + " of " + std::string(diskCallName(call)) +
         " failing with " + std::strerror(err);
}

// Every disk call of the scenario's run in turn failing with each fault:
// the message, then the files the next start finds, as checkFiles wants
// them. The one failure a program may keep to itself is an open it makes
// again when it needs the file (orv opens the history ahead): the files are
// then those of a run without a fault. Returns the number of faults made;
// stops at the first that went wrong.
int checkEveryFault(const Scenario& scenario,
                    const std::function<void(const TempDataDir&)>& checkFiles) {
  TempDataDir cleanRun;
  scenario.setUp(cleanRun);
  EXPECT_FALSE(stoppedAt(scenario, cleanRun, 0));
  recoverDataDirectory(cleanRun.prefix());
  const std::map<std::string, std::string> clean = dataFilesOf(cleanRun);
  int made = 0;
  for (DiskCall call : kDiskCallKinds) {
    for (int err : kFaults) {
      for (long nth = 1; nth <= kMostDiskCalls; ++nth) {
        SCOPED_TRACE(faultName(call, nth, err));
        TempDataDir dir;
        scenario.setUp(dir);
        FaultRun run = runWithFault(scenario, dir, call, nth, err);
        if (!run.failed) break;  // the run makes fewer such calls
        ++made;
        bool told = namesFileAndCause(run.shown, dir, err);
        recoverDataDirectory(dir.prefix());  // what the next start does first
        EXPECT_EQ(leftOver(dir), std::set<std::string>{});
        if (!told) {
          EXPECT_EQ(call, DiskCall::Open) << "a failure not told of:\n" << run.shown;
          EXPECT_EQ(dataFilesOf(dir), clean)
              << "a failure neither told of nor got over; the run showed:\n"
              << run.shown;
        }
        checkFiles(dir);
        if (testing::Test::HasFailure()) return made;
      }
    }
  }
  return made;
}

// Every stop of the scenario's run, then the next start's recovery and the
// scenario's invariants; stops at the first stop that went wrong.
void checkEveryStop(const Scenario& scenario, std::optional<PowerCutKind> powerCut) {
  const int failuresBefore = failuresSoFar();
  long n = 1;
  for (; n <= kMostDiskCalls; ++n) {
    SCOPED_TRACE("stopped at disk call " + std::to_string(n));
    TempDataDir dir;
    scenario.setUp(dir);
    bool stopped = stoppedAt(scenario, dir, n, powerCut);
    recoverDataDirectory(dir.prefix());  // what the next start does first
    EXPECT_EQ(leftOver(dir), std::set<std::string>{});
    scenario.check(readFiles(dir));
    checkIdentitiesAgree(dir);
    if (!stopped || failuresSoFar() > failuresBefore) break;
  }
  if (failuresSoFar() > failuresBefore) return;
  EXPECT_GT(n, 3) << "the scenario made hardly any disk call";
  EXPECT_LE(n, kMostDiskCalls) << "the scenario never ran to its end";
}

TEST(CrashPoints, EveryJobExactlyOnceAfterACrashAtAnyDiskCall) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    checkEveryStop(scenario, std::nullopt);
  }
}

// The power-cut column: the same stops, with all that was not flushed there
// lost, as each kind of file system loses it.
TEST(CrashPoints, EveryJobExactlyOnceAfterAPowerCutAtAnyDiskCall) {
  for (PowerCutKind powerCut : kPowerCutKinds) {
    SCOPED_TRACE(powerCutName(powerCut));
    for (const Scenario& scenario : scenarios()) {
      SCOPED_TRACE(scenario.name);
      checkEveryStop(scenario, powerCut);
    }
  }
}

TEST(CrashPoints, EveryJobExactlyOnceWhenAnyDiskCallFails) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    int made = checkEveryFault(scenario, [&](const TempDataDir& dir) {
      scenario.check(readFiles(dir));
      checkIdentitiesAgree(dir);
    });
    EXPECT_GT(made, 3) << "the scenario made hardly any disk call";
  }
}

// The run that is not stopped does what the scenario is for.
TEST(CrashPoints, EachScenarioRunToItsEndMakesItsChange) {
  const std::vector<Scenario> all = scenarios();
  const std::vector<std::function<void(const Files&)>> done = {
      [](const Files& f) { EXPECT_EQ(timesCurrent(f, "Water the plants"), 2); },
      [](const Files& f) { EXPECT_EQ(timesInHistory(f, "Call the printer man"), 1); },
      [](const Files& f) { EXPECT_EQ(liveFuture(f, "Call the printer man").size(), 1u); },
      [](const Files& f) { EXPECT_EQ(timesInHistory(f, "Clean the pond"), 1); },
      [](const Files& f) { EXPECT_EQ(timesCurrent(f, "Buy stamps"), 1); },
      [](const Files& f) { EXPECT_EQ(timesInHistory(f, "Call the printer man"), 1); },
      [](const Files& f) {
        EXPECT_EQ(timesCurrent(f, "Call the printer man"), 1);
        EXPECT_EQ(timesInHistory(f, "Call the printer man"), 0);
      },
  };
  ASSERT_EQ(all.size(), done.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].name);
    TempDataDir dir;
    all[i].setUp(dir);
    EXPECT_FALSE(stoppedAt(all[i], dir, 0));
    done[i](readFiles(dir));
  }
}

// Every entry of the directory as the disk has it: its bytes, its inode
// and the time it was last changed.
using Untouched = std::tuple<std::string, ino_t, long, long>;

std::map<std::string, Untouched> untouchedState(const TempDataDir& dir) {
  std::map<std::string, Untouched> state;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0) << name;
    state[name] = {dir.read(name), st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  return state;
}

// A session that changes nothing (nothing due, no vdir, X at once) makes no
// call that changes the disk: every file keeps its bytes, its inode and its
// time of change, and nothing is flushed.
TEST(CrashPoints, ASessionThatChangesNothingLeavesEveryFileUntouched) {
  forgetHandedOverReservation();
  TempDataDir dir;
  writeStoreAndFuture(dir, {futureRecord(kLater)});
  HeadlessBackend first = backendFor(dir, "X");
  runProgram(runOrv, first);  // the reservation's file made, once for all
  const std::map<std::string, Untouched> before = untouchedState(dir);
  std::vector<long> callsBefore;
  for (DiskCall kind : kDiskCallKinds) callsBefore.push_back(diskCallsMade(kind));
  HeadlessBackend again = backendFor(dir, "X");
  EXPECT_EQ(runProgram(runOrv, again).status, 0);
  for (std::size_t k = 0; k < std::size(kDiskCallKinds); ++k) {
    if (kDiskCallKinds[k] == DiskCall::Open) continue;  // the files opened to be read
    EXPECT_EQ(diskCallsMade(kDiskCallKinds[k]), callsBefore[k]) << diskCallName(kDiskCallKinds[k]);
  }
  EXPECT_EQ(untouchedState(dir), before);
}

// The sequencer's save of both job files.
Scenario sequencerSave() {
  return {"the sequencer's save", runOrvseq, "<Up>0<F10><F5>",
          [](const TempDataDir& dir) {
            dir.write("CURDAT.OVT", orvStore(kFiveFunctions, {liveJob(3, "Plant tulips")}));
            dir.write("FUTDAT.OVT",
                      futureFile(" 8- 1-87", 2, 0,
                                 {futureRecord({" 8- 1-87", 3, " 6- 1-87", "Clean the pond", 1})}));
          },
          nullptr};
}

// The files before the sequencer's save and after it, and the check that a
// directory holds both old or both new ones.
class BothOldOrBothNew {
 public:
  BothOldOrBothNew() {
    sequencerSave().setUp(before_);
    sequencerSave().setUp(after_);
    EXPECT_FALSE(stoppedAt(sequencerSave(), after_, 0));
    EXPECT_NE(after_.read("CURDAT.OVT"), before_.read("CURDAT.OVT")) << "the save changed nothing";
  }
  void operator()(const TempDataDir& dir) const {
    const bool old = dir.read("CURDAT.OVT") == before_.read("CURDAT.OVT");
    EXPECT_EQ(dir.read("CURDAT.OVT"), (old ? before_ : after_).read("CURDAT.OVT"));
    EXPECT_EQ(dir.read("FUTDAT.OVT"), (old ? before_ : after_).read("FUTDAT.OVT"));
  }

 private:
  TempDataDir before_, after_;
};

// Every stop of the sequencer's save (with a power cut there, if chosen),
// then the recovery: both files old or both new.
void checkEverySequencerStop(const BothOldOrBothNew& bothOldOrBothNew,
                             std::optional<PowerCutKind> powerCut) {
  const int failuresBefore = failuresSoFar();
  for (long n = 1; n <= kMostDiskCalls; ++n) {
    SCOPED_TRACE("stopped at disk call " + std::to_string(n));
    TempDataDir dir;
    sequencerSave().setUp(dir);
    bool stopped = stoppedAt(sequencerSave(), dir, n, powerCut);
    recoverDataDirectory(dir.prefix());
    EXPECT_EQ(leftOver(dir), std::set<std::string>{});
    bothOldOrBothNew(dir);
    if (!stopped || failuresSoFar() > failuresBefore) break;
  }
}

// The sequencer's save of both job files: both old or both new, whatever
// the call it was stopped at.
TEST(CrashPoints, TheSequencersSaveLeavesBothOldOrBothNewFiles) {
  const BothOldOrBothNew bothOldOrBothNew;
  ASSERT_FALSE(testing::Test::HasFailure());
  checkEverySequencerStop(bothOldOrBothNew, std::nullopt);
  EXPECT_GT(checkEveryFault(sequencerSave(), std::cref(bothOldOrBothNew)), 3)
      << "the save made hardly any disk call";
}

TEST(CrashPoints, TheSequencersSaveLeavesBothOldOrBothNewFilesAfterAPowerCut) {
  const BothOldOrBothNew bothOldOrBothNew;
  ASSERT_FALSE(testing::Test::HasFailure());
  for (PowerCutKind powerCut : kPowerCutKinds) {
    SCOPED_TRACE(powerCutName(powerCut));
    checkEverySequencerStop(bothOldOrBothNew, powerCut);
  }
}

}  // namespace
}  // namespace orvante::test
