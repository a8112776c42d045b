/*
 * Keeps identities for jobs as text, one tab-separated line of section, place, fingerprint and id.
 * The lookups hand out an id only when both the place and the fingerprint of date and description
 * agree, and otherwise give an empty one. After a change the note functions bring the lines back
 * in step with the records, making new ids for current and future jobs that have none; jobIdsBytes
 * then gives the text that decodeJobIds reads back.
 */
#include "shared/store/job_ids.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "shared/store/data_dir.h"
#include "shared/text/fingerprint.h"
#include "shared/text/percent_escape.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr const char* kFirstLine = "ORVJOBS 1";
constexpr const char* kLineEnd = "\r\n";
constexpr char kSeparator = '\t';
constexpr const char* kIdPrefix = "orvante-";
constexpr int kPrintDigits = 16;
constexpr int kHexBase = 16;
constexpr int kMostPlaceDigits = 6;
constexpr std::size_t kLineFields = 4;

// Sixteen hex digits fill 64 bits exactly, so the value cannot overflow. Capital letters are
// refused.
std::optional<std::uint64_t> parseHex16(std::string_view text) {
  if (text.size() != kPrintDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * kHexBase + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// At most six digits keep the value within 999999, far from int overflow. Place 0 is refused;
// leading zeros are taken, 007 as 7.
std::optional<int> parsePlace(std::string_view text) {
  if (text.empty() || text.size() > kMostPlaceDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t end = line.find(kSeparator);
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return out;
    line.remove_prefix(end + 1);
  }
}

// The line for place in section, or nullptr.
const JobIdLine* lineAt(const std::vector<JobIdLine>& section, int place) {
  auto found = std::find_if(section.begin(), section.end(),
                            [place](const JobIdLine& line) { return line.place == place; });
  return found == section.end() ? nullptr : &*found;
}

void putLine(std::vector<JobIdLine>& section, JobIdLine line) {
  auto found = std::find_if(section.begin(), section.end(),
                            [&](const JobIdLine& old) { return old.place == line.place; });
  if (found != section.end()) {
    *found = std::move(line);
    return;
  }
  section.push_back(std::move(line));
  // Sorted by place, so that noteHistoryId drops the lowest places when it erases from the front.
  std::sort(section.begin(), section.end(),
            [](const JobIdLine& a, const JobIdLine& b) { return a.place < b.place; });
}

void dropLine(std::vector<JobIdLine>& section, int place) {
  section.erase(std::remove_if(section.begin(), section.end(),
                               [place](const JobIdLine& line) { return line.place == place; }),
                section.end());
}

// The fingerprint guards against a record changed or moved without its line: the id is then
// withheld rather than given to another job.
std::string idMatching(const std::vector<JobIdLine>& section, int place, std::uint64_t print) {
  const JobIdLine* line = lineAt(section, place);
  return line && line->print == print ? line->id : std::string();
}

void appendSection(std::string& out, const char* name, const std::vector<JobIdLine>& section) {
  for (const JobIdLine& line : section) {
    out += std::string(name) + kSeparator + std::to_string(line.place) + kSeparator +
           fingerprintText(line.print) + kSeparator + percentEscaped(line.id) + kLineEnd;
  }
}

}  // namespace

std::string newJobId() {
  static_assert(sizeof(std::random_device::result_type) >= 4);
  std::random_device random;
  // Two draws: the first shifted into the high half, the second filling the low half.
  std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  return kIdPrefix + fingerprintText(value);
}

// Hashes the date, then a bar, then the description, each outer call starting from the result of
// the one inside it. The description is trimmed so that text padded to 55 characters and the same
// text without padding give one print. A change here would leave stored lines without a match.
std::uint64_t recordPrint(const DateText& date, std::string_view description) {
  return fnv1a(trimRight(description), fnv1a("|", fnv1a(date)));
}

std::optional<JobIds> decodeJobIds(std::string_view bytes) {
  JobIds ids;
  bool first = true;
  while (!bytes.empty()) {
    std::size_t end = bytes.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;  // a line cut short
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + std::string_view(kLineEnd).size());
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() != kLineFields) return std::nullopt;
    std::optional<int> place = parsePlace(fields[1]);
    std::optional<std::uint64_t> print = parseHex16(fields[2]);
    std::optional<std::string> id = percentUnescaped(fields[3]);
    // One bad field refuses the whole file. An empty id is bad because elsewhere it stands for no
    // identity.
    if (!place || !print || !id || id->empty()) return std::nullopt;
    JobIdLine entry{*place, *print, *id};
    if (fields[0] == "C") {
      ids.current.push_back(entry);
    } else if (fields[0] == "F") {
      ids.future.push_back(entry);
    } else if (fields[0] == "H") {
      ids.history.push_back(entry);
    } else {
      return std::nullopt;
    }
  }
  // Not even the first line was there: an empty file is refused, while one with just that line
  // gives empty lists.
  if (first) return std::nullopt;
  return ids;
}

JobIdsRead readJobIds(const std::string& path) {
  JobIdsRead read;
  struct stat st {};
  // A missing file is no damage: the lists stay empty. lstat does not follow a link, so a dangling
  // one goes on to the read below.
  if (::lstat(path.c_str(), &st) != 0) return read;
  std::optional<JobIds> ids;
  try {
    ids = decodeJobIds(readWholeFile(path));
  } catch (const FatalError&) {
    ids.reset();
  }
  if (ids) {
    read.ids = std::move(*ids);
  } else {
    read.damaged = true;
  }
  return read;
}

std::string jobIdsBytes(const JobIds& ids) {
  std::string out = std::string(kFirstLine) + kLineEnd;
  appendSection(out, "C", ids.current);
  appendSection(out, "F", ids.future);
  appendSection(out, "H", ids.history);
  return out;
}

// The place counts active jobs, not slots: with slots 1 and 3 active of three, slot 3 has place 2.
// noteCurrentIds numbers them the same way, and the two must stay alike.
void takeCurrentIds(const JobIds& ids, CurrentJobs& jobs) {
  int place = 0;
  for (int slot = 1; slot <= jobs.count; ++slot) {
    JobRecord& job = jobs.job(slot);
    if (job.active != kActiveJob) continue;
    job.id = idMatching(ids.current, ++place, recordPrint(job.enteredDate, job.description));
  }
}

void noteCurrentIds(JobIds& ids, CurrentJobs& jobs) {
  ids.current.clear();
  int place = 0;
  for (int slot = 1; slot <= jobs.count; ++slot) {
    JobRecord& job = jobs.job(slot);
    if (job.active != kActiveJob) continue;
    // The new id also goes into the job in memory, so that a later call writes the same one.
    if (job.id.empty()) job.id = newJobId();
    ids.current.push_back({++place, recordPrint(job.enteredDate, job.description), job.id});
  }
}

std::string futureIdOf(const JobIds& ids, int n, const FutureJobRecord& record) {
  if (record.isDeleted()) return "";
  return idMatching(ids.future, n, recordPrint(record.enteredDate, record.description));
}

void noteFutureId(JobIds& ids, int n, FutureJobRecord& record) {
  if (record.isDeleted()) {
    dropLine(ids.future, n);
    return;
  }
  if (record.id.empty()) record.id = newJobId();
  putLine(ids.future, {n, recordPrint(record.enteredDate, record.description), record.id});
}

void noteAllFutureIds(JobIds& ids, std::vector<FutureJobRecord>& records) {
  // Clearing first removes lines for record numbers that no longer exist; the vector's index is
  // the record number.
  ids.future.clear();
  for (std::size_t n = kFirstFutureJobRecord; n < records.size(); ++n) {
    noteFutureId(ids, static_cast<int>(n), records[n]);
  }
}

std::string historyIdOf(const JobIds& ids, int n, const HistoryRecord& record) {
  return idMatching(ids.history, n, recordPrint(record.date, record.description));
}

void noteHistoryId(JobIds& ids, int n, const HistoryRecord& record, const std::string& id) {
  if (id.empty()) {
    dropLine(ids.history, n);
    return;
  }
  putLine(ids.history, {n, recordPrint(record.date, record.description), id});
  // The lowest places, the oldest records, go first; with the list full, a line for a record older
  // than those kept is itself the one dropped.
  while (static_cast<int>(ids.history.size()) > kMaxHistoryIds) {
    ids.history.erase(ids.history.begin());
  }
}

}  // namespace orvante
