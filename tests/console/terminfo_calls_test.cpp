// The table of terminfo calls, loaded from the library the build found, and
// the messages when a library cannot give it.
#include "shared/console/terminfo_calls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvante {
namespace {

TEST(TerminfoCalls, TheBuildsLibraryGivesEveryCall) {
  const TerminfoCalls& calls = terminfoCalls();
  EXPECT_NE(calls.setupterm, nullptr);
  EXPECT_NE(calls.tigetstr, nullptr);
  EXPECT_NE(calls.tigetnum, nullptr);
  EXPECT_NE(calls.tigetflag, nullptr);
  ASSERT_NE(calls.tiparm, nullptr);
  // Row 2, column 4 counted from 0, as a terminal counts them from 1.
  EXPECT_EQ(std::string(calls.tiparm("\x1b[%i%p1%d;%p2%dH", 2, 4)), "\x1b[3;5H");
  EXPECT_EQ(&terminfoCalls(), &calls) << "loaded once";
}

TEST(TerminfoCalls, ALibraryThatCannotGiveThemIsNamedInTheMessage) {
  const struct {
    const char* library;
    const char* message;  // how the message begins
  } cases[] = {
      {"libno-such-terminfo.so.6",
       "the terminal library libno-such-terminfo.so.6 cannot be loaded: "},
      {"libc.so.6", "the terminal library libc.so.6 lacks setupterm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    try {
      loadTerminfoCalls(c.library);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace orvante
