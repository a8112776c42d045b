/*
 * Keeps the jobs reminded of on one day in a small text file, so that a later run can tell which
 * are new. remindedOn reads the file back, or starts an empty set when its day is not the one
 * asked for. The caller adds fingerprints to that set and hands it to saveReminded, which writes
 * the whole file anew.
 */
#include "orv/cli/reminded_jobs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/text/fingerprint.h"

namespace orvante {
namespace {

constexpr char kFieldSeparator = '\x1f';

std::string remindedPath(const std::string& directory) {
  return directory + "/" + kRemindedFileName;
}

}  // namespace

std::uint64_t reminderFingerprint(const FutureJobRecord& record) {
  // The function slot stays out, so a job moved to another function is not reminded of twice,
  // while a changed date, description or recurrence makes it count as new.
  std::string fields = record.effectiveDate + kFieldSeparator + record.enteredDate +
                       kFieldSeparator + record.description + kFieldSeparator +
                       std::to_string(record.recurrence);
  return fnv1a(fields);
}

std::string remindedJobsText(const RemindedJobs& reminded) {
  std::string text = reminded.day + "\n";
  for (std::uint64_t fingerprint : reminded.fingerprints)
    text += fingerprintText(fingerprint) + "\n";
  return text;
}

RemindedJobs parseRemindedJobs(std::string_view text) {
  RemindedJobs reminded;
  bool first = true;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // On a last line without a newline, end is already text.size(), and end + 1 would reach past
    // the view.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (first) {
      reminded.day = std::string(line);
      first = false;
    } else if (std::optional<std::uint64_t> fingerprint = fingerprintFromText(line)) {
      reminded.fingerprints.insert(*fingerprint);
    }
  }
  return reminded;
}

RemindedJobs remindedOn(const std::string& directory, const std::string& day) {
  std::string path = remindedPath(directory);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return {day, {}};
  RemindedJobs reminded = parseRemindedJobs(readWholeFile(path));
  if (reminded.day != day) return {day, {}};
  return reminded;
}

void saveReminded(const std::string& directory, const RemindedJobs& reminded) {
  makePrivateDirectories(directory);
  replaceFileAtomically(remindedPath(directory), remindedJobsText(reminded));
}

}  // namespace orvante
