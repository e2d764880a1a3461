#pragma once

#include <array>
#include <string>
#include <string_view>

#include "library/statements.h"

namespace parlino {

// How many ranges of ids hold the ids that begin with a typed value: one per
// ASCII case variant of its first letters, and one for it upper-cased.
inline constexpr int kPrefixRanges = statements::kFoldedRanges + 1;

// The ranges, in binary order, that together hold every id beginning with
// `typed` in any ASCII case, or with `typed` upper-cased as get_dictation
// upper-cases an id (`upper`): low and high of each in turn, each range
// from its low (inclusive) to its high (exclusive); a range that repeats an
// earlier one is left empty (both bounds ""). They hold other ids too, which
// the statements turn away. `typed` must be UTF-8 and not empty.
std::array<std::string, 2 * kPrefixRanges> idPrefixRanges(std::string_view typed,
                                                          std::string_view upper);

// The first text in binary order that is greater than every text beginning
// with `prefix`: the prefix with its last byte counted up. A prefix of UTF-8
// never ends in the byte 0xFF, past which no byte can be counted.
std::string pastPrefix(std::string_view prefix);

}  // namespace parlino
