// orv --list --future --days N: the future jobs that come due within N days
// (the overdue ones among them), soonest first, in every format, checked
// against the whole future listing of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// The lines of text (after the first skip) whose last field is one of the
// descriptions, in their order.
std::string linesOf(const std::string& text, const std::vector<std::string>& descriptions,
                    std::size_t skip = 0) {
  std::string kept;
  std::size_t start = 0;
  for (std::size_t line = 0; start < text.size(); ++line) {
    // One past the newline, so a kept row includes its line ending and compares byte for byte, the
    // CR of CSV too. The text has to end in a newline.
    std::size_t end = text.find('\n', start) + 1;
    std::string row = text.substr(start, end - start);
    start = end;
    bool wanted = line < skip;
    for (const std::string& description : descriptions) {
      // A match anywhere in the row counts, so a description must not occur inside another job's
      // row. Rows come out in the order of the text, whatever the order of the descriptions.
      wanted = wanted || row.find(description) != std::string::npos;
    }
    if (wanted) kept += row;
  }
  return kept;
}

// The lines with the blanks before their numbers taken away.
std::string unpadded(const std::string& text) {
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start) + 1;
    // Only leading blanks go, so " 1  1987-07-20" becomes "1  1987-07-20" and the gaps between the
    // columns stay.
    std::size_t first = std::min(text.find_first_not_of(' ', start), end);
    lines += text.substr(first, end - first);
    start = end;
  }
  return lines;
}

// The numbers, days and descriptions of the JSON array, one a line, read by
// python's parser (a number as JSON writes it: 3, not "3").
constexpr const char* kJsonDescriptions = R"(
import json, sys
for row in json.load(open(sys.argv[1], encoding="utf-8")):
    print(json.dumps(row["id"]), row["effective"], row["description"])
)";

class DueListing : public testing::Test {
 protected:
  DueListing() {
    writeStore(dir, storeWith({"Home"}, {}));
    // The jobs are out of date order so that the listing has to sort them, and the deleted record
    // among them must not show up. The two-digit year 84 is expected to mean 2084, which makes
    // that job the last one due.
    writeFuture(dir, {
                         futureJob(" 7-29-87", "In a week"),
                         futureJob(" 2-31-88", "Month end", 4),
                         futureJob(" 7-22-87", "Today"),
                         futureJob(kNoDateText, kFutureDeletedDescription),
                         futureJob(" 7-20-87", "Overdue", 2),
                         futureJob("12-31-84", "The last day held"),
                         futureJob(" 3- 1-88", "March 1"),
                         futureJob(" 7-30-87", "In eight days"),
                     });
  }
  TempDataDir dir;
};

constexpr std::size_t kIsoDate = 10;  // YYYY-MM-DD

// The days are kept as typed, since they go straight onto the command line. The order of due
// matters only to the JSON check, which builds its expected rows from it; the text and CSV checks
// take their order from the whole listing.
struct DueCase {
  const char* today;  // MM-DD-YYYY
  const char* days;
  std::vector<std::string> due;  // soonest first
};

TEST_F(DueListing, OnlyTheJobsDueWithinTheDaysInEveryFormat) {
  // The limit is inclusive: from July 22, 7 days reach July 29 and take in "In a week", while "In
  // eight days" on July 30 needs 8. From 07-19-1987, 36500 days reach into 2087, past the job of
  // 2084-12-31.
  const std::vector<DueCase> cases = {
      {"07-22-1987", "0", {"Overdue", "Today"}},
      {"07-22-1987", "7", {"Overdue", "Today", "In a week"}},
      {"07-22-1987", "8", {"Overdue", "Today", "In a week", "In eight days"}},
      // "February 31" of a leap year comes due on the 29th.
      {"02-28-1988", "0", {"Overdue", "Today", "In a week", "In eight days"}},
      {"02-28-1988", "1", {"Overdue", "Today", "In a week", "In eight days", "Month end"}},
      {"02-29-1988", "0", {"Overdue", "Today", "In a week", "In eight days", "Month end"}},
      {"02-29-1988",
       "1",
       {"Overdue", "Today", "In a week", "In eight days", "Month end", "March 1"}},
      // The days may reach past the last year the files hold.
      {"12-30-2084",
       "0",
       {"Overdue", "Today", "In a week", "In eight days", "Month end", "March 1"}},
      {"12-30-2084",
       "36500",
       {"Overdue", "Today", "In a week", "In eight days", "Month end", "March 1",
        "The last day held"}},
      {"07-19-1987",
       "36500",
       {"Overdue", "Today", "In a week", "In eight days", "Month end", "March 1",
        "The last day held"}},
  };
  // Both files are read before the first run and compared again at the end, so a listing that
  // wrote to either would be noticed.
  const std::string files = dir.read(kCurrentFileName) + dir.read(kFutureFileName);
  // The reference for all cases. Seven jobs are listed, so the numbers are one digit wide here and
  // in every shorter listing, and rows can be compared without removing padding.
  const std::string allText = orv(dir, {"--list", "--future"}).out;
  const std::string allCsv = orv(dir, {"--list", "--future", "--format", "csv"}).out;
  for (const DueCase& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " --days " + c.days);
    CommandResult text = orv(dir, {"--list", "--future", "--days", c.days}, c.today);
    EXPECT_EQ(text.status, kExitOk) << text.err;
    EXPECT_EQ(text.out, linesOf(allText, c.due));
    // The options are joined to their values with = here, while the text run passes them as
    // separate words, so both spellings are covered.
    CommandResult csv =
        orv(dir, {"--list", "--future", "--days=" + std::string(c.days), "--format=csv"}, c.today);
    EXPECT_EQ(csv.status, kExitOk) << csv.err;
    // The skip of 1 keeps the CSV header, which contains none of the descriptions.
    EXPECT_EQ(csv.out, linesOf(allCsv, c.due, 1));
    // Without python only the JSON part is left out; the text and CSV checks still run for every
    // case.
    if (std::filesystem::exists(kSystemPython)) {
      CommandResult json =
          orv(dir, {"--list", "--future", "--days", c.days, "--format", "json"}, c.today);
      EXPECT_EQ(json.status, kExitOk) << json.err;
      dir.write("due.json", json.out);
      std::string expected;
      for (const std::string& description : c.due) {
        std::string line = linesOf(allText, {description});
        std::size_t number = line.find_first_not_of(' ');
        std::size_t gap = line.find("  ", number);
        // Takes the number up to the first double space and the ten characters of the date after
        // it: "5  1988-02-29  Monthly" gives "5 1988-02-29", followed by the description, as the
        // python script prints it.
        expected += line.substr(number, gap - number) + " " + line.substr(gap + 2, kIsoDate) + " " +
                    description + "\n";
      }
      EXPECT_EQ(runPython(kJsonDescriptions, dir.file("due.json")), expected);
    }
  }
  // One row is spelled out in full because the checks above only compare listings with each other.
  // It also pins February 31 being shown as the 29th in a leap year.
  EXPECT_NE(allText.find("5  1988-02-29  Monthly      Home    1987-07-01  Month end\n"),
            std::string::npos)
      << allText;
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), files) << "it only reads";
}

TEST_F(DueListing, NothingDuePrintsNothingInAnyFormat) {
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    // Five days from July 10 end on July 15, before the earliest job on July 20. Even the CSV
    // header and the JSON brackets are expected to be absent.
    CommandResult result =
        orv(dir, {"--list", "--future", "--days", "5", "--format", format}, "07-10-1987");
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

// The rows shown are numbered among themselves from 1, the text's column as
// wide as their count needs, CSV and JSON alike; being the first rows of the
// whole future listing, they keep its numbers.
TEST(DueListingNumbers, NumberedByTheirRowsAmongThoseShown) {
  TempDataDir dir;
  writeStore(dir, storeWith({"Home"}, {}));
  std::vector<FutureJobRecord> jobs;
  for (int day = 31; day >= 20; --day) {  // 12 jobs, the latest first in the file
    // Days 20 to 31 all have two digits, so each date fills the same width as the fixed dates
    // above.
    jobs.push_back(futureJob(" 7-" + std::to_string(day) + "-87", "Job " + std::to_string(day)));
  }
  writeFuture(dir, jobs);
  const char* const today = "07-22-1987";
  const std::string all = orv(dir, {"--list", "--future"}).out;
  // Twelve jobs make the number column two wide. Without that padding in the whole listing, the
  // narrower column expected below would prove nothing, so the test stops here.
  ASSERT_EQ(all.substr(0, 4), " 1  ") << all;
  // One day from July 22 reaches July 23, and the overdue jobs of the 20th and 21st count too,
  // which gives four rows.
  const std::vector<std::string> due = {"Job 20", "Job 21", "Job 22", "Job 23"};

  CommandResult text = orv(dir, {"--list", "--future", "--days", "1"}, today);
  EXPECT_EQ(text.status, kExitOk) << text.err;
  EXPECT_EQ(text.out,
            "1  1987-07-20  One-time     Home    1987-07-01  Job 20\n"
            "2  1987-07-21  One-time     Home    1987-07-01  Job 21\n"
            "3  1987-07-22  One-time     Home    1987-07-01  Job 22\n"
            "4  1987-07-23  One-time     Home    1987-07-01  Job 23\n");
  // Ties the literal rows to the whole listing: once the padding is gone, numbers and columns must
  // be the same.
  EXPECT_EQ(text.out, unpadded(linesOf(all, due)));

  CommandResult csv = orv(dir, {"--list", "--future", "--days", "1", "--format", "csv"}, today);
  EXPECT_EQ(csv.status, kExitOk) << csv.err;
  EXPECT_EQ(csv.out,
            "id,effective,recurrence,function,description,entered\r\n"
            "1,1987-07-20,One-time,Home,Job 20,1987-07-01\r\n"
            "2,1987-07-21,One-time,Home,Job 21,1987-07-01\r\n"
            "3,1987-07-22,One-time,Home,Job 22,1987-07-01\r\n"
            "4,1987-07-23,One-time,Home,Job 23,1987-07-01\r\n");

  // A plain return rather than a skip, because the text and CSV checks have already run and their
  // result should stand.
  if (!std::filesystem::exists(kSystemPython)) return;
  CommandResult json = orv(dir, {"--list", "--future", "--days", "1", "--format", "json"}, today);
  EXPECT_EQ(json.status, kExitOk) << json.err;
  dir.write("due.json", json.out);
  EXPECT_EQ(runPython(kJsonDescriptions, dir.file("due.json")),
            "1 1987-07-20 Job 20\n2 1987-07-21 Job 21\n3 1987-07-22 Job 22\n"
            "4 1987-07-23 Job 23\n");
}

TEST_F(DueListing, DaysGoOnlyWithTheFutureListingAndTakeZeroToACentury) {
  struct Refusal {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The first four use --days with the wrong command, and the message names the option that is
  // lacking. The rest give bad values, with -1 and 36501 lying just outside the accepted ends 0
  // and 36500; -1 must be read as the value of --days, not as another option.
  const std::vector<Refusal> refusals = {
      {{"--list", "--days", "3"}, "--days goes with --future"},
      {{"--add", "Buy stamps", "--days", "3"}, "--days goes with --list"},
      {{"--ical", "--days", "3"}, "--days goes with --list"},
      {{"--find", "x", "--days", "3"}, "--days goes with --list"},
      {{"--list", "--future", "--days", "-1"},
       "--days '-1': give a number of days from 0 to 36500"},
      {{"--list", "--future", "--days", "36501"},
       "--days '36501': give a number of days from 0 to 36500"},
      {{"--list", "--future", "--days", "7x"},
       "--days '7x': give a number of days from 0 to 36500"},
      {{"--list", "--future", "--days="}, "--days '': give a number of days from 0 to 36500"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.arguments.back());
    CommandResult result = orv(dir, refusal.arguments);
    EXPECT_EQ(result.status, kExitUsage);
    // The table holds only the middle of the message; the program name and the pointer to --help
    // are the same for every refusal.
    EXPECT_EQ(result.err, "orv: " + std::string(refusal.message) + " (see orv --help)\n");
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace orvante::test
