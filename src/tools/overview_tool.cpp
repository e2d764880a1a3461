// The overview tool: the period its arguments ask for, the library's figures
// for it, and those figures brought onto the scale of the whole period for
// the answer.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "text/whitespace.h"
#include "tools/arguments.h"
#include "tools/format.h"
#include "tools/handlers.h"
#include "tools/narrowing.h"
#include "tools/overview_answer.h"
#include "tools/period_buckets.h"

namespace parlino {

namespace {

constexpr const char* kQueryComplaint =
    "`query` must be words to look for, as search_dictations takes them.";

// The last instant before an end that is not itself in the period: the
// library's times are kept to the millisecond.
constexpr double kLastInstantBefore = 0.001;

// A sample's count on the scale of all the period's dictations.
int64_t scaled(int64_t count, int64_t sampled, int64_t all) {
  if (sampled <= 0 || sampled >= all) return count;
  return std::llround(static_cast<double>(count) * static_cast<double>(all) /
                      static_cast<double>(sampled));
}

std::string periodText(std::optional<double> start, std::optional<double> end,
                       const UserZone& zone) {
  const std::string in = " (" + zone.id + ")";
  if (start && end) {
    return dateText(calendarDate(*start, zone)) + " to " + dateText(calendarDate(*end, zone)) + in;
  }
  if (start) return "from " + dateText(calendarDate(*start, zone)) + in;
  if (end) return "to " + dateText(calendarDate(*end, zone)) + in;
  return "the whole library" + in;
}

}  // namespace

std::string dictationOverview(const nlohmann::json& arguments, const ToolContext& context) {
  const Narrowing narrowing = narrowingArguments(arguments, context);
  OverviewRequest request;
  request.filter = narrowing.filter;
  if (const auto query = namingArgument(arguments, "query", kQueryComplaint)) {
    request.query = trimmed(*query);
  }
  const RowFilter& filter = request.filter;
  // The period: as the arguments bound it, and where they leave it open, up
  // to now (after a start) or to the first or last dictation found.
  std::optional<double> start = filter.since;
  std::optional<double> end;
  if (filter.until) {
    end = *filter.until - kLastInstantBefore;
  } else if (filter.since) {
    end = std::max(narrowing.now, *filter.since);
  }
  PeriodBuckets buckets;
  OverviewCalendar calendar;
  calendar.dayOf = [&](double at) { return calendarDay(at, context.zone); };
  calendar.edgesFor = [&](double first, double last) {
    start = start.value_or(first);
    end = filter.until || !filter.since ? end.value_or(last) : std::max(*end, last);
    buckets = periodBuckets(*start, *end, context.zone);
    return buckets.edges;
  };
  const Overview overview = context.library.overview(request, calendar);

  OverviewFigures figures;
  figures.period = periodText(start, end, context.zone);
  figures.dictations = overview.dictations;
  if (overview.dictations == 0) return overviewAnswer(figures);
  const auto onScale = [&](int64_t count) {
    return scaled(count, overview.sampled, overview.dictations);
  };
  figures.words = onScale(overview.words);
  figures.minutes = onScale(std::llround(overview.seconds / 60.0));
  if (overview.first) {
    figures.firstAt = isoFormatter(overview.first->createdAt);
    figures.firstId = overview.first->id;
  }
  if (overview.last) {
    figures.lastAt = isoFormatter(overview.last->createdAt);
    figures.lastId = overview.last->id;
  }
  for (const auto& [app, count] : overview.apps) figures.apps.push_back({app, onScale(count)});
  figures.bucketUnit = buckets.unit;
  for (size_t i = 0; i < buckets.labels.size() && i < overview.buckets.size(); ++i) {
    figures.buckets.push_back({buckets.labels[i], overview.buckets[i]});
  }
  figures.hours = localHours(overview.times, context.zone);
  for (int64_t& hour : figures.hours) hour = onScale(hour);
  for (const OverviewWord& word : overview.standout) {
    figures.standout.push_back({word.spelling, onScale(word.count)});
  }
  figures.sampled = overview.sampled;
  return overviewAnswer(figures);
}

}  // namespace parlino
