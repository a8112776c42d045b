/*
 * Reads and writes the text file that keeps what the last synchronisation saw: a version line, a
 * HISTORY number, tab-separated pair lines, an ITEMS count and the item lines. readSyncState
 * splits the bytes into lines and hands them to pairOf or seenItemOf, whose helpers throw
 * LineFault; it turns that into a FatalError with the path and line number. syncStateBytes builds
 * the same layout, so readers and writers must change together. writeSyncState settles the file's
 * mode before it replaces the contents.
 */
#include "shared/store/sync_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/text/percent_escape.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr const char* kFirstLine = "ORVSYNC 2";
// Still read, but syncStateBytes writes the newer first line, so the next write turns such a file
// into the new form.
constexpr const char* kFirstVersionLine = "ORVSYNC 1";  // no items
constexpr const char* kHistoryWord = "HISTORY ";
constexpr const char* kItemsWord = "ITEMS ";
constexpr const char* kLineEnd = "\r\n";
constexpr char kSeparator = '\t';
// UID, file name and fingerprint, then the seven job fields; pairOf counts on this when it starts
// the job at index 3.
constexpr std::size_t kPairFields = 10;
constexpr std::size_t kJobFields = 7;
constexpr const char* kBeforeWord = "BEFORE";
constexpr const char* kDoneWord = "DONE";
constexpr int kItemFields = 8;
constexpr int kPrintDigits = 16;
constexpr int kNanosecondDigits = 9;
constexpr mode_t kOwnerOnly = 0600;
constexpr unsigned char kFirstTextByte = ' ';
constexpr int kHexBase = 16;

// Thrown by the line parsers, which know neither the path nor the line number. It is no
// std::exception, so a parser called outside readSyncState's try block would let it slip past
// ordinary handlers.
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

// Returns at least one field, and empty ones are kept: two tabs in a row give an empty field
// between them, so positions do not shift. The views point into line's bytes.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(kSeparator, start);
    out.emplace_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

int number(std::string_view text, const char* what) {
  // Six digits at most keep the value at 999999 or below, so the int cannot overflow in the loop.
  // A sign is refused as a non-digit.
  if (text.empty() || text.size() > 6) throw LineFault{std::string("no ") + what};
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw LineFault{std::string("no ") + what};
    value = value * 10 + (c - '0');
  }
  return value;
}

// A decimal number of the field's type, all of the field (a leading "-"
// only for a signed type).
template <typename Number>
Number decimal(std::string_view text, const char* what) {
  Number value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit and calls that success, so the end
  // must be compared too; otherwise "12x" would pass as 12. A value too large for the type comes
  // back as an error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      (text[0] == '-' && text.size() == 1)) {
    throw LineFault{std::string("no ") + what};
  }
  return value;
}

std::uint64_t fingerprint(std::string_view text) {
  // Exactly 16 hex digits are 64 bits, so the loop below fills the integer without losing a digit.
  if (text.size() != kPrintDigits) throw LineFault{"a fingerprint that is not 16 hex digits"};
  std::uint64_t print = 0;
  for (char c : text) {
    int digit = hexDigit(c);
    if (digit < 0) throw LineFault{"a fingerprint that is not 16 hex digits"};
    print = print * kHexBase + static_cast<std::uint64_t>(digit);
  }
  return print;
}

void appendPrint(std::string& out, std::uint64_t print) {
  char text[kPrintDigits];
  char* end = std::to_chars(text, text + kPrintDigits, print, kHexBase).ptr;
  // to_chars writes no leading zeros, so they are added here: 0x1f gives "1f" with 14 zeros before
  // it. Without them fingerprint would refuse the field for its length.
  out.append(kPrintDigits - static_cast<std::size_t>(end - text), '0').append(text, end);
}

template <typename Number>
void appendDecimal(std::string& out, Number value) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so to_chars cannot run out
  // of room.
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

DateText dateField(const std::string& text) {
  // Callers pass the unescaped text, so this measures the date itself and not its escaped form.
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
    // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative and so
    // as control bytes.
    return c == '/' || static_cast<unsigned char>(c) < kFirstTextByte;
  });
  return ends && plain;
}

// The seven fields of a job, from parts[at].
SyncedJob jobOf(const std::vector<std::string_view>& parts, std::size_t at) {
  // The caller must make sure that parts reaches at + 6, as nothing here checks it: pairOf does so
  // by its count of ten fields, readGroups by its test on the marker's index.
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

// The order must stay that of jobOf. The texts are escaped so that a tab or line end inside one
// cannot split the line.
std::string jobFields(const SyncedJob& job) {
  return std::string(job.kind == JobKind::Current ? "C" : "F") + kSeparator +
         std::to_string(job.priority) + kSeparator + escaped(job.function) + kSeparator +
         escaped(job.entered) + kSeparator + escaped(job.description) + kSeparator +
         escaped(job.effective) + kSeparator + std::to_string(job.recurrence);
}

// The groups after a pair's ten fields: BEFORE and a job, DONE and a date.
void readGroups(const std::vector<std::string_view>& parts, SyncPair& pair) {
  // The groups may come in either order but at most once, since a second BEFORE or DONE finds its
  // member set and falls to the error. In a line of 18 parts with BEFORE at 10, the job takes 11
  // to 17; 10 + 7 is below 18, and at moves on to 18, which ends the loop.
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
  std::vector<std::string_view> parts = fields(line);
  if (parts.size() < kPairFields) throw LineFault{"not ten fields"};
  SyncPair pair;
  pair.uid = unescaped(parts[0]);
  pair.fileName = unescaped(parts[1]);
  if (pair.uid.empty() || pair.fileName.empty()) throw LineFault{"an empty UID or file name"};
  // Tested on the unescaped name, where a "/" written as %2F shows itself. The message escapes the
  // name again, so control bytes do not reach the terminal raw.
  if (!isItemFileName(pair.fileName)) {
    throw LineFault{"the item file name \"" + escaped(pair.fileName) +
                    "\" is no plain name ending in .ics in the vdir"};
  }
  pair.itemPrint = fingerprint(parts[2]);
  pair.job = jobOf(parts, 3);
  readGroups(parts, pair);
  return pair;
}

// "SECONDS.NANOSECONDS", nine digits of nanoseconds.
void readTime(std::string_view text, FileStamp& stamp) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != kNanosecondDigits) {
    throw LineFault{"no modification time"};
  }
  std::string_view fraction = text.substr(dot + 1);
  // The signed decimal below would accept a minus, and "-12345678" has the nine characters asked
  // for, so the sign is refused here. The length test above ensures that there is a first
  // character.
  if (fraction[0] == '-') throw LineFault{"no modification time"};
  stamp.seconds = decimal<std::int64_t>(text.substr(0, dot), "modification time");
  stamp.nanoseconds = decimal<std::int64_t>(fraction, "modification time");
}

void appendTime(std::string& out, const FileStamp& stamp) {
  appendDecimal(out, stamp.seconds);
  out += '.';
  std::string nanoseconds;
  appendDecimal(nanoseconds, stamp.nanoseconds);
  // Pads to the nine digits readTime insists on: 5000 nanoseconds become "000005000". Unpadded,
  // the fraction would be refused on the next read. The min keeps the subtraction from wrapping
  // for a longer number.
  out.append(kNanosecondDigits - std::min<std::size_t>(nanoseconds.size(), kNanosecondDigits), '0')
      .append(nanoseconds);
}

char letterOf(std::string_view field, const char* letters, const char* what) {
  // letters serves as a set: the one character of the field must occur in it. The size is tested
  // first, so field[0] is not read from an empty field.
  if (field.size() != 1 || std::string_view(letters).find(field[0]) == std::string_view::npos) {
    throw LineFault{std::string("a ") + what + " other than one of " + letters};
  }
  return field[0];
}

SeenItem seenItemOf(std::string_view line) {
  std::vector<std::string_view> parts = fields(line);
  // The count must be exact, unlike that of a pair, which may carry groups after its fixed fields.
  if (static_cast<int>(parts.size()) != kItemFields) throw LineFault{"not eight fields"};
  SeenItem item;
  item.fileName = unescaped(parts[0]);
  if (!isItemFileName(item.fileName)) {
    throw LineFault{"the item file name \"" + escaped(item.fileName) +
                    "\" is no plain name ending in .ics in the vdir"};
  }
  item.stamp.size = decimal<std::uint64_t>(parts[1], "size");
  // The stamp is put together from three fields: size before, the two parts of the time here, and
  // the inode after.
  readTime(parts[2], item.stamp);
  item.stamp.inode = decimal<std::uint64_t>(parts[3], "inode");
  item.type = letterOf(parts[4], kSeenTypes, "type");
  item.status = letterOf(parts[5], kSeenStatuses, "status");
  item.uid = unescaped(parts[6]);
  item.print = fingerprint(parts[7]);
  return item;
}

// Writes the eight fields in the order seenItemOf reads them. It appends to one growing string,
// with no temporary string for the whole line.
void appendSeenItemLine(std::string& out, const SeenItem& item) {
  out += escaped(item.fileName);
  out += kSeparator;
  appendDecimal(out, item.stamp.size);
  out += kSeparator;
  appendTime(out, item.stamp);
  out += kSeparator;
  appendDecimal(out, item.stamp.inode);
  out += kSeparator;
  out += item.type;
  out += kSeparator;
  out += item.status;
  out += kSeparator;
  out += escaped(item.uid);
  out += kSeparator;
  appendPrint(out, item.print);
  out += kLineEnd;
}

// Lines without their CR LF (a bare LF is taken too).
std::vector<std::string_view> linesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  // A line end at the very end adds no empty line, so "a", CR LF, "b", CR LF gives two lines.
  // Empty lines in between are kept, which keeps the line numbers in messages true. The lines are
  // views into bytes.
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a symbolic link counts as existing even when its target is
  // gone.
  return ::lstat(path.c_str(), &st) == 0;
}

// A new state file is created owner-only before its first replacement,
// which keeps the mode of the file it replaces.
void makeOwnerOnly(const std::string& path) {
  UniqueFd fd(disk::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, kOwnerOnly));
  if (!fd) throw SaveError(fileErrorText(path, "cannot be created", errno));
  // The mode given to open is narrowed by the umask and ignored for a file already there; fchmod
  // sets exactly 0600 in both cases. Without O_TRUNC the old contents stay until they are
  // replaced.
  if (::fchmod(fd.get(), kOwnerOnly) != 0) {
    throw SaveError(fileErrorText(path, "cannot set mode", errno));
  }
}

}  // namespace

SyncState readSyncState(const std::string& path) {
  SyncState state;
  struct stat st {};
  // Without a file the state goes back empty, with found not set here, so a first run is no error.
  if (::lstat(path.c_str(), &st) != 0) return state;
  // The lines, and the fields cut from them, are views into this string, so it has to outlive the
  // parsing.
  const std::string bytes = readWholeFile(path);
  std::vector<std::string_view> lines = linesOf(bytes);
  state.found = true;
  state.writtenSecond = st.st_mtim.tv_sec;
  // Declared outside the try block so that the handler can name the line. It must point at a line
  // before that line is parsed, and it counts from zero, hence the + 1 in the message.
  std::size_t at = 0;
  try {
    bool firstVersion = !lines.empty() && lines[0] == kFirstVersionLine;
    // A file of fewer than two lines is reported as a fault of the first line, even if that line
    // is right.
    if (lines.size() < 2 || (lines[0] != kFirstLine && !firstVersion)) {
      at = 0;
      throw LineFault{std::string("not an orv sync state (the first line is not \"") + kFirstLine +
                      "\")"};
    }
    at = 1;
    // rfind from position 0 can match only at the start, so this asks whether the line begins with
    // the word.
    if (lines[1].rfind(kHistoryWord, 0) != 0) throw LineFault{"no HISTORY line"};
    state.historySeen = number(lines[1].substr(std::string_view(kHistoryWord).size()), "number");
    // A pair's line holds no blank: the ITEMS line ends the pairs.
    auto endsThePairs = [&](std::string_view line) {
      // In a first-version file no line ends the pairs, so the loop takes the rest of the file as
      // pairs.
      return !firstVersion && line.rfind(kItemsWord, 0) == 0;
    };
    for (at = 2; at < lines.size() && !endsThePairs(lines[at]); ++at) {
      state.pairs.push_back(pairOf(lines[at]));
    }
    if (firstVersion) return state;
    if (at >= lines.size()) throw LineFault{"no ITEMS line"};
    std::size_t count =
        decimal<std::size_t>(lines[at].substr(std::string_view(kItemsWord).size()), "number");
    // Shows up a file cut off between lines. With ITEMS at index 5 of 9 lines, the count must be 9
    // - 5 - 1 = 3. The test comes before reserve, so a damaged count cannot ask for a huge
    // allocation.
    if (count != lines.size() - at - 1) {
      throw LineFault{"not as many item lines as ITEMS counts"};
    }
    state.items.reserve(count);
    for (++at; at < lines.size(); ++at) state.items.push_back(seenItemOf(lines[at]));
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
  // The optional groups follow the ten fields, each led by its word, so readGroups can tell them
  // apart when one is absent.
  for (const SyncPair& pair : state.pairs) {
    std::string line = escaped(pair.uid) + kSeparator + escaped(pair.fileName) + kSeparator;
    appendPrint(line, pair.itemPrint);
    line += kSeparator + jobFields(pair.job);
    if (pair.before)
      line += kSeparator + std::string(kBeforeWord) + kSeparator + jobFields(*pair.before);
    if (pair.doneHere)
      line += kSeparator + std::string(kDoneWord) + kSeparator + escaped(*pair.doneHere);
    out += line + kLineEnd;
  }
  // Written even for no items, as "ITEMS 0", because readSyncState treats a missing line as damage
  // in this version.
  out += kItemsWord + std::to_string(state.items.size()) + kLineEnd;
  for (const SeenItem& item : state.items) appendSeenItemLine(out, item);
  return out;
}

bool sameSyncState(const SyncState& a, const SyncState& b) {
  // found and writtenSecond are left out: they describe the file that was read, not the contents
  // syncStateBytes would write.
  return a.historySeen == b.historySeen && a.pairs == b.pairs && a.items == b.items;
}

void keepSyncStateOwnerOnly(const std::string& path) {
  // A missing file is no error here; there is no mode to set yet.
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
