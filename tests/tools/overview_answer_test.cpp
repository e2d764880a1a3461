/*
 * Checks the text built from a period's figures, and the calendar arithmetic that cuts a period
 * into buckets, days and hours. The text tests hand overviewAnswer a filled OverviewFigures and
 * compare the whole answer, or its size and line labels when the input is oversized. The calendar
 * tests go through a UserZone looked up by name, since the same instant belongs to different dates
 * and hours in different zones. Instants are seconds since the Unix epoch, held as doubles.
 */
#include "tools/overview_answer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/period_buckets.h"
#include "tools/time_window.h"

using namespace parlino;

namespace {

OverviewFigures week() {
  OverviewFigures figures;
  figures.period = "2026-11-02 to 2026-11-08 (Europe/Berlin)";
  figures.dictations = 212;
  figures.words = 9840;
  figures.minutes = 71;
  figures.firstAt = "2026-11-02T07:12:09Z";
  figures.firstId = "8C1F";
  figures.lastAt = "2026-11-08T21:40:55Z";
  figures.lastId = "77AB";
  // The apps are not in the order of the answer, which ranks them by count (Slack 96 first) and
  // prints the empty name as "(no app)".
  figures.apps = {{"Notes", 40}, {"", 15}, {"Slack", 96}, {"Mail", 61}};
  figures.bucketUnit = "day";
  figures.buckets = {{"2026-11-02", 31}, {"2026-11-03", 44}};
  figures.hours[9] = 38;
  figures.hours[14] = 30;
  figures.hours[10] = 27;
  // Hours 8 and 10 tie at 27 for the third and last place; the earlier one is shown, so 10:00 is
  // missing from the expected line.
  figures.hours[8] = 27;
  figures.standout = {{"migration", 23}, {"Northwind", 17}};
  // Equal to the dictations, so the answer has no line about a sample; the next case lowers it
  // relative to them and gets one.
  figures.sampled = 212;
  return figures;
}

}  // namespace

TEST(OverviewAnswer, LinesInOrder) {
  const struct {
    const char* name;
    OverviewFigures figures;
    std::string expected;
  } cases[] = {
      {"a week", week(),
       "Period: 2026-11-02 to 2026-11-08 (Europe/Berlin)\n"
       "Dictations: 212 \u00B7 words: 9840 \u00B7 minutes spoken: 71\n"
       "First: 2026-11-02T07:12:09Z (id 8C1F) \u00B7 last: 2026-11-08T21:40:55Z (id 77AB)\n"
       "Apps: Slack 96 \u00B7 Mail 61 \u00B7 Notes 40 \u00B7 (no app) 15\n"
       "By day: 2026-11-02 31 \u00B7 2026-11-03 44\n"
       "Busiest hours: 09:00 38 \u00B7 14:00 30 \u00B7 08:00 27\n"
       "Words that stand out: migration 23 \u00B7 Northwind 17"},
      {"a sample, eleven apps, no words",
       [] {
         OverviewFigures figures = week();
         figures.dictations = 328114;
         figures.sampled = 30000;
         // With no words the whole "Words that stand out" line goes, label included.
         figures.standout.clear();
         figures.apps.clear();
         // Counts run from 20 down to 10. Ten apps are named, App0 to App9; App10 with 10 and the
         // unnamed app with 1 are summed as "others 11".
         for (int i = 0; i < 11; ++i) figures.apps.push_back({"App" + std::to_string(i), 20 - i});
         figures.apps.push_back({"", 1});
         return figures;
       }(),
       "Period: 2026-11-02 to 2026-11-08 (Europe/Berlin)\n"
       "Dictations: 328114 \u00B7 words: 9840 \u00B7 minutes spoken: 71\n"
       "First: 2026-11-02T07:12:09Z (id 8C1F) \u00B7 last: 2026-11-08T21:40:55Z (id 77AB)\n"
       "Apps: App0 20 \u00B7 App1 19 \u00B7 App2 18 \u00B7 App3 17 \u00B7 App4 16 \u00B7 App5 15 "
       "\u00B7 App6 14 \u00B7 App7 13 \u00B7 App8 12 \u00B7 App9 11 \u00B7 others 11\n"
       "By day: 2026-11-02 31 \u00B7 2026-11-03 44\n"
       "Busiest hours: 09:00 38 \u00B7 14:00 30 \u00B7 08:00 27\n"
       "Apps, hours and words from an even sample of 30000 of 328114 dictations."},
      {"nothing in it",
       [] {
         // Only the period is set; the answer then stops after two lines, with no empty labels.
         OverviewFigures figures;
         figures.period = "from 2030-01-01 (UTC)";
         return figures;
       }(),
       "Period: from 2030-01-01 (UTC)\nNo dictations found."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overviewAnswer(c.figures), c.expected) << c.name;
  }
}

// Nearly every list and several single values are far too long at once, so a line that took all
// the room would push later labels out of the answer.
TEST(OverviewAnswer, NeverLongerThanItsBound) {
  OverviewFigures figures = week();
  const std::string huge(20000, 'x');
  figures.period = huge;
  figures.firstId = huge;
  // These counts stay below Notes 40, so the short names still lead the line and the huge ones
  // follow.
  for (int i = 0; i < 20; ++i) figures.apps.push_back({"\u00E9" + huge, i});
  figures.buckets.clear();
  // 9998 buckets, while the unit stays "day": the line looked for below therefore starts with "By
  // day: 1 0".
  for (int year = 1; year < 9999; ++year) figures.buckets.push_back({std::to_string(year), 0});
  for (int i = 0; i < 15; ++i) figures.standout.push_back({huge, 3});
  figures.sampled = 1;
  const std::string answer = overviewAnswer(figures);
  EXPECT_LE(answer.size(), kOverviewBytes);
  // Each line keeps its label and ends where an item would not fit.
  for (const char* label :
       {"Period: ", "\nDictations: 212", "\nFirst: ", "\nApps: ", "\nBy day: 1 0",
        "\nBusiest hours: 09:00 38",
        "\nWords that stand out: ", "\nApps, hours and words from an even sample of 1 of 212"}) {
    EXPECT_NE(answer.find(label), std::string::npos) << label;
  }
  // A list cut short ends in an ellipsis after the separator, so a reader can tell that items are
  // missing.
  EXPECT_NE(answer.find("\u00B7 \u2026\n"), std::string::npos);
}

TEST(PeriodBuckets, UnitAndLabelsFollowTheLengthOnTheUsersCalendar) {
  const UserZone berlin = *namedZone("Europe/Berlin");
  const auto at = [&](int y, unsigned m, unsigned d) {
    return localDayStart(std::chrono::year{y} / m / d, berlin);
  };
  // The rows sit on both sides of each change of unit: 31 days stay days and 32 become weeks, 26
  // calendar weeks stay weeks and a 27th makes months, 60 months stay months and a 61st makes
  // years. Weeks start on Monday, so a period from Sunday 2026-03-01 gets its first label from
  // 2026-02-23.
  const struct {
    double first, last;
    const char* unit;
    size_t count;
    const char* firstLabel;
    const char* lastLabel;
  } cases[] = {
      {at(2026, 3, 1), at(2026, 3, 31) + 3600, "day", 31, "2026-03-01", "2026-03-31"},
      {at(2026, 3, 1), at(2026, 4, 1), "week", 6, "2026-02-23", "2026-03-30"},
      {at(2026, 1, 1), at(2026, 6, 28), "week", 26, "2025-12-29", "2026-06-22"},
      {at(2026, 1, 1), at(2026, 7, 1), "month", 7, "2026-01", "2026-07"},
      {at(2021, 1, 1), at(2025, 12, 31), "month", 60, "2021-01", "2025-12"},
      {at(2021, 1, 1), at(2026, 1, 1), "year", 6, "2021", "2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLabel);
    const PeriodBuckets buckets = periodBuckets(c.first, c.last, berlin);
    EXPECT_EQ(buckets.unit, c.unit);
    ASSERT_EQ(buckets.labels.size(), c.count);
    // Bucket i runs from edges[i] up to edges[i + 1], hence one edge more than labels. The last
    // edge lies strictly after the last instant, so that instant still falls in a bucket.
    ASSERT_EQ(buckets.edges.size(), c.count + 1);
    EXPECT_EQ(buckets.labels.front(), c.firstLabel);
    EXPECT_EQ(buckets.labels.back(), c.lastLabel);
    EXPECT_LE(buckets.edges.front(), c.first);
    EXPECT_GT(buckets.edges.back(), c.last);
  }
  // The day the clocks go forward is 23 hours long, the day they go back 25.
  const PeriodBuckets march = periodBuckets(at(2026, 3, 29), at(2026, 3, 29), berlin);
  // The same instant as first and last still gives one whole day. Its edges are local midnights,
  // not steps of 86400 seconds: 82800 apart here, 90000 in October.
  EXPECT_EQ(march.edges[1] - march.edges[0], 23 * 3600);
  const PeriodBuckets october = periodBuckets(at(2026, 10, 25), at(2026, 10, 25), berlin);
  EXPECT_EQ(october.edges[1] - october.edges[0], 25 * 3600);
}

TEST(PeriodBuckets, ADayIsTheCalendarsDay) {
  // Builds the instant from a UTC date and seconds, without the zone under test.
  const auto utc = [](int y, unsigned m, unsigned d, int seconds) {
    return static_cast<double>(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{y} / m / d}}
            .time_since_epoch()
            .count() +
        seconds);
  };
  const struct {
    const char* zone;
    double instant;
  } cases[] = {
      // The night the clocks go forward (01:00Z) and back (01:00Z), either side.
      {"Europe/Berlin", utc(2026, 3, 28, 22 * 3600 + 59 * 60 + 59)},
      {"Europe/Berlin", utc(2026, 3, 28, 23 * 3600)},
      {"Europe/Berlin", utc(2026, 3, 29, 3600)},
      {"Europe/Berlin", utc(2026, 3, 29, 22 * 3600 - 1)},
      {"Europe/Berlin", utc(2026, 3, 29, 22 * 3600)},
      {"Europe/Berlin", utc(2026, 10, 25, 30 * 60)},
      {"Europe/Berlin", utc(2026, 10, 25, 3600 + 30 * 60)},
      {"Europe/Berlin", utc(2026, 10, 25, 23 * 3600 - 1)},
      {"Europe/Berlin", utc(2026, 10, 25, 23 * 3600)},
      // Clocks that moved at midnight itself, and by a quarter of an hour.
      {"America/Havana", utc(2026, 3, 8, 5 * 3600 + 30 * 60)},
      {"America/Santiago", utc(2026, 4, 5, 3 * 3600 + 30 * 60)},
      {"Asia/Kathmandu", utc(2026, 6, 1, 18 * 3600 + 14 * 60)},
      {"Asia/Kathmandu", utc(2026, 6, 1, 18 * 3600 + 15 * 60)},
      // An offset of minutes and seconds, and the day it ended.
      {"Europe/Amsterdam", utc(1930, 1, 1, 12 * 3600)},
      {"Africa/Monrovia", utc(1972, 1, 7, 0)},
      {"UTC", utc(2026, 1, 1, 0)},
  };
  // Kathmandu, at 5:45 ahead, shows the boundary: 18:14Z is 23:59 on June 1, and 18:15Z is already
  // midnight of June 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.instant));
    const UserZone zone = *namedZone(c.zone);
    const auto date = localDate(c.instant, zone);
    const LocalDay day = calendarDay(c.instant, zone);
    EXPECT_EQ(day.start, localDayStart(date, zone));
    // The end is the start of the next date, found by calendar rather than by adding 24 hours;
    // going through sys_days carries over the end of a month.
    EXPECT_EQ(day.end, localDayStart(std::chrono::year_month_day{std::chrono::sys_days{date} +
                                                                 std::chrono::days{1}},
                                     zone));
    // The start belongs to the day and the end does not: 23:00Z on March 28 is midnight in Berlin
    // and opens March 29.
    EXPECT_LE(day.start, c.instant);
    EXPECT_GT(day.end, c.instant);
  }
}

TEST(LocalHours, CountOnTheUsersClock) {
  const UserZone berlin = *namedZone("Europe/Berlin");
  // 08:30Z in winter is 09:30 in Berlin, in summer 10:30; 23:10Z is past midnight.
  const auto hours = localHours({1767256200.0, 1782894600.0, 1767309000.0}, berlin);
  // The index is the local hour and the date is dropped, so instants months apart are counted in
  // one array.
  EXPECT_EQ(hours[9], 1);
  EXPECT_EQ(hours[10], 1);
  EXPECT_EQ(hours[0], 1);
}
