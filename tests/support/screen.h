// Readable checks of the 80x25 page: rows as UTF-8 text (CP437 glyphs shown as
// the characters they are), whole-screen comparisons with a row-numbered dump
// on failure, and attribute checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "shared/console/text_page.h"

namespace orvante::test {

// Columns from..to of a row (inclusive), as UTF-8, trailing spaces kept.
std::string cells(const TextPage& page, int row, int from = 1, int to = kScreenColumns);
// A whole row as UTF-8 with trailing spaces removed.
std::string rowOf(const TextPage& page, int row);
// The screen, one numbered line per row, for failure messages.
std::string dump(const TextPage& page);

::testing::AssertionResult rowIs(const TextPage& page, int row, std::string_view expected);
// Text starting at a given column of a row (trailing spaces of the row ignored
// beyond the expected text).
::testing::AssertionResult textAt(const TextPage& page, int row, int column,
                                  std::string_view expected);
::testing::AssertionResult screenContains(const TextPage& page, std::string_view text);
// The rows given read exactly so (trailing spaces ignored); rows not given
// are not checked.
::testing::AssertionResult screenReads(const TextPage& page,
                                       const std::map<int, std::string>& rows);
// Every row not given is blank, the given ones read so.
::testing::AssertionResult screenIs(const TextPage& page, const std::map<int, std::string>& rows);
::testing::AssertionResult attributesAre(const TextPage& page, int row, int from, int to,
                                         std::uint8_t attribute);

}  // namespace orvante::test

#define EXPECT_ROW(page, row, text) EXPECT_TRUE(::orvante::test::rowIs((page), (row), (text)))
#define EXPECT_TEXT_AT(page, row, column, text) \
  EXPECT_TRUE(::orvante::test::textAt((page), (row), (column), (text)))
#define EXPECT_SCREEN_CONTAINS(page, text) \
  EXPECT_TRUE(::orvante::test::screenContains((page), (text)))
#define EXPECT_SCREEN_READS(page, ...) \
  EXPECT_TRUE(::orvante::test::screenReads((page), __VA_ARGS__))
#define EXPECT_SCREEN_IS(page, ...) EXPECT_TRUE(::orvante::test::screenIs((page), __VA_ARGS__))
#define EXPECT_ATTRIBUTES(page, row, from, to, attribute) \
  EXPECT_TRUE(::orvante::test::attributesAre((page), (row), (from), (to), (attribute)))
