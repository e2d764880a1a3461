#pragma once

#include <string>
#include <vector>

#include "library/overview.h"
#include "tools/time_window.h"

namespace parlino {

// The buckets an overview counts a period's dictations in, on the user's
// calendar: days up to 31 days, weeks (from Monday, labelled by it) up to 26
// weeks, months up to five years (60 months), years beyond.
struct PeriodBuckets {
  std::string unit;  // "day", "week", "month" or "year"
  std::vector<std::string> labels;
  // One more than the labels: bucket i holds the instants from edges[i] up to
  // edges[i + 1]. Each edge is a local day's first instant.
  std::vector<double> edges;
};

// The buckets of the local days from the one `first` falls on to the one
// `last` falls on, both included.
PeriodBuckets periodBuckets(double first, double last, const UserZone& zone);

// The local date an instant falls on, held within the years 1 to 9999 that
// the headers can show, so that a stray time asks for no million years.
std::chrono::year_month_day calendarDate(double instant, const UserZone& zone);

// The local day `instant` falls on, as the buckets' edges bound days; held
// within the years calendarDate holds dates to, so that an instant beyond
// them is not within the day given.
LocalDay calendarDay(double instant, const UserZone& zone);

// "2026-11-02".
std::string dateText(std::chrono::year_month_day date);

}  // namespace parlino
