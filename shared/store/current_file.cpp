/*
 * Turns the bytes of the current-jobs file into a CurrentJobs store and back. Reading goes through
 * one ItemReader, a cursor that only moves forward and that readHead and then readRecord draw on,
 * so their calls must follow the order of the items in the file; a fault in the text leaves as a
 * FatalError naming the line. decodeCurrentJobs closes up the gaps of removed records, while
 * readCurrentFileAsStored keeps each record at its own number. currentFileBytes writes the items
 * in the order the reader takes them.
 */
#include "shared/store/current_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "shared/store/data_dir.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr const char* kLineEnd = "\r\n";
constexpr int kHighestColor = 31;
constexpr int kLowestColor = 0;
constexpr char kFirstPrintable = ' ';
constexpr char kEndOfFileMark = '\x1a';
constexpr std::size_t kDayAt = 3;
constexpr std::size_t kYearAt = 6;
constexpr int kMonths = 12;
constexpr int kLastDay = 31;

// The casts matter where char is signed: a byte from 0x80 up would be negative there, compare
// below the space and count as a control character.
bool isControlCharacter(char c) {
  return static_cast<unsigned char>(c) < static_cast<unsigned char>(kFirstPrintable);
}

bool holdsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isControlCharacter);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Two digits, or a space in place of a leading zero; -1 when not a number.
int twoDigitValue(std::string_view field) {
  // " 7" gives 7 and "12" gives 10 + 2, but "7 " is refused, as the second place must hold a
  // digit. The field must have two characters, which isEntryDate makes sure of by checking the
  // length first.
  if (!isDigit(field[1]) || !(isDigit(field[0]) || field[0] == ' ')) return -1;
  return (field[0] == ' ' ? 0 : (field[0] - '0') * 10) + (field[1] - '0');
}

// Text beyond the 55 characters of a description would be lost at the next
// save; blanks that fill it out are not text.
bool isLongerThanADescription(std::string_view line) {
  // Index 55 is the 56th character: a line of 60 whose last five are blanks passes, one with a
  // letter among those five does not.
  return line.size() > static_cast<std::size_t>(kDescriptionLength) &&
         line.find_first_not_of(' ', kDescriptionLength) != std::string_view::npos;
}

// Indexed by the priority itself, so the blank only fills place 0 and priority 1 gives A.
const char* const kPriorityLetters = " ABCDE";

// Reads CURDAT.OVT item by item: numbers and quoted texts separated by
// commas or line ends alike, and whole description lines.
class ItemReader {
 public:
  ItemReader(const std::string& path, std::string content)
      : path_(path), content_(std::move(content)) {}

  bool atEnd() const { return pos_ >= content_.size(); }
  bool lastSeparatorWasComma() const { return lastSeparatorWasComma_; }

  long readNumber(const std::string& what) {
    skipBeforeItem(what);
    std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    std::size_t digitsStart = pos_;
    long value = 0;
    while (!atEnd() && isDigit(peek())) {
      value = value * 10 + (peek() - '0');
      // Tested at each digit, so a long run of digits cannot overflow value. The limit is 32768,
      // one above the highest number, because the sign is applied later: -32768 passes both tests,
      // while 32768 passes here and fails the second.
      if (value > INT16_MAX + 1L) fail(what + " is out of range");
      ++pos_;
    }
    if (pos_ == digitsStart) fail(what + " is not a number");
    if (content_[start] == '-') value = -value;
    if (value > INT16_MAX || value < INT16_MIN) fail(what + " is out of range");
    while (!atEnd() && peek() == ' ') ++pos_;
    if (!atEnd() && peek() != kComma && !atLineEnd()) fail(what + " is followed by other text");
    consumeSeparator();
    return value;
  }

  std::string readQuoted(const std::string& what) {
    skipBeforeItem(what);
    if (peek() != kQuote) fail(what + " is not a quoted text");
    ++pos_;
    std::size_t start = pos_;
    while (!atEnd() && peek() != kQuote && !atLineEnd()) ++pos_;
    // A quoted text must close on its own line. The loop above stops at a line end too, so a lost
    // quote is reported here instead of swallowing the lines after it.
    if (atEnd() || peek() != kQuote) fail(what + " has no closing quote");
    std::string text = content_.substr(start, pos_ - start);
    if (holdsControlCharacter(text)) fail(what + " holds a control character");
    // Whatever stands between the closing quote and the next comma or line end is passed over
    // without a fault, unlike text after a number.
    ++pos_;
    while (!atEnd() && peek() != kComma && !atLineEnd()) ++pos_;
    consumeSeparator();
    return text;
  }

  // The rest of the line the last item ended on must be blank.
  void finishLine(const std::string& what) {
    // When the last item ended its line, consumeSeparator has already taken the line end, and
    // taking another would lose an empty description. After a trailing comma the line end is still
    // ahead, and readLine would return the blank rest as the description.
    if (!lastSeparatorWasComma_) return;
    while (!atEnd() && peek() == ' ') ++pos_;
    if (!atEnd() && !atLineEnd()) fail(what + " has more items than expected");
    consumeLineEnd();
  }

  // Skips nothing first, unlike the item readers: leading blanks belong to the text, and an empty
  // line gives an empty text. The last line may end with the file instead of a line end.
  std::string readLine(const std::string& what) {
    itemLine_ = line_;
    if (atEnd()) fail("the file ends where " + what + " should be");
    std::size_t start = pos_;
    while (!atEnd() && !atLineEnd()) ++pos_;
    std::string text = content_.substr(start, pos_ - start);
    consumeLineEnd();
    return text;
  }

  // After the last record only blank lines may follow, and the mark that
  // ended a text file on the PC (Ctrl-Z).
  void expectEnd(int records) {
    while (!atEnd() && (peek() == ' ' || atLineEnd())) {
      if (peek() == ' ') {
        ++pos_;
      } else {
        consumeLineEnd();
      }
    }
    if (atEnd() || (peek() == kEndOfFileMark && pos_ + 1 == content_.size())) return;
    // The last item read is still the last description or heading item, so the fault is put at the
    // line reading has reached.
    failHere("the file goes on after the " + std::to_string(records) +
             " records its header announces");
  }

  // The line the last item or line read began on.
  int itemLine() const { return itemLine_; }

  // A fault in the last item read.
  [[noreturn]] void fail(const std::string& what) const { failAt(itemLine_, what); }
  // A fault where reading stands now (the end of the file).
  [[noreturn]] void failHere(const std::string& what) const { failAt(line_, what); }
  [[noreturn]] void failAt(int line, const std::string& what) const {
    throw FatalError(shownValue(path_) + ", line " + std::to_string(line) + ": " + what + ".");
  }

 private:
  // The '\0' given at the end matches no separator, quote or digit. A zero byte in the file looks
  // the same, so the loops ask atEnd() as well.
  char peek() const { return atEnd() ? '\0' : content_[pos_]; }
  bool atLineEnd() const { return peek() == kCarriageReturn || peek() == kLineFeed; }

  // CR LF, a lone CR and a lone LF each count as one line end. At the end of the file nothing is
  // taken but line_ still goes up, so the line number there is the same whether or not the last
  // line was ended.
  void consumeLineEnd() {
    if (peek() == kCarriageReturn) ++pos_;
    if (peek() == kLineFeed) ++pos_;
    ++line_;
  }

  // Only the comma itself is taken, and a line end straight after it is left for skipBeforeItem or
  // finishLine.
  void consumeSeparator() {
    lastSeparatorWasComma_ = peek() == kComma;
    if (lastSeparatorWasComma_) {
      ++pos_;
    } else if (!atEnd()) {
      consumeLineEnd();
    }
  }

  // Spaces before an item are skipped, and so are line ends, which follow a
  // comma at the end of a line.
  void skipBeforeItem(const std::string& what) {
    while (!atEnd() && (peek() == ' ' || atLineEnd())) {
      if (peek() == ' ') {
        ++pos_;
      } else {
        consumeLineEnd();
      }
    }
    // Set after the skipping, so a fault names the line the item stands on, not the one where the
    // item before it ended.
    itemLine_ = line_;
    if (atEnd()) fail("the file ends where " + what + " should be");
    // In "1,,2" the second item is reported as missing; without this test the message would call
    // it a wrong number or text.
    if (peek() == kComma) fail(what + " is missing");
  }

  std::string path_;
  std::string content_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int itemLine_ = 1;
  // False when the last item ended its line or the file, true when a comma left the rest of the
  // line to be read; finishLine depends on it.
  bool lastSeparatorWasComma_ = false;
};

std::string priorityName(int priority) {
  return std::string("the colour of priority ") + kPriorityLetters[priority];
}

CurrentFileHead readHead(ItemReader& reader) {
  CurrentFileHead head;
  head.savedDate = reader.readQuoted("the saved date");
  head.savedTime = reader.readQuoted("the saved time");
  long count = reader.readNumber("the record count");
  if (count < 0) reader.fail("the record count is negative");
  head.recordCount = static_cast<int>(count);
  long order = reader.readNumber("the list order");
  // Tested as a number before the cast below, which would turn other values into a ListOrder
  // without complaint.
  if (order != static_cast<long>(ListOrder::ByPriority) &&
      order != static_cast<long>(ListOrder::ByFunction)) {
    reader.fail("the list order is " + std::to_string(order) + "; it must be 0 or 1");
  }
  head.sortOption = static_cast<ListOrder>(order);
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    long color = reader.readNumber(priorityName(priority));
    if (color < kLowestColor || color > kHighestColor) {
      reader.fail(priorityName(priority) + " is " + std::to_string(color) + "; it must be 0 to 31");
    }
    head.priorityColors[priority] = static_cast<int>(color);
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    std::string what = "function name " + std::to_string(slot);
    std::string name = reader.readQuoted(what);
    if (name.size() > static_cast<std::size_t>(kFunctionNameLength)) {
      reader.fail(what + " is longer than 6 characters");
    }
    // A name that is empty or starts with a blank marks a free slot, which gets the one name used
    // for that, so "  AB" is not kept.
    if (name.empty() || name[0] == ' ') name = kEmptyFunctionName;
    head.functions[slot] = name;
  }
  return head;
}

// One record line and its description line. A live record must name a
// function slot 1..16 and a priority 1..5. recordLine is set to the line
// number of the record line.
JobRecord readRecord(ItemReader& reader, int number, int announced, int& recordLine) {
  // Catches a file that stops exactly between two records: with 10 announced and nothing after the
  // seventh, the message says 7 of the 10. If blank lines follow, the end is found by
  // skipBeforeItem instead.
  if (reader.atEnd()) {
    reader.failHere("the file ends after " + std::to_string(number - 1) + " of the " +
                    std::to_string(announced) + " records its header announces");
  }
  std::string record = "record " + std::to_string(number);
  JobRecord job;
  job.active = static_cast<int>(reader.readNumber("the active flag of " + record));
  // Taken now because the reads below move itemLine() on to the description line.
  recordLine = reader.itemLine();
  if (job.active != 0 && job.active != kActiveJob) {
    reader.fail("the active flag of " + record + " is " + std::to_string(job.active) +
                "; it must be 0 or 1");
  }
  job.functionSlot = static_cast<int>(reader.readNumber("the function slot of " + record));
  job.priority = static_cast<int>(reader.readNumber("the priority of " + record));
  job.enteredDate = reader.readQuoted("the entry date of " + record);
  // Removed records are held to this as well, which is why "00-00-00" must pass. Their slot and
  // priority only have to be numbers; the ranges below apply to live jobs.
  if (!isEntryDate(job.enteredDate)) reader.fail("the entry date of " + record + " is not a date");
  if (job.active == kActiveJob) {
    if (job.functionSlot < 1 || job.functionSlot > kNoFunction) {
      reader.fail("the function slot of " + record + " is " + std::to_string(job.functionSlot) +
                  "; it must be 1 to 16");
    }
    if (job.priority < 1 || job.priority > kPriorityCount) {
      reader.fail("the priority of " + record + " is " + std::to_string(job.priority) +
                  "; it must be 1 to 5");
    }
  }
  reader.finishLine("the record line of " + record);
  job.description = reader.readLine("the description of " + record);
  if (holdsControlCharacter(job.description)) {
    reader.fail("the description of " + record + " holds a control character");
  }
  if (isLongerThanADescription(job.description)) {
    reader.fail("the description of " + record + " is longer than 55 characters");
  }
  return job;
}

// The file holds neither function slot 16 nor the action colours, so setFixedEntries has to supply
// them after the copy.
void takeHead(CurrentJobs& jobs, const CurrentFileHead& head) {
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    jobs.priorityColors[priority] = head.priorityColors[priority];
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) jobs.functions[slot] = head.functions[slot];
  jobs.sortOption = head.sortOption;
  setFixedEntries(jobs);
}

// A text between quotes cannot hold a quote, and no line may hold a control
// character (a line end among them), which the loader refuses.
std::string quoted(std::string_view text) {
  std::string result(1, kQuote);
  for (char c : text) {
    // Such characters are left out, not replaced, so A"B is written as "AB". A description keeps
    // its length instead, and may hold quotes because its line is read whole.
    if (c != kQuote && !isControlCharacter(c)) result += c;
  }
  result += kQuote;
  return result;
}

// A description line cannot hold a control character (a line end among
// them): such bytes become spaces.
std::string descriptionLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (isControlCharacter(c)) c = ' ';
  }
  return line;
}

}  // namespace

// MM-DD-YY, a space allowed in place of a leading zero; or "00-00-00", the
// date of a removed record.
bool isEntryDate(std::string_view text) {
  if (text == kNoDateText) return true;
  // The length is tested first, so the indexes here and the substr calls below stay inside the
  // text.
  if (text.size() != static_cast<std::size_t>(kDateTextLength) || text[2] != '-' ||
      text[kDayAt + 2] != '-') {
    return false;
  }
  int month = twoDigitValue(text.substr(0, 2));
  int day = twoDigitValue(text.substr(kDayAt, 2));
  int year = twoDigitValue(text.substr(kYearAt, 2));
  // The -1 for a field that is no number falls outside each of these ranges and needs no test of
  // its own. " 3- 7-95" gives 3, 7 and 95 and passes; the day may go up to 31 in any month.
  return month >= 1 && month <= kMonths && day >= 1 && day <= kLastDay && year >= 0;
}

CurrentFileHead readCurrentFileHead(const std::string& path) {
  // The whole file is read, but parsing stops after the last function name, so a fault in the job
  // lines does not show here.
  ItemReader reader(path, readWholeFile(path));
  return readHead(reader);
}

CurrentJobs loadCurrentJobs(const std::string& path) {
  return decodeCurrentJobs(readWholeFile(path), path);
}

CurrentJobs decodeCurrentJobs(std::string bytes, const std::string& path) {
  ItemReader reader(path, std::move(bytes));
  CurrentFileHead head = readHead(reader);
  CurrentJobs jobs;
  takeHead(jobs, head);
  for (int number = 1; number <= head.recordCount; ++number) {
    int recordLine = 0;
    JobRecord job = readRecord(reader, number, head.recordCount, recordLine);
    // The record has been read and checked in full by now and merely takes no slot: live, removed,
    // live fills slots 1 and 2.
    if (job.active == 0) continue;
    // Counts live jobs, so the header may announce more than 50 records as long as enough of them
    // are removed. The reader already stands past the description, hence the kept recordLine in
    // the message.
    if (jobs.count == kMaxJobs) {
      reader.failAt(recordLine, "record " + std::to_string(number) +
                                    " is one more live job than the 50 a store can hold");
    }
    job.description = fitDescription(job.description);
    jobs.records[++jobs.count] = job;
  }
  reader.expectEnd(head.recordCount);
  return jobs;
}

CurrentJobs readCurrentFileAsStored(const std::string& path) {
  ItemReader reader(path, readWholeFile(path));
  CurrentFileHead head = readHead(reader);
  // Each record goes to the slot of its own number below, removed ones too, so the announced count
  // itself must fit the array before the first is stored.
  if (head.recordCount > kMaxJobs) {
    throw FatalError(shownValue(path) + ": the header announces " +
                     std::to_string(head.recordCount) + " records; at most 50 can be held.");
  }
  CurrentJobs jobs;
  takeHead(jobs, head);
  for (int number = 1; number <= head.recordCount; ++number) {
    int recordLine = 0;
    jobs.records[number] = readRecord(reader, number, head.recordCount, recordLine);
  }
  reader.expectEnd(head.recordCount);
  jobs.count = head.recordCount;
  return jobs;
}

std::string currentFileBytes(const CurrentJobs& jobs, const std::string& systemDate,
                             const std::string& systemTime, CurrentFileLayout layout) {
  int order = jobs.sortOption == ListOrder::ByFunction ? 1 : 0;
  std::string out = quoted(systemDate) + kComma + quoted(systemTime) + kComma +
                    std::to_string(jobs.count) + kComma + std::to_string(order) + kLineEnd;
  for (int priority = 1; priority <= kPriorityCount; ++priority) {
    out += std::to_string(jobs.priorityColors[priority]);
    // The fifth colour gets its comma too, which puts the first function name on the same line;
    // the reader takes a comma and a line end alike.
    out += layout == CurrentFileLayout::ColorLines ? kLineEnd : ",";
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    out += quoted(jobs.functions[slot]) + kLineEnd;
  }
  // Must write exactly the jobs.count records announced in the header: the loader refuses a file
  // with fewer or more.
  for (int slot = 1; slot <= jobs.count; ++slot) {
    const JobRecord& job = jobs.job(slot);
    out += std::to_string(job.active) + kComma + std::to_string(job.functionSlot) + kComma +
           std::to_string(job.priority) + kComma + quoted(job.enteredDate) + kLineEnd;
    out += descriptionLine(job.description) + kLineEnd;
  }
  return out;
}

void writeCurrentFile(const std::string& path, const CurrentJobs& jobs,
                      const std::string& systemDate, const std::string& systemTime,
                      CurrentFileLayout layout) {
  replaceFileAtomically(path, currentFileBytes(jobs, systemDate, systemTime, layout));
}

bool saveCurrentJobs(const std::string& path, const CurrentJobs& jobs,
                     const std::string& systemDate, const std::string& systemTime) {
  if (!jobs.unsavedChanges) return false;
  // A failed write leaves by its exception, so true is returned only after the file was replaced.
  writeCurrentFile(path, jobs, systemDate, systemTime);
  return true;
}

}  // namespace orvante
