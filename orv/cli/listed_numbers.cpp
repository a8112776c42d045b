/*
 * Keeps the fingerprints of the rows last listed, one file per data set, and later turns job
 * numbers into slots checked against them. recordListing writes the file and recordedListing reads
 * it back; slotsOfNumbers then takes that result, or nothing, with the numbers jobNumbersGiven has
 * parsed. Writer and reader both get the file's name and its second line from dataSetName, so a
 * change there makes listings already kept unfindable.
 */
#include "orv/cli/listed_numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "shared/command_line.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/text/fingerprint.h"

namespace orvante {
namespace {

constexpr const char* kFirstLine = "ORVLISTED 1";
constexpr const char* kFileNameLead = "listed-";
constexpr mode_t kOwnerOnlyMode = 0600;
// More rows than a list can hold: a number past it is a typing slip.
constexpr int kMostNumber = 999;

// The full name of the data set's current-jobs file, links followed: the
// same data set named two ways keeps one listing.
std::string dataSetName(const std::string& prefix) {
  std::error_code failed;
  std::filesystem::path path =
      std::filesystem::absolute(dataPath(prefix, kCurrentFileName), failed);
  // weakly_canonical accepts a path whose last parts do not exist yet, so a data set without its
  // file still gets a name. When it fails, the absolute path is tidied as text only, with links
  // left unresolved.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failed);
  return failed ? path.lexically_normal().string() : canonical.string();
}

// The replacement takes its mode from the file it replaces: one made now is
// made owner only, one there already is made so again.
void makeOwnerOnly(const std::string& path) {
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0) {
    // chmod follows links, so it is called only when lstat found a plain file under the name
    // itself; anything else is left untouched.
    if (S_ISREG(there.st_mode) && ::chmod(path.c_str(), kOwnerOnlyMode) != 0) {
      throw SaveError(fileErrorText(path, "cannot set mode", errno));
    }
    return;
  }
  // The empty file exists only to carry the mode to the replacement. O_EXCL makes the call fail,
  // not open what is there, if a file or link has appeared under the name since lstat.
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyMode);
  if (fd < 0) throw SaveError(fileErrorText(path, "cannot create", errno));
  ::close(fd);
}

UsageError listAgain(const std::string& path, const std::string& why) {
  return UsageError("the job numbers kept in " + path + " " + why + ": list again");
}

// The pieces are views into text, which must outlive them. A closing LF adds no empty line:
// "a\nb\n" gives two lines, while "a\n\nb" gives three.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::optional<int> parsedNumber(const std::string& text) {
  int number = 0;
  // from_chars skips no blanks and takes no plus sign, and end shows whether the whole text was
  // used: "+3", "3x" and "1000" are refused, "007" is 7.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || text.front() == '-' || error != std::errc() ||
      end != text.data() + text.size() || number < 1 || number > kMostNumber) {
    return std::nullopt;
  }
  return number;
}

std::string jobsText(std::size_t count) {
  return count == 1 ? "1 job" : std::to_string(count) + " jobs";
}

std::string recordPathOf(const std::string& directory, const std::string& dataSet) {
  return directory + "/" + kFileNameLead + fingerprintText(fnv1a(dataSet));
}

// Whether path is a plain file for its owner only that holds text already:
// the same listing again, which needs no new file (nor its flushes).
bool holdsAlready(const std::string& path, const std::string& text) {
  struct stat there {};
  // The mode must match exactly, special bits included, or the file is written anew even when its
  // text is the same. Comparing sizes first spares reading a file that cannot match.
  if (::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode) ||
      (there.st_mode & 07777) != kOwnerOnlyMode ||
      there.st_size != static_cast<off_t>(text.size())) {
    return false;
  }
  try {
    return readWholeFile(path, Links::NotFollowed) == text;
  } catch (const FatalError&) {
    // A file that cannot be read counts as different, so the caller goes on to replace it.
    return false;
  }
}

}  // namespace

std::string listingRecordPath(const std::string& directory, const std::string& prefix) {
  return recordPathOf(directory, dataSetName(prefix));
}

void recordListing(const std::string& directory, const std::string& prefix,
                   const std::vector<ListedJob>& rows) {
  const std::string dataSet = dataSetName(prefix);
  std::string text = std::string(kFirstLine) + "\n" + dataSet + "\n";
  for (const ListedJob& row : rows) text += fingerprintText(row.fingerprint) + "\n";
  const std::string path = recordPathOf(directory, dataSet);
  if (holdsAlready(path, text)) return;
  // The order matters: the file needs its directory, and the mode must be right before the
  // replacement copies it.
  makePrivateDirectories(directory);
  makeOwnerOnly(path);
  replacePlainFileAtomically(path, text);
}

std::optional<RecordedListing> recordedListing(const std::string& directory,
                                               const std::string& prefix) {
  if (directory.empty()) return std::nullopt;
  const std::string path = listingRecordPath(directory, prefix);
  struct stat there {};
  // Only a missing file or directory means that no listing was kept. Any other failure goes on to
  // the read, whose error asks for a new listing, so that a number is not quietly taken as a row
  // of the present list.
  if (::lstat(path.c_str(), &there) != 0 && errno == ENOENT) return std::nullopt;
  std::string text;
  try {
    text = readWholeFile(path, Links::NotFollowed);
  } catch (const FatalError& error) {
    throw UsageError(std::string(error.what()) + ": list again");
  }
  std::vector<std::string_view> lines = linesOf(text);
  // Two lines alone are valid: they record a list that had no rows, which differs from having no
  // record.
  if (lines.size() < 2 || lines[0] != kFirstLine) throw listAgain(path, "are damaged");
  // The file name holds only a hash of the data set's name, which two data sets could share; the
  // full name inside settles it.
  if (lines[1] != dataSetName(prefix)) throw listAgain(path, "are another data set's");
  RecordedListing listing;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::optional<std::uint64_t> fingerprint = fingerprintFromText(lines[i]);
    if (!fingerprint) throw listAgain(path, "are damaged");
    listing.fingerprints.push_back(*fingerprint);
  }
  return listing;
}

std::string listingText(const RecordedListing& listing) {
  std::string text;
  for (std::uint64_t fingerprint : listing.fingerprints) {
    if (!text.empty()) text += ' ';
    text += fingerprintText(fingerprint);
  }
  return text;
}

// Empty text gives a listing with no rows, not a refusal, matching what listingText writes for
// one.
std::optional<RecordedListing> listingFromText(std::string_view text) {
  RecordedListing listing;
  while (!text.empty()) {
    std::size_t blank = std::min(text.find(' '), text.size());
    std::optional<std::uint64_t> fingerprint = fingerprintFromText(text.substr(0, blank));
    if (!fingerprint) return std::nullopt;
    listing.fingerprints.push_back(*fingerprint);
    text.remove_prefix(std::min(blank + 1, text.size()));
  }
  return listing;
}

std::vector<int> jobNumbersGiven(const std::string& option,
                                 const std::vector<std::string>& values) {
  std::vector<int> numbers;
  std::set<int> seen;
  for (const std::string& value : values) {
    std::optional<int> number = parsedNumber(value);
    if (!number) {
      throw UsageError(option + " '" + value +
                       "': give the job's number, as orv --list shows it (1 or more)");
    }
    // Compared as numbers, not as text, so "3" and "03" count as the same job.
    if (!seen.insert(*number).second) {
      throw UsageError(option + ": job " + value + " is given twice");
    }
    numbers.push_back(*number);
  }
  return numbers;
}

// Every number is resolved against the same state of the list before anything is returned, so one
// bad number refuses them all, and the slots do not depend on the order of the numbers.
std::vector<int> slotsOfNumbers(const CurrentJobs& jobs, const std::vector<int>& numbers,
                                const std::optional<RecordedListing>& listing) {
  std::vector<ListedJob> rows = listedCurrentJobs(jobs);
  std::vector<int> slots;
  for (int number : numbers) {
    const std::size_t row = static_cast<std::size_t>(number - 1);
    if (!listing) {
      if (row >= rows.size()) {
        throw UsageError("there is no job " + std::to_string(number) + ": the list has " +
                         jobsText(rows.size()) + " (orv --list shows them)");
      }
      slots.push_back(rows[row].slot);
      continue;
    }
    // This bound is the kept listing's, not the present list's. With 3 rows kept and 5 now, number
    // 4 is refused here; with 5 kept and 3 now, it passes and slotOfListedJob refuses it.
    if (row >= listing->fingerprints.size()) {
      throw UsageError("there was no job " + std::to_string(number) + " in the list last shown (" +
                       jobsText(listing->fingerprints.size()) + "): list again");
    }
    try {
      slots.push_back(slotOfListedJob(jobs, number, listing->fingerprints[row]));
    } catch (const StaleJobNumber& stale) {
      // Passed on with its text unchanged, as the same type the other refusals here have.
      throw UsageError(stale.what());
    }
  }
  return slots;
}

}  // namespace orvante
