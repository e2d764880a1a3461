#pragma once

#include <cstdint>

namespace parlino {

// The bounds the catalogue announces and the tools apply.
inline constexpr int64_t kDefaultLimit = 10;
inline constexpr int64_t kMaxLimit = 50;
// Announced for `days`; the tool itself takes any whole number of days.
inline constexpr int64_t kMinDays = 1;
inline constexpr int64_t kMaxDays = 365;

}  // namespace parlino
