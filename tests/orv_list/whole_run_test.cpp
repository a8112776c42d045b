// Whole ORV runs over a data directory: the menu after the title line, the
// list in both orders, and the changed order saved at exit.
#include <gtest/gtest.h>

#include "orv/orv.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/orv_list/list_test_support.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {
namespace {

TEST(WholeRun, MenuUnderTheTitleThenTheListAndTheNewOrderSaved) {
  TempDataDir dir;
  CurrentJobs store = storeWith({"Home", "Work"}, {{2, 1, "Write report"}, {1, 2, "Fix the roof"}});
  writeCurrentFile(dir.file(kCurrentFileName), store, "07-20-1987", "09:30:00");
  writeEmptyFutureFile(dir.file(kFutureFileName));
  HeadlessBackend backend = backendFor(dir, "<snap:menu><Enter><snap:priority>o<snap:function>x");
  RunOutcome outcome = runProgram(runOrv, backend);
  EXPECT_FALSE(outcome.scriptEnded);

  const TextPage& menu = backend.snapshot("menu");
  EXPECT_ROW(menu, 3, std::string(29, ' ') + "CURRENT ORVANTE");
  EXPECT_ROW(menu, 13, "        Command=");
  EXPECT_NE(rowOf(menu, 25), "");  // the title line stays
  EXPECT_ROW(backend.snapshot("priority"), 4, jobRowText("AAAA", "Work", "Write report"));
  EXPECT_ROW(backend.snapshot("priority"), 25, kCommandLine);
  EXPECT_ROW(backend.snapshot("function"), 4, jobRowText("BBB", "Home", "Fix the roof"));

  CurrentFileHead head = readCurrentFileHead(dir.file(kCurrentFileName));
  EXPECT_EQ(head.sortOption, ListOrder::ByFunction);
  EXPECT_EQ(head.savedDate, "07-22-1987");
}

}  // namespace
}  // namespace orvante::test
