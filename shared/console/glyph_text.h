// Code-page-437 glyphs as text, for the box lines, rules and markers the
// screens and printouts are drawn with.
#pragma once

#include <cstddef>
#include <string>

namespace orvante {

// One code-page-437 glyph, or count of them, as text.
inline std::string glyph(unsigned char c) {
  return std::string(1, static_cast<char>(c));
}
inline std::string repeated(int count, unsigned char c) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(c));
}

}  // namespace orvante
