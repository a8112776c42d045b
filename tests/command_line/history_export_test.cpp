// orvhist --export: the history in file order, chosen by month across the
// turn of the century and by function, as CSV and JSON.
#include "orvhist/history_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

class HistoryExport : public testing::Test {
 protected:
  HistoryExport() {
    writeStore(dir, storeWith({"Home", "Work"}, {}));
    writeHistory(dir, {
                          {"11-30-99", "November 1999", "Home  "},
                          {"12-31-99", "New Year's Eve, \"party\"", "Work  "},
                          {" 1- 1-00", "Caf\x82 on New Year's Day", "Home  "},
                          {"02-29-00", "Leap day 2000", "      "},
                          {" 3- 1-00", "March 2000", "Garden"},
                          {"13-01-00", "A date that is none", "Home  "},
                      });
  }
  std::vector<std::string> exported(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--export", "csv"};
    args.insert(args.end(), options.begin(), options.end());
    CommandResult result = orvhist(dir, args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    std::vector<std::string> lines;
    std::string out = result.out;
    for (std::size_t at; (at = out.find("\r\n")) != std::string::npos; out.erase(0, at + 2)) {
      lines.push_back(out.substr(0, at));
    }
    EXPECT_EQ(out, "") << "every line ends in CR LF";
    EXPECT_EQ(lines.front(), "completed,function,description");
    lines.erase(lines.begin());
    return lines;
  }
  TempDataDir dir;
};

TEST_F(HistoryExport, EverythingInFileOrder) {
  EXPECT_EQ(exported({}), (std::vector<std::string>{
                              "1999-11-30,Home,November 1999",
                              "1999-12-31,Work,\"New Year's Eve, \"\"party\"\"\"",
                              "2000-01-01,Home,Caf\xc3\xa9 on New Year's Day",
                              "2000-02-29,,Leap day 2000",
                              "2000-03-01,Garden,March 2000",
                              ",Home,A date that is none",
                          }));
}

// A date without a digit is in no month (before, it counted as a month 0 of
// 2000): exported without a date when no period is asked for, else left out.
TEST_F(HistoryExport, ADateWithoutADigitIsInNoMonth) {
  writeHistory(dir, {
                        {"12-31-99", "Before", "Home  "},
                        {"  -  -  ", "No digit at all", "Home  "},
                        {" 1- 1-00", "After", "Home  "},
                    });
  EXPECT_EQ(exported({}),
            (std::vector<std::string>{"1999-12-31,Home,Before", ",Home,No digit at all",
                                      "2000-01-01,Home,After"}));
  EXPECT_EQ(exported({"--from", "1999-12"}),
            (std::vector<std::string>{"1999-12-31,Home,Before", "2000-01-01,Home,After"}));
  EXPECT_EQ(exported({"--to", "1999-12"}), (std::vector<std::string>{"1999-12-31,Home,Before"}));
}

TEST_F(HistoryExport, MonthsAcrossTheTurnOfTheCentury) {
  const struct {
    std::vector<std::string> period;
    std::vector<std::string> first;  // the first column of every line
  } cases[] = {
      {{"--from", "1999-12", "--to", "2000-01"}, {"1999-12-31", "2000-01-01"}},
      {{"--from", "2000-01"}, {"2000-01-01", "2000-02-29", "2000-03-01", ""}},
      {{"--to", "1999-12"}, {"1999-11-30", "1999-12-31"}},
      {{"--from", "2000-02", "--to", "2000-02"}, {"2000-02-29"}},
      {{"--from", "2001-01"}, {""}},  // month 13 of 2000 counts as January 2001
      {{"--from", "1985-01", "--to", "1999-10"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> first;
    for (const std::string& line : exported(c.period))
      first.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(first, c.first) << c.period[1];
  }
}

TEST_F(HistoryExport, ChosenFunctions) {
  EXPECT_EQ(exported({"--function", "Work", "--function", ""}),
            (std::vector<std::string>{"1999-12-31,Work,\"New Year's Eve, \"\"party\"\"\"",
                                      "2000-02-29,,Leap day 2000"}));
  // The whole word is not the function "Garden" cut to its 6 characters.
  CommandResult longer = orvhist(dir, {"--export", "csv", "--function", "Gardening"});
  EXPECT_EQ(longer.status, kExitUsage);
  EXPECT_EQ(longer.out, "");
  EXPECT_NE(longer.err.find("no job in the history has the function 'Gardening'"),
            std::string::npos)
      << longer.err;
  CommandResult unknown = orvhist(dir, {"--export", "csv", "--function", "home"});
  EXPECT_EQ(unknown.status, kExitUsage);
  EXPECT_NE(unknown.err.find("no job in the history has the function 'home'; the history has: "
                             "Home, Work, (none), Garden"),
            std::string::npos)
      << unknown.err;
}

// "" asks for the jobs without a function: a known choice even where the
// history holds none, so a script gets the header and no rows.
TEST_F(HistoryExport, NoFunctionIsAChoiceEvenWithoutSuchJobs) {
  writeHistory(dir, {{"11-30-99", "November 1999", "Home  "}});
  EXPECT_EQ(exported({"--function", ""}), std::vector<std::string>{});
}

constexpr const char* kJsonDump = R"(
import json, sys
for row in json.load(open(sys.argv[1], encoding="utf-8")):
    print(row["completed"], row["function"], row["description"], sep="|")
)";

TEST_F(HistoryExport, JsonIsReadBackByAParser) {
  if (!std::filesystem::exists(kSystemPython)) GTEST_SKIP() << kSystemPython << " is missing";
  CommandResult result = orvhist(dir, {"--export", "json", "--from", "1999-12", "--to", "2000-02"});
  ASSERT_EQ(result.status, kExitOk);
  dir.write("history.json", result.out);
  EXPECT_EQ(runPython(kJsonDump, dir.file("history.json")),
            "1999-12-31|Work|New Year's Eve, \"party\"\n"
            "2000-01-01|Home|Caf\xc3\xa9 on New Year's Day\n"
            "2000-02-29||Leap day 2000\n");
}

TEST_F(HistoryExport, NoHistoryYetAndAShortFile) {
  TempDataDir fresh;
  writeStore(fresh, storeWith({"Home"}, {}));
  CommandResult none = orvhist(fresh, {"--export", "json"});
  EXPECT_EQ(none.status, kExitOk);
  EXPECT_EQ(none.out, "[]\n");
  EXPECT_FALSE(fresh.exists(kHistoryFileName)) << "the export creates nothing";

  TempDataDir noDataSet;
  CommandResult missing = orvhist(noDataSet, {"--export", "csv"});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_NE(missing.err.find("no data set yet (" + noDataSet.file(kCurrentFileName) +
                             " does not exist): start orv to create one"),
            std::string::npos)
      << missing.err;

  // The header names more records than the file holds.
  std::string bytes = dir.read(kHistoryFileName);
  bytes[0] = 20;
  dir.write(kHistoryFileName, bytes);
  CommandResult cut = orvhist(dir, {"--export", "csv"});
  EXPECT_EQ(cut.status, kExitOk);
  EXPECT_NE(cut.err.find("the header names 20 records but the file holds 7"), std::string::npos)
      << cut.err;
  EXPECT_EQ(std::count(cut.out.begin(), cut.out.end(), '\n'), 7);
}

// The file ends inside its last record (its function and the end of its
// description lost): the job is exported as the viewer shows it, padded
// with spaces, and no warning miscounts the records.
TEST_F(HistoryExport, ALastRecordCutShortIsExported) {
  std::string bytes = dir.read(kHistoryFileName);
  dir.write(kHistoryFileName, bytes.substr(0, bytes.size() - 30));
  CommandResult cut = orvhist(dir, {"--export", "csv"});
  EXPECT_EQ(cut.status, kExitOk);
  EXPECT_EQ(cut.err, "");
  EXPECT_TRUE(cut.out.ends_with("\r\n2000-03-01,Garden,March 2000\r\n,,A date that is none\r\n"))
      << cut.out;
}

// A history of many blocks of records, cut short inside its last one: the
// export, written as each record is read, is byte for byte the table of all
// its rows written at once, for both formats and for a choice of months and
// functions.
TEST(HistoryExportStream, SameBytesAsTheWholeTableWritten) {
  TempDataDir dir;
  writeStore(dir, storeWith({"Home", "Work"}, {}));
  const char* functions[] = {"Home  ", "Work  ", "      ", "Old,  "};
  std::vector<HistoryRecord> records;
  for (int n = 0; n < 1500; ++n) {
    char date[16];
    std::snprintf(date, sizeof date, "%2d-%02d-%02d", n % 12 + 1, n % 28 + 1, (n / 40 + 85) % 100);
    std::string description = "Job " + std::to_string(n) + (n % 5 == 0 ? ", \"quoted\"" : "");
    records.push_back({date, fitDescription(description), functions[n % 4]});
  }
  records.back().date = "13-01-00";  // a date that is none
  writeHistory(dir, records);
  std::string bytes = dir.read(kHistoryFileName);
  dir.write(kHistoryFileName, bytes.substr(0, bytes.size() - 10));
  records.back().function = "      ";  // the cut-off record as the viewer pads it
  records.back().description.replace(51, 4, "    ");

  const struct {
    std::vector<std::string> options;
    ExportPeriod period;
    std::vector<std::string> functions;
  } cases[] = {
      {{}, {kEarliestMonth, kLatestMonth}, {}},
      {{"--from", "1990-03", "--to", "2001-11"}, {12 * 1990 + 3, 12 * 2001 + 11}, {}},
      {{"--function", "Old,", "--function", ""},
       {kEarliestMonth, kLatestMonth},
       {"Old,  ", "      "}},
  };
  for (const auto& c : cases) {
    ExportTable table{historyColumns(), {}};
    for (const HistoryRecord& record : records) {
      if (auto row = historyRow(record, c.period, c.functions)) table.rows.push_back(*row);
    }
    for (const char* format : {"csv", "json"}) {
      std::vector<std::string> args = {"--export", format};
      args.insert(args.end(), c.options.begin(), c.options.end());
      CommandResult result = orvhist(dir, args);
      ASSERT_EQ(result.status, kExitOk) << result.err;
      std::ostringstream whole;
      if (std::string(format) == "csv") {
        writeCsv(whole, table);
      } else {
        writeJson(whole, table);
      }
      EXPECT_EQ(result.out, whole.str()) << format << " with " << c.options.size() << " options";
      EXPECT_GT(table.rows.size(), 100u);
    }
  }
}

}  // namespace
}  // namespace orvante::test
