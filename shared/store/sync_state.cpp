#include "shared/store/sync_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/text/percent_escape.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr const char* kFirstLine = "ORVSYNC 1";
constexpr const char* kHistoryWord = "HISTORY ";
constexpr const char* kLineEnd = "\r\n";
constexpr char kSeparator = '\t';
constexpr std::size_t kPairFields = 10;
constexpr std::size_t kJobFields = 7;
constexpr const char* kBeforeWord = "BEFORE";
constexpr const char* kDoneWord = "DONE";
constexpr mode_t kOwnerOnly = 0600;
constexpr unsigned char kFirstTextByte = ' ';
constexpr int kHexBase = 16;

struct LineFault {
  std::string what;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescaped(std::string_view text) {
  std::optional<std::string> plain = percentUnescaped(text);
  if (!plain) throw LineFault{"a % not followed by two hex digits"};
  return *plain;
}

std::string escaped(std::string_view text) {
  return percentEscaped(text);
}

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(kSeparator, start);
    out.emplace_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

int number(const std::string& text, const char* what) {
  if (text.empty() || text.size() > 6) throw LineFault{std::string("no ") + what};
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw LineFault{std::string("no ") + what};
    value = value * 10 + (c - '0');
  }
  return value;
}

DateText dateField(const std::string& text) {
  if (text.size() != static_cast<std::size_t>(kDateTextLength))
    throw LineFault{"a date that is none"};
  return text;
}

// A name the vdir holds as an entry of its own: no way out of the folder
// (without a "/" there is no "../", and ".." does not end in ".ics") and no
// control byte, which could end the path early.
bool isItemFileName(std::string_view name) {
  std::string_view extension = kItemExtension;
  bool ends =
      name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension;
  bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || static_cast<unsigned char>(c) < kFirstTextByte;
  });
  return ends && plain;
}

// The seven fields of a job, from parts[at].
SyncedJob jobOf(const std::vector<std::string>& parts, std::size_t at) {
  SyncedJob job;
  if (parts[at] != "C" && parts[at] != "F") throw LineFault{"a kind other than C or F"};
  job.kind = parts[at] == "C" ? JobKind::Current : JobKind::Future;
  job.priority = number(parts[at + 1], "priority");
  job.function = unescaped(parts[at + 2]);
  job.entered = dateField(unescaped(parts[at + 3]));
  job.description = unescaped(parts[at + 4]);
  job.effective = dateField(unescaped(parts[at + 5]));
  job.recurrence = number(parts[at + 6], "recurrence");
  return job;
}

std::string jobFields(const SyncedJob& job) {
  return std::string(job.kind == JobKind::Current ? "C" : "F") + kSeparator +
         std::to_string(job.priority) + kSeparator + escaped(job.function) + kSeparator +
         escaped(job.entered) + kSeparator + escaped(job.description) + kSeparator +
         escaped(job.effective) + kSeparator + std::to_string(job.recurrence);
}

// The groups after a pair's ten fields: BEFORE and a job, DONE and a date.
void readGroups(const std::vector<std::string>& parts, SyncPair& pair) {
  for (std::size_t at = kPairFields; at < parts.size();) {
    if (parts[at] == kBeforeWord && !pair.before && at + kJobFields < parts.size()) {
      pair.before = jobOf(parts, at + 1);
      at += 1 + kJobFields;
    } else if (parts[at] == kDoneWord && !pair.doneHere && at + 1 < parts.size()) {
      pair.doneHere = dateField(unescaped(parts[at + 1]));
      at += 2;
    } else {
      throw LineFault{"not ten fields, nor BEFORE and a job or DONE and a date after them"};
    }
  }
}

SyncPair pairOf(std::string_view line) {
  std::vector<std::string> parts = fields(line);
  if (parts.size() < kPairFields) throw LineFault{"not ten fields"};
  SyncPair pair;
  pair.uid = unescaped(parts[0]);
  pair.fileName = unescaped(parts[1]);
  if (pair.uid.empty() || pair.fileName.empty()) throw LineFault{"an empty UID or file name"};
  if (!isItemFileName(pair.fileName)) {
    throw LineFault{"the item file name \"" + escaped(pair.fileName) +
                    "\" is no plain name ending in .ics in the vdir"};
  }
  if (parts[2].size() != 16) throw LineFault{"a fingerprint that is not 16 hex digits"};
  for (char c : parts[2]) {
    int digit = hexDigit(c);
    if (digit < 0) throw LineFault{"a fingerprint that is not 16 hex digits"};
    pair.itemPrint = pair.itemPrint * kHexBase + static_cast<std::uint64_t>(digit);
  }
  pair.job = jobOf(parts, 3);
  readGroups(parts, pair);
  return pair;
}

// Lines without their CR LF (a bare LF is taken too).
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A new state file is created owner-only before its first replacement,
// which keeps the mode of the file it replaces.
void makeOwnerOnly(const std::string& path) {
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, kOwnerOnly));
  if (!fd) throw SaveError(fileErrorText(path, "cannot be created", errno));
  if (::fchmod(fd.get(), kOwnerOnly) != 0) {
    throw SaveError(fileErrorText(path, "cannot set mode", errno));
  }
}

}  // namespace

SyncState readSyncState(const std::string& path) {
  SyncState state;
  if (!fileExists(path)) return state;
  std::vector<std::string> lines = linesOf(readWholeFile(path));
  state.found = true;
  std::size_t at = 0;
  try {
    if (lines.size() < 2 || lines[0] != kFirstLine) {
      at = 0;
      throw LineFault{std::string("not an orv sync state (the first line is not \"") + kFirstLine +
                      "\")"};
    }
    at = 1;
    if (lines[1].rfind(kHistoryWord, 0) != 0) throw LineFault{"no HISTORY line"};
    state.historySeen = number(lines[1].substr(std::string_view(kHistoryWord).size()), "number");
    for (at = 2; at < lines.size(); ++at) state.pairs.push_back(pairOf(lines[at]));
  } catch (const LineFault& fault) {
    throw FatalError(shownValue(path) + ": line " + std::to_string(at + 1) +
                     " is damaged: " + fault.what +
                     ". Remove the file to pair the jobs with the vdir's items by their content.");
  }
  return state;
}

std::string syncStateBytes(const SyncState& state) {
  std::string out = std::string(kFirstLine) + kLineEnd + kHistoryWord +
                    std::to_string(state.historySeen) + kLineEnd;
  for (const SyncPair& pair : state.pairs) {
    char print[20];
    std::snprintf(print, sizeof print, "%016llx", static_cast<unsigned long long>(pair.itemPrint));
    std::string line = escaped(pair.uid) + kSeparator + escaped(pair.fileName) + kSeparator +
                       print + kSeparator + jobFields(pair.job);
    if (pair.before)
      line += kSeparator + std::string(kBeforeWord) + kSeparator + jobFields(*pair.before);
    if (pair.doneHere)
      line += kSeparator + std::string(kDoneWord) + kSeparator + escaped(*pair.doneHere);
    out += line + kLineEnd;
  }
  return out;
}

void keepSyncStateOwnerOnly(const std::string& path) {
  if (fileExists(path) && ::chmod(path.c_str(), kOwnerOnly) != 0) {
    throw SaveError(fileErrorText(path, "cannot set mode", errno));
  }
}

void writeSyncState(const std::string& path, const SyncState& state) {
  // Owner only also when the file was made readable by others since.
  if (!fileExists(path) || ::chmod(path.c_str(), kOwnerOnly) != 0) makeOwnerOnly(path);
  replaceFileAtomically(path, syncStateBytes(state));
}

}  // namespace orvante
