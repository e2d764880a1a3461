/*
 * Lays an overview's figures out as labelled lines, each held to its own share of bytes, so the
 * whole needs no check at the end. Running text is cut by within; lists go through line, which
 * prefers to stop between items. appItems, hourItems and items put those lists in shape first, and
 * overviewAnswer fixes the order of the lines.
 */
#include "tools/overview_answer.h"

#include <algorithm>
#include <cstdio>

namespace parlino {

namespace {

constexpr const char* kJoin = " \u00B7 ";
constexpr const char* kMore = "\u2026";

// Each line's share of the answer, in bytes; with the newlines between them
// they add up to less than kOverviewBytes, so no line can crowd out another.
constexpr size_t kPeriodBytes = 200;
constexpr size_t kTotalsBytes = 200;
constexpr size_t kEndsBytes = 500;
constexpr size_t kAppsBytes = 800;
constexpr size_t kBucketsBytes = 1400;
constexpr size_t kHoursBytes = 150;
constexpr size_t kWordsBytes = 600;
constexpr size_t kSampleBytes = 120;
// Seven newlines join at most eight lines: 3970 + 7 = 3977 of 4000 bytes, so shares raised by more
// than 23 in total stop the build.
static_assert(kPeriodBytes + kTotalsBytes + kEndsBytes + kAppsBytes + kBucketsBytes + kHoursBytes +
                  kWordsBytes + kSampleBytes + 7 <=
              kOverviewBytes);

constexpr size_t kApps = 10;
constexpr size_t kHours = 3;

// `text` within `bytes`, cut between two characters and ended with "…"
// when it is longer.
std::string within(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  const size_t more = std::char_traits<char>::length(kMore);
  // The ellipsis takes three bytes, so a limit of 200 keeps at most 197. The loop steps back while
  // the first dropped byte is a UTF-8 continuation byte (10xxxxxx), which would mean a split
  // character.
  size_t end = bytes > more ? bytes - more : 0;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + kMore;
}

// "Label: a · b · c" within `bytes`; the items that do not fit give way to
// one "…".
std::string line(const std::string& label, const std::vector<std::string>& items, size_t bytes) {
  std::string out = label + ": ";
  const std::string tail = std::string(kJoin) + kMore;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string piece = (i == 0 ? "" : kJoin) + items[i];
    // Any item but the last must leave the tail its 7 bytes: with 800, it may end at 793 at most.
    // That is why the tail can be added below without measuring again.
    const size_t room = i + 1 < items.size() ? bytes - tail.size() : bytes;
    if (out.size() + piece.size() <= room) {
      out += piece;
      continue;
    }
    if (i == 0) return within(out + piece, bytes);
    return out + tail;
  }
  return out;
}

std::string counted(const Counted& item) {
  return item.label + " " + std::to_string(item.count);
}

std::vector<std::string> appItems(std::vector<Counted> apps) {
  for (Counted& app : apps) {
    if (app.label.empty()) app.label = "(no app)";
  }
  // Equal counts fall back to the label, so the answer does not depend on the order the apps came
  // in. Empty labels are replaced before this, and sort by the name shown.
  std::sort(apps.begin(), apps.end(), [](const Counted& a, const Counted& b) {
    return a.count != b.count ? a.count > b.count : a.label < b.label;
  });
  std::vector<std::string> items;
  int64_t others = 0;
  for (size_t i = 0; i < apps.size(); ++i) {
    if (i < kApps) {
      items.push_back(counted(apps[i]));
    } else {
      others += apps[i].count;
    }
  }
  // With 12 apps, this item holds the 11th and 12th together. Standing last, it is the first to
  // give way when line runs out of room.
  if (apps.size() > kApps) items.push_back("others " + std::to_string(others));
  return items;
}

std::vector<std::string> hourItems(const std::array<int64_t, 24>& hours) {
  std::vector<int> order;
  for (int hour = 0; hour < 24; ++hour) {
    if (hours[static_cast<size_t>(hour)] > 0) order.push_back(hour);
  }
  // The hours start in clock order and a stable sort keeps it for ties: if 09 and 14 both count 5,
  // 09:00 comes first.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return hours[static_cast<size_t>(a)] > hours[static_cast<size_t>(b)];
  });
  if (order.size() > kHours) order.resize(kHours);
  std::vector<std::string> items;
  for (const int hour : order) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d:00", hour);
    items.push_back(std::string(label) + " " + std::to_string(hours[static_cast<size_t>(hour)]));
  }
  return items;
}

std::vector<std::string> items(const std::vector<Counted>& all) {
  std::vector<std::string> out;
  out.reserve(all.size());
  for (const Counted& item : all) out.push_back(counted(item));
  return out;
}

}  // namespace

std::string overviewAnswer(const OverviewFigures& figures) {
  std::string out = within("Period: " + figures.period, kPeriodBytes) + "\n";
  // Leaves before the lines that need a first and last dictation, whose times and ids are empty
  // here.
  if (figures.dictations == 0) return out + "No dictations found.";
  out += within("Dictations: " + std::to_string(figures.dictations) + kJoin +
                    "words: " + std::to_string(figures.words) + kJoin +
                    "minutes spoken: " + std::to_string(figures.minutes),
                kTotalsBytes) +
         "\n";
  out += within("First: " + figures.firstAt + " (id " + figures.firstId + ")" + kJoin +
                    "last: " + figures.lastAt + " (id " + figures.lastId + ")",
                kEndsBytes) +
         "\n";
  out += line("Apps", appItems(figures.apps), kAppsBytes) + "\n";
  out += line("By " + figures.bucketUnit, items(figures.buckets), kBucketsBytes) + "\n";
  // No newline here: each optional line below brings its own in front, so the answer does not end
  // in a blank line when both are left out.
  out += line("Busiest hours", hourItems(figures.hours), kHoursBytes);
  if (!figures.standout.empty()) {
    out += "\n" + line("Words that stand out", items(figures.standout), kWordsBytes);
  }
  if (figures.sampled < figures.dictations) {
    out += "\n" + within("Apps, hours and words from an even sample of " +
                             std::to_string(figures.sampled) + " of " +
                             std::to_string(figures.dictations) + " dictations.",
                         kSampleBytes);
  }
  return out;
}

}  // namespace parlino
