/*
 * Turns dictations into the plain text of an answer. format joins what formatRecord gives for each
 * one, and formatRecord stamps its header through isoFormatter, so a handler that adds records one
 * by one shows them just as format does.
 */
#include "tools/format.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace parlino {

namespace {

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr double kEarliest = -62135596800.0;
constexpr double kLatest = 253402300799.0;

}  // namespace

std::string IsoFormatter::operator()(double secondsSince1970) const {
  using namespace std::chrono;
  // A cast alone would round toward zero; floor takes -0.5 to -1, which prints as
  // 1969-12-31T23:59:59Z. NaN has to go here, since it would pass both comparisons below.
  double clamped = std::isnan(secondsSince1970) ? 0.0 : std::floor(secondsSince1970);
  if (clamped < kEarliest) clamped = kEarliest;
  if (clamped > kLatest) clamped = kLatest;
  // The clamp must come first: casting a double that int64_t cannot hold, such as an infinity, is
  // undefined.
  const auto seconds = static_cast<int64_t>(clamped);

  const sys_seconds moment{std::chrono::seconds{seconds}};
  const auto day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};

  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return buffer;
}

std::string formatRecord(const Dictation& dictation) {
  std::string out = "[";
  out += isoFormatter(dictation.createdAt);
  if (dictation.appName) {
    out += " \u00B7 ";
    out += *dictation.appName;
  }
  out += " \u00B7 id ";
  out += dictation.id;
  out += "]\n";
  out += dictation.text;
  return out;
}

std::string format(const std::vector<Dictation>& dictations) {
  if (dictations.empty()) return "No dictations found.";
  std::string out;
  for (const auto& dictation : dictations) {
    if (!out.empty()) out += kRecordSeparator;
    out += formatRecord(dictation);
  }
  return out;
}

}  // namespace parlino
