// The four tools as a client meets them: requests through the real binary,
// answers compared as the exact text the assistant reads.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// Runs several tool calls in one server run; one result per call.
std::vector<ToolText> callsOn(const std::string& dataDirectory,
                              const std::vector<std::pair<std::string, json>>& calls) {
  // All calls go to one server process as one block of input, each using its index as the request
  // id. Answers are collected in the order the server prints them, so callers can match results[i]
  // to calls[i].
  std::string input;
  for (size_t i = 0; i < calls.size(); ++i) {
    input += toolCallRequest(static_cast<int>(i), calls[i].first, calls[i].second);
  }
  const ServerRun run = runServerOn(dataDirectory, input);
  EXPECT_EQ(run.exitStatus, 0);
  std::vector<ToolText> results;
  for (const auto& answer : answers(run.out)) results.push_back(toolText(answer));
  EXPECT_EQ(results.size(), calls.size()) << run.out;
  // A count mismatch is only an EXPECT, so the run goes on after it. Resizing gives callers
  // exactly one entry per call: they can index by call number even when answers are short, and an
  // absent answer shows up as a text mismatch instead of a read past the end.
  results.resize(calls.size());
  return results;
}

// Each test here reads the same prebuilt library through the static dir_, so no test may write to
// it: a changed row would alter the exact texts the others expect. call() starts from an empty
// argument object unless it is given one.
class ToolsOnSharedLibrary : public SharedLibraryTest {
 protected:
  static ToolText call(const std::string& name, const json& arguments = json::object()) {
    return callOn(dir_->path(), name, arguments);
  }
};

// The exact form of a record: a bracketed header with UTC time, app and id parted by middle dots,
// then the text on the next line. Records in a list are joined by one blank line.
const std::string kFlight =
    "[2025-01-31T14:05:09Z \u00B7 Mail \u00B7 id 8C1F]\nBook the flight for Monday.";
// Without an app the header drops that field and its separator, instead of leaving a gap between
// two dots.
const std::string kDentist = "[2025-01-30T08:00:00Z \u00B7 id 77AB]\nCall the dentist.";
const std::string kRelease =
    "[2025-02-01T08:53:20Z \u00B7 Slack \u00B7 id D1E5]\nDeployment of the Friday release went "
    "fine.";
// Its header shows 2020, yet the recent list below puts it ahead of kRelease from 2025. The order
// called newest first therefore does not follow the printed time, and sorting by that time would
// break the list.
const std::string kCafe =
    "[2020-09-13T12:26:40Z \u00B7 Notes \u00B7 id OLD1]\nImported note about the caf\u00E9 on Rue "
    "Cler.";
const std::string kRawOnly =
    "[2025-02-01T14:26:40Z \u00B7 Notes \u00B7 id EMP7]\nraw only transcript about deploys";

// Blanks around the query are dropped, U+3000 included, and case does not count. "deploy" finds
// both "deploys" and "Deployment", so a word also matches longer forms. A query of mere
// punctuation is still a query: it finds nothing, but is no error.
TEST_F(ToolsOnSharedLibrary, SearchFindsTrimmedWordsNewestFirst) {
  const struct {
    json query;
    std::string expected;
  } cases[] = {
      {"flight", kFlight},
      {"  \tbook FLIGHT\r\n\u3000", kFlight},
      {"deploy", kRawOnly + "\n\n" + kRelease},
      {"caf\u00E9", kCafe},
      {"?!", "No dictations found."},
      {"nothing like this", "No dictations found."},
      {"halfway", "No dictations found."},  // only in a dictation that did not finish
  };
  for (const auto& [query, expected] : cases) {
    const ToolText result = call("search_dictations", {{"query", query}});
    EXPECT_FALSE(result.isError) << query;
    EXPECT_EQ(result.text, expected) << query;
  }
}

// Absent, empty, blank, wrongly typed and wrongly capitalised queries all end in the same message.
// The blank case mixes in U+2028, U+0085 and U+3000, so trimming ASCII blanks alone would let it
// through as a search.
TEST_F(ToolsOnSharedLibrary, SearchWithoutUsableQueryIsAnError) {
  for (const json& arguments :
       {json::object(), json{{"query", ""}}, json{{"query", " \n\t\u2028\u0085\u3000 "}},
        json{{"query", 42}}, json{{"query", nullptr}}, json{{"query", json::array({"flight"})}},
        json{{"Query", "flight"}}}) {
    const ToolText result = call("search_dictations", arguments);
    EXPECT_TRUE(result.isError) << arguments;
    EXPECT_EQ(result.text, "`query` is required.") << arguments;
  }
}

// Five finished dictations exist, fewer than the default limit of 10, so a call without arguments
// shows them all. FA11, which did not finish, must not appear.
TEST_F(ToolsOnSharedLibrary, RecentListsFinishedDictationsNewestFirst) {
  const std::string all =
      kRawOnly + "\n\n" + kCafe + "\n\n" + kRelease + "\n\n" + kDentist + "\n\n" + kFlight;
  EXPECT_EQ(call("recent_dictations").text, all);
  EXPECT_EQ(call("recent_dictations", {{"limit", 2}}).text, kRawOnly + "\n\n" + kCafe);
  EXPECT_FALSE(call("recent_dictations").isError);
}

// Lookup by id ignores case: "8c1f" gives the record whose header reads 8C1F. It also reaches
// FA11, the unfinished dictation that search and the recent list leave out.
TEST_F(ToolsOnSharedLibrary, GetDictationShowsRawTranscriptOnlyWhenItDiffers) {
  const struct {
    const char* id;
    std::string expected;
  } cases[] = {
      {"8C1F", kFlight + "\n\nRaw transcript:\num book the the flight for monday"},
      {"8c1f", kFlight + "\n\nRaw transcript:\num book the the flight for monday"},
      {"77AB", kDentist},  // raw transcript equal to the text
      {"OLD1", kCafe},     // raw transcript equal under canonical equivalence
      {"D1E5", kRelease},  // no raw transcript at all
      {"EMP7", kRawOnly},  // the text is the raw transcript
      {"FA11",
       "[2025-02-01T11:40:00Z \u00B7 Terminal \u00B7 id FA11]\nDeploy script failed halfway."},
  };
  for (const auto& [id, expected] : cases) {
    const ToolText result = call("get_dictation", {{"id", id}});
    EXPECT_FALSE(result.isError) << id;
    EXPECT_EQ(result.text, expected) << id;
  }
}

// Unlike a query, an id is not trimmed: " 8C1F " misses the stored 8C1F, and three blanks count as
// an id that was sent. An id that matches nothing is an ordinary answer echoing it byte for byte;
// only an absent, empty or non-string id is an error.
TEST_F(ToolsOnSharedLibrary, GetDictationTakesTheIdAsSent) {
  const struct {
    json arguments;
    std::string expected;
    bool isError;
  } cases[] = {
      {json::object(), "`id` is required.", true},
      {{{"id", ""}}, "`id` is required.", true},
      {{{"id", 42}}, "`id` is required.", true},
      {{{"id", nullptr}}, "`id` is required.", true},
      {{{"ID", "8C1F"}}, "`id` is required.", true},
      {{{"id", " 8C1F "}}, "No dictation with id  8C1F .", false},
      {{{"id", "   "}}, "No dictation with id    .", false},
      {{{"id", "nope"}}, "No dictation with id nope.", false},
      {{{"id", "caf\u00E9 \u6771\u4EAC"}}, "No dictation with id caf\u00E9 \u6771\u4EAC.", false},
  };
  for (const auto& [arguments, expected, isError] : cases) {
    const ToolText result = call("get_dictation", arguments);
    EXPECT_EQ(result.isError, isError) << arguments;
    EXPECT_EQ(result.text, expected) << arguments;
  }
}

TEST_F(ToolsOnSharedLibrary, ListDictionaryIgnoresArguments) {
  // Entries are sorted without regard to case, so Banana stands between apple and cherry. apple
  // keeps its arrow and a trailing blank with nothing after it, while cherry has no arrow at all;
  // trimming the lines would blur that difference.
  const std::string expected =
      "apple \u2192 \nBanana \u2192 banana split\ncherry\ngonna \u2192 going to\nKubernetes";
  for (const json& arguments : {json::object(), json{{"limit", 1}, {"query", "apple"}}}) {
    const ToolText result = call("list_dictionary", arguments);
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(result.text, expected);
  }
}

TEST_F(ToolsOnSharedLibrary, UnknownToolNamesAreErrors) {
  // Tool names are matched exactly: other capitals or one trailing blank make a name unknown, even
  // with arguments that would otherwise be good. The message repeats the name as sent, which is
  // why one expected text has a blank before its full stop.
  const auto results = callsOn(dir_->path(), {{"Search_Dictations", {{"query", "flight"}}},
                                              {"search_dictations ", {{"query", "flight"}}},
                                              {"", json::object()},
                                              {"delete_dictation", {{"id", "8C1F"}}}});
  const char* expected[] = {"Unknown tool Search_Dictations.", "Unknown tool search_dictations .",
                            "Unknown tool .", "Unknown tool delete_dictation."};
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(results[i].isError) << expected[i];
    EXPECT_EQ(results[i].text, expected[i]);
  }
}

TEST_F(ToolsOnSharedLibrary, ArgumentsThatAreNoObjectCountAsNone) {
  // The first call sends a string as its arguments. In the second, {1, 2} becomes a JSON array,
  // since its elements are not key and value pairs. Both are treated like an empty object, so
  // search misses its query while the recent list falls back to its defaults.
  const ServerRun run = runServerOn(
      dir_->path(),
      request(1, "tools/call", {{"name", "search_dictations"}, {"arguments", "flight"}}) +
          request(2, "tools/call", {{"name", "recent_dictations"}, {"arguments", {1, 2}}}) +
          R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_dictionary"}})"
          "\n" +
          request(3, "tools/call", {{"name", "list_dictionary"}}));
  const auto parsed = answers(run.out);
  ASSERT_EQ(parsed.size(), 3u) << run.out;  // the call without an id gets no answer
  EXPECT_EQ(toolText(parsed[0]).text, "`query` is required.");
  EXPECT_EQ(idsOf(toolText(parsed[1]).text),
            (std::vector<std::string>{"EMP7", "OLD1", "D1E5", "77AB", "8C1F"}));
  // Id 3 in third place shows that the call left unanswered was the one without an id, and that
  // the server went on to the request after it.
  EXPECT_EQ(parsed[2]["id"], 3);
  EXPECT_FALSE(toolText(parsed[2]).isError);
}

// With only the schema loaded the dictionary has no entries. The answer is then a sentence, not an
// empty text, and not an error.
TEST(ListDictionary, EmptyDictionaryIsAnOrdinaryResult) {
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql"});
  const ToolText result = callOn(dir.path(), "list_dictionary");
  EXPECT_FALSE(result.isError);
  EXPECT_EQ(result.text, "The personal dictionary is empty.");
}

// A numeric limit loses its fraction and is then held between 1 and 50: 7.9 gives 7, -0.5 becomes
// 0 and then 1, and 51 gives 50. Values beyond 64 bits end at the nearer bound. Anything that is
// not a number counts as not sent and gives the default of 10.
TEST(Limit, BoundsAreSeenInTheNumberOfRecords) {
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql", "sixty_dictations.sql"});
  const struct {
    json limit;  // null: no limit sent
    size_t count;
  } cases[] = {
      {nullptr, 10},
      {1, 1},
      {0, 1},
      {-5, 1},
      {7.9, 7},
      {-0.5, 1},
      {50, 50},
      {51, 50},
      {200, 50},
      {1e30, 50},
      {-1e30, 1},
      {json::parse("18446744073709551615"), 50},
      {json::parse("-9223372036854775808"), 1},
      {"5", 10},
      {true, 10},
      {json::array({5}), 10},
  };
  std::vector<std::pair<std::string, json>> calls;
  for (const auto& [limit, count] : cases) {
    json recent = json::object();
    json search = {{"query", "standup"}};
    // In the table null means leaving the key out, so it is never sent as a JSON null. Both tools
    // get the same limit, as they must share the same bounds.
    if (!limit.is_null()) recent["limit"] = search["limit"] = limit;
    calls.emplace_back("recent_dictations", recent);
    calls.emplace_back("search_dictations", search);
  }
  const auto results = callsOn(dir.path(), calls);
  for (size_t i = 0; i < results.size(); ++i) {
    // Each case made two calls, recent at the even index and search at the odd one, so results 8
    // and 9 both belong to case 4, the limit 7.9.
    const auto& [limit, count] = cases[i / 2];
    const auto ids = idsOf(results[i].text);
    EXPECT_EQ(ids.size(), count) << calls[i].first << " limit " << limit;
    // The newest finished dictation always comes first (N64 is unfinished).
    if (!ids.empty()) {
      EXPECT_EQ(ids.front(), "N63") << calls[i].first << " limit " << limit;
    }
  }
  // Index 16 is the recent call of case 8, the limit 200. A row added above that case shifts it,
  // and the 8 has to move along.
  EXPECT_EQ(idsOf(results[2 * 8].text).back(), "N11");  // limit 200: the 50 newest
}

// The filter keeps what was created after now minus the given days. F3 lies ahead of now, so 0 and
// -2 still keep it and -4 does not. D40 is dropped at 40 and kept at 41. The two 64-bit extremes
// must give everything and nothing, which a cutoff that wraps around would swap or garble.
TEST(Days, OnlyAWholeNumberFiltersAndHasNoBounds) {
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql", "relative_days.sql"});
  using Ids = std::vector<std::string>;
  const Ids all = {"F3", "D1", "D3", "D10", "D40"};
  const struct {
    json days;  // null: no days sent
    Ids ids;
  } cases[] = {
      {nullptr, all},
      {7, {"F3", "D1", "D3"}},
      {7.0, {"F3", "D1", "D3"}},
      {1.5, all},  // a fraction is no whole number, so no filter at all
      {"7", all},  // nor is a string of digits
      {true, all},
      {2, {"F3", "D1"}},
      {40, {"F3", "D1", "D3", "D10"}},
      {41, all},
      {0, {"F3"}},   // from this moment on
      {-2, {"F3"}},  // from two days ahead on
      {-4, {}},
      {json::parse("9223372036854775807"), all},
      {json::parse("-9223372036854775808"), {}},
      {1e30, all},  // beyond 64 bits: not taken
  };
  std::vector<std::pair<std::string, json>> calls;
  for (const auto& [days, ids] : cases) {
    json arguments = json::object();
    if (!days.is_null()) arguments["days"] = days;
    calls.emplace_back("recent_dictations", arguments);
  }
  const auto results = callsOn(dir.path(), calls);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_FALSE(results[i].isError);
    EXPECT_EQ(idsOf(results[i].text), cases[i].ids) << "days " << cases[i].days.dump();
    if (cases[i].ids.empty()) {
      EXPECT_EQ(results[i].text, "No dictations found.");
    }
  }
}

TEST(Dates, PrintWholeUtcSecondsWithinYearsOneTo9999) {
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql", "edge_dates.sql"});
  // The zone is set far from UTC so that a header printed in local time would be off by fourteen
  // hours. The limit of 50 matters too: ten records are expected, and the default of 10 would hide
  // an eleventh.
  RunOptions options;
  options.environment["PARLINO_DATA_DIR"] = dir.path();
  options.environment["TZ"] = "XST-14";  // fourteen hours east of UTC, in POSIX notation
  const ServerRun run =
      runServer(toolCallRequest(1, "recent_dictations", {{"limit", 50}}), options);
  const auto parsed = answers(run.out);
  ASSERT_EQ(parsed.size(), 1u) << run.out;
  std::vector<std::string> headers;
  for (const auto& line : outputLines(toolText(parsed[0]).text + "\n")) {
    if (line.starts_with('[')) headers.push_back(line);
  }
  // Times past either end are held at the last second of year 9999 or the first of year 1, and the
  // rows TEXT and NULL print as the start of 1970. The sequence is the list's own order, not that
  // of the printed times.
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "[9999-12-31T23:59:59Z \u00B7 id INF]",
                         "[9999-12-31T23:59:59Z \u00B7 id AFTER]",
                         "[9999-12-31T23:59:59Z \u00B7 id Y9999]",
                         "[0001-01-01T00:00:00Z \u00B7 id NEGINF]",
                         "[0001-01-01T00:00:00Z \u00B7 id BEFORE]",
                         "[0001-01-01T00:00:00Z \u00B7 id YEAR1]",
                         "[1970-01-01T00:00:00Z \u00B7 id TEXT]",
                         "[1970-01-01T00:00:00Z \u00B7 id NULL]",
                         "[1969-12-31T23:59:59Z \u00B7 id NEG]",
                         "[2025-01-31T14:05:09Z \u00B7 id FRAC]",
                     }));
}

// Opening the library comes before any look at the tool name or its arguments: a search without a
// query and an unknown tool both report the open failure, not their own errors.
TEST(MissingLibrary, EveryToolNameGetsTheOpenFailure) {
  TempDir dir;
  const std::string message =
      "Could not open the Parlino library at " + dir.path() + "/library.sqlite.";
  const auto results = callsOn(dir.path(), {{"search_dictations", {{"query", "flight"}}},
                                            {"search_dictations", json::object()},
                                            {"recent_dictations", json::object()},
                                            {"get_dictation", {{"id", "8C1F"}}},
                                            {"list_dictionary", json::object()},
                                            {"Unknown", json::object()},
                                            {"", json::object()}});
  for (const auto& result : results) {
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("library.sqlite")));  // nothing was created
}

// One process is kept running across the change: the failed open must not be remembered, and the
// next request has to try again. Each question waits for its answer, so the library is surely
// built between the first and the second.
TEST(MissingLibrary, IsOpenedOnceItAppears) {
  TempDir dir;
  LiveServer server(LiveServer::on(dir.path()));

  const json first = server.ask(toolCallRequest(1, "get_dictation", {{"id", "8C1F"}})).value();
  EXPECT_EQ(toolText(first).text,
            "Could not open the Parlino library at " + dir.path() + "/library.sqlite.");
  EXPECT_TRUE(toolText(first).isError);

  buildLibrary(dir.path());
  const json second = server.ask(toolCallRequest(2, "get_dictation", {{"id", "8C1F"}})).value();
  EXPECT_EQ(toolText(second).text,
            kFlight + "\n\nRaw transcript:\num book the the flight for monday");
  EXPECT_FALSE(toolText(second).isError);
  const json third = server.ask(toolCallRequest(3, "list_dictionary")).value();
  EXPECT_FALSE(toolText(third).isError);

  // End of input is the signal to stop. It has to come before readLine, which would otherwise wait
  // for a line that never comes; then no further output and exit status 0 are expected.
  server.closeInput();
  EXPECT_EQ(server.readLine(), std::nullopt);
  EXPECT_EQ(server.wait().status, 0);
}

}  // namespace

TEST(Overview, AnswersThePeriodOnTheUsersCalendar) {
  TempDir dir;
  buildLibrary(dir.path());
  RunOptions options;
  options.environment["PARLINO_DATA_DIR"] = dir.path();
  options.environment["TZ"] = "Europe/Berlin";
  std::string input;
  const json calls[] = {
      {{"query", "deploy"}, {"since", "2025-02-01"}, {"until", "2025-02-01"}},
      {{"since", "2030-01-01"}, {"until", "2030-01-31"}},
      {{"until", "tomorrow"}},
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    input += toolCallRequest(static_cast<int>(i), "dictation_overview", calls[i]);
  }
  const auto parsed = answers(runServer(input, options).out);
  ASSERT_EQ(parsed.size(), std::size(calls));
  // Days and hours follow Berlin, one hour ahead of UTC here: 08:53Z counts under 09:00 and 14:26Z
  // under 15:00, while First and last stay in UTC. The 12 words are 7 from D1E5 and 5 from EMP7.
  // FA11 falls on the same day and holds "Deploy", but did not finish.
  EXPECT_EQ(toolText(parsed[0]).text,
            "Period: 2025-02-01 to 2025-02-01 (Europe/Berlin)\n"
            "Dictations: 2 \u00B7 words: 12 \u00B7 minutes spoken: 0\n"
            "First: 2025-02-01T08:53:20Z (id D1E5) \u00B7 last: 2025-02-01T14:26:40Z (id EMP7)\n"
            "Apps: Notes 1 \u00B7 Slack 1\n"
            "By day: 2025-02-01 2\n"
            "Busiest hours: 09:00 1 \u00B7 15:00 1\n"
            "Words that stand out: Deployment 1 \u00B7 deploys 1 \u00B7 fine 1 \u00B7 Friday 1 "
            "\u00B7 raw 1 \u00B7 release 1 \u00B7 transcript 1 \u00B7 went 1");
  EXPECT_EQ(toolText(parsed[1]).text,
            "Period: 2030-01-01 to 2030-01-31 (Europe/Berlin)\nNo dictations found.");
  // The same error as the listing tools give.
  EXPECT_TRUE(toolText(parsed[2]).isError);
  EXPECT_EQ(toolText(parsed[2]).text,
            "`until` must be a date (2026-03-10), a local time (2026-03-10T09:30), an instant "
            "(2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\".");
}

// 9999-12-31T23:59:59Z is already in year 10000 on a Berlin clock, yet the period must end at
// 9999-12-31. A span this wide is broken down by year, and the whole answer has to stay within
// 4000 bytes.
TEST(Overview, TimesAtTheEdgesOfTheCalendarStayWithinTheBound) {
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql", "edge_dates.sql"});
  RunOptions options;
  options.environment["PARLINO_DATA_DIR"] = dir.path();
  options.environment["TZ"] = "Europe/Berlin";
  const auto parsed =
      answers(runServer(toolCallRequest(1, "dictation_overview", json::object()), options).out);
  ASSERT_EQ(parsed.size(), 1u);
  const ToolText result = toolText(parsed[0]);
  EXPECT_FALSE(result.isError) << result.text;
  EXPECT_LE(result.text.size(), 4000u);
  EXPECT_TRUE(result.text.starts_with("Period: 0001-01-01 to 9999-12-31 (Europe/Berlin)\n"))
      << result.text;
  EXPECT_NE(result.text.find("\nBy year: 0001 "), std::string::npos) << result.text;
}

TEST(Overview, CountsTheDaysTheClocksChangeOnAsPlainSqlDoes) {
  // Rows either side of each local midnight around the two nights Berlin's
  // clocks change in 2026, in seq order and out of it, one unfinished.
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  // 2026-03-28 to 2026-03-30 in Berlin begin at these instants, the 29th 23
  // hours long; 2026-10-24 to 2026-10-26 at these, the 25th 25 hours long.
  const double spring[] = {1774652400, 1774738800, 1774821600, 1774908000};
  // The fourth instant is the midnight after the last day asked for. It closes that day, so day i
  // runs from edges[i] up to, but not including, edges[i + 1].
  const double autumn[] = {1792792800, 1792879200, 1792969200, 1793055600};
  std::string rows = "INSERT INTO dictations (id, created_at, final_text, status) VALUES\n";
  int id = 0;
  const auto add = [&](double at, const char* status) {
    if (id > 0) rows += ",\n";
    // std::to_string writes six decimals, so the offsets of half a second and a thousandth survive
    // into the SQL.
    rows += "('R" + std::to_string(id) + "', " + std::to_string(at) + ", 'note', '" + status + "')";
    ++id;
  };

  for (const auto* edges : {spring, autumn}) {
    // Edges are added from last to first while the offsets rise within each, which mixes the
    // insertion order. Two rows fall just before each midnight and three at or after it, so each
    // day should hold 3 + 2 = 5 finished rows. The failed row would make the middle day 6 if it
    // were counted.
    for (int i = 3; i >= 0; --i) {
      for (const double offset : {-1.0, -0.001, 0.0, 0.5, 3600.0}) add(edges[i] + offset, "done");
    }
    add(edges[1] + 10, "failed");
  }
  runSql(path, rows + ";");
  // The reference count, taken straight from the table with a half-open range: a row exactly at
  // midnight belongs to the day that begins. If the query yields no row the result is -1, which no
  // correct answer can match, so a broken reference fails the test.
  const auto sqlCount = [&](double from, double to) {
    const std::string sql =
        "SELECT count(*) FROM dictations WHERE status = 'done' AND created_at >= " +
        std::to_string(from) + " AND created_at < " + std::to_string(to);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    const int64_t count =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
  };
  RunOptions options;
  options.environment["PARLINO_DATA_DIR"] = dir.path();
  options.environment["TZ"] = "Europe/Berlin";
  const std::string input =
      toolCallRequest(1, "dictation_overview", {{"since", "2026-03-28"}, {"until", "2026-03-30"}}) +
      toolCallRequest(2, "dictation_overview", {{"since", "2026-10-24"}, {"until", "2026-10-26"}});
  const auto parsed = answers(runServer(input, options).out);
  ASSERT_EQ(parsed.size(), 2u);
  const struct {
    const double* edges;
    const char* days[3];
  } periods[] = {{spring, {"2026-03-28", "2026-03-29", "2026-03-30"}},
                 {autumn, {"2026-10-24", "2026-10-25", "2026-10-26"}}};
  for (size_t p = 0; p < 2; ++p) {
    // The line is compared whole, from the newline before it to the one after, so an extra day at
    // either end fails too. For spring it should read "By day: 2026-03-28 5 · 2026-03-29 5 ·
    // 2026-03-30 5".
    std::string expected = "\nBy day: ";
    for (size_t i = 0; i < 3; ++i) {
      expected += std::string(i == 0 ? "" : " \u00B7 ") + periods[p].days[i] + " " +
                  std::to_string(sqlCount(periods[p].edges[i], periods[p].edges[i + 1]));
    }
    const std::string text = toolText(parsed[p]).text;
    EXPECT_NE(text.find(expected + "\n"), std::string::npos) << text << "\nwanted:" << expected;
  }
}
