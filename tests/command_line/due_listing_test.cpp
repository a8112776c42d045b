// orv --list --future --days N: the future jobs that come due within N days
// (the overdue ones among them), soonest first, in every format, checked
// against the whole future listing of the same file.
#include <gtest/gtest.h>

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
    std::size_t end = text.find('\n', start) + 1;
    std::string row = text.substr(start, end - start);
    start = end;
    bool wanted = line < skip;
    for (const std::string& description : descriptions) {
      wanted = wanted || row.find(description) != std::string::npos;
    }
    if (wanted) kept += row;
  }
  return kept;
}

// The descriptions of the JSON array, one a line, read by python's parser.
constexpr const char* kJsonDescriptions = R"(
import json, sys
for row in json.load(open(sys.argv[1], encoding="utf-8")):
    print(row["effective"], row["description"])
)";

class DueListing : public testing::Test {
 protected:
  DueListing() {
    writeStore(dir, storeWith({"Home"}, {}));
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

struct DueCase {
  const char* today;  // MM-DD-YYYY
  const char* days;
  std::vector<std::string> due;  // soonest first
};

TEST_F(DueListing, OnlyTheJobsDueWithinTheDaysInEveryFormat) {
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
  const std::string files = dir.read(kCurrentFileName) + dir.read(kFutureFileName);
  const std::string allText = orv(dir, {"--list", "--future"}).out;
  const std::string allCsv = orv(dir, {"--list", "--future", "--format", "csv"}).out;
  for (const DueCase& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " --days " + c.days);
    CommandResult text = orv(dir, {"--list", "--future", "--days", c.days}, c.today);
    EXPECT_EQ(text.status, kExitOk) << text.err;
    EXPECT_EQ(text.out, linesOf(allText, c.due));
    CommandResult csv =
        orv(dir, {"--list", "--future", "--days=" + std::string(c.days), "--format=csv"}, c.today);
    EXPECT_EQ(csv.status, kExitOk) << csv.err;
    EXPECT_EQ(csv.out, linesOf(allCsv, c.due, 1));
    if (std::filesystem::exists(kSystemPython)) {
      CommandResult json =
          orv(dir, {"--list", "--future", "--days", c.days, "--format", "json"}, c.today);
      EXPECT_EQ(json.status, kExitOk) << json.err;
      dir.write("due.json", json.out);
      std::string expected;
      for (const std::string& description : c.due) {
        std::string line = linesOf(allText, {description});
        expected += line.substr(0, 10) + " " + description + "\n";
      }
      EXPECT_EQ(runPython(kJsonDescriptions, dir.file("due.json")), expected);
    }
  }
  EXPECT_NE(allText.find("1988-02-29  Monthly      Home    1987-07-01  Month end\n"),
            std::string::npos)
      << allText;
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), files) << "it only reads";
}

TEST_F(DueListing, NothingDuePrintsNothingInAnyFormat) {
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    CommandResult result =
        orv(dir, {"--list", "--future", "--days", "5", "--format", format}, "07-10-1987");
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(DueListing, DaysGoOnlyWithTheFutureListingAndTakeZeroToACentury) {
  struct Refusal {
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Refusal> refusals = {
      {{"--list", "--days", "3"}, "--days goes with --future"},
      {{"--add", "Buy stamps", "--days", "3"}, "--days goes with --list"},
      {{"--ical", "--days", "3"}, "--days goes with --list"},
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
    EXPECT_EQ(result.err, "orv: " + std::string(refusal.message) + " (see orv --help)\n");
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace orvante::test
