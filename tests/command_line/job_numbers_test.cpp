// The numbers of orv --list: each current job's row in the saved list order,
// the same in text, CSV and JSON, the future jobs numbered on their own; and
// the check that a number listed still names the job listed under it.
#include "orv/cli/job_numbers.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// "number:description" for each row of a listing, in the order written.
std::string numberedRows(const std::string& listing, const std::string& format) {
  // In "1  A  Home    1987-07-01  Fix the tap" the pattern passes over one priority letter, six
  // columns of function name and ten of date, and takes the rest as the description.
  static const std::regex kText(R"(^ *([0-9]+)  .  .{6}  .{10}  (.*)$)");
  // std::getline leaves the carriage return at the end of a CSV row, so the pattern ends in it.
  // The header starts with no digit and is passed over. A description with a comma would not
  // match, so the jobs listed here have none.
  static const std::regex kCsv(R"(^([0-9]+),[A-E],[^,]*,([^,]*),[-0-9]*\r$)");
  // The delimiter "re" is needed because the pattern holds a closing parenthesis followed by a
  // quote, which would end a plain raw string. Each object has to stand on one line, with id
  // before description.
  static const std::regex kJson(R"re("id": ([0-9]+), .*"description": "([^"]*)")re");
  const std::regex& row = format == "text" ? kText : format == "csv" ? kCsv : kJson;
  std::istringstream lines(listing);
  std::string line, rows;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) rows += match[1].str() + ":" + match[2].str() + "\n";
  }
  return rows;
}

TEST(JobNumbers, EachRowInEachOrderAndFormat) {
  CurrentJobs store = storeWith({"Home", "Work"}, {{2, 3, "Send the report"},
                                                   {1, 1, "Fix the tap"},
                                                   {kNoFunction, 2, "Buy stamps"},
                                                   {1, 2, "Water the plants"}});
  // "Buy stamps" shows the change of order: second by priority, ahead of "Water the plants"
  // because its slot comes first, but last by function because it has none.
  const struct {
    ListOrder order;
    const char* rows;
  } orders[] = {
      {ListOrder::ByPriority,
       "1:Fix the tap\n2:Buy stamps\n3:Water the plants\n4:Send the report\n"},
      {ListOrder::ByFunction,
       "1:Fix the tap\n2:Water the plants\n3:Send the report\n4:Buy stamps\n"},
  };
  TempDataDir dir;
  for (const auto& order : orders) {
    store.sortOption = order.order;
    writeStore(dir, store);
    std::vector<ListedJob> listed = listedCurrentJobs(store);
    ASSERT_EQ(listed.size(), 4u);
    for (const char* format : {"text", "csv", "json"}) {
      SCOPED_TRACE(std::string(format) + " by " + std::to_string(static_cast<int>(order.order)));
      CommandResult result = orv(dir, {"--list", "--format", format});
      ASSERT_EQ(result.status, kExitOk) << result.err;
      EXPECT_EQ(numberedRows(result.out, format), order.rows) << result.out;
    }
    // The module numbers the rows as the listing shows them.
    std::string rows;
    for (const ListedJob& job : listed) {
      rows += std::to_string(job.number) + ":" +
              std::string(trimRight(store.job(job.slot).description)) + "\n";
    }
    EXPECT_EQ(rows, order.rows);
  }
}

TEST(JobNumbers, RightAlignedToTheLargestAndTheFutureJobsApart) {
  TempDataDir dir;
  // Ten jobs make the number column two wide, so 1 to 9 are set one space in.
  writeStore(dir, storeWith({"Home"}, numberedJobs(10)));
  std::string listing = orv(dir, {"--list"}).out;
  EXPECT_TRUE(
      listing.starts_with(" 1  A  Home    1987-07-01  Job 01\n"
                          " 2  A  Home    1987-07-01  Job 02\n"))
      << listing;
  EXPECT_TRUE(
      listing.ends_with(" 9  A  Home    1987-07-01  Job 09\n"
                        "10  A  Home    1987-07-01  Job 10\n"))
      << listing;

  // Future numbers start at 1 again and are aligned by their own count: two jobs need one column,
  // whatever the ten current ones take. "Sooner" is the second record but the first by date.
  writeFuture(dir, {futureJob(" 9- 1-87", "Later"), futureJob(" 8- 1-87", "Sooner", 2)});
  EXPECT_EQ(orv(dir, {"--list", "--future"}).out,
            "1  1987-08-01  Weekly       Home    1987-07-01  Sooner\n"
            "2  1987-09-01  One-time     Home    1987-07-01  Later\n");
  EXPECT_EQ(orv(dir, {"--list", "--future", "--format", "json"}).out,
            "[\n"
            "  {\"id\": 1, \"effective\": \"1987-08-01\", \"recurrence\": \"Weekly\", "
            "\"function\": \"Home\", \"description\": \"Sooner\", \"entered\": \"1987-07-01\"},\n"
            "  {\"id\": 2, \"effective\": \"1987-09-01\", \"recurrence\": \"One-time\", "
            "\"function\": \"Home\", \"description\": \"Later\", \"entered\": \"1987-07-01\"}\n"
            "]\n");
}

// A job gone from the store as the next load finds it: the records after it
// one slot down.
void removeJob(CurrentJobs& store, int slot) {
  // The slot must lie in 1 to count. Removing slot 1 of 3 copies 2 to 1 and 3 to 2, then clears
  // slot 3 and leaves count at 2; for the last slot the loop does nothing.
  for (int n = slot; n < store.count; ++n) store.job(n) = store.job(n + 1);
  store.job(store.count--) = JobRecord{};
}

// Listed once, then the store changed: the number is taken only while the
// same job stands at its row.
TEST(JobNumbers, AStaleNumberIsRefused) {
  const CurrentJobs listedStore =
      storeWith({"Home", "Work"},
                {{1, 1, "Fix the tap"}, {2, 2, "Send the report"}, {1, 3, "Water the plants"}});
  const std::vector<ListedJob> listed = listedCurrentJobs(listedStore);
  ASSERT_EQ(listed.size(), 3u);

  using Change = void (*)(CurrentJobs&);
  // A number is refused when its row holds another job: by function, row 2 is "Water the plants",
  // and the same once slot 1 is removed. It is also refused when the same job stands there with
  // other contents: priority 4 instead of 3 leaves the job at row 3, yet its text, priority,
  // function name and entry date all count. Removing the last job leaves no row 3 at all.
  const struct {
    const char* name;
    Change change;
    int number;
    const char* named;  // the description of the job taken; nullptr: refused
  } cases[] = {
      {"unchanged", [](CurrentJobs&) {}, 2, "Send the report"},
      {"a job added below it",
       [](CurrentJobs& s) {
         // Priority 5 puts the new job at row 4, so the three listed rows keep their numbers.
         s.job(++s.count) = {kActiveJob, 1, 5, " 7- 2-87", fitDescription("New")};
       },
       3, "Water the plants"},
      {"another job's description edited",
       [](CurrentJobs& s) { s.job(3).description = fitDescription("Water the roses"); }, 2,
       "Send the report"},
      {"a job above it moved below it", [](CurrentJobs& s) { s.job(1).priority = 4; }, 1, nullptr},
      {"its description edited",
       [](CurrentJobs& s) { s.job(2).description = fitDescription("Send the report again"); }, 2,
       nullptr},
      {"its priority changed in place", [](CurrentJobs& s) { s.job(3).priority = 4; }, 3, nullptr},
      {"its function renamed", [](CurrentJobs& s) { s.functions[2] = "Office"; }, 2, nullptr},
      {"its entry date changed", [](CurrentJobs& s) { s.job(2).enteredDate = " 7- 2-87"; }, 2,
       nullptr},
      {"the order changed", [](CurrentJobs& s) { s.sortOption = ListOrder::ByFunction; }, 2,
       nullptr},
      {"the job above it removed", [](CurrentJobs& s) { removeJob(s, 1); }, 2, nullptr},
      {"the job itself removed, the last", [](CurrentJobs& s) { removeJob(s, 3); }, 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentJobs now = listedStore;
    c.change(now);
    // Numbers start at 1 and the vector at 0, so number 2 reads listed[1].
    std::uint64_t fingerprint = listed[static_cast<std::size_t>(c.number - 1)].fingerprint;
    if (c.named != nullptr) {
      int slot = slotOfListedJob(now, c.number, fingerprint);
      EXPECT_EQ(trimRight(now.job(slot).description), c.named);
      continue;
    }
    // A refusal has to be thrown; a slot returned instead leads to ADD_FAILURE, which marks the
    // case and lets the others run.
    try {
      slotOfListedJob(now, c.number, fingerprint);
      ADD_FAILURE() << "taken";
    } catch (const StaleJobNumber& error) {
      EXPECT_EQ(std::string(error.what()), "job " + std::to_string(c.number) +
                                               " is not the job listed as " +
                                               std::to_string(c.number) + " any more: list again");
    }
  }
  // There is no row 0, so it is refused even on the unchanged store and with the fingerprint of
  // row 1.
  EXPECT_THROW(slotOfListedJob(listedStore, 0, listed[0].fingerprint), StaleJobNumber);
}

}  // namespace
}  // namespace orvante::test
