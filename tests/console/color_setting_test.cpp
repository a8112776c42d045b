// The one choice of colour or none: NO_COLOR over the config file's color
// key, each as the user sets it.
#include "shared/console/color_setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

// Sets a variable for the test's length, or unsets it; the old value back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ColorSetting, NoColorOverTheConfigFilesColorKey) {
  const struct {
    const char* name;
    std::optional<std::string> noColor;
    const char* config;  // nullptr: no config file
    bool colour;
  } cases[] = {
      {"neither", std::nullopt, nullptr, true},
      {"NO_COLOR set", "1", nullptr, false},
      {"NO_COLOR empty", "", nullptr, true},
      {"color = never", std::nullopt, "color = never\n", false},
      {"color = auto", std::nullopt, "# mine\ncolor = auto\n", true},
      {"NO_COLOR over color = auto", "yes", "color = auto\n", false},
      {"empty NO_COLOR leaves color = never", "", "color = never\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir home;
    if (c.config != nullptr) {
      writeConfigFile(home.file("orvante/config"), c.config);
    }
    ScopedVariable config("XDG_CONFIG_HOME", home.path());
    ScopedVariable noColor("NO_COLOR", c.noColor);
    EXPECT_EQ(colorWanted(), c.colour);
  }
}

}  // namespace
}  // namespace orvante::test
