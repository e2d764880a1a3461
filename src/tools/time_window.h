#pragma once

#include <unicode/uversion.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "library/overview.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace parlino {

// The user's time zone, found once at start and handed to whatever reads or
// names a local day. Copies share one zone, which is never changed.
struct UserZone {
  std::shared_ptr<const icu::TimeZone> zone;
  std::string id;  // as the user or the system named it: "Europe/Berlin"
};

// A zone named the way TZ names one: an ID ICU knows ("Europe/Berlin"),
// optionally after POSIX's ':', or a path into a zoneinfo folder
// (":/usr/share/zoneinfo/Europe/Berlin"). Nothing for anything else.
std::optional<UserZone> namedZone(std::string_view name);

// The user's zone from the TZ variable as read at start: the zone it names,
// else the system's zone, else UTC (see time_window.cpp for why).
UserZone userZone(const std::optional<std::string>& tzVariable);

// One end of a window.
struct WindowBound {
  double instant = 0;  // seconds since 1970, UTC
  std::string local;   // the same instant on the user's clock: "2026-03-10 00:00"
  std::string given;   // the argument as the client sent it
};

// The part of time a call asks for: from `since` (included) up to `until`
// (not included); a missing end leaves that side open.
struct TimeWindow {
  std::optional<WindowBound> since;
  std::optional<WindowBound> until;
  std::string zoneId;
};

enum class BoundSide { since, until };

// The instant one `since` or `until` argument stands for, `now` (seconds
// since 1970) placing "today" and "yesterday". Throws
// MCPError::invalidParams naming the accepted forms for anything else.
double boundInstant(std::string_view text, BoundSide side, const UserZone& zone, double now);

// An instant on the user's clock: "YYYY-MM-DD HH:MM", with ":SS" only when
// the seconds are not zero.
std::string localTime(double instant, const UserZone& zone);

// The local date an instant falls on, on the user's calendar.
std::chrono::year_month_day localDate(double instant, const UserZone& zone);

// The first instant of a local day (its midnight, or the first hour its
// clock shows where midnight is skipped).
double localDayStart(std::chrono::year_month_day date, const UserZone& zone);

// The local day an instant falls on: from its first instant (localDayStart)
// up to the next day's.
LocalDay localDay(double instant, const UserZone& zone);

// How many of `instants` fall in each hour of the day on the user's clock
// (index 0 is 00:00 to 01:00).
std::array<int64_t, 24> localHours(const std::vector<double>& instants, const UserZone& zone);

// The window the `since` and `until` of a tool call's arguments ask for;
// each missing or null when not given. Throws MCPError::invalidParams for a
// form not accepted, a value that is not a string, or a `since` that does not
// come before `until`.
TimeWindow timeWindow(const nlohmann::json& arguments, const UserZone& zone, double now);

// The line an answer within a window starts with:
// "Dictations from 2026-03-10 00:00 to 2026-03-11 00:00 (Europe/Berlin):".
// Empty when the window has neither end.
std::string windowHeading(const TimeWindow& window);

// How the tool descriptions name the user's days:
// "days in the user's time zone, Europe/Berlin; headers show UTC".
std::string zonePhrase(const UserZone& zone);

}  // namespace parlino
