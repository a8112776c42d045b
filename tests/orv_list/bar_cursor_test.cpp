// The terminal's cursor follows the choosing bar: while the bar of the job
// list or of the future list is shown, the cursor stands on its row, at its
// first column, wherever the bar has moved, wrapped or scrolled the list to
// (screen readers and magnifiers go where the cursor goes). Afterwards the
// print position is where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orv/job_list.h"
#include "tests/support/future_fixture.h"
#include "tests/support/orv_fixture.h"

namespace orvante::test {
namespace {

constexpr int kFirstRow = 4;
constexpr int kLastRow = 21;

// The rows whose bar columns stand on a background: the bar's.
std::vector<int> barRows(const TextPage& page) {
  std::vector<int> rows;
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    if ((page.attribute(row, kBarFirstColumn) & 0x70) != 0) rows.push_back(row);
  }
  return rows;
}

void expectCursorOnTheBar(const TextPage& page, int expectedRow, const std::string& when) {
  ASSERT_EQ(barRows(page), std::vector<int>{expectedRow}) << when;
  EXPECT_EQ(page.cursor.row, expectedRow) << when;
  EXPECT_EQ(page.cursor.column, kBarFirstColumn) << when;
}

struct BarCase {
  const char* snapshot;
  int row;  // where the bar and the cursor are
};

TEST(BarCursor, TheJobListsBarCarriesTheCursorAsItMovesAndWraps) {
  OrvFixture run(storeWith({"Home"}, numberedJobs(5)));
  run.runLoop(
      "<Enter>4<snap:first><Down><snap:second><Down><Down><Down><snap:last><Down>"
      "<snap:wrapped><Up><snap:back><Esc><snap:command>");
  const BarCase cases[] = {
      {"first", 4}, {"second", 5}, {"last", 8}, {"wrapped", 4}, {"back", 8},
  };
  for (const BarCase& c : cases) expectCursorOnTheBar(run.snapshot(c.snapshot), c.row, c.snapshot);
  const TextPage& command = run.snapshot("command");
  EXPECT_TRUE(barRows(command).empty());
  EXPECT_NE(command.cursor.row, 8) << "back on the command line, the cursor is not left on a job";
}

class FutureBarCursor : public FutureRunTest {};

TEST_F(FutureBarCursor, TheFutureListsBarCarriesTheCursorWhenItScrollsTheList) {
  writeStore(storeWith({"Home"}, {{1, 2, "Fix the roof"}}));
  writeFuture(futureFile(" 8- 1-87", 2, 0, numberedFutureRecords(19)));
  std::string down17;
  for (int i = 0; i < 17; ++i) down17 += "<Down>";
  run("F<Enter>4<snap:bar>" + down17 + "<snap:last><Down><snap:scrolled><Down><snap:wrapped>" +
      "<Up><snap:back><Up><snap:bottom><Esc>X");
  const BarCase cases[] = {
      {"bar", 4}, {"last", 21}, {"scrolled", 21}, {"wrapped", 4}, {"back", 4}, {"bottom", 21},
  };
  for (const BarCase& c : cases) expectCursorOnTheBar(snap(c.snapshot), c.row, c.snapshot);
}

}  // namespace
}  // namespace orvante::test
