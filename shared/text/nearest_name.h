// The known name nearest to one mistyped: for the messages about an unknown
// option or an unknown key of the config file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvante {

// The name of names with the fewest single-character edits (insert, delete,
// replace, swap two neighbours) from typed; empty when even the nearest is
// too far off to be what was meant.
std::string nearestName(std::string_view typed, std::span<const std::string_view> names);

}  // namespace orvante
