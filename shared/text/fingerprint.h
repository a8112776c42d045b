// FNV-1a over 64 bits: the one fingerprint of bytes the suite uses (the
// journal's checksums, the calendar UIDs, what a vdir item held).
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace orvante
