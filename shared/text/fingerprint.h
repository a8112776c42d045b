// FNV-1a over 64 bits: the one fingerprint of bytes the suite uses (the
// journal's checksums, the calendar UIDs, what a vdir item held).
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orvante {

inline constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The fingerprint of bytes, continued from hash (a fingerprint of the bytes
// before them) when given.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnvOffsetBasis) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

inline constexpr int kFingerprintDigits = 16;

// A fingerprint as the files write it: 16 lower-case hex digits.
inline std::string fingerprintText(std::uint64_t value) {
  std::string text(kFingerprintDigits, '0');
  for (int i = kFingerprintDigits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
  }
  return text;
}

// The fingerprint such a text gives (hex digits in either case); nothing
// when the text is not 16 of them.
inline std::optional<std::uint64_t> fingerprintFromText(std::string_view text) {
  constexpr int kHexadecimal = 16;
  if (text.size() != kFingerprintDigits) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, kHexadecimal);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace orvante
