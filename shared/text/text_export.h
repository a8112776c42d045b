// shared/text: text helpers every layer borrows: code page 437 and UTF-8,
// CSV and JSON, fixed-width fields, the nearest of known names, the one
// fingerprint of bytes.
//
// Text for other programs: the data files' code page 437 to UTF-8 and back,
// and tables of records written as CSV or JSON.
#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

// A text that cannot go into a data file; the message names the character.
struct TextConversionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// UTF-8 of code page 437 bytes (the characters as the screens show them).
std::string textFromCodePage437(std::string_view bytes);
// Code page 437 bytes of UTF-8 text. Throws TextConversionError for text that
// is not UTF-8, for a control character or the PC's glyph of one (byte 1-31,
// which no job's text may hold), and for a character code page 437 lacks,
// naming it.
std::string textToCodePage437(std::string_view utf8);
// The text without its trailing spaces.
std::string_view trimRight(std::string_view text);

// Records of named fields; a field without a value is an empty CSV field and
// a JSON null. Texts are UTF-8. The fields of the number columns (named in
// numberColumns, their values whole numbers in digits) are JSON numbers.
struct ExportTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::vector<std::string> numberColumns = {};
};

using ExportRow = std::vector<std::optional<std::string>>;

// CSV as spreadsheets read it: a header line of the column names, then one
// line per record, each ended by CR LF; a field holding a comma, a double
// quote, a line break or spaces at either end stands in double quotes, with
// its double quotes doubled.
void writeCsv(std::ostream& out, const ExportTable& table);
std::string csvField(std::string_view text);
// A JSON array of one object per record, the column names as keys, one
// record per line.
void writeJson(std::ostream& out, const ExportTable& table);
std::string jsonString(std::string_view text);

enum class ExportFormat { Csv, Json };

// The same CSV or JSON written record by record, as the records come, and
// sent on in chunks of a fixed size; finish ends the text and sends the
// rest. Nothing is held but the column names and one chunk.
class ExportWriter {
 public:
  ExportWriter(std::ostream& out, ExportFormat format, std::vector<std::string> columns,
               const std::vector<std::string>& numberColumns = {});
  void row(const ExportRow& fields);
  void finish();

 private:
  std::ostream& out_;
  ExportFormat format_;
  void sendPending();

  std::vector<std::string> columns_;
  std::vector<bool> isNumber_;         // by column
  std::vector<std::string> jsonKeys_;  // by column: "name": (JSON only)
  std::string pending_;
  bool anyRow_ = false;
};

}  // namespace orvante
