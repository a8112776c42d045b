// Expected texts of the job list screen, written out cell by cell.
#pragma once

#include <string>

namespace orvante::test {

inline std::string times(int count, const std::string& text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

inline std::string padded(const std::string& text, int width) {
  return text + std::string(width - text.size(), ' ');
}

// A job row as the list shows it (79 columns).
inline std::string jobRowText(const std::string& mark, const std::string& function,
                              const std::string& description) {
  return "│   " + padded(mark, 4) + "   │ " + padded(function, 6) + " │ " +
         padded(description, 55) + " │";
}

inline const std::string kListTop =
    "┌" + times(10, "─") + "┬" + times(8, "─") + "┬" + times(57, "─") + "┐";
inline const std::string kListBottom =
    "└" + times(10, "─") + "┴" + times(8, "─") + "┴" + times(57, "─") + "┘";
inline const std::string kListTitle = std::string(10, ' ') + "****CURRENT ORVANTE****";
inline const std::string kListHeading = "  Priority  Function          Job Description";
inline const std::string kCommandLine =
    "1-List  2-Add  3-Edit  4-Remove  5-Defer  6-eXit  F-Future  H-History  ?-help";

}  // namespace orvante::test
