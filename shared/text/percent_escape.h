// Texts of any bytes in a line of tab-separated fields: the bytes below "!",
// above "~" and "%" itself written as %XX (two hex digits), every other byte
// as it is. The sync state and the job identities keep their texts so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvante {

std::string percentEscaped(std::string_view text);
// The text back; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> percentUnescaped(std::string_view text);

}  // namespace orvante
