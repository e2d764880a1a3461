// Overview: a tool call may narrow its dictations to a window of time given
// the way people say it, in the user's own time zone: `since` and `until` each
// a calendar day, a local wall time, an instant, "today" or "yesterday". Each
// is read strictly into one instant (seconds since 1970, UTC) that the library
// compares with a dictation's creation time, and the window is named back to
// the assistant on the user's clock.
//
// Details:
// - Local days and wall times become instants through ICU's Gregorian
//   calendar set to the user's zone, never by adding 86400 seconds: the days
//   on which the clocks change are 23 or 25 hours long, and a few zones have
//   moved by other amounts or at midnight itself. The calendar knows every
//   rule in the zone's history; an instant with `Z` or an offset needs no
//   zone and is plain civil arithmetic.
// - The calendar is proleptic Gregorian, as the UTC headers and std::chrono
//   are, so that a date reads the same whichever way it came in.
// - A bound is the first instant at which the local clock shows its wall
//   time or a later one. A time the clock skips (02:30 on the morning it
//   jumps from 02:00 to 03:00) is therefore the moment of the jump, 03:00,
//   which makes a window hold exactly the instants whose local reading lies
//   within it; and a day whose midnight is skipped starts when its first hour
//   does. A time the clock shows twice (01:30 on the night it falls back)
//   is its first showing, when a person watching the clock would first see
//   it, at either end of a window.
// - Nothing is read leniently: a form not listed is an error naming the
//   forms, as a guess at what a model meant would answer a different question.

#include "tools/time_window.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "library/mcp_error.h"
#include "text/icu_text.h"
#include "tools/arguments.h"

namespace parlino {

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr double kMillisecondsPerSecond = 1000.0;

struct WallTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// One argument as written: a day, with a wall time unless it is a whole day,
// and with an offset from UTC when it names an instant.
struct Written {
  year_month_day date;
  std::optional<WallTime> time;
  std::optional<int> offsetSeconds;
};

std::optional<int> digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool hasAt(std::string_view text, size_t at, char wanted) {
  return at < text.size() && text[at] == wanted;
}

// YYYY-MM-DD at the start of `text`, a real day of years 1 to 9999.
std::optional<year_month_day> writtenDate(std::string_view text) {
  const auto y = digits(text, 0, 4);
  const auto m = digits(text, 5, 2);
  const auto d = digits(text, 8, 2);
  if (!y || !m || !d || !hasAt(text, 4, '-') || !hasAt(text, 7, '-') || *y < 1) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)},
                            day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// ±HH:MM or Z, the whole of `rest`; its offset east of UTC in seconds.
std::optional<int> writtenOffset(std::string_view rest) {
  if (rest == "Z") return 0;
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return std::nullopt;
  const auto hours = digits(rest, 1, 2);
  const auto minutes = digits(rest, 4, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const int seconds = *hours * 3600 + *minutes * 60;
  return rest[0] == '-' ? -seconds : seconds;
}

std::optional<Written> written(std::string_view text) {
  const auto date = writtenDate(text);
  if (!date) return std::nullopt;
  if (text.size() == 10) return Written{*date, std::nullopt, std::nullopt};

  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  if (!hasAt(text, 10, 'T') || !hour || !hasAt(text, 13, ':') || !minute) return std::nullopt;
  WallTime time{*hour, *minute, 0};
  size_t end = 16;
  if (hasAt(text, end, ':')) {
    const auto second = digits(text, 17, 2);
    if (!second) return std::nullopt;
    time.second = *second;
    end = 19;
  }
  if (time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;

  const std::string_view rest = text.substr(end);
  if (rest.empty()) return Written{*date, time, std::nullopt};
  const auto offset = writtenOffset(rest);
  if (!offset) return std::nullopt;
  return Written{*date, time, offset};
}

bool sameLetters(std::string_view text, std::string_view lowercase) {
  if (text.size() != lowercase.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lowercase[i]) return false;
  }
  return true;
}

const char* sideName(BoundSide side) {
  return side == BoundSide::since ? "since" : "until";
}

std::string formsComplaint(BoundSide side) {
  return std::string("`") + sideName(side) +
         "` must be a date (2026-03-10), a local time (2026-03-10T09:30), an instant "
         "(2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\".";
}

void check(UErrorCode status) {
  if (U_FAILURE(status)) {
    throw MCPError::library(std::string("the time zone's calendar failed: ") + u_errorName(status));
  }
}

// The user's calendar, with the rules for skipped and repeated wall times
// chosen in the overview.
icu::GregorianCalendar calendarIn(const UserZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: the process's own would change nothing here but the
  // first day of the week, and is one more input read from the environment.
  icu::GregorianCalendar calendar(*zone.zone, icu::Locale::getRoot(), status);
  calendar.setGregorianChange(U_DATE_MIN, status);
  check(status);
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  return calendar;
}

double localInstant(const UserZone& zone, year_month_day date, WallTime time) {
  icu::GregorianCalendar calendar = calendarIn(zone);
  calendar.clear();
  calendar.set(static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())) - 1,
               static_cast<int>(unsigned(date.day())), time.hour, time.minute, time.second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate milliseconds = calendar.getTime(status);
  check(status);
  return milliseconds / kMillisecondsPerSecond;
}

struct LocalReading {
  year_month_day date;
  WallTime time;
};

LocalReading localReading(const UserZone& zone, double instant) {
  icu::GregorianCalendar calendar = calendarIn(zone);
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(instant * kMillisecondsPerSecond, status);
  const auto field = [&](UCalendarDateFields which) { return calendar.get(which, status); };
  const LocalReading reading{
      year_month_day{year{field(UCAL_EXTENDED_YEAR)},
                     month{static_cast<unsigned>(field(UCAL_MONTH) + 1)},
                     day{static_cast<unsigned>(field(UCAL_DATE))}},
      WallTime{field(UCAL_HOUR_OF_DAY), field(UCAL_MINUTE), field(UCAL_SECOND)}};
  check(status);
  return reading;
}

// How far the zone's clock is ahead of UTC at an instant (both in
// milliseconds): its standard offset with any daylight saving added.
double offsetAt(const UserZone& zone, double milliseconds) {
  int32_t raw = 0;
  int32_t saving = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone.zone->getOffset(milliseconds, false, raw, saving, status);
  check(status);
  return static_cast<double>(raw) + saving;
}

// A whole local day as a bound: its first instant as `since`; as `until` the
// first instant of the next day, so that the day itself is inside.
double dayBound(const UserZone& zone, year_month_day date, BoundSide side) {
  const year_month_day start =
      side == BoundSide::since ? date : year_month_day{sys_days{date} + days{1}};
  return localInstant(zone, start, WallTime{});
}

}  // namespace

std::optional<UserZone> namedZone(std::string_view name) {
  if (name.starts_with(':')) name.remove_prefix(1);
  if (const auto folder = name.rfind("zoneinfo/"); folder != std::string_view::npos) {
    name.remove_prefix(folder + std::string_view("zoneinfo/").size());
    // tzdata's variants of each zone: the same rules, with or without leap seconds.
    for (const std::string_view variant : {"posix/", "right/"}) {
      if (name.starts_with(variant)) name.remove_prefix(variant.size());
    }
  }
  if (name.empty()) return std::nullopt;
  const icu::UnicodeString id = toIcu(name);
  // ICU also makes zones of custom names such as "GMT+5", but POSIX reads
  // that sign the other way round; only the zones of the tz database count.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool known = false;
  icu::TimeZone::getCanonicalID(id, canonical, known, status);
  if (U_FAILURE(status) || !known || canonical == UNICODE_STRING_SIMPLE(UCAL_UNKNOWN_ZONE_ID)) {
    return std::nullopt;
  }
  return UserZone{std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone(id)),
                  std::string(name)};
}

// A TZ that names no zone ICU knows (a POSIX rule such as
// "CET-1CEST,M3.5.0,M10.5.0/3", a misspelt name, an empty value, or
// ":/etc/localtime", which some set to spare the C library a lookup) gives
// way to the system's zone, the one /etc/localtime links to. Only where that
// is no link is ICU asked to find the host's zone: ICU reads TZ again there
// and would take a misspelt name for the host's. UTC when nothing names a
// zone, which is also what the C library then uses.
UserZone userZone(const std::optional<std::string>& tzVariable) {
  if (tzVariable) {
    if (auto zone = namedZone(*tzVariable)) return *zone;
  }
  std::string link(1024, '\0');
  const ssize_t length = readlink("/etc/localtime", link.data(), link.size());
  link.resize(length > 0 ? static_cast<size_t>(length) : 0);
  if (auto zone = namedZone(link)) return *zone;
  const std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString hostId;
  if (host) host->getID(hostId);
  if (auto zone = namedZone(fromIcu(hostId))) return *zone;
  return UserZone{std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")),
                  "UTC"};
}

double boundInstant(std::string_view text, BoundSide side, const UserZone& zone, double now) {
  const bool today = sameLetters(text, "today");
  if (today || sameLetters(text, "yesterday")) {
    const year_month_day date = localReading(zone, now).date;
    return dayBound(zone, today ? date : year_month_day{sys_days{date} - days{1}}, side);
  }
  const auto form = written(text);
  if (!form) throw MCPError::invalidParams(formsComplaint(side));
  if (!form->time) return dayBound(zone, form->date, side);
  if (!form->offsetSeconds) return localInstant(zone, form->date, *form->time);
  const auto& time = *form->time;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(sys_days{form->date}.time_since_epoch())
          .count() +
      time.hour * 3600 + time.minute * 60 + time.second - *form->offsetSeconds;
  return static_cast<double>(seconds);
}

std::string localTime(double instant, const UserZone& zone) {
  const LocalReading reading = localReading(zone, instant);
  char buffer[48];
  const int written =
      std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d",
                    static_cast<int>(reading.date.year()), unsigned(reading.date.month()),
                    unsigned(reading.date.day()), reading.time.hour, reading.time.minute);
  std::string out(buffer, static_cast<size_t>(written));
  if (reading.time.second != 0) {
    std::snprintf(buffer, sizeof buffer, ":%02d", reading.time.second);
    out += buffer;
  }
  return out;
}

year_month_day localDate(double instant, const UserZone& zone) {
  return localReading(zone, instant).date;
}

double localDayStart(year_month_day date, const UserZone& zone) {
  return localInstant(zone, date, WallTime{});
}

LocalDay localDay(double instant, const UserZone& zone) {
  // Where no transition of the zone's lies within the day, its midnight is
  // midnight UTC moved by the one offset the clocks keep all day: the offset
  // and the next transition are table look-ups, where a calendar costs ten
  // times more, once a day over the thousands of days of a library. On the
  // days the clocks change, the calendar.
  constexpr double kMillisecondsPerDay = 86400000.0;
  const double milliseconds = instant * kMillisecondsPerSecond;
  const auto* rules = dynamic_cast<const icu::BasicTimeZone*>(zone.zone.get());
  if (rules != nullptr && std::isfinite(milliseconds)) {
    const double offset = offsetAt(zone, milliseconds);
    const double start =
        std::floor((milliseconds + offset) / kMillisecondsPerDay) * kMillisecondsPerDay - offset;
    const double end = start + kMillisecondsPerDay;
    icu::TimeZoneTransition next;
    if (!rules->getNextTransition(start, true, next) || next.getTime() > end) {
      return {start / kMillisecondsPerSecond, end / kMillisecondsPerSecond};
    }
  }
  const year_month_day date = localDate(instant, zone);
  return {localDayStart(date, zone), localDayStart(year_month_day{sys_days{date} + days{1}}, zone)};
}

std::array<int64_t, 24> localHours(const std::vector<double>& instants, const UserZone& zone) {
  // The zone's offset at each instant, where a calendar per instant would
  // cost a hundred times more over a sample of thousands.
  constexpr double kMillisecondsPerHour = 3600000.0;
  std::array<int64_t, 24> hours{};
  for (const double instant : instants) {
    const double milliseconds = instant * kMillisecondsPerSecond;
    if (!std::isfinite(milliseconds)) continue;
    const double hour =
        std::floor((milliseconds + offsetAt(zone, milliseconds)) / kMillisecondsPerHour);
    ++hours[static_cast<size_t>(hour - 24.0 * std::floor(hour / 24.0))];
  }
  return hours;
}

TimeWindow timeWindow(const nlohmann::json& arguments, const UserZone& zone, double now) {
  TimeWindow window;
  window.zoneId = zone.id;
  for (const BoundSide side : {BoundSide::since, BoundSide::until}) {
    const std::string complaint = formsComplaint(side);
    const auto text = namingArgument(arguments, sideName(side), complaint.c_str());
    if (!text) continue;
    const double instant = boundInstant(*text, side, zone, now);
    auto& bound = side == BoundSide::since ? window.since : window.until;
    bound = WindowBound{instant, localTime(instant, zone), *text};
  }
  // Equal ends are refused too: such a window holds nothing, and it is what
  // days given the wrong way round make (since 03-11, until 03-10: the end of
  // the one day is the start of the other), which must not pass for a window
  // that found no dictations.
  if (window.since && window.until && window.since->instant >= window.until->instant) {
    throw MCPError::invalidParams("`since` must come before `until`.");
  }
  return window;
}

std::string windowHeading(const TimeWindow& window) {
  std::string out;
  if (window.since) {
    out = "Dictations from " + window.since->local;
    if (window.until) out += " to " + window.until->local;
  } else if (window.until) {
    out = "Dictations before " + window.until->local;
  } else {
    return out;
  }
  return out + " (" + window.zoneId + "):";
}

std::string zonePhrase(const UserZone& zone) {
  return "days in the user's time zone, " + zone.id + "; headers show UTC";
}

}  // namespace parlino
