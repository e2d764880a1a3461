// The dictations as resources, the template of their URIs and the completion
// of an id, through the real binary in both protocol eras: the handshake
// era's answers byte for byte, the 2026-07-28 era's as the same results with
// this era's members added, and the same errors (a resource that is not
// there has the code of its era).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// Kept as JSON and not as text, because the requests here are built from objects. `clientInfo` is
// absent, and the rows that expect a result show that version and capabilities are enough.
const json kMeta = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                    {"io.modelcontextprotocol/clientCapabilities", json::object()}};

// Expected in every result of the 2026-07-28 era. It is compared as parsed JSON, so the order of
// its members does not matter.
const json kServerMeta = {
    {"io.modelcontextprotocol/serverInfo",
     {{"name", "parlino"}, {"title", "Parlino dictations"}, {"version", "0.1.0"}}}};

// The one reference that can be completed; a row below sends a prompt reference and expects it to
// be refused.
const json kTemplateRef = {{"type", "ref/resource"}, {"uri", "parlino://dictation/{id}"}};

// `typed` becomes a JSON string value, so quotes, backslashes and control characters are escaped
// by the library and odd ids can be passed as they are.
json completionParams(const std::string& typed) {
  return {{"ref", kTemplateRef}, {"argument", {{"name", "id"}, {"value", typed}}}};
}

// The same params as a request of the 2026-07-28 era sends them.
json perRequest(json params) {
  // `params` is a copy, so the table's row stays fit for the handshake era. It must be an object,
  // since a string key cannot be set on an array or a string.
  params["_meta"] = kMeta;
  return params;
}

// `result` is a complete JSON value with its braces. The keys stand in sorted order because the
// handshake answers are compared as text.
std::string answerLine(const std::string& id, const std::string& result) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":)" + result + "}";
}

// `error` comes first here, again by sorted order.
std::string errorLine(const std::string& id, const std::string& error) {
  return R"({"error":)" + error + R"(,"id":)" + id + R"(,"jsonrpc":"2.0"})";
}

// A resource of the usual library as resources/list shows it.
std::string listed(const std::string& description, const std::string& name, const std::string& id) {
  // Nothing is escaped, so the pieces must already be valid inside a JSON string, and the id valid
  // inside a URI. The description is the time, followed by the dot and the app where one is shown;
  // 77AB has the time alone.
  return R"({"description":")" + description + R"(","mimeType":"text/plain","name":")" + name +
         R"(","uri":"parlino://dictation/)" + id + R"("})";
}

// Only the handshake answer is written down. The test derives the other era's answer from it, so
// the difference between the eras is stated once, in the loop, and not in each row.
struct Exchange {
  const char* what;
  std::string method;
  json params;
  std::string answer;  // the handshake era's answer line, with id 1
  // The caching hints of the 2026-07-28 era's result: milliseconds, or 0 for none.
  int64_t ttlMs = 0;
};

class Resources : public SharedLibraryTest {};

// Runs each row twice, in a process of its own each time, which is why every request can have id
// 1.
TEST_F(Resources, AnswersInBothEras) {
  const std::string dot = " \u00B7 ";
  const std::string invalidCursor = R"({"code":-32602,"message":"Invalid cursor"})";
  // The raw string needs the delimiter `x` because its text contains `)"`, which would otherwise
  // end it. It also closes the message and the error object that the rows open.
  const std::string notADictation = R"x( (expected parlino://dictation/{id})"})x";
  // "Newest first" is not the order of the times shown: OLD1 of 2020 stands second, and 77AB of
  // January 30 before 8C1F of January 31. Lists and reads of dictations carry a hint of 10000 ms,
  // the template list one of 3600000 ms. Errors and completions leave it at 0.
  const std::vector<Exchange> exchanges = {
      {"the newest finished dictations, newest first", "resources/list", json::object(),
       answerLine("1", R"({"resources":[)" +
                           listed("2025-02-01T14:26:40Z" + dot + "Notes",
                                  "raw only transcript about deploys", "EMP7") +
                           "," +
                           listed("2020-09-13T12:26:40Z" + dot + "Notes",
                                  "Imported note about the caf\u00E9 on Rue Cler.", "OLD1") +
                           "," +
                           listed("2025-02-01T08:53:20Z" + dot + "Slack",
                                  "Deployment of the Friday release went fine.", "D1E5") +
                           "," + listed("2025-01-30T08:00:00Z", "Call the dentist.", "77AB") + "," +
                           listed("2025-01-31T14:05:09Z" + dot + "Mail",
                                  "Book the flight for Monday.", "8C1F") +
                           "]}"),
       10000},
      {"a cursor that is not one of ours",
       "resources/list",
       {{"cursor", "eyJwYWdlIjogMn0="}},
       errorLine("1", invalidCursor)},
      {"a cursor that is not a string",
       "resources/list",
       {{"cursor", 2}},
       errorLine("1", invalidCursor)},
      {"the template", "resources/templates/list", json::object(),
       answerLine(
           "1",
           R"({"resourceTemplates":[{"description":"One Parlino dictation, as get_dictation )"
           R"(shows it: a header line with its creation time (UTC), app and id, its text, and )"
           R"(its raw transcript when that differs. Type the start of an id to complete it.",)"
           R"("mimeType":"text/plain","name":"dictation","title":"Dictation by id",)"
           R"("uriTemplate":"parlino://dictation/{id}"}]})"),
       3600000},
      {"the template list has one page",
       "resources/templates/list",
       {{"cursor", "x"}},
       errorLine("1", invalidCursor)},
      {"a dictation read as get_dictation shows it, by the URI as asked",
       "resources/read",
       {{"uri", "parlino://dictation/8c1f"}},
       answerLine("1", R"({"contents":[{"mimeType":"text/plain","text":"[2025-01-31T14:05:09Z)" +
                           dot + "Mail" + dot +
                           R"(id 8C1F]\nBook the flight for Monday.\n\nRaw transcript:\num book )"
                           R"(the the flight for monday","uri":"parlino://dictation/8c1f"}]})"),
       10000},
      {"a dictation that did not finish is read as get_dictation reads it",
       "resources/read",
       {{"uri", "parlino://dictation/FA11"}},
       answerLine("1", R"({"contents":[{"mimeType":"text/plain","text":"[2025-02-01T11:40:00Z)" +
                           dot + "Terminal" + dot +
                           R"(id FA11]\nDeploy script failed halfway.",)"
                           R"("uri":"parlino://dictation/FA11"}]})"),
       10000},
      {"no such dictation",
       "resources/read",
       {{"uri", "parlino://dictation/nope"}},
       errorLine("1", R"({"code":-32002,"data":{"uri":"parlino://dictation/nope"},)"
                      R"("message":"Resource not found"})")},
      {"another scheme",
       "resources/read",
       {{"uri", "file:///etc/passwd"}},
       errorLine("1", R"({"code":-32602,"message":"Not a dictation's URI: file:///etc/passwd)" +
                          notADictation)},
      {"another shape",
       "resources/read",
       {{"uri", "parlino://dictation/8C1F/raw"}},
       errorLine(
           "1", R"({"code":-32602,"message":"Not a dictation's URI: parlino://dictation/8C1F/raw)" +
                    notADictation)},
      {"no id",
       "resources/read",
       {{"uri", "parlino://dictation/"}},
       errorLine("1", R"({"code":-32602,"message":"Not a dictation's URI: parlino://dictation/)" +
                          notADictation)},
      {"no uri", "resources/read", json::object(),
       errorLine("1", R"({"code":-32602,"message":"`uri` is required and must be a string"})")},
      {"ids that begin with what was typed, in any case", "completion/complete",
       completionParams("d1"),
       answerLine("1", R"({"completion":{"hasMore":false,"total":1,"values":["D1E5"]}})")},
      {"every finished dictation for nothing typed, newest first", "completion/complete",
       completionParams(""),
       answerLine("1", R"({"completion":{"hasMore":false,"total":5,)"
                       R"("values":["EMP7","OLD1","D1E5","77AB","8C1F"]}})")},
      {"a dictation that did not finish is not offered", "completion/complete",
       completionParams("FA"),
       answerLine("1", R"({"completion":{"hasMore":false,"total":0,"values":[]}})")},
      {"completion for a prompt",
       "completion/complete",
       {{"ref", {{"type", "ref/prompt"}, {"name", "summary"}}},
        {"argument", {{"name", "id"}, {"value", ""}}}},
       errorLine("1", R"({"code":-32602,"message":"Unknown reference: completion is offered )"
                      R"(for parlino://dictation/{id} only"})")},
      {"completion of another argument",
       "completion/complete",
       {{"ref", kTemplateRef}, {"argument", {{"name", "app"}, {"value", "M"}}}},
       errorLine("1", R"({"code":-32602,"message":"The argument to complete must be )"
                      R"({\"name\": \"id\", \"value\": <text>}"})")},
  };
  for (const auto& exchange : exchanges) {
    // Puts the row's name into each failure below, which otherwise would not tell which row it
    // came from.
    SCOPED_TRACE(exchange.what);
    const ServerRun handshake =
        runServerOn(dir_->path(), request(1, exchange.method, exchange.params));
    // The whole output is compared, so a second line would fail as well as a wrong one.
    EXPECT_EQ(handshake.out, exchange.answer + "\n");

    const ServerRun perRequestRun =
        runServerOn(dir_->path(), request(1, exchange.method, perRequest(exchange.params)));
    // Parsed, so from here on the content counts and not the bytes. An error row goes through
    // unchanged unless it has the code handled below.
    json expected = json::parse(exchange.answer);
    if (expected.contains("result")) {
      json& result = expected["result"];
      // With 0 neither member is added, so a completion answer that did carry a caching hint would
      // fail the comparison.
      if (exchange.ttlMs != 0) {
        result["ttlMs"] = exchange.ttlMs;
        result["cacheScope"] = "private";
      }
      // These two belong to every result of this era, with or without a hint.
      result["resultType"] = "complete";
      result["_meta"] = kServerMeta;
    } else if (expected["error"]["code"] == -32002) {
      // This era reports a resource that is not there as invalid params.
      expected["error"]["code"] = -32602;
    }
    // One request must give one answer, and `got[0]` needs it to exist.
    const auto got = answers(perRequestRun.out);
    ASSERT_EQ(got.size(), 1u) << perRequestRun.out;
    EXPECT_EQ(got[0], expected);
  }
}

// The ids a resources/list answer names, read back from its URIs.
std::vector<std::string> listedIds(const json& answer, std::string* nextCursor = nullptr) {
  // The id is whatever follows the fixed prefix, with no percent-decoding, so this suits only ids
  // that stand in a URI unchanged, such as N10. An answer that is an error makes `at` throw, which
  // fails the test.
  std::vector<std::string> ids;
  for (const auto& resource : answer.at("result").at("resources")) {
    const std::string uri = resource.at("uri");
    ids.push_back(uri.substr(std::string("parlino://dictation/").size()));
  }
  // A last page without `nextCursor` yields an empty string, so callers can treat empty as the
  // end. The unchecked `[]` is fine on a const object because the loop above has already found
  // `result`.
  if (nextCursor != nullptr) *nextCursor = answer["result"].value("nextCursor", "");
  return ids;
}

TEST(ResourcePages, FiftyAtATimeAsRecentDictationsListsThem) {
  // Has a library of its own because the test inserts a row, which the other tests must not see.
  TempDir dir;
  buildLibrary(dir.path(), {"schema.sql", "sixty_dictations.sql"});
  const auto first = answers(runServerOn(dir.path(), request(1, "resources/list")).out);
  ASSERT_EQ(first.size(), 1u);
  std::string cursor;
  const auto firstIds = listedIds(first[0], &cursor);
  // Without a cursor there is no second page to ask for, so the test stops here.
  ASSERT_FALSE(cursor.empty());
  // The tool serves as the reference: the first page must name the same ids in the same order as
  // `recent_dictations` with a limit of 50.
  EXPECT_EQ(firstIds, idsOf(callOn(dir.path(), "recent_dictations", {{"limit", 50}}).text));

  // A dictation made between two pages changes nothing on the next one.
  runSql(dir.file("library.sqlite"),
         "INSERT INTO dictations (id, created_at, final_text, status) "
         "VALUES ('NEW', 1739000000, 'Made in between.', 'done')");
  // The cursor goes to a new process, so it cannot depend on anything the first one remembered,
  // and it is sent twice to show that using it does not spend it. If pages were found by counting
  // rows, the newer row would push N11 onto this page a second time.
  const std::string nextPage = request(2, "resources/list", {{"cursor", cursor}});
  const auto second = answers(runServerOn(dir.path(), nextPage + nextPage).out);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]["result"], second[1]["result"]);
  std::string after;
  const auto secondIds = listedIds(second[0], &after);
  // The second page is the last, so it hands out no further cursor.
  EXPECT_EQ(after, "");
  EXPECT_EQ(secondIds, (std::vector<std::string>{"N10", "N09", "N08", "N07", "N06", "N05", "N04",
                                                 "N03", "N02", "N01"}));
  // The first page ends with N11 and the second begins with N10, so nothing is lost or repeated
  // where they meet.
  EXPECT_EQ(firstIds.front(), "N63");
  EXPECT_EQ(firstIds.back(), "N11");
}

// `text` as an SQL string literal.
std::string sqlText(const std::string& text) {
  // Only the single quote needs care: it is doubled, so `it's` becomes `'it''s'`. A backslash has
  // no special meaning in an SQLite literal and passes through.
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

TEST(OddIds, RoundTripThroughListReadAndCompletion) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  // Characters with a meaning in URIs, in JSON or in neither. `%41` is the sharpest case: left
  // unencoded in the URI, or decoded once too often, it would come back as `A`.
  const std::vector<std::string> odd = {"two words",
                                        "a/b",
                                        "#1",
                                        "?q=1&r",
                                        "100%",
                                        "caf\u00E9",
                                        "\u6771\u4EAC",
                                        "\U0001F600 smile",
                                        "tab\there",
                                        "%41",
                                        "plus+colon:at@",
                                        "back\\slash\"quote"};
  std::string sql;
  for (size_t i = 0; i < odd.size(); ++i) {
    // All rows share one creation time, so it cannot set them apart; the test expects the later
    // insert to be listed first.
    sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES (" +
           sqlText(odd[i]) + ", 1739000000, 'Odd id number " + std::to_string(i) + ".', 'done');";
  }
  runSql(path, sql);

  const auto listing = answers(runServerOn(dir.path(), request(1, "resources/list")).out);
  ASSERT_EQ(listing.size(), 1u);
  std::string input;
  std::vector<std::string> uris;
  // Runs on through both loops, so every request in the single run has its own id.
  int id = 1;
  for (const auto& resource : listing[0]["result"]["resources"]) {
    // The URI is used as the server wrote it and never built here, which is what a client would
    // do.
    uris.push_back(resource["uri"]);
    input += request(id++, "resources/read", {{"uri", uris.back()}});
  }
  // Twelve odd ids and the five finished dictations of the usual library make 17.
  ASSERT_EQ(uris.size(), odd.size() + 5);
  // Adds two requests for each id, the tool call and then the completion. The indices below depend
  // on this order.
  for (const auto& oddId : odd) {
    input += toolCallRequest(id++, "get_dictation", {{"id", oddId}});
    input += request(id++, "completion/complete", completionParams(oddId));
  }
  const auto got = answers(runServerOn(dir.path(), input).out);
  // 17 reads and 2 * 12 further requests give 41 answers, in the order they were asked.
  ASSERT_EQ(got.size(), uris.size() + 2 * odd.size());
  // The newest first: the odd ids in the order they were made, last first.
  for (size_t i = 0; i < odd.size(); ++i) {
    SCOPED_TRACE(odd[i]);
    // The listing runs backwards: `odd[0]` is at index 11 and `odd[11]` at index 0. The reads were
    // sent in listing order, so the same index fits `uris` and `got`.
    const json& read = got[odd.size() - 1 - i];
    const json& contents = read["result"]["contents"];
    ASSERT_EQ(contents.size(), 1u) << read;
    EXPECT_EQ(contents[0]["uri"], uris[odd.size() - 1 - i]);
    // The pairs begin after the 17 reads. For i = 1 the tool's answer is at 19 and the completion
    // at 20.
    const json& shown = got[uris.size() + 2 * i];
    EXPECT_EQ(contents[0]["text"], toolText(shown).text);
    EXPECT_EQ(idsOf(toolText(shown).text), std::vector<std::string>{odd[i]});
    const json& completed = got[uris.size() + 2 * i + 1]["result"]["completion"]["values"];
    // Completion goes by the beginning of an id, so the full id has to be among the values but
    // need not be the only one.
    EXPECT_NE(std::find(completed.begin(), completed.end(), json(odd[i])), completed.end())
        << completed;
  }
}

// The directory exists but holds no library. One run takes all five requests, so a failed opening
// must not keep the later ones from being answered.
TEST(MissingLibrary, ResourceRequestsAreRefusedAsTheToolsAre) {
  TempDir dir;
  const std::string openFailure =
      "Could not open the Parlino library at " + dir.path() + "/library.sqlite.";
  const ServerRun run = runServerOn(
      dir.path(), request(1, "resources/list") + request(2, "resources/templates/list") +
                      request(3, "resources/read", {{"uri", "parlino://dictation/8C1F"}}) +
                      request(4, "resources/read", {{"uri", "https://example.org/"}}) +
                      request(5, "completion/complete", completionParams("8")));
  const auto got = answers(run.out);
  ASSERT_EQ(got.size(), 5u);
  // The complete error object is compared, so the message must be the text the tools give and no
  // `data` may be added.
  const json internal = {{"code", -32603}, {"message", openFailure}};
  EXPECT_EQ(got[0]["error"], internal);
  EXPECT_TRUE(got[1].contains("result"));  // the template needs no library
  EXPECT_EQ(got[2]["error"], internal);
  EXPECT_EQ(got[3]["error"]["code"], -32602);  // refused before the library is looked for
  // The reference and the argument are valid here, so this request gets as far as needing the ids
  // from the library.
  EXPECT_EQ(got[4]["error"], internal);
}

}  // namespace
