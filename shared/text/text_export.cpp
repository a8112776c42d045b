/*
 * Turns code page 437 bytes into UTF-8 and back, and writes tables as CSV or JSON. The way back
 * decodes one character at a time and throws at the first that has no allowed byte. Both table
 * functions drive an ExportWriter: its constructor puts the header line or the opening bracket
 * into pending_, row adds one record, and finish closes the text. Whenever pending_ has grown to a
 * chunk, and once more at the end, it is emptied into the stream. Call finish once, after the last
 * row, or the tail of the text stays in pending_.
 */
#include "shared/text/text_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "shared/text/cp437.h"

namespace orvante {
namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr std::uint8_t kHouseByte = 0x7F;  // shown as a house, a character of its own
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

std::string codePointName(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// The control byte 1-31 the PC shows as this glyph, or 0.
std::uint8_t controlByteShownAs(char32_t codePoint) {
  // Starts at 1, so that a result of 0 can only mean that no control byte has this glyph.
  for (std::uint8_t byte = 1; byte < kFirstPrintable; ++byte) {
    if (cp437ToUnicode(byte) == codePoint) return byte;
  }
  return 0;
}

std::string byteName(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The code point of the UTF-8 sequence at text[at], and its length; throws
// for a sequence that is not UTF-8 (cut short, overlong, a surrogate, or
// beyond U+10FFFF).
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) {
  // Unsigned, because where char is signed a byte such as 0xC3 would be negative and pass the
  // ASCII test below.
  auto lead = static_cast<unsigned char>(text[at]);
  char32_t codePoint = 0;
  // The least code point that needs a sequence of this length; anything below it was written
  // longer than necessary.
  char32_t smallest = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = lead & 0x07;
    smallest = 0x10000;
  } else {
    throw TextConversionError("the text is not UTF-8 (byte " + byteName(lead) + ")");
  }
  // Checked before the loop, which would otherwise read past the end of the view.
  if (at + length > text.size()) {
    throw TextConversionError("the text is not UTF-8 (it ends inside a character)");
  }
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      throw TextConversionError("the text is not UTF-8 (byte " + byteName(next) + ")");
    }
    // Each further byte brings six bits: 0xC3 0xA9 starts as 0x03 and becomes (0x03 << 6) | 0x29 =
    // 0xE9.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // The bit patterns alone let these through: 0xC0 0xAF decodes to 0x2F, which is below 0x80 and
  // so overlong.
  if (codePoint < smallest || codePoint > kLastCodePoint ||
      (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
    throw TextConversionError("the text is not UTF-8 (a malformed character)");
  }
  return codePoint;
}

// The outer spaces count because a reader may drop them from an unquoted field. The empty text
// returns first, since front and back need at least one character.
bool needsCsvQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Text written is gathered up to this much, then sent on in one go.
constexpr std::size_t kExportChunk = 64 * 1024;

void appendCsvField(std::string& out, std::string_view text) {
  if (!needsCsvQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // An inner quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvLine(std::string& out, const std::vector<std::optional<std::string>>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    // A field without a value adds nothing between its commas, so in CSV it looks the same as an
    // empty text; JSON keeps the two apart.
    if (fields[i]) appendCsvField(out, *fields[i]);
  }
  out += "\r\n";
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < kFirstPrintable) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string textFromCodePage437(std::string_view bytes) {
  // Most of a job's text is ASCII: one byte for each, grown only for the rest.
  std::string text;
  text.reserve(bytes.size());
  for (unsigned char c : bytes) appendUtf8(text, cp437ToUnicode(c));
  return text;
}

std::string textToCodePage437(std::string_view utf8) {
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    char32_t codePoint = decodeAt(utf8, at, length);
    // Kept as UTF-8 for the messages below, since at moves on to the next character right away.
    std::string character(utf8.substr(at, length));
    at += length;
    // Stands before the lookup, so U+007F itself is refused while the house glyph, a different
    // code point, can still become byte 0x7F.
    if (codePoint < kFirstPrintable || codePoint == kDelete) {
      throw TextConversionError("the control character " + codePointName(codePoint) +
                                " cannot stand in a job's text");
    }
    std::optional<std::uint8_t> byte = unicodeToCp437(codePoint);
    if (!byte && codePoint == cp437ToUnicode(kHouseByte)) byte = kHouseByte;
    // Searched only when no byte was found, to give a control byte's glyph its own message instead
    // of the general one below.
    if (std::uint8_t control = byte ? 0 : controlByteShownAs(codePoint)) {
      throw TextConversionError("the character '" + character + "' (" + codePointName(codePoint) +
                                ") is how the PC shows the control byte " + byteName(control) +
                                ", which cannot stand in a job's text");
    }
    if (!byte) {
      throw TextConversionError("the character '" + character + "' (" + codePointName(codePoint) +
                                ") has no form in the data files' character set (code page 437)");
    }
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

// The result is a view into the same characters, valid only as long as they are. A text of spaces
// alone gives an empty view.
std::string_view trimRight(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string csvField(std::string_view text) {
  std::string field;
  appendCsvField(field, text);
  return field;
}

void writeCsv(std::ostream& out, const ExportTable& table) {
  ExportWriter writer(out, ExportFormat::Csv, table.columns, table.numberColumns);
  for (const auto& row : table.rows) writer.row(row);
  writer.finish();
}

std::string jsonString(std::string_view text) {
  std::string json;
  appendJsonString(json, text);
  return json;
}

void writeJson(std::ostream& out, const ExportTable& table) {
  ExportWriter writer(out, ExportFormat::Json, table.columns, table.numberColumns);
  for (const auto& row : table.rows) writer.row(row);
  writer.finish();
}

// Looks up each column name in numberColumns once, so that row can go by index. A name in
// numberColumns that matches no column has no effect.
ExportWriter::ExportWriter(std::ostream& out, ExportFormat format, std::vector<std::string> columns,
                           const std::vector<std::string>& numberColumns)
    : out_(out), format_(format), columns_(std::move(columns)) {
  pending_.reserve(kExportChunk);
  isNumber_.reserve(columns_.size());
  for (const std::string& column : columns_) {
    isNumber_.push_back(std::find(numberColumns.begin(), numberColumns.end(), column) !=
                        numberColumns.end());
  }
  if (format_ == ExportFormat::Json) {
    // Each record's keys, made once: the name quoted and its colon.
    jsonKeys_.reserve(columns_.size());
    for (const std::string& column : columns_) {
      std::string key = jsonString(column);
      key += ": ";
      jsonKeys_.push_back(std::move(key));
    }
  }
  if (format_ == ExportFormat::Csv) {
    // The header line takes the same path as the records, so a column name holding a comma is
    // quoted too.
    appendCsvLine(pending_, {columns_.begin(), columns_.end()});
  } else {
    pending_ += '[';
  }
}

void ExportWriter::row(const ExportRow& fields) {
  if (format_ == ExportFormat::Csv) {
    appendCsvLine(pending_, fields);
  } else {
    // The comma goes before each record but the first, so none is left hanging after the last,
    // whose coming is not known here.
    pending_ += anyRow_ ? ",\n  {" : "\n  {";
    // Stops at the shorter of the two: missing trailing fields leave their keys out of the object,
    // and surplus fields are ignored. The CSV branch writes the fields as they come.
    for (std::size_t i = 0; i < columns_.size() && i < fields.size(); ++i) {
      if (i > 0) pending_ += ", ";
      pending_ += jsonKeys_[i];
      if (!fields[i]) {
        pending_ += "null";
      } else if (isNumber_[i]) {
        // Copied without quotes or escapes, so the value must already be a JSON number.
        pending_ += *fields[i];
      } else {
        appendJsonString(pending_, *fields[i]);
      }
    }
    pending_ += '}';
  }
  anyRow_ = true;
  // Tested after a whole record, so a chunk ends between records and may run past 65536 bytes by
  // part of the last one.
  if (pending_.size() >= kExportChunk) sendPending();
}

void ExportWriter::finish() {
  // With no records the closing bracket follows the opening one directly, giving [] and a line
  // feed.
  if (format_ == ExportFormat::Json) pending_ += anyRow_ ? "\n]\n" : "]\n";
  sendPending();
}

void ExportWriter::sendPending() {
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  pending_.clear();
}

}  // namespace orvante
