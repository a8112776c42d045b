/*
 * Builds box lines from code-page-437 characters; the list's top and bottom lines share the inner
 * widths 10, 8 and 57, so their column joints align across 79 columns.
 */
#include "orv/orv_tables.h"

namespace orvante {
std::string menuBoxTopLine() {
  return std::string(9, ' ') + glyph(201) + repeated(25, 205) + "COMMANDS" + repeated(24, 205) +
         glyph(187);
}

std::string listTopLine() {
  return glyph(218) + repeated(10, 196) + glyph(194) + repeated(8, 196) + glyph(194) +
         repeated(57, 196) + glyph(191);
}

std::string listBottomLine() {
  return glyph(192) + repeated(10, 196) + glyph(193) + repeated(8, 196) + glyph(193) +
         repeated(57, 196) + glyph(217);
}

}  // namespace orvante
