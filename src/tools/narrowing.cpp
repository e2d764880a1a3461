#include "tools/narrowing.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "text/folded.h"
#include "tools/arguments.h"
#include "tools/time_window.h"

namespace parlino {

namespace {

using nlohmann::json;

constexpr double kSecondsPerDay = 86400.0;

constexpr const char* kAppComplaint = "`app` must be the name of an app, as the headers show it.";
constexpr const char* kBeforeComplaint =
    "`before` must be the id of a dictation, as the headers show it.";

double secondsSince1970Now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Narrowing narrowingArguments(const json& arguments, const ToolContext& context) {
  Narrowing narrowing;
  RowFilter& filter = narrowing.filter;
  const double now = narrowing.now = secondsSince1970Now();
  // No bounds on days: 0 means "from now on", a negative count reaches into the future.
  if (const auto days = wholeNumberArgument(arguments, "days")) {
    filter.since = now - static_cast<double>(*days) * kSecondsPerDay;
  }
  // Every argument narrows: the later start of `days` and `since` holds.
  const TimeWindow window = timeWindow(arguments, context.zone, now);
  if (window.since)
    filter.since = std::max(filter.since.value_or(window.since->instant), window.since->instant);
  if (window.until) filter.until = window.until->instant;
  if (window.since || window.until) {
    narrowing.windowLine = windowHeading(window) + "\n";
    narrowing.readOnWith = window.since && window.until ? "the same `since` and `until`"
                           : window.since               ? "the same `since`"
                                                        : "the same `until`";
  }
  if (const auto app = namingArgument(arguments, "app", kAppComplaint)) {
    filter.appFolded = foldedForComparison(*app);
  }
  if (const auto before = namingArgument(arguments, "before", kBeforeComplaint)) {
    // Rows the app adds later have larger seqs, so the pages after this one
    // stay the same while it writes.
    const std::vector<int64_t> named = context.library.rowsNamed(*before);
    if (named.empty()) throw MCPError::invalidParams("No dictation with id " + *before + ".");
    if (named.size() > 1) {
      throw MCPError::invalidParams("More than one dictation has an id like " + *before +
                                    "; give `before` as the headers show it.");
    }
    filter.belowSeq = named.front();
  }
  return narrowing;
}

}  // namespace parlino
