#include "library/id_prefix.h"

namespace parlino {

std::string pastPrefix(std::string_view prefix) {
  std::string past(prefix);
  while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
  if (!past.empty()) past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
  return past;
}

std::array<std::string, 2 * kPrefixRanges> idPrefixRanges(std::string_view typed,
                                                          std::string_view upper) {
  // Each range of foldedIdRanges runs from the lowest to the highest ASCII
  // case variant of an id that keeps its first letters as the range has
  // them; every id beginning with one of those variants lies from the lowest
  // up to just past the highest.
  const auto folded = statements::foldedIdRanges(typed);
  std::array<std::string, 2 * kPrefixRanges> ranges;
  for (int range = 0; range < statements::kFoldedRanges; ++range) {
    ranges[2 * range] = folded[2 * range];
    ranges[2 * range + 1] = pastPrefix(folded[2 * range + 1]);
  }
  ranges[2 * kPrefixRanges - 2] = std::string(upper);
  ranges[2 * kPrefixRanges - 1] = pastPrefix(upper);
  // A range given twice (what was typed has fewer than three letters, or is
  // its own upper-cased form) is read once; the others are left empty.
  for (int range = 1; range < kPrefixRanges; ++range) {
    for (int earlier = 0; earlier < range; ++earlier) {
      if (ranges[2 * range] == ranges[2 * earlier] &&
          ranges[2 * range + 1] == ranges[2 * earlier + 1]) {
        ranges[2 * range].clear();
        ranges[2 * range + 1].clear();
        break;
      }
    }
  }
  return ranges;
}

}  // namespace parlino
