// A program state over the headless console and a temporary data directory,
// for driving the job commands one at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orv/orv_state.h"
#include "shared/console/headless_backend.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {

inline constexpr const char* kToday = "07-22-1987";
inline constexpr const char* kTodayText = " 7-22-87";

class JobsTest : public ::testing::Test {
 protected:
  JobsTest() {
    state.dataPrefix = dir.prefix();
    state.today = todayFromSystemDate(kToday);
    state.jobs = emptyCurrentJobs();
  }

  // Names the first free function slot; returns it.
  int addFunction(const std::string& name) {
    for (int slot = 1; slot <= kStoredFunctions; ++slot) {
      if (state.jobs.isFunctionFree(slot)) {
        state.jobs.functions[slot] = name;
        return slot;
      }
    }
    ADD_FAILURE() << "no free function slot";
    return 0;
  }
  // A live job at the end of the table; returns its slot.
  int addLiveJob(const std::string& description, int functionSlot, int priority,
                 const std::string& entered = "06-01-87") {
    int slot = ++state.jobs.count;
    state.jobs.job(slot) =
        JobRecord{kActiveJob, functionSlot, priority, entered, fitDescription(description)};
    return slot;
  }
  void keys(std::string_view script) { backend.keys(script); }
  const TextPage& page() const { return console.page(); }
  const TextPage& snap(const std::string& name) const { return backend.snapshot(name); }

  TempDataDir dir;
  HeadlessBackend backend;
  Console console{backend};
  OrvState state{console};
};

// Text helpers for expected bytes and rows.
inline std::string spaces(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}
inline std::string pad(std::string_view text, int width) {
  std::string out(text);
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

}  // namespace orvante::test
