// orvfix on the headless console: what it reports, what it creates (checked
// byte for byte) and what it refuses to touch.
#include "orvfix/orvfix.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "orv/orv.h"
#include "shared/store/data_dir.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

// Fixture giving each test its own data directory and no reservation left over from an earlier
// run. The programs run inside the test process, so a test that runs them more than once calls
// forgetHandedOverReservation() again between runs.
class Orvfix : public ::testing::Test {
 protected:
  void SetUp() override { forgetHandedOverReservation(); }
  TempDataDir dir;
};

TEST_F(Orvfix, FreshDirectoryIsCreatedWithAnEmptyDataSetAfterYesThenOrvStarts) {
  // The script holds two answers: y for the question, and the space for the key wait after the
  // files are made. Neither new nor new/orvante exists yet, so both levels have to be created.
  HeadlessBackend backend = backendFor(dir, "<snap:asked>y<snap:created> ");
  backend.setEnv("CAL", dir.prefix() + "new/orvante/");
  RunOutcome outcome = runProgram(runOrvfix, backend);
  EXPECT_EQ(outcome.status, 0);

  const TextPage& asked = backend.snapshot("asked");
  EXPECT_SCREEN_CONTAINS(asked, "Data directory: " + dir.path() + "/new/orvante");
  EXPECT_SCREEN_CONTAINS(asked, "the data directory itself");
  EXPECT_SCREEN_CONTAINS(asked, dir.path() + "/new/orvante/CURDAT.OVT");
  EXPECT_SCREEN_CONTAINS(asked, dir.path() + "/new/orvante/FUTDAT.OVT");
  EXPECT_SCREEN_CONTAINS(asked, "(Y/N)");
  // The report stays until a key is pressed; only then does orv start.
  const TextPage& created = backend.snapshot("created");
  EXPECT_SCREEN_CONTAINS(created, "Created.");
  EXPECT_SCREEN_CONTAINS(created, "Press any key to start orv.");
  // Had orvfix started orv straight after the y, the space would still be unread and one key would
  // be left.
  EXPECT_EQ(backend.keysLeft(), 0);

  EXPECT_EQ(dir.read("new/orvante/CURDAT.OVT"), emptyStoreSavedByTest());
  EXPECT_EQ(dir.read("new/orvante/FUTDAT.OVT"), emptyFutureFile());
  EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
}

// Names whatever lies directly in the directory, a lock file or subdirectory included, so an empty
// result means that nothing at all was made. The order is whatever the file system gives.
std::vector<std::string> listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// N leaves the file system as it was: not even the reservation's lock file
// or the directory is made, and orvfix says so and ends with status 1.
TEST_F(Orvfix, NoLeavesTheFileSystemAsItWas) {
  const std::string answers[] = {"N", "n", "<Esc>"};
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    forgetHandedOverReservation();
    // A directory of its own for each answer, so that something left behind by one answer cannot
    // be blamed on the next.
    TempDataDir empty;
    HeadlessBackend inEmpty = backendFor(empty, answer);
    RunOutcome outcome = runProgram(runOrvfix, inEmpty);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.exitMessage, "Nothing was created.");
    EXPECT_SCREEN_CONTAINS(inEmpty.lastPage(), "Nothing was created.");
    // The message after << is evaluated only when the check fails, and then the listing has at
    // least one entry for front() to name.
    EXPECT_TRUE(listing(empty.path()).empty()) << listing(empty.path()).front();
    EXPECT_TRUE(inEmpty.startedPrograms().empty());

    HeadlessBackend inMissing = backendFor(empty, answer);
    // Two missing levels this time. The listing of the parent must still be empty, so a directory
    // "not" made before the question was answered would show up.
    inMissing.setEnv("CAL", empty.prefix() + "not/yet/");
    EXPECT_EQ(runProgram(runOrvfix, inMissing).status, 1);
    EXPECT_TRUE(listing(empty.path()).empty()) << listing(empty.path()).front();
  }
}

TEST_F(Orvfix, OtherKeysAreRefusedUntilYesOrNo) {
  // q and Enter each ring the bell and leave the question standing, which makes two bells; N then
  // ends the run, so the directory stays empty.
  HeadlessBackend backend = backendFor(dir, "q<Enter>N");
  runProgram(runOrvfix, backend);
  EXPECT_EQ(backend.bells(), 2);
  EXPECT_TRUE(dataFilesOf(dir).empty());
}

TEST_F(Orvfix, OnlyTheMissingFileIsCreated) {
  // Replacing two bytes at offset 73 gives the file the tag V4, which orvfix accepts as a future
  // file to be kept. With its own tag the same file is refused, as the next test shows.
  std::string otherJobs = foreignFutureFile().replace(73, 2, "V4");
  // present is written before the run and after is the whole expected set. The maps are compared
  // by name and bytes, so an extra file fails the check just as a changed one does.
  struct Case {
    const char* name;
    std::map<std::string, std::string> present;
    std::map<std::string, std::string> after;
  };
  // A FUTDAT.OVT of zero bytes counts as missing and is filled in, since there is nothing in it to
  // lose. One that holds even a few unreadable bytes is refused instead.
  const Case cases[] = {
      {"store missing",
       {{"FUTDAT.OVT", otherJobs}},
       {{"CURDAT.OVT", emptyStoreSavedByTest()}, {"FUTDAT.OVT", otherJobs}}},
      {"future file missing",
       {{"CURDAT.OVT", storeWithOneJob()}},
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", emptyFutureFile()}}},
      {"future file empty",
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", ""}},
       {{"CURDAT.OVT", storeWithOneJob()}, {"FUTDAT.OVT", emptyFutureFile()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetHandedOverReservation();
    TempDataDir own;
    for (const auto& [name, bytes] : c.present) own.write(name, bytes);
    // The space is needed as well as the Y: it answers the wait before orv is started.
    HeadlessBackend backend = backendFor(own, "Y ");
    EXPECT_EQ(runProgram(runOrvfix, backend).status, 0);
    EXPECT_EQ(dataFilesOf(own), c.after);
    EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
  }
}

TEST_F(Orvfix, AFutureFileOfAnotherVersionIsNeverOverwritten) {
  // Two kinds of unusable file: one with another version's tag, and one of only 8 bytes. The trace
  // gives the size, which is enough to tell them apart.
  for (const std::string& foreign : {foreignFutureFile(), std::string("old data")}) {
    SCOPED_TRACE(foreign.size());
    forgetHandedOverReservation();
    TempDataDir own;
    own.write("FUTDAT.OVT", foreign);
    // No question is asked here, so the Y only dismisses the message. It must not be taken as
    // leave to create the missing CURDAT.OVT.
    HeadlessBackend backend = backendFor(own, "Y");
    RunOutcome outcome = runProgram(runOrvfix, backend);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(backend.keysLeft(), 0) << "the message waits for a key";
    EXPECT_SCREEN_CONTAINS(backend.lastPage(), "FUTDAT.OVT");
    EXPECT_SCREEN_CONTAINS(backend.lastPage(), "nothing was changed");
    EXPECT_EQ(dataFilesOf(own), (std::map<std::string, std::string>{{"FUTDAT.OVT", foreign}}));
    EXPECT_TRUE(backend.startedPrograms().empty());
  }
}

TEST_F(Orvfix, NothingMissingMeansNothingToDo) {
  dir.write("CURDAT.OVT", storeWithOneJob());
  dir.write("FUTDAT.OVT", emptyFutureFile());
  auto before = dataFilesOf(dir);
  // The Y is on offer so that a question asked by mistake would be answered yes, and would then
  // show up as changed files or a started orv.
  HeadlessBackend backend = backendFor(dir, "Y");
  EXPECT_EQ(runProgram(runOrvfix, backend).status, 0);
  EXPECT_SCREEN_CONTAINS(backend.lastPage(), "nothing to create");
  EXPECT_EQ(dataFilesOf(dir), before);
  EXPECT_TRUE(backend.startedPrograms().empty());
}

TEST_F(Orvfix, ADirectoryInUseIsRefusedAndNothingIsCreated) {
  // The lock must stay in a named variable to last through the run. It is held by this same
  // process, so the refusal relies on two acquisitions within one process conflicting.
  DataDirLock held = DataDirLock::acquire(dir.prefix());
  HeadlessBackend backend = backendFor(dir, "Y");
  EXPECT_EQ(runProgram(runOrvfix, backend).status, 1);
  EXPECT_SCREEN_CONTAINS(backend.lastPage(), "in use");
  EXPECT_TRUE(dataFilesOf(dir).empty());
  EXPECT_TRUE(backend.startedPrograms().empty());
}

TEST_F(Orvfix, CalSetEmptyLooksInTheCurrentDirectory) {
  // The working directory belongs to the whole process, so it is remembered here and put back
  // right after the run, ahead of the checks and of later tests.
  auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  HeadlessBackend backend = backendFor(dir, "Y ");
  // Set but empty is a different case from unset: the file names get no prefix and are relative to
  // the working directory, whereas an unset CAL leads to the user's data directory.
  backend.setEnv("CAL", "");
  RunOutcome outcome = runProgram(runOrvfix, backend);
  std::filesystem::current_path(home);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_SCREEN_CONTAINS(backend.lastPage(), "CAL is empty");
  EXPECT_EQ(dir.read("CURDAT.OVT"), emptyStoreSavedByTest());
  EXPECT_EQ(dir.read("FUTDAT.OVT"), emptyFutureFile());
}

// The first run as the README's run command makes it: orv finds nothing,
// orvfix creates the data set, orv starts on it.
TEST_F(Orvfix, FirstRunLeadsFromOrvThroughOrvfixBackToOrv) {
  // The script is empty, so orv has to hand over to orvfix without reading an answer from the
  // user.
  HeadlessBackend first = backendFor(dir, "");
  first.setEnv("CAL", dir.prefix() + "data/");
  runProgram(runOrv, first);
  // ASSERT rather than EXPECT, because the later stages prove nothing if this hand-over did not
  // happen.
  ASSERT_EQ(first.startedPrograms(), std::vector<std::string>{"orvfix"});

  forgetHandedOverReservation();
  HeadlessBackend fix = backendFor(dir, "Y ");
  fix.setEnv("CAL", dir.prefix() + "data/");
  runProgram(runOrvfix, fix);
  ASSERT_EQ(fix.startedPrograms(), std::vector<std::string>{"orv"});

  forgetHandedOverReservation();
  // X leaves at once with nothing changed, so the store must still hold the very bytes orvfix
  // wrote.
  HeadlessBackend second = backendFor(dir, "X");
  second.setEnv("CAL", dir.prefix() + "data/");
  RunOutcome outcome = runProgram(runOrv, second);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(second.startedPrograms().empty());
  EXPECT_ROW(second.lastPage(), 1, "File updating...completed");
  EXPECT_EQ(dir.read("data/CURDAT.OVT"), emptyStoreSavedByTest()) << "X without a change";
}

// Without CAL the data set is made in the user's data directory, each new
// directory for its owner only.
TEST_F(Orvfix, CalUnsetCreatesTheDataSetInTheUsersDataDirectory) {
  HeadlessBackend backend = backendFor(dir, "<snap:asked>Y ");
  backend.unsetEnv("CAL");
  // Only the base directory is given, and it does not exist yet. The orvante level below it is
  // added by the program, so two directories are made.
  backend.setEnv("XDG_DATA_HOME", dir.path() + "/share");
  RunOutcome outcome = runProgram(runOrvfix, backend);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_SCREEN_CONTAINS(backend.snapshot("asked"), "CAL is not set");
  EXPECT_SCREEN_CONTAINS(backend.snapshot("asked"),
                         "Data directory: " + dir.path() + "/share/orvante");
  EXPECT_EQ(dir.read("share/orvante/CURDAT.OVT"), emptyStoreSavedByTest());
  EXPECT_EQ(dir.read("share/orvante/FUTDAT.OVT"), emptyFutureFile());
  for (const char* made : {"share", "share/orvante"}) {
    auto perms = std::filesystem::status(dir.file(made)).permissions();
    // The mask keeps the nine read, write and execute bits and drops the special ones. What
    // remains must be exactly 0700: a directory made as 0755 would fail.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all) << made;
  }
  EXPECT_EQ(backend.startedPrograms(), std::vector<std::string>{"orv"});
}

// CAL naming a directory without the trailing separator is that directory;
// a CAL that names none is a prefix of the file names, and the full names
// are shown before anything is made.
TEST_F(Orvfix, CalNamingADirectoryOrAPrefixOfFileNames) {
  HeadlessBackend intoDirectory = backendFor(dir, "Y ");
  // The path has no separator at its end, yet the files must land inside the directory rather than
  // beside it with its name as their prefix.
  intoDirectory.setEnv("CAL", dir.path());
  EXPECT_EQ(runProgram(runOrvfix, intoDirectory).status, 0);
  EXPECT_EQ(dir.read("CURDAT.OVT"), emptyStoreSavedByTest());
  EXPECT_EQ(dir.read("FUTDAT.OVT"), emptyFutureFile());

  forgetHandedOverReservation();
  HeadlessBackend asPrefix = backendFor(dir, "<snap:asked>N");
  // No directory is called work-, so the last part of the path becomes the start of each file
  // name: work-CURDAT.OVT and work-FUTDAT.OVT, side by side in dir.
  asPrefix.setEnv("CAL", dir.path() + "/work-");
  EXPECT_EQ(runProgram(runOrvfix, asPrefix).status, 1);
  const TextPage& asked = asPrefix.snapshot("asked");
  EXPECT_SCREEN_CONTAINS(asked, dir.path() + "/work-CURDAT.OVT");
  EXPECT_SCREEN_CONTAINS(asked, dir.path() + "/work-FUTDAT.OVT");
  EXPECT_SCREEN_CONTAINS(asked, "every file name begins with \"work-\"");
  EXPECT_FALSE(dir.exists("work-CURDAT.OVT"));
}

}  // namespace
}  // namespace orvante::test

namespace orvante::test {
namespace {

// A backend that, at every key wait, records whether another program could
// take the data directory's reservation then.
class ReservationProbe : public HeadlessBackend {
 public:
  // The prefix must name the same data set as the CAL given to the program, or the probe would
  // test some other directory's reservation.
  explicit ReservationProbe(std::string prefix) : prefix_(std::move(prefix)) {}
  Key nextKey(const TextPage& page) override {
    // The probe comes before the key is handed out, so entry i tells how things stood while the
    // program was waiting for its key number i, counted from 0.
    freeAtWait_.push_back(couldBeTaken());
    return HeadlessBackend::nextKey(page);
  }
  const std::vector<bool>& freeAtWait() const { return freeAtWait_; }

 private:
  bool couldBeTaken() const {
    try {
      // The result is not kept, so a lock obtained here is given up again at the end of the
      // statement and does not keep orvfix out afterwards. Only DirectoryInUse counts as an
      // answer; another exception would pass through.
      DataDirLock::acquireIfPresent(prefix_);
      return true;
    } catch (const DirectoryInUse&) {
      return false;
    }
  }
  std::string prefix_;
  std::vector<bool> freeAtWait_;
};

// From the answer Y on, while it creates the files and waits for the key that
// starts orv, orvfix holds the reservation: orv --add cannot slip in.
TEST_F(Orvfix, HoldsTheReservationFromTheAnswerYesUntilOrvStarts) {
  for (const char* where : {"", "new/"}) {
    // where is tested by its first character: the empty string is the existing directory itself,
    // and "new/" is one that orvfix has to make.
    SCOPED_TRACE(*where ? "a new directory" : "an existing one without files");
    forgetHandedOverReservation();
    ReservationProbe backend(dir.prefix() + where);
    backend.setEnv("CAL", dir.prefix() + where);
    backend.keys("y ");
    RunOutcome outcome = runProgram(runOrvfix, backend);
    EXPECT_EQ(outcome.status, 0);
    // Two waits are expected, the question and the key before orv starts. The count is asserted
    // first because entry 1 is read next; entry 0 is left unchecked, as the reservation is
    // promised only from the answer on.
    ASSERT_EQ(backend.freeAtWait().size(), 2u);
    EXPECT_FALSE(backend.freeAtWait()[1]) << "at Created., before orv starts";
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(where) + "CURDAT.OVT")));
    std::filesystem::remove(dir.file(std::string(where) + "CURDAT.OVT"));
    std::filesystem::remove(dir.file(std::string(where) + "FUTDAT.OVT"));
  }
}

// With CAL unset, the config file's data key names the data set orvfix
// makes, and the heading says so, naming the file and its line.
TEST(OrvfixConfigFile, TheDataKeyNamesTheDataSetAndTheHeadingSaysSo) {
  // This test does not use the fixture, so it has to clear the handed-over reservation itself.
  forgetHandedOverReservation();
  TempDataDir dir;
  writeConfigFile(dir.file("config/orvante/config"),
                  "# mine\ndata = " + dir.file("jobs/work-") + "\n");
  HeadlessBackend backend = backendFor(dir, "<snap:asked>y ");
  backend.unsetEnv("CAL");
  backend.setEnv("XDG_CONFIG_HOME", dir.file("config"));
  std::filesystem::create_directory(dir.file("jobs"));
  RunOutcome outcome = runProgram(runOrvfix, backend);
  EXPECT_EQ(outcome.status, 0);
  const TextPage& asked = backend.snapshot("asked");
  EXPECT_SCREEN_CONTAINS(asked, "CAL is not set: the config file names the data files,");
  EXPECT_SCREEN_CONTAINS(asked, dir.file("config/orvante/config") + ", line 2.");
  EXPECT_SCREEN_CONTAINS(asked, "data does not end with /, so every file name begins with");
  EXPECT_TRUE(dir.exists("jobs/work-CURDAT.OVT"));
  EXPECT_TRUE(dir.exists("jobs/work-FUTDAT.OVT"));
}

}  // namespace
}  // namespace orvante::test
