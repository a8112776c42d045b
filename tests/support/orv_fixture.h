// ORV's screens driven in-process: a program state over a headless console,
// filled with jobs made up in memory, and a backend that also records what
// happened to the page between key waits.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orv/commands.h"
#include "orv/orv_state.h"
#include "shared/console/console.h"
#include "shared/console/headless_backend.h"
#include "shared/store/current_jobs.h"
#include "tests/support/program_run.h"

namespace orvante::test {

struct FixtureJob {
  int functionSlot = 1;
  int priority = 1;
  std::string description;
};

// A store with the given names in function slots 1.. (the others free; give
// "xxxxxx" for an emptied slot) and the jobs, live, in slots 1.. .
CurrentJobs storeWith(const std::vector<std::string>& functions,
                      const std::vector<FixtureJob>& jobs);
// count jobs "Job 01", "Job 02" ... of one function and priority.
std::vector<FixtureJob> numberedJobs(int count, int functionSlot = 1, int priority = 1);
// The description of numberedJobs' job n.
std::string numberedDescription(int n);

// Gives every live job of the state its identity and writes ORVJOBS.IDS as
// a save would have: for a test of a save that changes no identity.
void identifyJobs(OrvState& state);

// What happened to the page before one key wait.
struct PageChanges {
  bool cleared = false;
  std::vector<ScrollEvent> scrolls;
};

// The headless backend, keeping for every key wait whether the page was
// cleared and which rectangles were scrolled since the wait before. It can
// also plant a character into the page just before a given key wait, so a
// test can tell a row that was left alone from one that was printed again.
class RecordingBackend : public HeadlessBackend {
 public:
  // Before key wait number wait (counted from 1), put c at row, column.
  void plant(int wait, int row, int column, char c) { plants_[wait].push_back({row, column, c}); }
  // changes()[n] is what happened before key wait n + 1.
  const std::vector<PageChanges>& changes() const { return changes_; }

  void present(TextPage& page) override;

 private:
  std::vector<PageChanges> changes_;
  std::map<int, std::vector<std::tuple<int, int, char>>> plants_;
};

// A program state over the recording backend, today 07-22-1987, its data
// directory a fresh temporary one (for the files a command opens).
struct OrvFixture {
  explicit OrvFixture(CurrentJobs jobs);

  // Runs the command loop from first with the keys; the exit path it
  // returned, or nothing when it was still waiting for a key.
  std::optional<ExitPath> runLoop(std::string_view keys, Next first = Next::Menu);
  const TextPage& page() const { return backend.lastPage(); }
  const TextPage& snapshot(const std::string& name) const { return backend.snapshot(name); }

  TempDataDir dir;
  RecordingBackend backend;
  Console console{backend};
  OrvState state{console};
};

}  // namespace orvante::test
