// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvante {

// The Unicode code point of a CP437 character as the PC shows it (0 is a
// space; 1-31 and 127 are the PC's glyphs: faces, arrows, the Enter-key
// picture and so on).
char32_t cp437ToUnicode(std::uint8_t c);
// The CP437 byte for a code point, when code page 437 has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// UTF-8 text of CP437 bytes, and back (characters CP437 lacks are dropped).
std::string cp437ToUtf8(std::string_view bytes);
std::string utf8ToCp437(std::string_view utf8);
// UTF-8 of code page 437 text for a text file: the characters above 127 as
// the PC shows them, the ASCII bytes (control characters, line ends and
// form feeds among them) as they are.
std::string cp437TextToUtf8(std::string_view bytes);
void appendUtf8(std::string& out, char32_t codePoint);

// The byte in lower case: a capital letter code page 437 holds (A-Z, the
// accented Latin capitals such as E acute, the Greek capitals sigma and phi)
// becomes its small letter where code page 437 has that too; every other
// byte stays. A text in lower case, byte by byte.
std::uint8_t cp437LowerCase(std::uint8_t c);
std::string cp437LowerCase(std::string_view bytes);
// Whether two texts are the same but for the case of their letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace orvante
