#include "tools/period_buckets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace parlino {

namespace {

using namespace std::chrono;

constexpr int kMostDays = 31;
constexpr int kMostWeeks = 26;
constexpr int kMostMonths = 60;
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years a header can show.
constexpr double kEarliest = -62135596800.0;
constexpr double kLatest = 253402300799.0;
constexpr year_month_day kFirstDay{year{1}, January, day{1}};
constexpr year_month_day kLastDay{year{9999}, December, day{31}};

// Months on one running scale, so a difference spans years: 2025-11 gives 24310 and 2026-02 gives
// 24313, 3 apart.
int monthIndex(year_month_day date) {
  return static_cast<int>(date.year()) * 12 + static_cast<int>(unsigned(date.month())) - 1;
}

year_month_day mondayOf(year_month_day date) {
  const sys_days day{date};
  // Weekday subtraction wraps to 0 to 6 days, so a Sunday goes back 6 days and a Monday stays put.
  return year_month_day{day - (weekday{day} - Monday)};
}

}  // namespace

year_month_day calendarDate(double instant, const UserZone& zone) {
  // NaN is replaced first because std::clamp would pass it through; infinities end up at the
  // limits.
  const double within = std::isnan(instant) ? 0.0 : std::clamp(instant, kEarliest, kLatest);
  // Clamped again as a date, since a zone's offset can carry an instant at either limit into year
  // 0 or 10000.
  return std::clamp(localDate(within, zone), kFirstDay, kLastDay);
}

LocalDay calendarDay(double instant, const UserZone& zone) {
  // Beyond the years a date is held to, the day of the date it is held to,
  // which does not hold the instant: the same day the edges would give it.
  if (!(instant >= kEarliest && instant <= kLatest)) {
    const year_month_day date = calendarDate(instant, zone);
    return {.start = localDayStart(date, zone),
            .end = localDayStart(year_month_day{sys_days{date} + days{1}}, zone)};
  }
  return localDay(instant, zone);
}

std::string dateText(year_month_day date) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                unsigned(date.month()), unsigned(date.day()));
  return buffer;
}

PeriodBuckets periodBuckets(double first, double last, const UserZone& zone) {
  const year_month_day from = calendarDate(first, zone);
  const year_month_day to = calendarDate(last, zone);
  PeriodBuckets buckets;
  // The starts of the buckets on the calendar, and one past the last;
  // calendar dates step by days, weeks, months and years, and each becomes
  // an instant through the zone's rules, so a day is as long as the clocks
  // make it.
  std::vector<year_month_day> starts;
  const auto days = (sys_days{to} - sys_days{from}).count() + 1;
  const year_month_day fromMonday = mondayOf(from);
  // Counts the Monday weeks touched, not days over seven: 32 days touch 5 weeks when they start on
  // a Monday, 6 when on a Sunday.
  const auto weeks = (sys_days{mondayOf(to)} - sys_days{fromMonday}).count() / 7 + 1;
  const int months = monthIndex(to) - monthIndex(from) + 1;
  if (days <= kMostDays) {
    buckets.unit = "day";
    // Runs one day past `to`, whose start closes the last bucket.
    for (sys_days day{from}; day <= sys_days{to} + std::chrono::days{1};
         day += std::chrono::days{1}) {
      starts.emplace_back(day);
    }
  } else if (weeks <= kMostWeeks) {
    buckets.unit = "week";
    for (auto week = 0; week <= weeks; ++week) {
      starts.emplace_back(sys_days{fromMonday} + std::chrono::days{7 * week});
    }
  } else if (months <= kMostMonths) {
    buckets.unit = "month";
    const year_month start{from.year(), from.month()};
    for (int month = 0; month <= months; ++month) {
      const year_month at = start + std::chrono::months{month};
      starts.emplace_back(at.year(), at.month(), day{1});
    }
  } else {
    buckets.unit = "year";
    for (year at = from.year(); at <= to.year() + years{1}; ++at) {
      starts.emplace_back(at, January, day{1});
    }
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    buckets.edges.push_back(localDayStart(starts[i], zone));
    // The extra start only closes the bucket before it, so it gets an edge but no label.
    if (i + 1 == starts.size()) break;
    std::string label = dateText(starts[i]);
    // "2026-11-02" is cut to "2026-11", or to "2026" below; fixed lengths work because
    // calendarDate keeps years within four digits.
    if (buckets.unit == "month") label.resize(7);
    if (buckets.unit == "year") label.resize(4);
    buckets.labels.push_back(std::move(label));
  }
  return buckets;
}

}  // namespace parlino
