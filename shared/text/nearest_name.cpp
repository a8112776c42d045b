#include "shared/text/nearest_name.h"

#include <algorithm>
#include <vector>

namespace orvante {
namespace {

// More edits than this, or than a third of the typed name, and a suggestion
// would more likely mislead than help.
constexpr std::size_t kMostEdits = 3;
constexpr std::size_t kTypedPerEdit = 3;

// The optimal string alignment distance between a and b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * columns);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string nearestName(std::string_view typed, std::span<const std::string_view> names) {
  std::string_view best;
  std::size_t bestDistance = 0;
  for (std::string_view name : names) {
    std::size_t distance = editDistance(typed, name);
    // A typed beginning of a longer name counts as near too.
    if (name.starts_with(typed) && !typed.empty()) distance = std::min<std::size_t>(distance, 1);
    if (best.empty() || distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  std::size_t limit = std::min(kMostEdits, std::max<std::size_t>(1, typed.size() / kTypedPerEdit));
  if (best.empty() || bestDistance > limit) return "";
  return std::string(best);
}

}  // namespace orvante
