// Every refusal of a run without the screen that names a remedy names one
// that works: each case refuses, the remedy is carried out as the message
// says (orv started, which hands over to orvfix, which asks), and the same
// command then succeeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "orv/orv.h"
#include "orvfix/orvfix.h"
#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// orv started on the screen as the message says: it hands over to orvfix,
// which is answered Y and then ends with a key (its hand-over to orv is
// recorded, not followed).
void startOrvAndAnswerYes(const TempDataDir& dir) {
  HeadlessBackend orvRun = backendFor(dir, "");
  runProgram(runOrv, orvRun);
  ASSERT_EQ(orvRun.startedPrograms(), std::vector<std::string>{"orvfix"});
  HeadlessBackend orvfixRun = backendFor(dir, "y ");
  runProgram(runOrvfix, orvfixRun);
  ASSERT_EQ(orvfixRun.startedPrograms(), std::vector<std::string>{"orv"})
      << "orvfix made what was missing";
}

TEST(Remedies, EachRefusalNamesARemedyThatWorks) {
  const struct {
    const char* name;
    std::function<void(const TempDataDir&)> setUp;
    Program program;
    std::vector<std::string> arguments;
    const char* says;
    std::function<void(const TempDataDir&)> remedy;
  } cases[] = {
      {"add before the first run",
       [](const TempDataDir&) {},
       Program::Orv,
       {"--add", "Buy milk"},
       "no data set yet",
       startOrvAndAnswerYes},
      {"list before the first run",
       [](const TempDataDir&) {},
       Program::Orv,
       {"--list"},
       "start orv to create one",
       startOrvAndAnswerYes},
      {"export before the first run",
       [](const TempDataDir&) {},
       Program::Orvhist,
       {"--export", "csv"},
       "start orv to create one",
       startOrvAndAnswerYes},
      {"a future add without the future file",
       [](const TempDataDir& dir) { writeStore(dir, storeWith({"Home"}, {})); },
       Program::Orv,
       {"--add", "Renew the passport", "--due", "2084-01-01"},
       "start orv to have an empty one made",
       startOrvAndAnswerYes},
      {"a damaged future file",
       [](const TempDataDir& dir) {
         writeStore(dir, storeWith({"Home"}, {}));
         dir.write(kFutureFileName, std::string(200, 'x'));
       },
       Program::Orv,
       {"--list", "--future"},
       "rename it",
       [](const TempDataDir& dir) {
         // orvfix, where orv hands over, says the same and changes nothing.
         HeadlessBackend orvfixRun = backendFor(dir, "y ");
         RunOutcome refused = runProgram(runOrvfix, orvfixRun);
         EXPECT_NE(refused.exitMessage.find("rename it"), std::string::npos) << refused.exitMessage;
         EXPECT_EQ(dir.read(kFutureFileName), std::string(200, 'x'));
         std::filesystem::rename(dir.file(kFutureFileName), dir.file("FUTDAT.OLD"));
         startOrvAndAnswerYes(dir);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    c.setUp(dir);
    CommandResult refused = runCommandLine(dir, c.program, c.arguments);
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
    c.remedy(dir);
    CommandResult after = runCommandLine(dir, c.program, c.arguments);
    EXPECT_EQ(after.status, kExitOk) << after.err;
  }
}

}  // namespace
}  // namespace orvante::test
