/*
 * Turns page cells into UTF-8 text and compares them with what a test expects. The row checks
 * build on cells and rowOf, and a failed check adds a dump of the whole screen, so the message
 * shows what was there without a second run. Rows and columns count from 1.
 */
#include "tests/support/screen.h"

#include <sstream>

#include "shared/text/cp437.h"

namespace orvante::test {
namespace {

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// The bytes are gathered first and converted together. One cell can become several UTF-8 bytes, so
// the length of the result is not a number of columns.
std::string cells(const TextPage& page, int row, int from, int to) {
  std::string bytes;
  for (int column = from; column <= to; ++column) {
    bytes += static_cast<char>(page.character(row, column));
  }
  return cp437ToUtf8(bytes);
}

std::string rowOf(const TextPage& page, int row) {
  return trimRight(cells(page, row));
}

std::string dump(const TextPage& page) {
  std::ostringstream out;
  out << "screen (cursor at " << page.cursor.row << "," << page.cursor.column << "):\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    out << (row < 10 ? " " : "") << row << "|" << rowOf(page, row) << "\n";
  }
  return out.str();
}

::testing::AssertionResult rowIs(const TextPage& page, int row, std::string_view expected) {
  std::string actual = rowOf(page, row);
  // Both sides are trimmed, so trailing spaces in the expected text can't make a row differ.
  if (actual == trimRight(std::string(expected))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << "\n  expected: [" << expected << "]\n  actual:   [" << actual << "]\n"
         << dump(page);
}

::testing::AssertionResult textAt(const TextPage& page, int row, int column,
                                  std::string_view expected) {
  // The width is counted in CP437 bytes, one for each column, because a line-drawing character
  // takes three bytes in UTF-8 but a single cell.
  std::string expectedBytes = utf8ToCp437(expected);
  // The last column is inclusive and stops at the screen's edge: five characters at column 78
  // would reach 82, so only 78 to 80 are read and the comparison fails instead of reading past the
  // row.
  int to = std::min<int>(kScreenColumns, column + static_cast<int>(expectedBytes.size()) - 1);
  std::string actual = cells(page, row, column, to);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " column " << column << "\n  expected: ["
                                       << expected << "]\n  actual:   [" << actual << "]\n"
                                       << dump(page);
}

::testing::AssertionResult screenContains(const TextPage& page, std::string_view text) {
  // Each row is searched by itself, so text that runs on from one row into the next is not found.
  for (int row = 1; row <= kScreenRows; ++row) {
    if (cells(page, row).find(text) != std::string::npos) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "screen lacks [" << text << "]\n" << dump(page);
}

::testing::AssertionResult screenReads(const TextPage& page,
                                       const std::map<int, std::string>& rows) {
  // Differences are collected over all the given rows, so one failure names every wrong row and
  // the dump is added once.
  std::ostringstream differences;
  for (const auto& [row, expected] : rows) {
    std::string actual = rowOf(page, row);
    if (actual != trimRight(expected)) {
      differences << "row " << row << "\n  expected: [" << expected << "]\n  actual:   [" << actual
                  << "]\n";
    }
  }
  if (differences.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences.str() << dump(page);
}

::testing::AssertionResult screenIs(const TextPage& page, const std::map<int, std::string>& rows) {
  std::map<int, std::string> all;
  // Rows start out as expected blank and the given ones then replace that, which makes screenReads
  // check the whole screen.
  for (int row = 1; row <= kScreenRows; ++row) all[row] = "";
  for (const auto& [row, text] : rows) all[row] = text;
  return screenReads(page, all);
}

::testing::AssertionResult attributesAre(const TextPage& page, int row, int from, int to,
                                         std::uint8_t attribute) {
  for (int column = from; column <= to; ++column) {
    // Stops at the first column that differs. The values are cast to int for the message because a
    // std::uint8_t would print as a character.
    if (page.attribute(row, column) != attribute) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << ": attribute 0x" << std::hex
             << int(page.attribute(row, column)) << ", expected 0x" << int(attribute) << "\n"
             << dump(page);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvante::test
