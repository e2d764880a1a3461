/*
 * Checks how the since and until arguments become a TimeWindow, how windowHeading words it, and
 * how the user's zone is found from a TZ value. Arguments are read in a named zone with "now"
 * passed in, so results don't depend on the machine's clock. Accepted windows are compared as UTC
 * text through isoFormatter; refused ones go through complaintOf, which turns the MCPError into
 * its message. Only the fallback test depends on the machine's own zone, and it compares names
 * with that zone instead of a fixed one.
 */
#include "tools/time_window.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "library/mcp_error.h"
#include "tools/format.h"

using namespace parlino;

namespace {

using nlohmann::json;

// Records a failure for an unknown name but still returns a value, because the ASSERT macros of
// GoogleTest work only in functions returning void. The default UserZone avoids reading an empty
// optional.
UserZone zone(const char* name) {
  auto found = namedZone(name);
  EXPECT_TRUE(found.has_value()) << name;
  return found.value_or(UserZone{});
}

// A moment given in UTC, as the tests write "now".
double utc(const char* text) {
  // The texts passed here end in Z, so neither the zone nor the 0 given as "now" affects the
  // result.
  return boundInstant(text, BoundSide::since, zone("UTC"), 0);
}

// A null pointer leaves its key out altogether. Starting from json::object() makes the result {}
// and not null when both are missing.
json windowArguments(const char* since, const char* until) {
  json arguments = json::object();
  if (since) arguments["since"] = since;
  if (until) arguments["until"] = until;
  return arguments;
}

// Gives the refusal's message, or "(accepted)" when timeWindow doesn't throw, so a test can
// compare either outcome as a string. "Now" is 0 here, which makes "today" a day at the start of
// 1970. Exceptions of other types pass through and fail the test.
std::string complaintOf(const json& arguments, const UserZone& in) {
  try {
    timeWindow(arguments, in, 0);
  } catch (const MCPError& error) {
    EXPECT_EQ(error.kind(), MCPError::Kind::invalidParams);
    return error.what();
  }
  return "(accepted)";
}

// The ends are expected in UTC but the heading on the zone's own clock, so one row checks the
// conversion both ways.
struct WindowCase {
  const char* zone;
  const char* since;  // null: not given
  const char* until;
  const char* from;  // the window's ends in UTC; empty for an open end
  const char* to;
  const char* heading;
};

// Each zone's days of 2026 on which the clocks change are 23 and 25 hours long.
TEST(TimeWindow, ReadsEachFormAtKnownInstants) {
  // A date given as until includes that day, so its end is the next local midnight: until
  // 2026-03-10 in Berlin is 2026-03-11 00:00, or 23:00Z on the 10th. A time given as until is
  // itself the end. An offset wins over the user's zone: 23:59-05:45 is 05:44Z on the next day and
  // reads 06:44 in Berlin. Headings leave out seconds that are zero, so 17:00:00 shows as 17:00.
  const std::vector<WindowCase> cases = {
      // Europe/Berlin: CET (+01:00), CEST (+02:00) from 2026-03-29 to 2026-10-25.
      {"Europe/Berlin", "2026-03-10", "2026-03-10", "2026-03-09T23:00:00Z", "2026-03-10T23:00:00Z",
       "Dictations from 2026-03-10 00:00 to 2026-03-11 00:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-03-29", "2026-03-29", "2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z",
       "Dictations from 2026-03-29 00:00 to 2026-03-30 00:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-10-25", "2026-10-25", "2026-10-24T22:00:00Z", "2026-10-25T23:00:00Z",
       "Dictations from 2026-10-25 00:00 to 2026-10-26 00:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-03-01", "2026-03-31", "2026-02-28T23:00:00Z", "2026-03-31T22:00:00Z",
       "Dictations from 2026-03-01 00:00 to 2026-04-01 00:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-03-10T09:30", nullptr, "2026-03-10T08:30:00Z", "",
       "Dictations from 2026-03-10 09:30 (Europe/Berlin):"},
      {"Europe/Berlin", nullptr, "2026-03-10", "", "2026-03-10T23:00:00Z",
       "Dictations before 2026-03-11 00:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-07-01T09:30:15", "2026-07-01T17:00:00", "2026-07-01T07:30:15Z",
       "2026-07-01T15:00:00Z",
       "Dictations from 2026-07-01 09:30:15 to 2026-07-01 17:00 (Europe/Berlin):"},
      // 02:00 to 03:00 is skipped: a bound in it is the jump, 03:00 CEST.
      {"Europe/Berlin", "2026-03-29T02:30", "2026-03-29T04:00", "2026-03-29T01:00:00Z",
       "2026-03-29T02:00:00Z",
       "Dictations from 2026-03-29 03:00 to 2026-03-29 04:00 (Europe/Berlin):"},
      // 02:00 to 03:00 is shown twice: a bound is its first showing, in CEST.
      {"Europe/Berlin", "2026-10-25T02:30", "2026-10-25T02:59:30", "2026-10-25T00:30:00Z",
       "2026-10-25T00:59:30Z",
       "Dictations from 2026-10-25 02:30 to 2026-10-25 02:59:30 (Europe/Berlin):"},
      // Instants are named back on the user's clock.
      {"Europe/Berlin", "2026-03-10T08:30:00Z", "2026-03-10T12:00+01:00", "2026-03-10T08:30:00Z",
       "2026-03-10T11:00:00Z",
       "Dictations from 2026-03-10 09:30 to 2026-03-10 12:00 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-03-10T08:30:45Z", "2026-03-10T23:59-05:45", "2026-03-10T08:30:45Z",
       "2026-03-11T05:44:00Z",
       "Dictations from 2026-03-10 09:30:45 to 2026-03-11 06:44 (Europe/Berlin):"},
      {"Europe/Berlin", "2026-03-28T23:30:00-00:00", "2026-03-29", "2026-03-28T23:30:00Z",
       "2026-03-29T22:00:00Z",
       "Dictations from 2026-03-29 00:30 to 2026-03-30 00:00 (Europe/Berlin):"},
      // America/New_York: EST (-05:00), EDT (-04:00) from 2026-03-08 to 2026-11-01.
      {"America/New_York", "2026-03-08", "2026-03-08", "2026-03-08T05:00:00Z",
       "2026-03-09T04:00:00Z",
       "Dictations from 2026-03-08 00:00 to 2026-03-09 00:00 (America/New_York):"},
      {"America/New_York", "2026-11-01", "2026-11-01", "2026-11-01T04:00:00Z",
       "2026-11-02T05:00:00Z",
       "Dictations from 2026-11-01 00:00 to 2026-11-02 00:00 (America/New_York):"},
      {"America/New_York", "2026-03-08T02:15", nullptr, "2026-03-08T07:00:00Z", "",
       "Dictations from 2026-03-08 03:00 (America/New_York):"},
      {"America/New_York", "2026-11-01T01:30", "2026-11-01T01:45:00", "2026-11-01T05:30:00Z",
       "2026-11-01T05:45:00Z",
       "Dictations from 2026-11-01 01:30 to 2026-11-01 01:45 (America/New_York):"},
      {"America/New_York", nullptr, "2026-01-15T09:00-05:00", "", "2026-01-15T14:00:00Z",
       "Dictations before 2026-01-15 09:00 (America/New_York):"},
      {"America/New_York", "2028-02-29", nullptr, "2028-02-29T05:00:00Z", "",
       "Dictations from 2028-02-29 00:00 (America/New_York):"},
      // Another name for the same zone reads the same, and is named as given.
      {"US/Eastern", "2026-11-01", "2026-11-01", "2026-11-01T04:00:00Z", "2026-11-02T05:00:00Z",
       "Dictations from 2026-11-01 00:00 to 2026-11-02 00:00 (US/Eastern):"},
      // Santiago's clocks skip midnight itself: that day starts at 01:00.
      {"America/Santiago", "2026-09-06", "2026-09-06", "2026-09-06T04:00:00Z",
       "2026-09-07T03:00:00Z",
       "Dictations from 2026-09-06 01:00 to 2026-09-07 00:00 (America/Santiago):"},
  };
  for (const auto& c : cases) {
    // A missing bound is printed as "-", since adding a null const char* to a std::string is
    // undefined behaviour.
    SCOPED_TRACE(std::string(c.zone) + " " + (c.since ? c.since : "-") + " " +
                 (c.until ? c.until : "-"));
    const TimeWindow window = timeWindow(windowArguments(c.since, c.until), zone(c.zone), 0);
    // An open end is an empty optional and is compared as empty text, so a bound that wrongly
    // appears fails as well as one that is wrong.
    EXPECT_EQ(window.since ? isoFormatter(window.since->instant) : "", c.from);
    EXPECT_EQ(window.until ? isoFormatter(window.until->instant) : "", c.to);
    EXPECT_EQ(windowHeading(window), c.heading);
  }
}

// The same word is given for both ends, so from and to span one whole local day.
struct DayWordCase {
  const char* zone;
  const char* now;  // in UTC
  const char* word;
  const char* from;  // the local day the word names, in UTC
  const char* to;
};

// Just after local midnight in Berlin UTC still has the day before; just
// before it in New York UTC already has the day after.
TEST(TimeWindow, TodayAndYesterdayAreTheUsersDaysAtNow) {
  // The day is picked on the local clock: 03:50Z on 9 March is 23:50 on the 8th in New York, so
  // "today" is the 8th, only 23 hours long. "yesterday" is the calendar day before, not 24 hours
  // less: for Berlin on 26 October it starts at 22:00Z on the 24th, 25 hours before today does.
  // Letter case doesn't matter.
  const std::vector<DayWordCase> cases = {
      {"Europe/Berlin", "2026-03-10T23:30:00Z", "today", "2026-03-10T23:00:00Z",
       "2026-03-11T23:00:00Z"},
      {"Europe/Berlin", "2026-03-10T23:30:00Z", "YESTERDAY", "2026-03-09T23:00:00Z",
       "2026-03-10T23:00:00Z"},
      {"Europe/Berlin", "2026-03-10T22:59:59Z", "Today", "2026-03-09T23:00:00Z",
       "2026-03-10T23:00:00Z"},
      {"Europe/Berlin", "2026-10-25T23:05:00Z", "yesterday", "2026-10-24T22:00:00Z",
       "2026-10-25T23:00:00Z"},
      {"Europe/Berlin", "2026-03-29T12:00:00Z", "tOdAy", "2026-03-28T23:00:00Z",
       "2026-03-29T22:00:00Z"},
      {"America/New_York", "2026-03-09T03:50:00Z", "today", "2026-03-08T05:00:00Z",
       "2026-03-09T04:00:00Z"},
      {"America/New_York", "2026-03-09T03:50:00Z", "yesterday", "2026-03-07T05:00:00Z",
       "2026-03-08T05:00:00Z"},
      {"America/New_York", "2026-11-02T05:10:00Z", "Yesterday", "2026-11-01T04:00:00Z",
       "2026-11-02T05:00:00Z"},
      {"America/New_York", "2026-11-02T05:10:00Z", "TODAY", "2026-11-02T05:00:00Z",
       "2026-11-03T05:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.now + " " + c.word);
    const TimeWindow window = timeWindow(windowArguments(c.word, c.word), zone(c.zone), utc(c.now));
    // Stops the test here if an end is open, because both optionals are dereferenced below.
    ASSERT_TRUE(window.since && window.until);
    EXPECT_EQ(isoFormatter(window.since->instant), c.from);
    EXPECT_EQ(isoFormatter(window.until->instant), c.to);
    // The bound keeps the word as the user typed it, capitals included, though it is matched
    // without regard to case.
    EXPECT_EQ(window.since->given, c.word);
  }
}

// Each form, whichever end it is given for, is refused with the same words.
TEST(TimeWindow, RefusesEveryOtherForm) {
  // Besides malformed text, the list has well-formed dates that don't exist: 2026-02-29 is
  // refused, while 2028-02-29 is accepted above because that year is a leap year. Blanks are not
  // trimmed, lower-case t and z don't count, and fractions of a second are refused. Numbers,
  // booleans, arrays and objects are refused too, not converted. An empty string is an error,
  // unlike null, which leaves the end open.
  const std::vector<json> bad = {
      "2026-13-01",
      "2026-00-10",
      "2026-02-30",
      "2026-02-29",
      "2026-04-31",
      "2026-03-00",
      "0000-01-01",
      "2026-3-1",
      "2026-03-1",
      "26-03-10",
      "20260310",
      "2026/03/10",
      "2026-03",
      "2026",
      "+2026-03-10",
      "\uFF12\uFF10\uFF12\uFF16-03-10",
      "",
      " ",
      "\t",
      " 2026-03-10",
      "2026-03-10 ",
      "2026-03-10\n",
      "March 2026",
      "10.03.2026",
      "2026-03-10 09:30",
      "2026-03-10t09:30",
      "2026-03-10T9:30",
      "2026-03-10T09",
      "2026-03-10T09:3",
      "2026-03-10T24:00",
      "2026-03-10T09:60",
      "2026-03-10T09:30:60",
      "2026-03-10T09:30:5",
      "2026-03-10T09:30:00.000Z",
      "2026-03-10T09:30z",
      "2026-03-10T09:30ZZ",
      "2026-03-10T09:30+0100",
      "2026-03-10T09:30+01",
      "2026-03-10T09:30+1:00",
      "2026-03-10T09:30+24:00",
      "2026-03-10T09:30+01:60",
      "2026-03-10T09:30 +01:00",
      "2026-03-10T09:30junk",
      "2026-03-10junk",
      "today ",
      "to day",
      "tomorrow",
      "now",
      "last week",
      20260310,
      1773100800,
      1773100800.5,
      true,
      json::array({"2026-03-10"}),
      json{{"date", "2026-03-10"}},
  };
  const UserZone berlin = zone("Europe/Berlin");
  const std::string forms =
      "must be a date (2026-03-10), a local time (2026-03-10T09:30), an instant "
      "(2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\".";
  for (const auto& value : bad) {
    // dump() keeps the quotes, so the string "20260310" and the number 20260310 can be told apart
    // in a failure.
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(complaintOf(json{{"since", value}}, berlin), "`since` " + forms);
    // since is valid here, so the complaint can only be about until and has to name it.
    EXPECT_EQ(complaintOf(json{{"until", value}, {"since", "2026-03-10"}}, berlin),
              "`until` " + forms);
  }
}

// A window must hold some time: days given the wrong way round meet end to
// start, and the same instant twice holds nothing either.
TEST(TimeWindow, SinceMustComeBeforeUntil) {
  const UserZone berlin = zone("Europe/Berlin");
  const std::string order = "`since` must come before `until`.";
  // Most of these pairs give the same instant twice. 2026-03-11 starts at the midnight where
  // 2026-03-10 ends, and 09:30 in Berlin in March, still at +01:00, is 08:30Z. So the comparison
  // must be made on the resolved instants, and equal ones are refused as well; the texts alone
  // would not show it.
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"2026-03-11", "2026-03-10"},
      {"2026-03-12", "2026-03-10"},
      {"today", "yesterday"},
      {"2026-03-10T09:30", "2026-03-10T09:29:59"},
      {"2026-03-10T09:30", "2026-03-10T08:30:00Z"},
      {"2026-03-11T00:00", "2026-03-10"},
      {"2026-03-29T02:30", "2026-03-29T03:00"},  // 02:30 is skipped: both are the jump
  };
  for (const auto& [since, until] : refused) {
    SCOPED_TRACE(std::string(since) + " " + until);
    EXPECT_EQ(complaintOf(windowArguments(since, until), berlin), order);
  }
  // One second is a window.
  EXPECT_EQ(complaintOf(windowArguments("2026-03-10T09:29:59", "2026-03-10T08:30:00Z"), berlin),
            "(accepted)");
  // A bad form is named before the order is looked at.
  EXPECT_EQ(complaintOf(windowArguments("2026-03-11", "2026-02-30"), berlin).substr(0, 7),
            "`until`");
}

// A missing key, a null value and null in place of the whole arguments object all mean no limit.
// The heading is then empty, because there is no window to name.
TEST(TimeWindow, MissingOrNullEndsAreOpen) {
  const UserZone berlin = zone("Europe/Berlin");
  for (const json& arguments :
       {json::object(), json{{"since", nullptr}, {"until", nullptr}}, json(nullptr)}) {
    SCOPED_TRACE(arguments.dump());
    const TimeWindow window = timeWindow(arguments, berlin, 0);
    EXPECT_FALSE(window.since || window.until);
    EXPECT_EQ(windowHeading(window), "");
  }
}

// An empty id stands for std::nullopt from namedZone, so the table can hold accepted and refused
// values alike.
struct ZoneNameCase {
  const char* tz;
  const char* id;  // empty: not a zone
};

// A leading colon is dropped, and of a path only what follows "zoneinfo/" counts, less a "posix/"
// in front. Names must match in case, so "europe/berlin" is refused. A POSIX rule such as
// "CET-1CEST,M3.5.0,M10.5.0/3" spells out offsets and changes but names no zone, and
// "/etc/localtime" holds no name in its path.
TEST(UserZone, NamedAsTzNamesIt) {
  const std::vector<ZoneNameCase> cases = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {":/usr/share/zoneinfo/America/New_York", "America/New_York"},
      {"/usr/share/zoneinfo/posix/Europe/Berlin", "Europe/Berlin"},
      {"/var/db/timezone/zoneinfo/Europe/Berlin", "Europe/Berlin"},
      {"US/Eastern", "US/Eastern"},
      {"UTC", "UTC"},
      {"Etc/GMT-2", "Etc/GMT-2"},
      {"", ""},
      {":", ""},
      {"Foo/Bar", ""},
      {"europe/berlin", ""},
      {"GMT+5", ""},  // ICU's sign is POSIX's turned round
      {"CET-1CEST,M3.5.0,M10.5.0/3", ""},
      {"Etc/Unknown", ""},
      {"/etc/localtime", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    const auto found = namedZone(c.tz);
    EXPECT_EQ(found ? found->id : "", c.id);
    if (found) {
      EXPECT_NE(found->zone, nullptr);
    }
  }
}

// A TZ that names no zone gives the system's, and that has a name to show.
TEST(UserZone, FallsBackToTheSystemsZone) {
  // A TZ that names a zone wins, whatever the system's zone is.
  EXPECT_EQ(userZone("Europe/Berlin").id, "Europe/Berlin");
  EXPECT_EQ(userZone(":America/New_York").id, "America/New_York");
  // std::nullopt stands for no TZ at all. The result depends on the machine, so it becomes the
  // yardstick for the rows below.
  const UserZone system = userZone(std::nullopt);
  ASSERT_NE(system.zone, nullptr);
  // The fallback's id must itself be a name that namedZone accepts, or the name shown to the user
  // could not be given back as a zone.
  EXPECT_TRUE(namedZone(system.id).has_value()) << system.id;
  for (const char* tz : {"Foo/Bar", "", ":/etc/localtime", "CET-1CEST,M3.5.0,M10.5.0/3", "GMT+5"}) {
    SCOPED_TRACE(tz);
    EXPECT_EQ(userZone(tz).id, system.id);
  }
}

// The phrase has to state both clocks, because days are read in the user's zone while the headers
// of dictations print UTC.
TEST(UserZone, PhraseForTheToolDescriptions) {
  EXPECT_EQ(zonePhrase(zone("Europe/Berlin")),
            "days in the user's time zone, Europe/Berlin; headers show UTC");
}

}  // namespace
