// orv --list: the current jobs in the saved list order and the future jobs
// by date, as text, CSV and JSON (the JSON read back by a real parser).
#include <gtest/gtest.h>

#include "orv/job_order.h"
#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// Runs orv --list on a temporary data directory and compares what it prints with text written out
// here. The fixture builds a store of five jobs in memory; orv sees it, and any later change to
// it, only once writeStore has put it into dir, so a test changes first, then writes, then runs.
// Future jobs go into a second file through writeFuture. The last tests read a pair of files
// caught in the middle of a save, and files cut short or absent.
class JobListing : public testing::Test {
 protected:
  // The jobs take slots 1 to 5 in the order written, each as function number, priority and
  // description: {2, 3, ...} in slot 1 is function Work, priority C. \x82 is é in code page 437,
  // which the listings give as the UTF-8 bytes c3 a9.
  JobListing() {
    // Slot 3 was a function that has been removed since its job was added.
    store = storeWith({"Home", "Work", "xxxxxx"}, {{2, 3, "Send the report"},
                                                   {1, 1, "Fix the tap"},
                                                   {3, 1, "Old business"},
                                                   {kNoFunction, 2, "Say \"hi\", then go"},
                                                   {1, 2, "Caf\x82 au lait   "}});
  }
  TempDataDir dir;
  CurrentJobs store;
};

TEST_F(JobListing, TextInTheSavedOrderOfTheScreen) {
  writeStore(dir, store);
  CommandResult byPriority = orv(dir, {"--list"});
  EXPECT_EQ(byPriority.status, kExitOk) << byPriority.err;
  // A tie in priority keeps slot order: the A jobs come as slots 2 and 3, the B jobs as 4 and 5,
  // though slot 4 has no function. The blanks that end slot 5's description are gone.
  EXPECT_EQ(byPriority.out,
            "1  A  Home    1987-07-01  Fix the tap\n"
            "2  A  xxxxxx  1987-07-01  Old business\n"
            "3  B          1987-07-01  Say \"hi\", then go\n"
            "4  B  Home    1987-07-01  Caf\xc3\xa9 au lait\n"
            "5  C  Work    1987-07-01  Send the report\n");

  // The list order is part of the stored data, so it takes a second writeStore to change what orv
  // prints.
  store.sortOption = ListOrder::ByFunction;
  writeStore(dir, store);
  CommandResult byFunction = orv(dir, {"--list"});
  // Within one function the priority decides, so Home gives A before B. The job without a function
  // follows the named ones, and the one whose function was removed comes last, even with priority
  // A.
  EXPECT_EQ(byFunction.out,
            "1  A  Home    1987-07-01  Fix the tap\n"
            "2  B  Home    1987-07-01  Caf\xc3\xa9 au lait\n"
            "3  C  Work    1987-07-01  Send the report\n"
            "4  B          1987-07-01  Say \"hi\", then go\n"
            "5  A  xxxxxx  1987-07-01  Old business\n");
  // The same order as the list screen builds.
  JobView view = orderedJobs(store, ListOrder::ByFunction);
  ASSERT_EQ(view.count, 5);
  EXPECT_EQ(view.slots[4], 4);
  EXPECT_EQ(view.slots[5], 3);
}

TEST_F(JobListing, CsvQuotesCommasQuotesAndEdgeSpaces) {
  store.job(2).description = fitDescription(" Leading space");
  writeStore(dir, store);
  CommandResult result = orv(dir, {"--list", "--format", "csv"});
  EXPECT_EQ(result.status, kExitOk);
  // Quotes go round a field that holds a comma, a quote or a space at its edge, and a quote inside
  // is doubled. The spaces after "au lait" are dropped before that, so row 4 has no quotes. The
  // removed function, xxxxxx in the text listing, is an empty field here.
  EXPECT_EQ(result.out,
            "id,priority,function,description,entered\r\n"
            "1,A,Home,\" Leading space\",1987-07-01\r\n"
            "2,A,,Old business,1987-07-01\r\n"
            "3,B,,\"Say \"\"hi\"\", then go\",1987-07-01\r\n"
            "4,B,Home,Caf\xc3\xa9 au lait,1987-07-01\r\n"
            "5,C,Work,Send the report,1987-07-01\r\n");
  EXPECT_EQ(csvField("a\nb"), "\"a\nb\"");
  EXPECT_EQ(csvField(""), "");
}

// Reads the JSON array of objects with python's parser and writes one line
// per object: its keys and values in order, separated by "|", None for null,
// a number as #N.
constexpr const char* kJsonDump = R"(
import json, sys
rows = json.load(open(sys.argv[1], encoding="utf-8"))
assert isinstance(rows, list)
shown = lambda v: "#%d" % v if isinstance(v, int) else v
for row in rows:
    print("|".join("%s=%s" % (k, shown(v)) for k, v in row.items()))
)";

TEST_F(JobListing, JsonIsReadBackByAParser) {
  if (!std::filesystem::exists(kSystemPython)) GTEST_SKIP() << kSystemPython << " is missing";
  store.job(2).enteredDate = kNoDateText;  // a date that is none is null
  writeStore(dir, store);
  CommandResult result = orv(dir, {"--list", "--format", "json"});
  ASSERT_EQ(result.status, kExitOk);
  dir.write("list.json", result.out);
  // The #N form shows that id is a JSON number. A null would print as None, so function= in rows 2
  // and 3 is an empty string.
  EXPECT_EQ(runPython(kJsonDump, dir.file("list.json")),
            "id=#1|priority=A|function=Home|description=Fix the tap|entered=None\n"
            "id=#2|priority=A|function=|description=Old business|entered=1987-07-01\n"
            "id=#3|priority=B|function=|description=Say \"hi\", then go|entered=1987-07-01\n"
            "id=#4|priority=B|function=Home|description=Caf\xc3\xa9 au lait|entered=1987-07-01\n"
            "id=#5|priority=C|function=Work|description=Send the report|entered=1987-07-01\n");

  writeStore(dir, storeWith({"Home"}, {}));
  EXPECT_EQ(orv(dir, {"--list", "--format", "json"}).out, "[]\n");
}

TEST_F(JobListing, FutureJobsByDateThenRecord) {
  writeStore(dir, store);
  // Two of these eight records are left out of the listing: the deleted one and the one with month
  // 13. The rest sort by date, and on equal dates by their place in the file: on 8-15 the second
  // record precedes the seventh.
  writeFuture(dir, {
                       futureJob(" 9- 1-87", "Second on the 1st", kOneTime, 2),
                       futureJob(" 8-15-87", "Monthly, on the 15th", 4, 1, " 6- 3-87"),
                       futureJob(kNoDateText, kFutureDeletedDescription),
                       futureJob(" 2-31-88", "Monthly from January 31", 4, kNoFunction),
                       futureJob("13-01-87", "A date that is none"),
                       futureJob(" 9- 1-87", "Third on the 1st", 7, 1),
                       futureJob(" 8-15-87", "Weekly", 2, 2),
                       futureJob(" 1- 5-00", "Quarterly in 2000", 5, 1),
                   });
  CommandResult text = orv(dir, {"--list", "--future"});
  EXPECT_EQ(text.status, kExitOk) << text.err;
  // February 31 is listed as the last day that month has, the 29th in the leap year 1988. The
  // two-digit year 00 is read as 2000, so that job sorts last.
  EXPECT_EQ(text.out,
            "1  1987-08-15  Monthly      Home    1987-06-03  Monthly, on the 15th\n"
            "2  1987-08-15  Weekly       Work    1987-07-01  Weekly\n"
            "3  1987-09-01  One-time     Work    1987-07-01  Second on the 1st\n"
            "4  1987-09-01  Annual       Home    1987-07-01  Third on the 1st\n"
            "5  1988-02-29  Monthly              1987-07-01  Monthly from January 31\n"
            "6  2000-01-05  Quarterly    Home    1987-07-01  Quarterly in 2000\n");
  CommandResult csv = orv(dir, {"--list", "--future", "--format=csv"});
  EXPECT_TRUE(
      csv.out.starts_with("id,effective,recurrence,function,description,entered\r\n"
                          "1,1987-08-15,Monthly,Home,\"Monthly, on the 15th\",1987-06-03\r\n"))
      << csv.out;
}

// A sequencer save cut off between its two renames (Work moved from slot 2
// to slot 1): the new store is in place, the new future file still waits
// beside the old one. The listings read the pair as the next start will
// leave it, each future job under its own function.
TEST_F(JobListing, AnInterruptedSequencerSaveIsReadAsItWillBeFinished) {
  writeStore(dir, storeWith({"Work", "Home"}, {{1, 1, "Send the report"}}));
  // Under the new store function 2 is Home, so reading this old file would show the wrong name;
  // the .NEW file, with function 1, gives Work.
  writeFuture(dir, {futureJob(" 9- 1-87", "Renew the passport", kOneTime, 2)});
  dir.write(std::string(kFutureFileName) + ".NEW",
            futureFileBytes({futureJob(" 9- 1-87", "Renew the passport", kOneTime, 1)}));
  dir.write("JOBFILES.NEW", "");
  const std::string files = dir.read(kCurrentFileName) + dir.read(kFutureFileName);

  CommandResult text = orv(dir, {"--list", "--future"});
  EXPECT_EQ(text.status, kExitOk) << text.err;
  EXPECT_EQ(text.out, "1  1987-09-01  One-time     Work    1987-07-01  Renew the passport\n");
  CommandResult calendar = orv(dir, {"--ical"});
  EXPECT_EQ(calendar.status, kExitOk) << calendar.err;
  EXPECT_NE(calendar.out.find("CATEGORIES:Work"), std::string::npos) << calendar.out;
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), files)
      << "reading finishes nothing";
  EXPECT_TRUE(dir.exists("JOBFILES.NEW"));
}

TEST_F(JobListing, DamagedOrMissingFilesEndWithTheScreensMessage) {
  writeStore(dir, store);
  dir.write(kFutureFileName, futureFileBytes({futureJob(" 8- 1-87", "x")}).substr(0, 100));
  std::string message;
  // The expected message comes from opening the cut file directly, so orv is held to the same
  // words without repeating them here.
  try {
    FutureFile file = FutureFile::open(dir.file(kFutureFileName));
    file.takeHeader();
  } catch (const FatalError& error) {
    message = error.what();
  }
  // Had the cut file opened without an error, the message would be empty and the comparison below
  // would mean nothing.
  ASSERT_FALSE(message.empty());
  CommandResult future = orv(dir, {"--list", "--future"});
  EXPECT_EQ(future.status, kExitFailure);
  EXPECT_EQ(future.err, "orv: " + message + "\n");
  EXPECT_EQ(future.out, "");

  TempDataDir empty;
  CommandResult missing = orv(empty, {"--list"});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_EQ(missing.err, "orv: no data set yet (" + empty.file(kCurrentFileName) +
                             " does not exist): start orv to create one; it asks first\n");
}

}  // namespace
}  // namespace orvante::test
