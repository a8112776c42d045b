// A value as the messages and --help show it: control characters and bytes
// that are no UTF-8 as visible escapes, UTF-8 as it is, a huge value cut.
#include "shared/text/shown_value.h"

#include <gtest/gtest.h>

#include <string>

namespace orvante::test {
namespace {

TEST(ShownValue, EscapesWhatCouldSteerTheTerminalAndKeepsTheRest) {
  const struct {
    const char* name;
    std::string value;
    std::string shown;
  } cases[] = {
      {"a plain path", "/home/ann/jobs/", "/home/ann/jobs/"},
      {"empty", "", ""},
      {"blanks, quotes and a backslash", "/srv/a b/'x'\\y", "/srv/a b/'x'\\y"},
      {"an escape sequence", "/tmp/\x1b[2Jjobs", "/tmp/\\x1b[2Jjobs"},
      {"newline, carriage return, tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"NUL, bell, DEL", std::string("a\0b\x07\x7f", 5), "a\\x00b\\x07\\x7f"},
      {"UTF-8 letters", "/home/zo\xc3\xab/\xe6\x97\xa5\xe8\xa8\x98/\xf0\x9f\x93\x85",
       "/home/zo\xc3\xab/\xe6\x97\xa5\xe8\xa8\x98/\xf0\x9f\x93\x85"},
      {"a C1 control in UTF-8 (CSI)",
       "a\xc2\x9b"
       "2Jb",
       "a\\xc2\\x9b2Jb"},
      {"the first character past C1", "\xc2\xa0", "\xc2\xa0"},
      {"a lone C1 byte",
       "a\x9b"
       "b",
       "a\\x9bb"},
      {"a cut-off character", "ab\xe6\x97", "ab\\xe6\\x97"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownValue(c.value), c.shown);
  }
}

TEST(ShownValue, AHugeValueIsCutBetweenItsBeginningAndItsEnd) {
  const std::string head(kShownValueHead, 'h');
  const std::string tail(kShownValueTail, 't');
  const struct {
    const char* name;
    std::string value;
    std::string shown;
  } cases[] = {
      {"at the limit: whole", std::string(kShownValueLimit, 'a'),
       std::string(kShownValueLimit, 'a')},
      {"one byte over: cut", head + "m" + tail, head + "..." + tail},
      {"far over: cut", head + std::string(100000, 'm') + tail, head + "..." + tail},
      {"escapes in the parts kept",
       "\x1b" + head.substr(1) + std::string(50, 'm') + tail.substr(1) + "\n",
       "\\x1b" + head.substr(1) + "..." + tail.substr(1) + "\\n"},
      // A three-byte character across the cut of the beginning, and one just
      // before the end kept: each whole or not at all.
      {"never inside a character",
       head.substr(2) + "\xe6\x97\xa5" + std::string(50, 'm') + "\xe8\xa8\x98" + tail.substr(2),
       head.substr(2) + "..." + "\xe8\xa8\x98" + tail.substr(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownValue(c.value), c.shown);
  }
}

}  // namespace
}  // namespace orvante::test
