#pragma once

#include <cstdint>

namespace parlino {

// The bounds the catalogue announces and the tools apply.
inline constexpr int64_t kDefaultLimit = 10;
inline constexpr int64_t kMaxLimit = 50;
// Announced for `days`; the tool itself takes any whole number of days.
inline constexpr int64_t kMinDays = 1;
inline constexpr int64_t kMaxDays = 365;
// The most closest matches an `offset` passes over: the ranking keeps the
// best offset + limit rows in order, so the walk has an end.
inline constexpr int64_t kMaxOffset = 1000;

}  // namespace parlino
