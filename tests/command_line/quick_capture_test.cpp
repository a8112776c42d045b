// orv --add: the job the screen's add would store, every limit of the
// screen's path, and the reservation of the data directory.
#include "orv/cli/quick_capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orv/exit_paths.h"
#include "orv/job_entry.h"
#include "shared/console/headless_backend.h"
#include "shared/store/change_journal.h"
#include "shared/store/data_set.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/disk_fault.h"
#include "tests/support/held_reservation.h"

namespace orvante::test {
namespace {

class QuickCapture : public testing::Test {
 protected:
  QuickCapture() {
    store = storeWith({"Home", "Work"}, {{1, 2, "Water the plants"}, {2, 1, "Send the report"}});
    writeStore(dir, store);
    writeFuture(dir, {});
  }
  CurrentJobs loaded() const { return loadCurrentJobs(dir.file(kCurrentFileName)); }
  std::string files() const { return dir.read(kCurrentFileName) + dir.read(kFutureFileName); }

  TempDataDir dir;
  CurrentJobs store;
};

// What the screen's add writes at orv's exit, from the same file and keys.
std::string screenAddWrites(const std::string& currentFile, const std::string& keys) {
  TempDataDir screenDir;
  screenDir.write(kCurrentFileName, currentFile);
  HeadlessBackend backend;
  backend.setDate(kSystemDate);
  backend.setTime(kSystemTime);
  backend.keys(keys);
  Console console(backend);
  OrvState state(console);
  state.dataPrefix = screenDir.prefix();
  state.today = todayFromSystemDate(kSystemDate);
  state.jobs = loadCurrentJobs(screenDir.file(kCurrentFileName));
  addJob(state);
  saveChanges(state);
  return screenDir.read(kCurrentFileName);
}

TEST_F(QuickCapture, WritesTheFileTheScreensAddWrites) {
  // A record removed in the last run is dropped by both, as at every load.
  CurrentJobs withRemoved = store;
  JobRecord& removed = withRemoved.job(++withRemoved.count);
  clearRemovedRecord(removed);
  writeStore(dir, withRemoved);
  std::string before = dir.read(kCurrentFileName);
  std::string future = dir.read(kFutureFileName);

  CommandResult result =
      orv(dir, {"--add", "Call the plumber", "--priority", "b", "--function", "Home"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out, "Added a current job, priority B, function Home: Call the plumber\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read(kCurrentFileName), screenAddWrites(before, "Call the plumber<Enter>hb"));
  EXPECT_EQ(dir.read(kFutureFileName), future) << "a current job leaves the future file alone";
  EXPECT_FALSE(dir.exists(std::string(kCurrentFileName) + ".tmp"));
}

TEST_F(QuickCapture, PriorityAndFunctionAsGiven) {
  const struct {
    std::vector<std::string> options;
    int priority;
    int functionSlot;
  } cases[] = {
      {{}, 5, kNoFunction},
      {{"--priority", "A"}, 1, kNoFunction},
      {{"--priority", "e"}, 5, kNoFunction},
      {{"--priority", "3"}, 3, kNoFunction},
      {{"--function", "Work"}, 5, 2},
      {{"--function", "home"}, 5, 1},
      {{"--function", "w"}, 5, 2},
      {{"--priority", "1", "--function=H"}, 1, 1},
  };
  for (const auto& c : cases) {
    writeStore(dir, store);
    std::vector<std::string> args = {"--add", "Job"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(orv(dir, args).status, kExitOk);
    CurrentJobs jobs = loaded();
    ASSERT_EQ(jobs.count, 3);
    EXPECT_EQ(jobs.job(3).priority, c.priority) << args.back();
    EXPECT_EQ(jobs.job(3).functionSlot, c.functionSlot) << args.back();
    EXPECT_EQ(jobs.job(3).enteredDate, " 7-22-87");
    EXPECT_EQ(jobs.job(3).description, fitDescription("Job"));
  }
}

// A name saved with blanks after it (the screen takes a space as a
// character of a new name) is found by the name alone, as the screen's own
// search by name finds it.
TEST_F(QuickCapture, FunctionNamesWithTrailingBlanks) {
  writeStore(dir, storeWith({"Car  ", "Work"}, {}));
  for (const char* name : {"Car", "car", "Car  ", "c"}) {
    ASSERT_EQ(orv(dir, {"--add", "Job", "--function", name}).status, kExitOk) << name;
    CurrentJobs jobs = loaded();
    EXPECT_EQ(jobs.job(jobs.count).functionSlot, 1) << name;
  }
  CommandResult unknown = orv(dir, {"--add", "Job", "--function", "Garden"});
  EXPECT_NE(unknown.err.find("the functions are: Car, Work ("), std::string::npos) << unknown.err;
}

// A name's letters in either case, the code page's own capitals too
// ("\x90" is E acute, "\x82" its small letter).
TEST_F(QuickCapture, FunctionNamesInEitherCase) {
  writeStore(dir, storeWith({"Work", "\x90lan"}, {}));
  for (const char* name : {"\u00c9lan", "\u00e9LAN", "WORK"}) {
    ASSERT_EQ(orv(dir, {"--add", "Job", "--function", name}).status, kExitOk) << name;
    CurrentJobs jobs = loaded();
    EXPECT_EQ(jobs.job(jobs.count).functionSlot, name[0] == 'W' ? 1 : 2) << name;
  }
}

TEST_F(QuickCapture, DescriptionIsCutAt55WithAWarning) {
  std::string exactly55(55, 'a');
  ASSERT_EQ(orv(dir, {"--add", exactly55}).err, "");
  EXPECT_EQ(loaded().job(3).description, exactly55);
  ASSERT_EQ(orv(dir, {"--add", "Short" + std::string(60, ' ')}).err, "")
      << "trailing blanks are no part of the text";

  std::string longer = std::string(50, 'b') + " over the edge";
  CommandResult result = orv(dir, {"--add", longer});
  EXPECT_EQ(result.status, kExitOk);
  EXPECT_EQ(result.err, "orv: the description is longer than 55 characters; kept: \"" +
                            std::string(50, 'b') + " over\"\n");
  EXPECT_EQ(loaded().job(5).description, std::string(50, 'b') + " over");

  // Refused after all: nothing was kept, and no warning says it was.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--add", longer, "--function", "Garden"},
        std::vector<std::string>{"--add", longer, "--due", "2027-02-30"}}) {
    std::string before = files();
    CommandResult result = orv(dir, refused);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(result.err.find("kept"), std::string::npos) << result.err;
    EXPECT_EQ(files(), before);
  }
  writeStore(dir, storeWith({"Home"}, numberedJobs(50)));
  CommandResult full = orv(dir, {"--add", longer});
  EXPECT_EQ(full.status, kExitFailure);
  EXPECT_EQ(full.err.find("kept"), std::string::npos) << full.err;
}

TEST_F(QuickCapture, TextIsStoredInCodePage437) {
  ASSERT_EQ(orv(dir, {"--add",
                      "Caf\xc3\xa9 \xc3\xbc"
                      "ber 5\xc2\xa3"})
                .status,
            kExitOk);
  EXPECT_EQ(loaded().job(3).description, fitDescription("Caf\x82 \x81"
                                                        "ber 5\x9c"));
  EXPECT_NE(dir.read(kCurrentFileName)
                .find("Caf\x82 \x81"
                      "ber 5\x9c"),
            std::string::npos);
}

TEST_F(QuickCapture, FiftySlotsAtMost) {
  writeStore(dir, storeWith({"Home"}, numberedJobs(49)));
  ASSERT_EQ(orv(dir, {"--add", "The fiftieth"}).status, kExitOk);
  ASSERT_EQ(loaded().count, 50);

  std::string full = files();
  CommandResult result = orv(dir, {"--add", "One too many"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_NE(result.err.find("No room for another current job: 50 is the most"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(files(), full);
}

TEST_F(QuickCapture, DueAfterTodayIsAOneTimeFutureJobEnteredToday) {
  CommandResult result =
      orv(dir, {"--add", "Renew the passport", "--due", "1987-08-01", "--function", "Work"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            "Added a one-time future job for 1987-08-01, function Work: Renew the passport\n");
  FutureFileHeader header;
  header.nextDueDate = " 8- 1-87";
  header.lastRecord = 2;
  header.nextDueRecord = 2;
  std::string expected =
      encodeFutureHeader(header) +
      encodeFutureRecord({" 8- 1-87", 2, " 7-22-87", fitDescription("Renew the passport"), 1});
  EXPECT_EQ(dir.read(kFutureFileName), expected);
  EXPECT_EQ(dir.read(kCurrentFileName), currentFileBytes(store, kSystemDate, kSystemTime));
}

// The header as at orv's exit: a later job only raises the last record; an
// earlier one becomes the next due job.
TEST_F(QuickCapture, FutureHeaderFollowsTheNextDueJob) {
  FutureFileHeader header;
  header.nextDueDate = " 7-25-87";
  header.lastRecord = 2;
  header.nextDueRecord = 2;
  FutureJobRecord first = futureJob(" 7-25-87", "Dentist");
  dir.write(kFutureFileName, encodeFutureHeader(header) + encodeFutureRecord(first));

  ASSERT_EQ(orv(dir, {"--add", "Later", "--due", "1987-09-01"}).status, kExitOk);
  FutureFile file = FutureFile::open(dir.file(kFutureFileName));
  FutureFileHeader later = file.readHeader();
  EXPECT_EQ(later.nextDueDate, " 7-25-87");
  EXPECT_EQ(later.nextDueRecord, 2);
  EXPECT_EQ(later.lastRecord, 3);

  ASSERT_EQ(orv(dir, {"--add", "Sooner", "--due", "1987-07-23"}).status, kExitOk);
  FutureFileHeader sooner = file.readHeader();
  EXPECT_EQ(sooner.nextDueDate, " 7-23-87");
  EXPECT_EQ(sooner.nextDueRecord, 4);
  EXPECT_EQ(sooner.lastRecord, 4);
  EXPECT_EQ(file.readRecord(4).effectiveDate, " 7-23-87");
  EXPECT_EQ(file.readRecord(4).recurrence, kOneTime);
}

// Standard output that cannot be written (a full disk, a closed pipe) after
// the job is in the files: the run says so, but does not call the add failed,
// which would say that nothing was written and have a script add it again.
TEST_F(QuickCapture, AnUnwritableConfirmationDoesNotUndoTheAdd) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--add", "Call the plumber"},
        std::vector<std::string>{"--add", "Call the plumber", "--due", "1987-08-01"}}) {
    SCOPED_TRACE(args.size());
    writeStore(dir, store);
    writeFuture(dir, {});
    std::string before = files();
    std::ostream unwritable(nullptr);
    std::ostringstream err;
    CommandContext context{dir.prefix(), kSystemDate, kSystemTime, kStamp, unwritable, err};
    EXPECT_EQ(runOrvCommandLine(args, context), kExitOk);
    EXPECT_EQ(err.str(),
              "orv: done (the data files hold the change), but standard output could "
              "not be written\n");
    EXPECT_NE(files(), before);
    EXPECT_NE(files().find("Call the plumber"), std::string::npos);
  }
  // Output is all that a listing does: there it stays a failure.
  std::ostream unwritable(nullptr);
  std::ostringstream err;
  CommandContext context{dir.prefix(), kSystemDate, kSystemTime, kStamp, unwritable, err};
  EXPECT_EQ(runOrvCommandLine(std::vector<std::string>{"--list"}, context), kExitFailure);
  EXPECT_EQ(err.str(), "orv: the output could not be written\n");
}

// ORVANTE_DATE names a day that is none: the job would be entered on it, in
// a file that no start reads back.
TEST_F(QuickCapture, RefusedOnATodayThatIsNoDate) {
  std::string before = files();
  for (const char* today : {"13-45-2026", "00-10-2026"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add", "x"},
          std::vector<std::string>{"--add", "x", "--due", "2027-01-01"}}) {
      CommandResult result = orv(dir, args, today);
      EXPECT_EQ(result.status, kExitFailure) << today;
      EXPECT_EQ(result.err, "orv: today's date " + std::string(today) +
                                " (ORVANTE_DATE or the clock) is not a date. Nothing was added.\n");
      EXPECT_EQ(files(), before);
    }
  }
  EXPECT_NO_THROW(loadCurrentJobs(dir.file(kCurrentFileName)));
}

// The new file is in place but its directory could not be flushed after
// it: the job is added (the message must not send the user to add it again),
// with a warning that a crash could still lose it.
TEST_F(QuickCapture, ADirectoryThatCannotBeFlushedIsAWarning) {
  std::ostringstream out, err;
  CommandContext context{dir.prefix(), kSystemDate, kSystemTime, kStamp, out, err};
  // The undo log's, the new copy's, then the directory.
  DiskFault directoryFlush(DiskCall::Flush, 3, EIO);
  EXPECT_EQ(runOrvCommandLine(std::vector<std::string>{"--add", "Call the plumber"}, context),
            kExitOk);
  EXPECT_EQ(out.str(), "Added a current job, priority E, function none: Call the plumber\n");
  EXPECT_NE(err.str().find("orv: the job is in " + dir.file(kCurrentFileName) + ", but "),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("could still be lost"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("could not be added"), std::string::npos) << err.str();
  EXPECT_EQ(loaded().count, 3);
}

TEST_F(QuickCapture, DueTodayOrEarlierIsACurrentJob) {
  for (const char* due : {"1987-07-22", "1987-07-01"}) {
    ASSERT_EQ(orv(dir, {"--add", due, "--due", due, "--priority", "C"}).status, kExitOk);
  }
  CurrentJobs jobs = loaded();
  ASSERT_EQ(jobs.count, 4);
  EXPECT_EQ(jobs.job(4).priority, 3);
  EXPECT_EQ(dir.read(kFutureFileName), futureFileBytes({}));
}

TEST_F(QuickCapture, NinetyNineFutureRecordsAtMost) {
  std::vector<FutureJobRecord> records;
  for (int n = 0; n < 98; ++n) records.push_back(futureJob(" 9- 1-87", numberedDescription(n)));
  writeFuture(dir, records);
  ASSERT_EQ(orv(dir, {"--add", "The 99th", "--due", "1987-10-01"}).status, kExitOk);

  // Deleted records count until orv squeezes them out.
  records.push_back(futureJob(kNoDateText, kFutureDeletedDescription));
  writeFuture(dir, records, 1);
  std::string full = files();
  CommandResult result = orv(dir, {"--add", "One too many", "--due", "1987-10-01"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_NE(result.err.find("the future-jobs file is full (100 records"), std::string::npos)
      << result.err;
  EXPECT_EQ(files(), full);
}

TEST_F(QuickCapture, DamagedFilesAreNamedAndLeftAlone) {
  dir.write(kFutureFileName, std::string(75, ' '));
  std::string before = files();
  CommandResult noTag = orv(dir, {"--add", "x", "--due", "1987-08-01"});
  EXPECT_EQ(noTag.status, kExitFailure);
  EXPECT_NE(noTag.err.find(dir.file(kFutureFileName) + ": not a future-jobs file"),
            std::string::npos)
      << noTag.err;
  EXPECT_EQ(files(), before);

  dir.write(kCurrentFileName, "\"07-22-1987\",\"12:00:00\",1,0\r\n12\r\n");
  std::string message;
  try {
    loadCurrentJobs(dir.file(kCurrentFileName));
  } catch (const FatalError& error) {
    message = error.what();
  }
  ASSERT_FALSE(message.empty());
  CommandResult damaged = orv(dir, {"--add", "x"});
  EXPECT_EQ(damaged.status, kExitFailure);
  EXPECT_EQ(damaged.err, "orv: " + message + "\n") << "the message the screens give";
}

// A sequencer save cut off after both new files were complete (Work moved
// from slot 2 to slot 1, its jobs with it): --add puts them in place first,
// so the job it adds is in the files the next start keeps, under Work's new
// slot.
TEST_F(QuickCapture, FinishesAnInterruptedSequencerSaveBeforeAdding) {
  CurrentJobs resequenced =
      storeWith({"Work", "Home"}, {{2, 2, "Water the plants"}, {1, 1, "Send the report"}});
  std::string resequencedStore =
      currentFileBytes(resequenced, kSystemDate, kSystemTime, CurrentFileLayout::ColorsOnOneLine);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  for (const Case& c :
       {Case{"a current job", {"--add", "Call the plumber", "--function", "W"}},
        Case{"a future job",
             {"--add", "Call the plumber", "--function", "W", "--due", "1987-08-01"}}}) {
    SCOPED_TRACE(c.name);
    writeStore(dir, store);
    writeFuture(dir, {futureJob(" 9- 1-87", "Renew the car insurance", kOneTime, 2)});
    dir.write(std::string(kCurrentFileName) + ".NEW", resequencedStore);
    dir.write(std::string(kFutureFileName) + ".NEW",
              futureFileBytes({futureJob(" 9- 1-87", "Renew the car insurance", kOneTime, 1)}));
    dir.write("JOBFILES.NEW", "");

    CommandResult result = orv(dir, c.arguments);
    ASSERT_EQ(result.status, kExitOk) << result.err;
    recoverDataDirectory(dir.prefix());  // what the next program to start does

    CurrentJobs jobs = loaded();
    EXPECT_EQ(jobs.functionName(1), "Work");
    ASSERT_GE(jobs.count, 2);
    EXPECT_EQ(jobs.job(1).functionSlot, 2) << "Water the plants stays under Home";
    EXPECT_EQ(jobs.job(2).functionSlot, 1) << "Send the report stays under Work";
    FutureFile future = FutureFile::open(dir.file(kFutureFileName));
    future.takeHeader();
    EXPECT_EQ(future.readRecord(2).functionSlot, 1);
    // The added job, wherever it went, survives the next start under Work.
    std::vector<int> addedSlots;
    for (int slot = 1; slot <= jobs.count; ++slot) {
      const JobRecord& job = jobs.job(slot);
      if (job.description == fitDescription("Call the plumber"))
        addedSlots.push_back(job.functionSlot);
    }
    for (int n = 2; n <= future.lastRecord(); ++n) {
      FutureJobRecord record = future.readRecord(n);
      if (record.description == fitDescription("Call the plumber"))
        addedSlots.push_back(record.functionSlot);
    }
    EXPECT_EQ(addedSlots, std::vector<int>{1});
    EXPECT_FALSE(dir.exists("JOBFILES.NEW"));
  }
}

// The recovery comes before any file is read, as at every start: an
// interrupted save of both job files is finished, and the refusals are of
// the files it leaves (a full table, a full future file, no such function),
// which nothing more is written to.
TEST_F(QuickCapture, RefusalsComeAfterAnInterruptedSaveIsFinishedAndWriteNothingMore) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"an unknown function", {"--add", "x", "--function", "Garden"}, kExitUsage},
      {"no room", {"--add", "x"}, kExitFailure},
      {"no room for a future job", {"--add", "x", "--due", "1987-08-01"}, kExitFailure},
  };
  std::vector<FutureJobRecord> fullFuture;
  for (int n = 0; n < 99; ++n) fullFuture.push_back(futureJob(" 9- 1-87", numberedDescription(n)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeStore(dir, store);
    writeFuture(dir, {});
    dir.write(std::string(kCurrentFileName) + ".NEW",
              currentFileBytes(storeWith({"Home"}, numberedJobs(50)), kSystemDate, kSystemTime));
    dir.write(std::string(kFutureFileName) + ".NEW", futureFileBytes(fullFuture));
    dir.write("JOBFILES.NEW", "");
    auto everything = [&] {
      std::string all;
      for (std::string name : {kCurrentFileName, kFutureFileName}) {
        for (const std::string& file : {name, name + ".NEW"}) {
          all += dir.exists(file) ? file + ":" + dir.read(file) : file + " missing";
        }
      }
      return all + (dir.exists("JOBFILES.NEW") ? "marker" : "no marker");
    };
    std::string finished = std::string(kCurrentFileName) + ":" +
                           dir.read(std::string(kCurrentFileName) + ".NEW") + kCurrentFileName +
                           ".NEW missing" + kFutureFileName + ":" +
                           dir.read(std::string(kFutureFileName) + ".NEW") + kFutureFileName +
                           ".NEW missing" + "no marker";
    CommandResult result = orv(dir, c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(everything() == finished) << "the save not finished, or more written";
  }
}

// A power cut after a change's rename but before the disk had its content
// can leave CURDAT.OVT empty, with the journal holding the file whole: every
// program makes the journal's changes before it reads a file, the commands
// without the screen included; beside a program holding the directory, the
// files are read as they stand.
TEST_F(QuickCapture, EveryCommandMakesTheJournalsChangesBeforeItReads) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } commands[] = {
      {{"--add", "Fix the tap", "--function", "Garden"}, "function Garden: Fix the tap"},
      {{"--add", "Fix the tap", "--due", "1987-08-01"}, "Added a one-time future job"},
      {{"--list"}, "Mow the lawn"},
      {{"--list", "--future"}, ""},
      {{"--functions"}, "Garden"},
      {{"--ical"}, "BEGIN:VCALENDAR"},
      {{"--find", "lawn"}, "Mow the lawn"},
  };
  const CurrentJobs journaled = storeWith({"Garden"}, {{1, 1, "Mow the lawn"}});
  for (const auto& c : commands) {
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    ChangeSet change;
    change.replaceWhole(kCurrentFileName, currentFileBytes(journaled, kSystemDate, kSystemTime));
    dir.write(kCurrentFileName, "");
    dir.write("ORVANTE.JNL", encodeChange(change));
    {
      HeldReservation other(dir.prefix());
      ASSERT_TRUE(other.held());
      if (c.arguments[0] != "--add") {
        EXPECT_EQ(orv(dir, c.arguments).status, kExitFailure) << "read as it stands";
        EXPECT_TRUE(dir.exists("ORVANTE.JNL"));
      }
    }
    CommandResult result = orv(dir, c.arguments);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
    EXPECT_FALSE(dir.exists("ORVANTE.JNL"));
    EXPECT_EQ(loadCurrentJobs(dir.file(kCurrentFileName)).job(1).description,
              fitDescription("Mow the lawn"));
  }
}

TEST_F(QuickCapture, RefusedWhileAnotherProgramHoldsTheDirectory) {
  std::string before = files();
  {
    HeldReservation other(dir.prefix());
    ASSERT_TRUE(other.held());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add", "x"},
          std::vector<std::string>{"--add", "x", "--due", "1987-08-01"}}) {
      CommandResult result = orv(dir, args);
      EXPECT_EQ(result.status, kExitFailure);
      EXPECT_NE(result.err.find("is in use by another ORVANTE program"), std::string::npos)
          << result.err;
      EXPECT_EQ(files(), before);
    }
    CommandResult listing = orv(dir, {"--list"});
    EXPECT_EQ(listing.status, kExitOk) << "reading needs no reservation";
    EXPECT_NE(listing.out.find("Send the report"), std::string::npos);
  }
  EXPECT_EQ(orv(dir, {"--add", "x"}).status, kExitOk) << "free again once the other ends";
}

}  // namespace
}  // namespace orvante::test
