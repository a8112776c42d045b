// ORVANTE_DATE names today for a run on a real terminal; a value that is not
// a day of the calendar is ignored for the clock's date, since today is
// written into the data files as the entry date of every new job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shared/console/terminal_backend.h"

namespace orvante {
namespace {

class SystemDateTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv(kVariable)) saved_ = value;
    unsetenv(kVariable);
    clockDate_ = systemDateText();
  }
  void TearDown() override {
    if (saved_) {
      setenv(kVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
  }
  static std::string dateWith(const char* value) {
    setenv(kVariable, value, 1);
    return systemDateText();
  }

  static constexpr const char* kVariable = "ORVANTE_DATE";
  std::optional<std::string> saved_;
  std::string clockDate_;
};

TEST_F(SystemDateTest, ADayOfTheCalendarIsTakenAndAnythingElseIgnored) {
  for (const char* day : {"07-22-1987", "01-01-2000", "12-31-2084", "02-29-2024", "02-28-2100"}) {
    EXPECT_EQ(dateWith(day), day);
  }
  for (const char* notADay :
       {"13-01-2026", "00-10-2026", "10-00-2026", "10-32-2026", "04-31-2026", "02-29-2026",
        "02-29-2100", "99-99-9999", "7-22-1987", "07/22/1987", "07-22-87", "", "07-22-1987x"}) {
    SCOPED_TRACE(notADay);
    EXPECT_EQ(dateWith(notADay), clockDate_);
  }
}

}  // namespace
}  // namespace orvante
