// `since` and `until` on the user's calendar, answered through the real
// binary in two time zones, across the days their clocks change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// Each row a second either side of a local midnight: Berlin's 23-hour
// 2026-03-29 runs from 2026-03-28T23:00Z to 2026-03-29T22:00Z, New York's
// 23-hour 2026-03-08 from 05:00Z to 04:00Z the next day. LATE was dictated on
// Berlin's day but imported last, so it has the largest seq.
const char* kRows =
    "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) VALUES "
    "('N0', unixepoch('2026-03-08 04:59:59'), 'Note before the day.', 'Notes', 1, 'done'),"
    "('N1', unixepoch('2026-03-08 05:00:00'), 'Note at the start.', 'Notes', 1, 'done'),"
    "('N2', unixepoch('2026-03-09 03:59:59'), 'Note at the end.', 'Mail', 1, 'done'),"
    "('N3', unixepoch('2026-03-09 04:00:00'), 'Note the day after.', 'Notes', 1, 'done'),"
    "('B0', unixepoch('2026-03-28 22:59:59'), 'Note before the day.', 'Notes', 1, 'done'),"
    "('B1', unixepoch('2026-03-28 23:00:00'), 'Note at the start.', 'Notes', 1, 'done'),"
    "('B2', unixepoch('2026-03-29 21:59:59'), 'Note at the end.', 'Mail', 1, 'done'),"
    "('B3', unixepoch('2026-03-29 22:00:00'), 'Note the day after.', 'Notes', 1, 'done'),"
    "('LATE', unixepoch('2026-03-29 12:00:00'), 'Note imported late.', 'Mail', 1, 'done');";

// Builds one library for the whole suite and asks it from different time zones. The tests only
// query it, so they can share the rows in whatever order they run.
class Windows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The rows go in on top of the bare schema in the order written, which puts LATE last although
    // its time lies between B1 and B2. The times are read as UTC, so the stored values do not
    // depend on the zone of the machine.
    runSql(buildLibrary(dir_->path(), {"schema.sql"}), kRows);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Starts a new server for each question, because the zone is handed over in the process
  // environment. The same file can so be read as Berlin and as New York.
  static ToolText call(const std::string& zone, const std::string& tool, const json& arguments) {
    RunOptions options;
    options.environment = {{"PARLINO_DATA_DIR", dir_->path()}, {"TZ", zone}};
    const ServerRun run = runServer(toolCallRequest(1, tool, arguments) + "\n", options);
    const auto parsed = answers(run.out);
    // The ASSERT macros need a function returning void, so a wrong number of answers is recorded
    // as a failure by hand and an empty result goes back to the caller.
    if (parsed.size() != 1) {
      ADD_FAILURE() << run.out << run.err;
      return {};
    }
    return toolText(parsed[0]);
  }

  static inline TempDir* dir_ = nullptr;
};

// A date as `until` takes in that whole day, so the window line shows the next midnight. A time or
// an instant as `until` is itself left out: 23:59:59 in Berlin is 21:59:59Z, exactly B2's second,
// and B2 drops out. On New York's 2026-03-29, which starts at 04:00Z, B1 is still on the evening
// before while B3 is in. LATE leads wherever it appears, since order follows import and not time.
TEST_F(Windows, DaysAndTimesOnTheUsersCalendar) {
  using Ids = std::vector<std::string>;
  const std::string berlin = "Europe/Berlin";
  const std::string newYork = "America/New_York";
  const struct {
    const char* question;
    std::string zone;
    json arguments;  // recent_dictations, and search_dictations with "note"
    std::string window;
    Ids expected;
  } cases[] = {
      {"Berlin's short day, the late import first",
       berlin,
       {{"since", "2026-03-29"}, {"until", "2026-03-29"}},
       "Dictations from 2026-03-29 00:00 to 2026-03-30 00:00 (Europe/Berlin):",
       {"LATE", "B2", "B1"}},
      {"the same day in New York is another",
       newYork,
       {{"since", "2026-03-29"}, {"until", "2026-03-29"}},
       "Dictations from 2026-03-29 00:00 to 2026-03-30 00:00 (America/New_York):",
       {"LATE", "B3", "B2"}},
      {"New York's short day",
       newYork,
       {{"since", "2026-03-08"}, {"until", "2026-03-08"}},
       "Dictations from 2026-03-08 00:00 to 2026-03-09 00:00 (America/New_York):",
       {"N2", "N1"}},
      {"from a day on",
       berlin,
       {{"since", "2026-03-29"}},
       "Dictations from 2026-03-29 00:00 (Europe/Berlin):",
       {"LATE", "B3", "B2", "B1"}},
      {"before a day",
       newYork,
       {{"until", "2026-03-07"}},
       "Dictations before 2026-03-08 00:00 (America/New_York):",
       {"N0"}},
      {"local times, the end not included",
       berlin,
       {{"since", "2026-03-29T00:00"}, {"until", "2026-03-29T23:59:59"}},
       "Dictations from 2026-03-29 00:00 to 2026-03-29 23:59:59 (Europe/Berlin):",
       {"LATE", "B1"}},
      {"instants, whatever the zone",
       newYork,
       {{"since", "2026-03-28T23:00:00Z"}, {"until", "2026-03-29T23:59:59+02:00"}},
       "Dictations from 2026-03-28 19:00 to 2026-03-29 17:59:59 (America/New_York):",
       {"LATE", "B1"}},
      {"with an app and a page",
       berlin,
       {{"since", "2026-03-29"}, {"until", "2026-03-29"}, {"app", "mail"}, {"before", "LATE"}},
       "Dictations from 2026-03-29 00:00 to 2026-03-30 00:00 (Europe/Berlin):",
       {"B2"}},
      {"with days, which end long before now",
       berlin,
       {{"since", "2026-03-29"}, {"days", 7}},
       "Dictations from 2026-03-29 00:00 (Europe/Berlin):",
       {}},
      {"a window nothing is in",
       berlin,
       {{"since", "2025-01-01"}, {"until", "2025-12-31"}},
       "Dictations from 2025-01-01 00:00 to 2026-01-01 00:00 (Europe/Berlin):",
       {}},
  };
  for (const auto& c : cases) {
    // Both tools must give the same window line and records. Each row's text contains \"Note\", so
    // the query added for search filters nothing out.
    for (const char* tool : {"recent_dictations", "search_dictations"}) {
      SCOPED_TRACE(std::string(c.question) + ", " + tool);
      json arguments = c.arguments;
      if (std::string(tool) == "search_dictations") arguments["query"] = "note";
      const ToolText result = call(c.zone, tool, arguments);
      ASSERT_FALSE(result.isError) << result.text;
      // The window line comes first, ahead of the records, and is printed even when nothing was
      // found.
      EXPECT_EQ(result.text.substr(0, result.text.find('\n')), c.window);
      if (c.expected.empty()) {
        EXPECT_EQ(result.text, c.window + "\nNo dictations found.");
      } else {
        EXPECT_EQ(idsOf(result.text), c.expected) << result.text;
      }
    }
  }
}

// A bad bound is an error, whatever its type, and is not quietly dropped the way an unusable
// `days` is. Dates must exist and be padded: 2026-02-30 and 2026-3-1 both fail. The complaint
// names the argument at fault.
TEST_F(Windows, OtherFormsAreRefusedNamingTheAcceptedOnes) {
  const auto complaint = [](const std::string& name) {
    return "`" + name +
           "` must be a date (2026-03-10), a local time (2026-03-10T09:30), an instant "
           "(2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\".";
  };
  const json bad[] = {"March 2026", "2026-13-01", "2026-02-30", "", "2026-3-1", "tomorrow", 5};
  for (const char* tool : {"recent_dictations", "search_dictations"}) {
    for (const char* name : {"since", "until"}) {
      for (const json& value : bad) {
        SCOPED_TRACE(std::string(tool) + " " + name + " " + value.dump());
        json arguments = {{name, value}};
        if (std::string(tool) == "search_dictations") arguments["query"] = "note";
        const ToolText result = call("Europe/Berlin", tool, arguments);
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, complaint(name));
      }
    }
    // Neighbouring days are the tightest reversed case: `until` 2026-03-29 ends at midnight on the
    // 30th, the very moment `since` begins. A window of no length is therefore refused too.
    const ToolText reversed =
        call("Europe/Berlin", tool,
             {{"query", "note"}, {"since", "2026-03-30"}, {"until", "2026-03-29"}});
    EXPECT_TRUE(reversed.isError);
    EXPECT_EQ(reversed.text, "`since` must come before `until`.");
  }
}

}  // namespace
