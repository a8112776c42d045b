#include "orv/cli/job_numbers.h"

#include <string>
#include <string_view>

#include "orv/job_order.h"
#include "shared/text/fingerprint.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// Between the fields of a fingerprint: a byte no field holds, so that no
// two rows hash the same fields split differently.
constexpr std::string_view kFieldSeparator("\0", 1);

std::string_view functionNameOf(const CurrentJobs& jobs, int slot) {
  if (slot < 1 || slot > kNoFunction) return {};
  return jobs.functionName(slot);
}

}  // namespace

std::vector<ListedJob> listedCurrentJobs(const CurrentJobs& jobs) {
  JobView view = orderedJobs(jobs, jobs.sortOption);
  std::vector<ListedJob> rows;
  for (int position = 1; position <= view.count; ++position) {
    int slot = view.slots[position];
    rows.push_back({position, slot, listedJobFingerprint(jobs, jobs.job(slot))});
  }
  return rows;
}

// Over the fields as the file holds them, of which the listing's text is
// made: what changes the one changes the other.
std::uint64_t listedJobFingerprint(const CurrentJobs& jobs, const JobRecord& job) {
  std::uint64_t hash = fnv1a(job.enteredDate);
  hash = fnv1a(kFieldSeparator, hash);
  hash = fnv1a(trimRight(job.description), hash);
  hash = fnv1a(kFieldSeparator, hash);
  hash = fnv1a(trimRight(functionNameOf(jobs, job.functionSlot)), hash);
  hash = fnv1a(kFieldSeparator, hash);
  return fnv1a(std::to_string(job.priority), hash);
}

StaleJobNumber::StaleJobNumber(int number)
    : FatalError("job " + std::to_string(number) + " is not the job listed as " +
                 std::to_string(number) + " any more: list again") {}

int slotOfListedJob(const CurrentJobs& jobs, int number, std::uint64_t listedFingerprint) {
  std::vector<ListedJob> rows = listedCurrentJobs(jobs);
  if (number < 1 || number > static_cast<int>(rows.size())) throw StaleJobNumber(number);
  const ListedJob& row = rows[static_cast<std::size_t>(number - 1)];
  if (row.fingerprint != listedFingerprint) throw StaleJobNumber(number);
  return row.slot;
}

}  // namespace orvante
