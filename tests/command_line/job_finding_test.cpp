// orv --find: the current, future and history jobs whose description holds
// a text in any case, code page 437's letters too; current jobs in list
// order, future jobs by date, the history newest first; text, CSV and JSON.
#include "orv/cli/job_finding.h"

#include <gtest/gtest.h>

#include "shared/text/cp437.h"
#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// Runs orv's --find on a small data set and compares exit status, output and errors. The
// constructor writes the current, future and history files into a temporary directory and keeps
// their joined bytes in files, so that a test can show that searching changed nothing. The
// fixture's tests go through orv(dir, args); the one outside it calls cp437LowerCase directly and
// compares it with Python's lower-casing.
class JobFinding : public testing::Test {
 protected:
  JobFinding() {
    // The first number of a job picks its function: 1 prints as Home, 2 as Work, and kNoFunction
    // leaves the column blank.
    writeStore(dir, storeWith({"Home", "Work"}, {{1, 2, "Fix the tap"},
                                                 {2, 1, "Call the PLUMBER"},
                                                 {kNoFunction, 3, "CAF\x90 in town"},
                                                 {1, 1, "Buy stamps"}}));
    // The middle record is a deleted one without a date, and no search below expects a row for it.
    // The 7 prints as Annual and kOneTime as One-time.
    writeFuture(dir, {
                         futureJob(" 9- 1-87", "Plumber's yearly visit", 7, 1),
                         futureJob(kNoDateText, kFutureDeletedDescription),
                         futureJob(" 8- 1-87", "Caf\x82 bill", kOneTime, 2),
                     });
    // Stored oldest first, so the expected rows run the other way: "Plumber again" of June before
    // "Paid the plumber" of March.
    writeHistory(dir, {{"03-02-87", "Paid the plumber", "Home  "},
                       {"05-06-87", "Caf\x82 with Anna", "      "},
                       {"06-01-87", "Plumber again", "Work  "}});
    files = dir.read(kCurrentFileName) + dir.read(kFutureFileName) + dir.read(kHistoryFileName);
  }
  TempDataDir dir;
  std::string files;
};

TEST_F(JobFinding, EachKindInItsOrderWhateverTheCase) {
  const std::string plumber =
      "current  Work    1987-07-01               Call the PLUMBER\n"
      "future   Home    1987-09-01  Annual       Plumber's yearly visit\n"
      "history  Work    1987-06-01               Plumber again\n"
      "history  Home    1987-03-02               Paid the plumber\n";
  const std::string cafe =
      "current          1987-07-01               CAF\xc3\x89 in town\n"
      "future   Work    1987-08-01  One-time     Caf\xc3\xa9 bill\n"
      "history          1987-05-06               Caf\xc3\xa9 with Anna\n";
  // The text with a blank after É finds all three cafés because each description goes on with a
  // word: in, bill, with. A search that finds nothing still ends with kExitOk.
  const struct {
    const char* text;
    std::string found;
  } cases[] = {
      {"plumber", plumber},
      {"PLUMB", plumber},
      {"pLuMbEr", plumber},
      {"\xc3\xa9", cafe},      // é finds É and é
      {"\xc3\x89", cafe},      // É too
      {"caf\xc3\x89 ", cafe},  // a blank inside the description
      {"caf", cafe},
      {"the tap", "current  Home    1987-07-01               Fix the tap\n"},
      {"the tap ", ""},  // the blanks that fill a description are no text
      {"zebra", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandResult result = orv(dir, {"--find", c.text});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, c.found);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName) + dir.read(kHistoryFileName),
            files);
}

TEST_F(JobFinding, CsvAndJsonAndNothingFoundInEach) {
  CommandResult csv = orv(dir, {"--find", "plumber", "--format", "csv"});
  EXPECT_EQ(csv.status, kExitOk) << csv.err;
  EXPECT_EQ(csv.out,
            "kind,function,date,recurrence,description\r\n"
            "current,Work,1987-07-01,,Call the PLUMBER\r\n"
            "future,Home,1987-09-01,Annual,Plumber's yearly visit\r\n"
            "history,Work,1987-06-01,,Plumber again\r\n"
            "history,Home,1987-03-02,,Paid the plumber\r\n");
  // Here the options take their values after an equals sign, not as separate arguments. A job
  // without a function gives an empty string, one without a recurrence gives null.
  CommandResult json = orv(dir, {"--find=\xc3\x89", "--format=json"});
  EXPECT_EQ(json.status, kExitOk) << json.err;
  EXPECT_EQ(json.out,
            "[\n"
            "  {\"kind\": \"current\", \"function\": \"\", \"date\": \"1987-07-01\", "
            "\"recurrence\": null, \"description\": \"CAF\xc3\x89 in town\"},\n"
            "  {\"kind\": \"future\", \"function\": \"Work\", \"date\": \"1987-08-01\", "
            "\"recurrence\": \"One-time\", \"description\": \"Caf\xc3\xa9 bill\"},\n"
            "  {\"kind\": \"history\", \"function\": \"\", \"date\": \"1987-05-06\", "
            "\"recurrence\": null, \"description\": \"Caf\xc3\xa9 with Anna\"}\n"
            "]\n");
  // With no hits the output is empty in each format: CSV leaves out its header row and JSON its
  // brackets.
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    CommandResult none = orv(dir, {"--find", "zebra", "--format", format});
    EXPECT_EQ(none.status, kExitOk);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
  }
}

TEST_F(JobFinding, ATextTheFilesCannotHoldIsRefused) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--find", "5 \xe2\x82\xac"},
       "orv: --find: the character '\xe2\x82\xac' (U+20AC) has no form"},
      {{"--find", "a\tb"}, "orv: --find: the control character U+0009"},
      {{"--find", ""}, "orv: --find: give the text to look for"},
      {{"--find", "x", "--future"}, "orv: --future goes with --list"},
      {{"--find", "x", "--format", "xml"}, "orv: --format 'xml': give text, csv or json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CommandResult result = orv(dir, c.args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// Only reading: it runs while another program holds the directory, without
// a history file, and over a history whose header names more records than
// the file holds (saying so).
TEST_F(JobFinding, ReadsWhileTheDirectoryIsHeldAndAnyHistory) {
  // The lock object lives to the end of the test, so the later searches run while the directory is
  // held as well.
  DataDirLock held = DataDirLock::acquire(dir.prefix());
  EXPECT_EQ(orv(dir, {"--find", "anna"}).out,
            "history          1987-05-06               Caf\xc3\xa9 with Anna\n");

  std::string history = dir.read(kHistoryFileName);
  // Record 1 is the header, so the 4 records held are 3 jobs, the two numbers the message gives
  // beside the 9.
  history[0] = 9;  // records 2..9 named, 2..4 held
  dir.write(kHistoryFileName, history);
  CommandResult cut = orv(dir, {"--find", "again"});
  EXPECT_EQ(cut.status, kExitOk);
  EXPECT_EQ(cut.out, "history  Work    1987-06-01               Plumber again\n");
  EXPECT_EQ(cut.err, "orv: " + dir.file(kHistoryFileName) +
                         ": the header names 9 records but the file holds 4; the 3 jobs it "
                         "holds are searched.\n");

  std::filesystem::remove(dir.file(kHistoryFileName));
  EXPECT_EQ(orv(dir, {"--find", "plumber"}).out,
            "current  Work    1987-07-01               Call the PLUMBER\n"
            "future   Home    1987-09-01  Annual       Plumber's yearly visit\n");
}

// Lower case as Unicode has it, wherever code page 437 holds the small
// letter: python's str.lower() over every character a job's text can hold.
constexpr const char* kLowerEach = R"(
import sys
text = open(sys.argv[1], encoding="utf-8").read()
held = set(text)
sys.stdout.write("".join(c.lower() if c.lower() in held else c for c in text))
)";

TEST(CodePage437LowerCase, AsUnicodeForEveryCharacterTheFilesHold) {
  std::string bytes;
  for (int byte = 0x20; byte < 0x100; ++byte) bytes += static_cast<char>(byte);
  std::string lowered = cp437LowerCase(bytes);
  // The string starts at 0x20, so the character with code b stands at index b - 0x20: A, 0x41, at
  // 33.
  EXPECT_EQ(lowered.substr('A' - 0x20, 26), "abcdefghijklmnopqrstuvwxyz");
  const struct {
    unsigned char capital, small;
  } pairs[] = {{0x80, 0x87}, {0x90, 0x82}, {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
               {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(cp437LowerCase(pair.capital), pair.small) << int{pair.capital};
    // A small letter must map to itself, or lowering a text twice would change it again.
    EXPECT_EQ(cp437LowerCase(pair.small), pair.small) << int{pair.small};
  }
  // The fixed pairs are checked before this line, so they are tested on a machine without Python
  // too.
  if (!std::filesystem::exists(kSystemPython)) GTEST_SKIP() << kSystemPython << " is missing";
  TempDataDir dir;
  dir.write("characters.txt", textFromCodePage437(bytes));
  // Both sides are compared as UTF-8, which the script reads and writes. Γ shows why the script
  // looks in held: its small letter is not in code page 437, so it must stay as it is.
  EXPECT_EQ(runPython(kLowerEach, dir.file("characters.txt")), textFromCodePage437(lowered));
}

}  // namespace
}  // namespace orvante::test
