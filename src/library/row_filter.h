#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace parlino {

// What narrows a search or a listing beside its words: a time window, the app
// a dictation was made in, and where the previous page ended. An empty filter
// admits every row.
struct SearchFilter {
  // Only rows created at or after this time (seconds since 1970).
  std::optional<double> since;
  // Only rows whose app name is this one, compared by foldedForComparison;
  // a row without an app name never matches. Held folded.
  std::optional<std::string> appFolded;
  // Only rows older than this one in the answer's order: seq below it.
  std::optional<int64_t> belowSeq;
  // No row of the time window has a smaller seq: where an index on
  // created_at finds it cheaply, the library sets it from `since`, so that a
  // reading newest first can stop where the window begins.
  std::optional<int64_t> fromSeq;

  bool empty() const { return !since && !appFolded && !belowSeq && !fromSeq; }

  // Whether a row with these values passes.
  bool admits(int64_t seq, double createdAt, std::optional<std::string_view> appName) const;
};

// The largest seq below `seq`, for statements that take an inclusive bound:
// with "less than" bounds, the largest possible seq would be out of reach.
inline int64_t justBelow(int64_t seq) {
  return seq == std::numeric_limits<int64_t>::min() ? seq : seq - 1;
}

}  // namespace parlino
