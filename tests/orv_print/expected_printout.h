// The printed lines the printouts are compared with, written out column by
// column, and a reader that splits a captured printer stream into its lines.
#pragma once

#include <string>
#include <vector>

namespace orvante::test {

inline std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

inline std::string fill(const std::string& text, int width) {
  std::string field = text;
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

// The raw stream of a printout: every line ended with CR LF.
inline std::string stream(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The lines of a raw stream (CR LF ends a line; a lone CR stays in it).
inline std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

inline std::string title(const std::string& date) {
  return "\x0e  ORVANTE - " + date;
}

// ---- The to-do sheet ----

inline const std::vector<std::string> kSheetHeading = {
    "",
    "Priority  Function" + blanks(8) + "Description" + blanks(37) + "Done?",
    "--------  -------- " + std::string(54, '-'),
};
inline const std::string kGroupLine = blanks(75) + "__";
inline const std::string kEntryLine =
    "  ____    " + std::string(7, '_') + "  " + std::string(53, '_') + "  |__|";
inline const std::string kFormFeed = "\x0c";

inline std::string sheetJob(const std::string& mark, const std::string& function,
                            const std::string& description) {
  return "  " + fill(mark, 4) + "  " + "   " + fill(function, 6) + "  " + fill(description, 55) +
         "|__|";
}

// A whole sheet: title, headings, the given job and group lines, entries
// empty entries and the form feed.
inline std::string sheet(const std::string& date, const std::vector<std::string>& body,
                         int entries) {
  std::vector<std::string> lines = {title(date)};
  lines.insert(lines.end(), kSheetHeading.begin(), kSheetHeading.end());
  lines.insert(lines.end(), body.begin(), body.end());
  for (int n = 0; n < entries; ++n) {
    lines.push_back(kGroupLine);
    lines.push_back(kEntryLine);
  }
  lines.push_back(kFormFeed);
  return stream(lines);
}

// ---- The Future Reminders ----

inline const std::vector<std::string> kColumnHeadings = {
    "  Date    Function        Description",
    "--------- --------  " + std::string(54, '-'),
};

inline std::string reminder(const std::string& date, const std::string& function,
                            const std::string& description) {
  return fill(date, 8) + " " + "  " + fill(function, 6) + "   " + fill(description, 55);
}

}  // namespace orvante::test
