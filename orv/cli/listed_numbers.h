// What orv --list listed last, kept until a command takes a job by its
// number: the fingerprints of its rows (job_numbers.h), in one small file
// per data set in the run state directory ("listed-" and a hash of the data
// set's full name), so that orv --done 3 takes the job the user saw as 3 or
// refuses. Without such a file a number is the job's row in the list as it
// stands now.
//
// The file is text: "ORVLISTED 1", the full name of the data set's
// CURDAT.OVT, then the fingerprint of each row (16 hexadecimal digits), row 1
// first; each line ends in LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/cli/job_numbers.h"
#include "shared/store/current_jobs.h"

namespace orvante {

struct RecordedListing {
  std::vector<std::uint64_t> fingerprints;  // of the rows listed, row 1 first
};

// The file that keeps the listing of the data set prefix names.
std::string listingRecordPath(const std::string& directory, const std::string& prefix);

// Keeps the rows listed: the directory made (0700) where it is missing, the
// file replaced atomically and readable by its owner only. Throws SaveError.
void recordListing(const std::string& directory, const std::string& prefix,
                   const std::vector<ListedJob>& rows);

// The listing kept for the data set; nothing when there is none (or no
// directory to keep one in). Throws UsageError, "list again", for a file
// that is damaged or names another data set.
std::optional<RecordedListing> recordedListing(const std::string& directory,
                                               const std::string& prefix);

// The listing as a change handed to the open orv session carries it: the
// fingerprints in 16 hexadecimal digits, row 1 first, a blank between; and
// back, nothing when the text is not such a list.
std::string listingText(const RecordedListing& listing);
std::optional<RecordedListing> listingFromText(std::string_view text);

// The numbers given to option: each a whole number from 1, none twice.
// Throws UsageError otherwise.
std::vector<int> jobNumbersGiven(const std::string& option, const std::vector<std::string>& values);

// The slots of the jobs the numbers name, in their order: with a listing
// kept, the job listed under each number, still at its row
// (slotOfListedJob); without one, the job at that row now. Throws
// UsageError for a number past the listing or the list, and for one that no
// longer names the job listed under it.
std::vector<int> slotsOfNumbers(const CurrentJobs& jobs, const std::vector<int>& numbers,
                                const std::optional<RecordedListing>& listing);

}  // namespace orvante
