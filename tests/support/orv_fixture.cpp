/*
 * Sets up an ORV state in memory and drives its command loop with scripted keys. storeWith makes
 * the jobs, OrvFixture takes them over, and runLoop feeds the keys to the backend, whose present
 * notes page changes on the way. State and backend outlive the loop, so a test can look at both
 * once it stops.
 */
#include "tests/support/orv_fixture.h"

#include <cstdio>

#include "orv/command_loop.h"
#include "shared/store/data_dir.h"
#include "shared/store/job_ids.h"

namespace orvante::test {

void identifyJobs(OrvState& state) {
  // The identities must be noted first, because the file is written from state.ids.
  noteCurrentIds(state.ids, state.jobs);
  replaceFileAtomically(state.path(kJobIdsFileName), jobIdsBytes(state.ids));
}

CurrentJobs storeWith(const std::vector<std::string>& functions,
                      const std::vector<FixtureJob>& jobs) {
  CurrentJobs store = emptyCurrentJobs();
  for (std::size_t i = 0; i < functions.size(); ++i) store.functions[i + 1] = functions[i];
  for (const FixtureJob& job : jobs) {
    // Slots count from 1, so the count is raised before it is used as the slot of the new job.
    JobRecord& record = store.job(++store.count);
    record.active = kActiveJob;
    record.functionSlot = job.functionSlot;
    record.priority = job.priority;
    record.enteredDate = "07-01-87";
    record.description = fitDescription(job.description);
  }
  return store;
}

std::string numberedDescription(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "Job %02d", n);
  return text;
}

std::vector<FixtureJob> numberedJobs(int count, int functionSlot, int priority) {
  std::vector<FixtureJob> jobs;
  for (int n = 1; n <= count; ++n) jobs.push_back({functionSlot, priority, numberedDescription(n)});
  return jobs;
}

void RecordingBackend::present(TextPage& page) {
  PageChanges changes;
  changes.cleared = page.wasCleared();
  changes.scrolls = page.takeScrolls();
  changes_.push_back(changes);
  // keyWaits() + 1 is the wait about to come, in the numbering plant uses. The characters go in
  // before the base class presents the page, and the plan is erased so that each is planted once.
  auto planted = plants_.find(keyWaits() + 1);
  if (planted != plants_.end()) {
    for (auto [row, column, c] : planted->second) page.setCharacter(row, column, c);
    plants_.erase(planted);
  }
  HeadlessBackend::present(page);
}

OrvFixture::OrvFixture(CurrentJobs jobs) {
  state.dataPrefix = dir.prefix();
  state.today = todayFromSystemDate("07-22-1987");
  state.jobs = std::move(jobs);
  // Read from state.jobs, since the parameter has been moved from by now.
  state.currentOrder = state.jobs.sortOption;
}

std::optional<ExitPath> OrvFixture::runLoop(std::string_view keys, Next first) {
  backend.keys(keys);
  try {
    return runCommandLoop(state, first);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

}  // namespace orvante::test
