/*
 * Passes a change from a command to a running session through files in a private folder, where a
 * request's state is the ending of its file name. The command submits a request, the session
 * claims it by a rename, reads it and answers, and the command takes the answer away; withdrawing
 * competes with claiming for the same name. The file contents are lines of escaped, tab-separated
 * fields under a heading, and a reader refuses the whole file when a line does not fit. After a
 * stop, recovery compares the taken files with the answers and the record of requests made, and
 * either completes each one or gives it back.
 */
#include "shared/store/requests.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "shared/store/data_dir.h"
#include "shared/store/disk_calls.h"
#include "shared/store/suite_files.h"
#include "shared/text/percent_escape.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

constexpr mode_t kFolderMode = 0700;
// Any of these bits refuses the folder: 0750 & 077 is 050, while 0700 & 077 is 0.
constexpr mode_t kOthersBits = 077;
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFieldSeparator = '\t';
constexpr std::string_view kRequestHeading = "ORVREQUEST 1";
constexpr std::string_view kAnswerHeading = "ORVANSWER 1";
constexpr std::string_view kMadeHeading = "ORVREQS 1";
constexpr std::string_view kEndWord = "END";
// A working copy of a command's request, or an answer no command came for,
// older than this is one whose command was stopped.
constexpr std::chrono::minutes kAbandonedAfter{10};
constexpr std::size_t kUniqueLetters = 6;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

using Fields = std::vector<std::string>;

std::string folderPath(const std::string& prefix) {
  return dataPath(prefix, kRequestFolderName);
}

// The files of one request differ only in the suffix and share one folder, so a rename can move a
// request from one state to the next in a single step.
std::string fileOf(const std::string& prefix, const std::string& id, const char* suffix) {
  return folderPath(prefix) + "/" + id + suffix;
}

// ---- lines of tab-separated fields ----

std::string line(const Fields& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kFieldSeparator;
    // Escaped before joining: an answer's text can run over several lines, and a raw tab or CR LF
    // in it would be read back as the end of a field or line.
    text += percentEscaped(fields[i]);
  }
  return text + std::string(kLineEnd);
}

// The lines of bytes, each ended with CR LF; nothing when one is not.
std::optional<std::vector<std::string>> linesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find(kLineEnd);
    // Text after the last CR LF means the file was cut short, so the lines before it are not used
    // either.
    if (end == std::string_view::npos) return std::nullopt;
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + kLineEnd.size());
  }
  return lines;
}

// A result has at least one field, since the part before the first tab is added even when there is
// no tab; callers may therefore read fields[0] without a check.
std::optional<Fields> fieldsOf(std::string_view text) {
  Fields fields;
  for (;;) {
    std::size_t tab = text.find(kFieldSeparator);
    std::optional<std::string> field = percentUnescaped(text.substr(0, tab));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (tab == std::string_view::npos) return fields;
    text.remove_prefix(tab + 1);
  }
}

// The whole text must be the number: "12" and "-3" are taken, while "", "12x" and a value too
// large for an int give nothing.
std::optional<int> numberOf(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The lines after the heading, as fields; nothing when the heading is not
// there, a line is damaged, or (with an end line wanted) the end is missing.
std::optional<std::vector<Fields>> bodyOf(std::string_view bytes, std::string_view heading,
                                          bool endLine) {
  std::optional<std::vector<std::string>> lines = linesOf(bytes);
  if (!lines || lines->empty() || lines->front() != heading) return std::nullopt;
  // In a file of the heading alone, back() is the heading itself, so it fails here as one without
  // its end.
  if (endLine && lines->back() != kEndWord) return std::nullopt;
  std::vector<Fields> body;
  // Index 0 is the heading, and a wanted end line is left out too: of three lines with an end
  // line, only index 1 is body.
  for (std::size_t i = 1; i + (endLine ? 1 : 0) < lines->size(); ++i) {
    std::optional<Fields> fields = fieldsOf((*lines)[i]);
    if (!fields) return std::nullopt;
    body.push_back(std::move(*fields));
  }
  return body;
}

// ---- the folder ----

bool isOwnFolder(const struct stat& st) {
  // Callers fill st with lstat, so a link shows as a link and fails the directory test, even when
  // it leads to a proper folder.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & kOthersBits) == 0;
}

FatalError notOwnFolder(const std::string& path) {
  return FatalError(shownValue(path) +
                    " is not ORVANTE's request folder: it must be a folder of this user's "
                    "alone (mode 0700), not a link. Remove it, and the next request makes it "
                    "anew.");
}

// The folder, made when missing; refused when another could write in it.
void makeFolder(const std::string& prefix) {
  std::string path = folderPath(prefix);
  // Made without looking first: when two commands start together, one makes the folder and the
  // other gets EEXIST, which is no error.
  if (disk::makeDirectory(path, kFolderMode) == 0) {
    // The new folder's entry is flushed in its parent, or a crash could lose the folder together
    // with a request already written in it.
    flushDirectoryOf(path);
  } else if (errno != EEXIST) {
    throw SaveError(fileErrorText(path, "cannot make the request folder", errno));
  }
  struct stat st {};
  // The check covers a folder just made as well as one found, so no request is written before the
  // folder has passed it.
  if (::lstat(path.c_str(), &st) != 0 || !isOwnFolder(st)) throw notOwnFolder(path);
}

// The quiet form of the check in makeFolder: it makes nothing and throws nothing, so a session or
// a recovery without a folder simply finds no work.
bool folderUsable(const std::string& prefix) {
  struct stat st {};
  return ::lstat(folderPath(prefix).c_str(), &st) == 0 && isOwnFolder(st);
}

// Neither a dot nor a slash is allowed, so a path built from an id found in the folder cannot lead
// out of it.
bool isIdLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool endsWith(std::string_view name, std::string_view suffix) {
  // The name must be longer than the suffix, so an entry named just ".req" is not a request with
  // an empty id.
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The id of a folder entry named "<id><suffix>", or nothing.
std::optional<std::string> idOf(std::string_view name, std::string_view suffix) {
  if (!endsWith(name, suffix)) return std::nullopt;
  std::string_view id = name.substr(0, name.size() - suffix.size());
  if (!std::all_of(id.begin(), id.end(), isIdLetter)) return std::nullopt;
  return std::string(id);
}

std::vector<std::string> folderEntries(const std::string& prefix) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folderPath(prefix).c_str());
  // A folder that cannot be opened counts as empty.
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  // readdir promises no order. An id begins with its time in fixed width, so sorting by name puts
  // the oldest request first. The entries "." and ".." stay in the list and are dropped by the
  // callers' suffix tests.
  std::sort(names.begin(), names.end());
  return names;
}

// lstat does not follow links, so a link whose target is gone still counts as there.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool olderThanAbandoned(const std::string& path) {
  struct stat st {};
  // A file that vanished since the listing is not old; there is nothing left to remove.
  if (::lstat(path.c_str(), &st) != 0) return false;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
  return age > kAbandonedAfter;
}

// "<nanoseconds since 1970 in 16 hex digits>-<process>-<six letters>": the
// clock orders them, the rest makes them unique.
std::string newRequestId() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  char stamp[32];
  // The leading zeros make text order equal number order: 255 becomes 00000000000000ff and sorts
  // before 256, 0000000000000100.
  std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(nanoseconds));
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string id = std::string(stamp) + "-" + std::to_string(::getpid()) + "-";
  for (std::size_t i = 0; i < kUniqueLetters; ++i) id += kLetters[pick(random)];
  return id;
}

// Settles one taken request left by a stop (see the header).
void settleTaken(const std::string& prefix, const std::string& id, const RequestsMade& made) {
  const std::string taken = fileOf(prefix, id, kTakenSuffix);
  const std::string answer = fileOf(prefix, id, kAnswerSuffix);
  // The stop came between writing the answer and removing the taken file, so only the removal is
  // left to do. This is asked first because an existing answer is final, whatever the record says.
  if (exists(answer)) {
    removeFileDurably(taken);
    return;
  }
  auto record = made.find(id);
  if (record != made.end()) {
    // The answer is written before the taken file goes. A stop between the two leads to the case
    // above at the next recovery; the other order could lose the answer.
    replaceFileAtomically(answer, answerBytes(record->second));
    removeFileDurably(taken);
    return;
  }
  // Neither answer nor record: the request goes back under its old id, and so keeps its place in
  // the order by time.
  if (disk::rename(taken, fileOf(prefix, id, kRequestSuffix)) != 0) {
    throw SaveError(fileErrorText(taken, "cannot give the request back", errno));
  }
  flushDirectoryOf(taken);
}

// A working copy: of an answer (the reservation's holder writes those, so
// one is left only by a stop), or of a command's request, left by a stop
// only when old.
bool isLeftWorkingCopy(const std::string& folder, const std::string& name) {
  std::size_t mark = name.find(kNewCopyMark);
  if (mark == std::string::npos) return false;
  // The name before the mark tells whose working copy it is; a copy of some other kind of file is
  // left alone.
  std::string_view of = std::string_view(name).substr(0, mark);
  if (endsWith(of, kAnswerSuffix)) return true;
  // Age matters here because a command needs no reservation to write its request, and may be
  // writing this very copy now.
  return endsWith(of, kRequestSuffix) && olderThanAbandoned(folder + "/" + name);
}

}  // namespace

// ---- the formats ----

std::string requestBytes(const Request& request) {
  std::string bytes = std::string(kRequestHeading) + std::string(kLineEnd);
  bytes += line({"COMMAND", request.command});
  bytes += line({"DATE", request.systemDate});
  bytes += line({"TIME", request.systemTime});
  bytes += line({"STAMP", request.utcStamp});
  for (const auto& [name, values] : request.options) {
    // One line per value: an option x with values a and b gives two OPTION lines in that order,
    // and an option reaches the session only if it has a value.
    for (const std::string& value : values) bytes += line({"OPTION", name, value});
  }
  for (const auto& [name, value] : request.settings) bytes += line({"SETTING", name, value});
  return bytes + std::string(kEndWord) + std::string(kLineEnd);
}

std::optional<Request> decodeRequest(std::string_view bytes) {
  std::optional<std::vector<Fields>> body = bodyOf(bytes, kRequestHeading, true);
  if (!body) return std::nullopt;
  Request request;
  for (const Fields& fields : *body) {
    // Word and field count must both fit. An unknown line refuses the whole request, so a session
    // does not carry out a change it understands only in part.
    const std::string& word = fields[0];
    if (fields.size() == 2 && word == "COMMAND") {
      request.command = fields[1];
    } else if (fields.size() == 2 && word == "DATE") {
      request.systemDate = fields[1];
    } else if (fields.size() == 2 && word == "TIME") {
      request.systemTime = fields[1];
    } else if (fields.size() == 2 && word == "STAMP") {
      request.utcStamp = fields[1];
    } else if (fields.size() == 3 && word == "OPTION") {
      // Repeated OPTION lines add up in file order, while a repeated SETTING keeps its last value.
      request.options[fields[1]].push_back(fields[2]);
    } else if (fields.size() == 3 && word == "SETTING") {
      request.settings[fields[1]] = fields[2];
    } else {
      return std::nullopt;
    }
  }
  // The command is the one line that must be there; a missing DATE, TIME or STAMP leaves its text
  // empty.
  if (request.command.empty()) return std::nullopt;
  return request;
}

std::string answerBytes(const RequestAnswer& answer) {
  return std::string(kAnswerHeading) + std::string(kLineEnd) +
         line({"STATUS", std::to_string(answer.status)}) + line({"OUT", answer.out}) +
         line({"ERR", answer.err}) + std::string(kEndWord) + std::string(kLineEnd);
}

std::optional<RequestAnswer> decodeAnswer(std::string_view bytes) {
  std::optional<std::vector<Fields>> body = bodyOf(bytes, kAnswerHeading, true);
  // Unlike a request, an answer has a fixed shape: exactly STATUS, OUT and ERR, in this order.
  if (!body || body->size() != 3) return std::nullopt;
  const std::vector<Fields>& lines = *body;
  if (lines[0].size() != 2 || lines[0][0] != "STATUS" || lines[1].size() != 2 ||
      lines[1][0] != "OUT" || lines[2].size() != 2 || lines[2][0] != "ERR") {
    return std::nullopt;
  }
  std::optional<int> status = numberOf(lines[0][1]);
  if (!status) return std::nullopt;
  return RequestAnswer{*status, lines[1][1], lines[2][1]};
}

std::string requestsMadeBytes(const RequestsMade& made) {
  std::string bytes = std::string(kMadeHeading) + std::string(kLineEnd);
  for (const auto& [id, answer] : made) {
    bytes += line({"MADE", id, std::to_string(answer.status), answer.out, answer.err});
  }
  return bytes;
}

std::optional<RequestsMade> decodeRequestsMade(std::string_view bytes) {
  // This file has no end line, so none is asked for; the heading alone is a valid, empty record.
  std::optional<std::vector<Fields>> body = bodyOf(bytes, kMadeHeading, false);
  if (!body) return std::nullopt;
  RequestsMade made;
  for (const Fields& fields : *body) {
    if (fields.size() != 5 || fields[0] != "MADE") return std::nullopt;
    std::optional<int> status = numberOf(fields[2]);
    if (!status) return std::nullopt;
    made[fields[1]] = RequestAnswer{*status, fields[3], fields[4]};
  }
  return made;
}

RequestsMade readRequestsMade(const std::string& prefix) {
  std::string path = dataPath(prefix, kRequestsMadeFileName);
  if (!exists(path)) return {};
  std::optional<RequestsMade> made = decodeRequestsMade(readWholeFile(path, Links::NotFollowed));
  return made ? *made : RequestsMade{};
}

RequestsMade requestsMadeWith(const std::string& prefix, const std::string& id,
                              const RequestAnswer& answer) {
  RequestsMade kept;
  for (auto& [earlier, said] : readRequestsMade(prefix)) {
    // An entry whose taken file is gone has been settled and recovery will not look it up again,
    // so dropping it here keeps the record from growing.
    if (exists(fileOf(prefix, earlier, kTakenSuffix))) kept[earlier] = said;
  }
  // Added without looking for its taken file, and in place of any earlier entry with this id. The
  // caller must save the result in the same journal change as the jobs.
  kept[id] = answer;
  return kept;
}

// ---- the command's side ----

std::string submitRequest(const std::string& prefix, const Request& request) {
  makeFolder(prefix);
  std::string id = newRequestId();
  replaceFileAtomically(fileOf(prefix, id, kRequestSuffix), requestBytes(request));
  return id;
}

bool withdrawRequest(const std::string& prefix, const std::string& id) {
  std::string path = fileOf(prefix, id, kRequestSuffix);
  // The removal is itself the test. Looking for the file first would leave a gap in which the
  // session could take the request.
  if (disk::unlink(path) != 0) return false;
  // Flushed so that a crash cannot bring the request back after the command has gone on to make
  // the change itself.
  flushDirectoryOf(path);
  return true;
}

std::optional<RequestAnswer> takeAnswer(const std::string& prefix, const std::string& id) {
  std::string path = fileOf(prefix, id, kAnswerSuffix);
  // The usual result while the command polls: no answer yet, and no error.
  if (!exists(path)) return std::nullopt;
  std::optional<RequestAnswer> answer = decodeAnswer(readWholeFile(path, Links::NotFollowed));
  // Answers are renamed into place whole, so one that does not decode is damaged and not merely
  // unfinished. It is left in the folder, since the throw comes before the removal.
  if (!answer) {
    throw FatalError(shownValue(path) + " is damaged: it is not an answer of the orv session.");
  }
  removeFileDurably(path);
  return answer;
}

// ---- the session's side ----

std::vector<std::string> waitingRequests(const std::string& prefix) {
  std::vector<std::string> ids;
  if (!folderUsable(prefix)) return ids;
  for (const std::string& name : folderEntries(prefix)) {
    if (std::optional<std::string> id = idOf(name, kRequestSuffix)) ids.push_back(*id);
  }
  return ids;
}

bool claimRequest(const std::string& prefix, const std::string& id) {
  std::string taken = fileOf(prefix, id, kTakenSuffix);
  if (disk::rename(fileOf(prefix, id, kRequestSuffix), taken) != 0) return false;
  // Flushed before the session acts on the request. If a crash undid the rename after the change
  // was saved, the request would wait as new, and since recovery checks the record only for taken
  // files, it would be made twice.
  flushDirectoryOf(taken);
  return true;
}

std::optional<Request> readTakenRequest(const std::string& prefix, const std::string& id) {
  return decodeRequest(readWholeFile(fileOf(prefix, id, kTakenSuffix), Links::NotFollowed));
}

void answerRequest(const std::string& prefix, const std::string& id, const RequestAnswer& answer) {
  replaceFileAtomically(fileOf(prefix, id, kAnswerSuffix), answerBytes(answer));
  // Removed last: as long as the taken file is there, recovery still knows of the request and can
  // finish this step.
  removeFileDurably(fileOf(prefix, id, kTakenSuffix));
}

// ---- recovery ----

void recoverRequests(const std::string& prefix) {
  if (!folderUsable(prefix)) return;
  const std::string folder = folderPath(prefix);
  const RequestsMade made = readRequestsMade(prefix);
  // The names are listed once, before anything is settled, so files that settling creates or
  // renames are not visited in this run.
  for (const std::string& name : folderEntries(prefix)) {
    if (std::optional<std::string> id = idOf(name, kTakenSuffix)) {
      settleTaken(prefix, *id, made);
    } else if (isLeftWorkingCopy(folder, name) ||
               (idOf(name, kAnswerSuffix) && olderThanAbandoned(folder + "/" + name))) {
      disk::unlink(folder + "/" + name);  // one that stays is in nobody's way
    }
  }
}

}  // namespace orvante
