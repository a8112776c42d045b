// What orv --remind has reminded of today: the day and a fingerprint of each
// job, kept in the file "reminded" of the suite's state directory so that a
// job is reminded of once a day however often the reminder runs. The file is
// text: the day (YYYY-MM-DD) on the first line, then one fingerprint a line
// (16 hexadecimal digits).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "shared/store/future_file.h"

namespace orvante {

inline constexpr const char* kRemindedFileName = "reminded";

struct RemindedJobs {
  std::string day;  // YYYY-MM-DD
  std::set<std::uint64_t> fingerprints;
};

// The job as it is reminded of: its dates, description and recurrence.
std::uint64_t reminderFingerprint(const FutureJobRecord& record);

std::string remindedJobsText(const RemindedJobs& reminded);
// The text read back; lines that are no fingerprint are left out.
RemindedJobs parseRemindedJobs(std::string_view text);

// What the file in directory holds for day; nothing for another day, or
// when there is no file yet. Throws FatalError when it cannot be read.
RemindedJobs remindedOn(const std::string& directory, const std::string& day);
// Makes the directory (0700, its missing parents too) and replaces the file
// in it atomically. Throws SaveError naming the file and the cause.
void saveReminded(const std::string& directory, const RemindedJobs& reminded);

}  // namespace orvante
