// The sequencer in real terminals: from orv, S starts it; a new order typed,
// re-sorted and saved with F5 is the order orv lists by function next, with
// every current and future job still under its own function.
#include <gtest/gtest.h>

#include <string>

#include "tests/orv_startup/sample_data.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Saved in function order: Home, Work and Garden in slots 1 to 3, a job of
// each, and a future job of Garden, due long after today.
std::string storeInFunctionOrder() {
  std::string bytes = "\"07-20-1987\",\"09:30:00\",3,1\r\n12\r\n14\r\n11\r\n10\r\n15\r\n";
  bytes += "\"Home\"\r\n\"Work\"\r\n\"Garden\"\r\n";
  for (int slot = 4; slot <= 15; ++slot) bytes += "\"xxxxxx\"\r\n";
  return bytes + crlfLines({"1,1,2,\" 7- 1-87\"", description("Fix the roof"), "1,2,2,\" 7- 1-87\"",
                            description("Write the report"), "1,3,2,\" 7- 1-87\"",
                            description("Plant tulips")});
}

std::string futureJobInSlot(int slot) {
  return futureHeader(" 8- 1-84", 2, 2, 0) + " 8- 1-84" + le16(slot) + " 7- 1-87" +
         description("Clean the pond") + le16(1);
}

TEST(SequencerInATerminal, ANewOrderSavedWithF5IsTheOrderOrvListsNext) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDataDir dir;
  dir.write("CURDAT.OVT", storeInFunctionOrder());
  dir.write("FUTDAT.OVT", futureJobInSlot(3));

  TmuxSession orv(suiteProgram("orv"), dir.prefix());
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(4), "Fix the roof")) << orv.screen();

  orv.type("S");
  ASSERT_TRUE(orv.waitFor("Change Sequence of Functions")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(6), "Home")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(8), "Garden")) << orv.screen();
  // Garden gets 0 and goes first.
  orv.press({"Down", "Down"});
  orv.type("0");
  orv.press({"F10"});
  ASSERT_TRUE(orv.waitFor("            Garden           1")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(7), "Home")) << orv.screen();
  orv.press({"F5"});

  // Back in orv, which lists by function in the new order.
  ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
  orv.press({"Enter"});
  ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(4), "Garden") && contains(orv.row(4), "Plant tulips"))
      << orv.screen();
  EXPECT_TRUE(contains(orv.row(5), "Home") && contains(orv.row(5), "Fix the roof")) << orv.screen();
  EXPECT_TRUE(contains(orv.row(6), "Work") && contains(orv.row(6), "Write the report"))
      << orv.screen();
  orv.type("X");
  EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();

  EXPECT_EQ(dir.read("FUTDAT.OVT"), futureJobInSlot(1)) << "the future job moved with Garden";
  EXPECT_FALSE(dir.exists("FUTDAT.OVT.NEW"));
  EXPECT_FALSE(dir.exists("JOBFILES.NEW"));
}

}  // namespace
}  // namespace orvante::test
