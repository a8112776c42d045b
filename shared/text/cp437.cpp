/*
 * Converts between code page 437 bytes and Unicode and folds case within the code page, all from
 * two glyph tables, one for bytes 0-31 and one for 128-255. Decoding a byte indexes a table,
 * encoding a code point searches the high one, and the UTF-8 functions take strings through these
 * lookups a character at a time. Lower-casing goes from byte to code point to small letter and
 * back to a byte, worked out once for all 256 bytes into a table that the case-blind comparison
 * reads too.
 */
#include "shared/text/cp437.h"

#include <array>

namespace orvante {
namespace {

// Glyphs of 0-31 and 127 as the PC shows them, then 128-255.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kGlyph127 = 0x2302;
constexpr unsigned char kFirstNonAscii = 128;
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The capitals of Latin-1 (U+00C0-U+00DE, without the multiplication sign)
// and of Greek (U+0391-U+03A9, without the gap at U+03A2) lie this far below
// their small letters, as A-Z do.
constexpr char32_t kCaseDistance = 0x20;
constexpr char32_t kFirstLatinCapital = 0x00C0;
constexpr char32_t kLastLatinCapital = 0x00DE;
constexpr char32_t kMultiplicationSign = 0x00D7;
constexpr char32_t kFirstGreekCapital = 0x0391;
constexpr char32_t kLastGreekCapital = 0x03A9;
constexpr char32_t kGreekCapitalGap = 0x03A2;

bool isCapital(char32_t codePoint) {
  if (codePoint >= 'A' && codePoint <= 'Z') return true;
  if (codePoint >= kFirstLatinCapital && codePoint <= kLastLatinCapital) {
    // 0x20 above this sign lies the division sign, which would otherwise pass for its small
    // letter.
    return codePoint != kMultiplicationSign;
  }
  if (codePoint >= kFirstGreekCapital && codePoint <= kLastGreekCapital) {
    return codePoint != kGreekCapitalGap;
  }
  return false;
}

// Entry c is the small letter of byte c, or c itself. Byte 144 (U+00C9) leads to U+00E9, which is
// byte 130; byte 226 (U+0393) leads to U+03B3, which the code page lacks, so 226 stays.
std::array<std::uint8_t, 256> lowerCaseTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    char32_t codePoint = cp437ToUnicode(byte);
    std::optional<std::uint8_t> lower;
    if (c >= 32 && isCapital(codePoint)) lower = unicodeToCp437(codePoint + kCaseDistance);
    table[static_cast<std::size_t>(c)] = lower.value_or(byte);
  }
  return table;
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t c) {
  if (c < 32) return kLowGlyphs[c];
  // Tested before the ASCII range below, which would return 127 as it is.
  if (c == 127) return kGlyph127;
  if (c < 128) return c;
  return kHighGlyphs[c - 128];
}

// The glyphs of bytes 1-31 are not searched, so they give nullopt here; utf8ToCp437 looks them up
// itself.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<std::uint8_t>(codePoint);
  for (int c = 128; c < 256; ++c) {
    if (kHighGlyphs[c - 128] == codePoint) return static_cast<std::uint8_t>(c);
  }
  return std::nullopt;
}

// The lead byte tells the length and holds the top bits, each later byte six more: U+2591 becomes
// E2 96 91.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Control bytes come out as pictures, so a line feed (10) becomes U+25D9 and ends no line;
// cp437TextToUtf8 is the one that keeps line ends.
std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) appendUtf8(out, cp437ToUnicode(c));
  return out;
}

std::string cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound: a byte above 127 takes two or three in UTF-8.
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < kFirstNonAscii) {
      out += static_cast<char>(c);
    } else {
      appendUtf8(out, cp437ToUnicode(c));
    }
  }
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The top bits of the lead byte give the length; the mask below then strips them. C3 89 has
    // length 2 and gives 3, then 3 * 64 + 9 = U+00C9, written as byte 144.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1F)
                  : length == 3 ? (lead & 0x0F)
                                : (lead & 0x07);
    // The second test keeps the read inside a text that ends in the middle of a character.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (cp < 32) {
      out += static_cast<char>(cp);  // control characters pass as they are
    } else if (auto c = unicodeToCp437(cp)) {
      out += static_cast<char>(*c);
    } else {
      // Starts at 1 because glyph 0 is a space, already written as byte 32 above. A line feed and
      // U+25D9 both end as byte 10, so the output of either function to UTF-8 can be read back.
      for (int c = 1; c < 32; ++c) {  // the PC's glyphs of 1-31
        if (kLowGlyphs[c] == cp) out += static_cast<char>(c);
      }
    }
  }
  return out;
}

std::uint8_t cp437LowerCase(std::uint8_t c) {
  // Built on the first call, so a caller running during static initialization finds it ready too.
  static const std::array<std::uint8_t, 256> kLowerCase = lowerCaseTable();
  return kLowerCase[c];
}

std::string cp437LowerCase(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) c = static_cast<char>(cp437LowerCase(static_cast<std::uint8_t>(c)));
  return lower;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // Case folding swaps one byte for one byte, so texts of different lengths cannot match; the loop
  // also relies on this to index b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (cp437LowerCase(static_cast<std::uint8_t>(a[i])) !=
        cp437LowerCase(static_cast<std::uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace orvante
