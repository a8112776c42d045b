// The road of one completed job in a real terminal: a first run that leads
// from orv through orvfix back to orv on a fresh data directory, a job added
// with a new function, listed in every order, edited, recorded in the history
// and exited with; then the next start that drops the removed record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "shared/dates/dates.h"
#include "shared/store/current_file.h"
#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

using namespace std::chrono_literals;

// Every program runs on the clock in one time zone, so the test can tell the
// date it will stamp.
const std::map<std::string, std::string> kEnvironment = {{"TZ", "UTC"}};

// Colours as tmux reports them: orvfix's colour of priority B (14) and the
// row colour of function slot 1 in function order (6, brown).
constexpr const char* kPriorityBColor = "\x1b[93m";
constexpr const char* kFirstFunctionColor = "\x1b[33m";
// The bar: black on the Edit colour (cyan).
constexpr const char* kEditBar = "\x1b[30m\x1b[46m";

const std::string kListBottom =
    "└──────────┴────────┴─────────────────────────────────────────────────────────┘";

// Polls until the condition holds; false when it did not within the timeout.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string jobRow(const std::string& mark, const std::string& function, const std::string& text) {
  std::string markField = mark;
  markField.resize(4, ' ');
  std::string functionField = function;
  functionField.resize(6, ' ');
  return "│   " + markField + "   │ " + functionField + " │ " + description(text) + " │";
}

class JobRoad : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  std::string prefix() const { return dir_.prefix() + "data/"; }
  std::string file(const std::string& name) const { return dir_.read("data/" + name); }

  TempDataDir dir_;
};

TEST_F(JobRoad, AddListEditRemoveIntoHistoryExitAndRestart) {
  std::set<std::string> days = {todayFromSystemDate(systemDateUtc()).text};
  {
    TmuxSession orv(suiteProgram("orv"), prefix(), kEnvironment);

    // orv finds no data directory and hands over to orvfix, which asks.
    ASSERT_TRUE(orv.waitFor("Create what is missing? (Y/N)")) << orv.screen();
    EXPECT_TRUE(contains(orv.screen(), "the data directory itself")) << orv.screen();
    orv.type("y");
    ASSERT_TRUE(orv.waitFor("Press any key to start orv.")) << orv.screen();
    EXPECT_TRUE(contains(orv.screen(), "Created.")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    EXPECT_EQ(orv.row(3), std::string(29, ' ') + "CURRENT ORVANTE") << orv.screen();
    EXPECT_EQ(orv.row(25), " ORVANTE personal job list   Version 4.06 of 7/22/87") << orv.screen();

    // Add, with a new function.
    orv.type("2");
    ASSERT_TRUE(orv.waitFor("Enter Job description")) << orv.screen();
    orv.type("Paint the fence");
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Enter first letter of desired Function=")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Need new Function? Enter Y for YES")) << orv.screen();
    orv.type("y");
    ASSERT_TRUE(orv.waitFor("New Function name (up to 6 letters)=")) << orv.screen();
    orv.type("Home");
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Priority (A to E):")) << orv.screen();
    orv.type("b");
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    EXPECT_EQ(orv.row(2), std::string(29, ' ') + "CURRENT ORVANTE") << "a cleared menu";

    // The list in priority order, in function order, then of one function.
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    EXPECT_EQ(orv.row(4), jobRow("BBB", "Home", "Paint the fence")) << orv.screen();
    EXPECT_EQ(orv.row(5), kListBottom);
    EXPECT_TRUE(contains(orv.rowWithColors(4), std::string(kPriorityBColor) + "   BBB"))
        << orv.rowWithColors(4);

    // The blanks before BBB show no foreground, and may keep the one they had.
    orv.type("8");
    EXPECT_TRUE(eventually([&] {
      std::string row = orv.rowWithColors(4);
      return contains(row, std::string(kFirstFunctionColor) + "   BBB") ||
             contains(row, "   " + std::string(kFirstFunctionColor) + "BBB");
    })) << orv.rowWithColors(4);
    EXPECT_EQ(orv.row(4), jobRow("BBB", "Home", "Paint the fence")) << orv.screen();

    orv.type("1");
    ASSERT_TRUE(orv.waitFor("for all:")) << orv.screen();
    EXPECT_TRUE(contains(orv.screen(), "Home")) << orv.screen();
    orv.type("h");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    EXPECT_EQ(orv.row(4), jobRow("BBB", "Home", "Paint the fence")) << orv.screen();
    EXPECT_TRUE(contains(orv.rowWithColors(4), std::string(kPriorityBColor) + "   BBB"))
        << orv.rowWithColors(4);

    // Edit: a longer description, the function chosen again, priority A.
    orv.type("3");
    ASSERT_TRUE(orv.waitFor("Hit Enter for  EDIT")) << orv.screen();
    EXPECT_TRUE(eventually([&] { return contains(orv.rowWithColors(4), kEditBar); }))
        << orv.rowWithColors(4);
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Make any corrections, then hit Enter.")) << orv.screen();
    ASSERT_TRUE(orv.waitFor("Paint the fence")) << orv.screen();
    std::string edited = orv.row(2);
    orv.press({"End"});
    orv.type(" white");
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Function is Home.  OK?")) << orv.screen();
    orv.type("n");
    ASSERT_TRUE(orv.waitFor("Enter first letter of desired Function=")) << orv.screen();
    orv.type("h");
    ASSERT_TRUE(orv.waitFor("Hit Enter to keep, or hit new priority letter (A-E):"))
        << orv.screen();
    EXPECT_TRUE(contains(orv.screen(), " Priority is BBB")) << orv.screen();
    orv.type("a");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    EXPECT_EQ(orv.row(4), jobRow("AAAA", "Home", "Paint the fence white")) << orv.screen();

    // Remove into the history.
    orv.type("4");
    ASSERT_TRUE(orv.waitFor("Hit Enter for  REMOVE")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Hit H to save in history, D to delete")) << orv.screen();
    EXPECT_EQ(orv.row(3), "Removing...") << orv.screen();
    EXPECT_EQ(orv.row(4), "      Home - Paint the fence white") << orv.screen();
    orv.type("H");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    EXPECT_EQ(orv.row(4), kListBottom) << orv.screen();
    days.insert(todayFromSystemDate(systemDateUtc()).text);

    // The history holds the job at once, before the exit.
    std::string history = file("HISTORY.OVT");
    ASSERT_EQ(history.size(), 138u);
    EXPECT_EQ(history.substr(0, 69), le16(2) + std::string(67, ' '));
    EXPECT_TRUE(days.count(history.substr(69, 8))) << history.substr(69, 8);
    EXPECT_EQ(history.substr(77), description("Paint the fence white") + "Home  ");
    // The entry date shown by Edit is the same day.
    EXPECT_TRUE(days.count(edited.substr(edited.size() - 8))) << edited;

    orv.type("X");
    EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  }

  // The removed record stays in the store until the next start.
  std::string stored = file("CURDAT.OVT");
  CurrentFileHead head = readCurrentFileHead(dir_.file("data/CURDAT.OVT"));
  EXPECT_EQ(head.recordCount, 1);
  EXPECT_EQ(head.sortOption, ListOrder::ByFunction);
  EXPECT_EQ(head.functions[1], "Home");
  const std::string removedRecord = "0,0,0,\"00-00-00\"\r\nEMPTY\r\n";
  ASSERT_GE(stored.size(), removedRecord.size());
  EXPECT_EQ(stored.substr(stored.size() - removedRecord.size()), removedRecord) << stored;
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 23) << stored;
  EXPECT_EQ(file("FUTDAT.OVT"), emptyFutureFile());

  // The next start drops it: the list is empty, and a plain X leaves the
  // store untouched.
  {
    TmuxSession orv(suiteProgram("orv"), prefix(), kEnvironment);
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    EXPECT_EQ(orv.row(4), kListBottom) << orv.screen();
    orv.type("x");
    EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  }
  EXPECT_EQ(file("CURDAT.OVT"), stored);

  // A change forces the save, which writes the store without the record.
  {
    TmuxSession orv(suiteProgram("orv"), prefix(), kEnvironment);
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("8");
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    orv.type("6");
    EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
  }
  std::string saved = file("CURDAT.OVT");
  head = readCurrentFileHead(dir_.file("data/CURDAT.OVT"));
  EXPECT_EQ(head.recordCount, 0);
  EXPECT_EQ(head.sortOption, ListOrder::ByPriority);
  std::string afterHeader = stored.substr(stored.find("\r\n") + 2);
  afterHeader.resize(afterHeader.size() - removedRecord.size());
  EXPECT_EQ(saved.substr(saved.find("\r\n") + 2), afterHeader) << saved;
  EXPECT_EQ(file("HISTORY.OVT").size(), 138u);
}

}  // namespace
}  // namespace orvante::test
