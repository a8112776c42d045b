/*
 * Turns a list of pending item writes and removals into bytes and back. The decoder eats its view
 * from the front: takeLine cuts off an entry line, takeWord the words within it, and a write's
 * text is taken by its stated length. A malformed entry gives up the whole list instead of
 * returning the entries read before it. The encoder and the decoder share the word constants, so a
 * change of layout has to be made in both.
 */
#include "shared/store/sync_pending.h"

#include <charconv>

#include "shared/text/fingerprint.h"
#include "shared/text/percent_escape.h"

namespace orvante {
namespace {

constexpr std::string_view kFirstLine = "ORVPEND 1\r\n";
// The blank at the end belongs to the written form; the decoder strips it before comparing,
// because takeWord returns a word without its blank.
constexpr std::string_view kWriteWord = "WRITE ";
constexpr std::string_view kRemoveWord = "REMOVE ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kItemExtension = ".ics";
constexpr std::string_view kNone = "-";
constexpr unsigned char kFirstNameByte = ' ';
constexpr unsigned char kDeleteByte = 0x7f;

std::string printText(const std::optional<std::uint64_t>& print) {
  if (!print) return std::string(kNone);
  return fingerprintText(*print);
}

// Reads the bytes up to the next line end (taken too) into line.
bool takeLine(std::string_view& bytes, std::string_view& line) {
  // On false neither view has been changed. On success line points into the same bytes, so it is
  // valid only as long as they are.
  std::size_t end = bytes.find(kLineEnd);
  if (end == std::string_view::npos) return false;
  line = bytes.substr(0, end);
  bytes.remove_prefix(end + kLineEnd.size());
  return true;
}

bool takeWord(std::string_view& line, std::string_view& word) {
  // For the last word find gives npos, so word gets the rest and line becomes empty. Two blanks in
  // a row yield an empty word, which counts as failure.
  std::size_t end = line.find(' ');
  word = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return !word.empty();
}

bool parsePrint(std::string_view text, std::optional<std::uint64_t>& print) {
  if (text == kNone) {
    print.reset();
    return true;
  }
  std::optional<std::uint64_t> value = fingerprintFromText(text);
  if (!value) return false;
  print = *value;
  return true;
}

}  // namespace

bool isPlainItemName(std::string_view name) {
  // The "<=" refuses a bare ".ics", which has no name before the extension.
  if (name.size() <= kItemExtension.size() ||
      name.substr(name.size() - kItemExtension.size()) != kItemExtension) {
    return false;
  }
  if (name.front() == '.') return false;
  for (char c : name) {
    // As unsigned char, bytes of 0x80 and above pass as ordinary name bytes; as a signed char they
    // would be negative and look like control bytes.
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < kFirstNameByte || byte == kDeleteByte) return false;
  }
  return true;
}

std::string pendingItemsBytes(const std::vector<PendingItem>& items) {
  std::string out(kFirstLine);
  for (const PendingItem& item : items) {
    if (item.removal) {
      out +=
          std::string(kRemoveWord) + percentEscaped(item.fileName) + " " + printText(item.before);
      out += kLineEnd;
      continue;
    }
    // The length is written ahead of the text, so the text may itself hold CR LF without ending
    // the entry early. The name is escaped because a blank in it would split the line into too
    // many words.
    out += std::string(kWriteWord) + percentEscaped(item.fileName) + " " + printText(item.before) +
           " " + std::to_string(item.bytes.size());
    out += kLineEnd;
    out += item.bytes;
    out += kLineEnd;
  }
  return out;
}

std::optional<std::vector<PendingItem>> decodePendingItems(std::string_view bytes) {
  // substr shortens itself at the end of the input, so empty or cut-off bytes fail the comparison
  // without a range error. The first line alone is valid and gives an empty list.
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
  bytes.remove_prefix(kFirstLine.size());
  std::vector<PendingItem> items;
  std::string_view line;
  while (!bytes.empty()) {
    if (!takeLine(bytes, line)) return std::nullopt;
    PendingItem item;
    std::string_view kind, name, before;
    if (!takeWord(line, kind) || !takeWord(line, name) || !takeWord(line, before)) {
      return std::nullopt;
    }
    std::optional<std::string> plainName = percentUnescaped(name);
    // The name is tested after unescaping: "a%2Fb.ics" looks plain as written but holds a "/" once
    // decoded.
    if (!plainName || !isPlainItemName(*plainName) || !parsePrint(before, item.before)) {
      return std::nullopt;
    }
    item.fileName = *plainName;
    // The rest of the line must be empty here, so a removal with a fourth word is refused.
    if (kind == kRemoveWord.substr(0, kRemoveWord.size() - 1) && line.empty()) {
      item.removal = true;
    } else if (kind == kWriteWord.substr(0, kWriteWord.size() - 1)) {
      std::size_t length = 0;
      auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), length);
      // The number must fill the rest of the line: an empty rest gives an error code, and "12x"
      // stops at the x before the end.
      if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
      if (bytes.size() < length + kLineEnd.size() ||
          bytes.substr(length, kLineEnd.size()) != kLineEnd) {
        return std::nullopt;
      }
      item.bytes = std::string(bytes.substr(0, length));
      // Moves past the text and its CR LF together: for a length of 5 it drops 7 bytes, leaving
      // the view at the next entry line.
      bytes.remove_prefix(length + kLineEnd.size());
    } else {
      return std::nullopt;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace orvante
