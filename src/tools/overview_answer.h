#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace parlino {

// A label with its count: an app, a bucket of the period, a word.
struct Counted {
  std::string label;
  int64_t count = 0;
};

// An overview's figures as the answer shows them, every count already on the
// scale of the whole period.
struct OverviewFigures {
  std::string period;  // "2026-11-02 to 2026-11-08 (Europe/Berlin)"
  int64_t dictations = 0;
  int64_t words = 0;
  int64_t minutes = 0;
  std::string firstAt, firstId, lastAt, lastId;
  // Every app ("" for none), in any order.
  std::vector<Counted> apps;
  std::string bucketUnit;  // "day", "week", "month" or "year"
  std::vector<Counted> buckets;
  std::array<int64_t, 24> hours{};
  // Best first.
  std::vector<Counted> standout;
  // How many dictations the apps, hours and words come from: fewer than
  // `dictations` for a sample.
  int64_t sampled = 0;
};

// The answer's most bytes.
inline constexpr size_t kOverviewBytes = 4000;

// The labelled lines of an overview, at most kOverviewBytes: a line too long
// for its share ends with "…" after the last item that fits. With no
// dictations, the period and "No dictations found.".
std::string overviewAnswer(const OverviewFigures& figures);

}  // namespace parlino
