/*
 * Feeds the server lines of JSON-RPC input and compares what it writes, byte for byte where the
 * spelling is fixed. The helpers at the top build the expected answer lines, so a test states a
 * whole run as a sum of them in request order. Tables of cases drive version negotiation, unknown
 * methods and id echoing, while single tests cover ping, notifications and tool calls. Tests that
 * need the library to fail to open run on a directory without one; the successful tool call builds
 * its own library first.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// Our writer sorts members, so whole answers can be compared byte for byte.
std::string pong(const std::string& id) {
  // The id is pasted in as JSON text, so a string id has to arrive with its quotes: "two" is
  // passed as R"("two")", the number 1 as "1".
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})" + "\n";
}

// Both arguments go in as they stand. The method must already be escaped the way the server would
// write it, and the id must be JSON text as for pong(). "error" comes before "id" because members
// are sorted.
std::string methodNotFound(const std::string& id, const std::string& method) {
  return R"({"error":{"code":-32601,"message":"Method not found: )" + method + R"("},"id":)" + id +
         R"(,"jsonrpc":"2.0"})" + "\n";
}

// Takes the id as JSON text but the version bare, since the quotes around the version are part of
// the literals here. The instructions, capabilities and server info are spelled out in full, so a
// change to any of them in the server has to be repeated here or every handshake test fails.
std::string handshakeAnswer(const std::string& id, const std::string& version) {
  return R"({"id":)" + id +
         R"(,"jsonrpc":"2.0","result":{"capabilities":{"completions":{},)"
         R"("resources":{"listChanged":false},"tools":{"listChanged":false}},)"
         R"("instructions":"Read-only access to the user's Parlino dictations (what they said by )"
         R"(voice, cleaned up). Search before guessing.","protocolVersion":")" +
         version +
         R"(","serverInfo":{"name":"parlino","title":"Parlino dictations","version":"0.1.0"}}})" +
         "\n";
}

// The text is placed between quotes unescaped, so the caller writes a line break as a backslash
// and an n ("\\n" in C++ source). A failed tool call is still a "result" with isError true, not a
// JSON-RPC "error" member.
std::string toolAnswer(const std::string& id, const std::string& text, bool isError) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")" + text +
         R"(","type":"text"}],"isError":)" + (isError ? "true" : "false") + "}}\n";
}

// A data directory that holds no library.
struct MissingLibrary {
  // Must stay above dataDirectory, whose initializer calls dir.file(): members are initialized in
  // declaration order, so swapping the two would use dir before it is constructed.
  TempDir dir;
  std::string dataDirectory = dir.file("missing");
  ServerRun run(const std::string& input) const { return runServerOn(dataDirectory, input); }
};

// Uses id 0, which a check for a truthy id would drop, and sends client capabilities and client
// info, neither of which shows up in the expected answer.
TEST(Handshake, AnswerBytes) {
  const ServerRun run = runServer(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
      R"("capabilities":{"roots":{"listChanged":true}},"clientInfo":{"name":"c","version":"1"}}})"
      "\n");
  EXPECT_EQ(run.out, handshakeAnswer("0", "2025-06-18"));
  EXPECT_EQ(run.exitStatus, 0);
}

// One handshake request and the version its answer must carry. The params are raw JSON text rather
// than a json value, so a case can send an array, a string or null in their place.
struct Negotiation {
  const char* params;  // the "params" member as written, or nullptr to leave it out
  const char* answered;
};

// The printed value names the test, so it must not change between runs.
void PrintTo(const Negotiation& c, std::ostream* out) {
  *out << (c.params != nullptr ? c.params : "no params");
}

class VersionNegotiation : public testing::TestWithParam<Negotiation> {};

// Builds the request around the raw params and checks the whole answer, not just the version, so
// an odd params value may not disturb any other member either. The request line is printed when a
// case fails.
TEST_P(VersionNegotiation, AnswersSupportedVersionElseNewest) {
  const Negotiation& c = GetParam();
  std::string line = R"({"jsonrpc":"2.0","id":7,"method":"initialize")";
  // A null pointer leaves the member out, which is a different request from the "null" case that
  // sends "params":null. The check also keeps a null pointer from being appended to a std::string,
  // which is undefined behaviour.
  if (c.params != nullptr) line += std::string(R"(,"params":)") + c.params;
  line += "}\n";
  EXPECT_EQ(runServer(line).out, handshakeAnswer("7", c.answered)) << line;
}

// The first four versions are echoed as asked; every other row gets 2025-06-18. Matching is exact
// and needs a string inside a params object: "2025-03-26 " with a trailing blank, the number
// 20250326 and the array ["2025-03-26"] all miss, although 2025-03-26 itself is accepted. None of
// these rows yields an error answer.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionNegotiation,
    testing::Values(Negotiation{R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
                    Negotiation{R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
                    Negotiation{R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
                    Negotiation{R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":"2024-10-07"})", "2025-06-18"},
                    // The per-request revision has no handshake to agree to.
                    Negotiation{R"({"protocolVersion":"2026-07-28"})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":"2025-11-25 "})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":"2025-03-26 "})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":""})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":20250326})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":null})", "2025-06-18"},
                    Negotiation{R"({"protocolVersion":["2025-03-26"]})", "2025-06-18"},
                    Negotiation{R"({})", "2025-06-18"},
                    Negotiation{R"(["2025-03-26"])", "2025-06-18"},
                    Negotiation{R"("2025-03-26")", "2025-06-18"},
                    Negotiation{R"(null)", "2025-06-18"}, Negotiation{nullptr, "2025-06-18"}));

TEST(Handshake, KeepsNoStateBetweenRequests) {
  // Requests before the handshake, a second handshake with another version
  // and a repeat of the first are all answered as if each came alone.
  const ServerRun run =
      runServer(request(1, "ping") + request(3, "initialize", {{"protocolVersion", "2024-11-05"}}) +
                request(4, "initialize", {{"protocolVersion", "2025-03-26"}}) +
                request(5, "initialize", {{"protocolVersion", "2024-11-05"}}) + request(6, "ping"));
  // Answers are expected in request order. Id 5 gets 2024-11-05 again after id 4 was given
  // 2025-03-26, so neither the first nor the latest version agreed on may stick.
  EXPECT_EQ(run.out, pong("1") + handshakeAnswer("3", "2024-11-05") +
                         handshakeAnswer("4", "2025-03-26") + handshakeAnswer("5", "2024-11-05") +
                         pong("6"));
}

// Params may be absent, an object, an array or even a string. The last request also leaves out
// "jsonrpc" and is still answered, with "jsonrpc" present in the answer.
TEST(Ping, AnswersEmptyObjectWhateverTheParams) {
  const ServerRun run =
      runServer(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":[1,2],"b":"x"}})"
                "\n"
                R"({"jsonrpc":"2.0","id":3,"method":"ping","params":[1]})"
                "\n"
                R"({"id":4,"method":"ping","params":"x"})"
                "\n");
  EXPECT_EQ(run.out, pong("1") + pong("2") + pong("3") + pong("4"));
}

struct UnknownMethod {
  // Becomes the last part of the test's name, so it has to be unique within the table and made of
  // letters, digits and underscores, as googletest requires.
  const char* name;
  // The request without its line feed, which the test adds before sending.
  const char* line;
  const char* answer;  // the whole answer line, without its line feed
};

class MethodNotFound : public testing::TestWithParam<UnknownMethod> {};

// The expected answers are written out whole in the table instead of going through
// methodNotFound(), so a row shows the exact bytes, including how the method name is escaped.
TEST_P(MethodNotFound, AnswersMinus32601WithTheMethod) {
  EXPECT_EQ(runServer(std::string(GetParam().line) + "\n").out,
            std::string(GetParam().answer) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Methods, MethodNotFound,
    testing::Values(
        UnknownMethod{
            "OtherCase", R"({"jsonrpc":"2.0","id":1,"method":"Ping"})",
            R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "UpperCase", R"({"id":1,"method":"INITIALIZE"})",
            R"({"error":{"code":-32601,"message":"Method not found: INITIALIZE"},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "TrailingBlank", R"({"id":1,"method":"tools/list "})",
            R"({"error":{"code":-32601,"message":"Method not found: tools/list "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "NotificationWithId",
            R"({"jsonrpc":"2.0","id":2,"method":"notifications/initialized"})",
            R"({"error":{"code":-32601,"message":"Method not found: notifications/initialized"},"id":2,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "OtherMcpMethod", R"({"id":"r","method":"prompts/list","params":{}})",
            R"({"error":{"code":-32601,"message":"Method not found: prompts/list"},"id":"r","jsonrpc":"2.0"})"},
        UnknownMethod{
            "ResourceSubscription",
            R"({"id":"s","method":"resources/subscribe","params":{"uri":"parlino://dictation/8C1F"}})",
            R"({"error":{"code":-32601,"message":"Method not found: resources/subscribe"},"id":"s","jsonrpc":"2.0"})"},
        UnknownMethod{
            "EmptyMethod", R"({"id":1,"method":""})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "MissingMethod", R"({"jsonrpc":"2.0","id":1,"result":{}})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "NumberMethod", R"({"id":1,"method":5})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "NullMethod", R"({"id":1,"method":null})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "ArrayMethod", R"({"id":1,"method":["ping"]})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{
            "ObjectMethod", R"({"id":1,"method":{"name":"ping"}})",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        UnknownMethod{"NonAsciiMethod", "{\"id\":1,\"method\":\"p\\u00efng \xE2\x82\xAC\"}",
                      "{\"error\":{\"code\":-32601,\"message\":\"Method not found: p\xC3\xAFng "
                      "\xE2\x82\xAC\"},\"id\":1,\"jsonrpc\":\"2.0\"}"},
        UnknownMethod{
            "EscapedMethod", R"({"id":1,"method":"a\"b\\c\nd\u0001\/e"})",
            R"({"error":{"code":-32601,"message":"Method not found: a\"b\\c\nd\u0001/e"},"id":1,"jsonrpc":"2.0"})"}),
    [](const auto& method) { return std::string(method.param.name); });

TEST(Notifications, AreNeverAnswered) {
  // Without an id nothing is answered, whatever the method, known or not.
  const MissingLibrary library;
  // Without a library, a tool call that got an answer would show up as an error line in the
  // output. "ID" and "Id" are in the list because member names are case-sensitive: neither counts
  // as an id.
  const ServerRun run = library.run(
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\n"
      R"({"jsonrpc":"2.0","method":"initialize","params":{"protocolVersion":"2025-03-26"}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"ping"})"
      "\n"
      R"({"jsonrpc":"2.0","method":"tools/list"})"
      "\n"
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"search_dictations","arguments":{"query":"x"}}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"no_such_tool"}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"no/such/method"})"
      "\n"
      R"({"jsonrpc":"2.0","method":5})"
      "\n"
      R"({"jsonrpc":"2.0","result":{}})"
      "\n"
      R"({"ID":1,"method":"ping"})"
      "\n"
      R"({"Id":1,"method":"ping"})"
      "\n"
      "{}\n" +
      request(99, "ping"));
  // The closing ping proves that the loop read past all the lines before it; empty output alone
  // could also mean that the server had stopped early.
  EXPECT_EQ(run.out, pong("99"));
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(Notifications, ToolCallWithoutIdWritesNothingAtAll) {
  const MissingLibrary library;
  const ServerRun run =
      library.run(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"recent_dictations"}})"
                  "\n");
  EXPECT_EQ(run.out, "");
  // Comparing all of stderr shows that the unanswered call leaves no message there either. The
  // ready line appears although the directory holds no library, so a missing library does not stop
  // the server from starting.
  EXPECT_EQ(run.err,
            "parlino-mcp: ready (library: " + library.dataDirectory + "/library.sqlite)\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// An id as JSON text, once as the client spells it and once as the server must write it back. The
// two differ only where the same value has more than one spelling.
struct Id {
  const char* written;
  const char* echoed;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Id.
void PrintTo(const Id& id, std::ostream* out) {
  *out << id.written;
}

class EchoedId : public testing::TestWithParam<Id> {};

// Sends each id twice, to a known and to an unknown method, because it must survive both in a
// result and in an error answer.
TEST_P(EchoedId, IsTheSameJsonValue) {
  const std::string line = std::string(R"({"jsonrpc":"2.0","id":)") + GetParam().written +
                           R"(,"method":"ping"})" + "\n" + R"({"id":)" + GetParam().written +
                           R"(,"method":"nope"})" + "\n";
  const ServerRun run = runServer(line);
  EXPECT_EQ(run.out, pong(GetParam().echoed) + methodNotFound(GetParam().echoed, "nope")) << line;
}

// The integers reach both ends of the signed 64-bit range and the top of the unsigned one, where a
// detour through double would lose digits. A null id counts as present and is answered, unlike a
// missing one. Members of an object id come back sorted, so {"b":1,"a":...} returns with "a"
// first, and "a\/b/c" returns as "a/b/c".
INSTANTIATE_TEST_SUITE_P(AnyType, EchoedId,
                         testing::Values(Id{"0", "0"}, Id{"1", "1"}, Id{"-1", "-1"},
                                         Id{"9223372036854775807", "9223372036854775807"},
                                         Id{"-9223372036854775808", "-9223372036854775808"},
                                         Id{"18446744073709551615", "18446744073709551615"},
                                         Id{"false", "false"}, Id{"true", "true"},
                                         Id{"null", "null"}, Id{R"("")", R"("")"},
                                         Id{R"("0")", R"("0")"}, Id{R"("abc-1")", R"("abc-1")"},
                                         Id{R"("a\/b/c")", R"("a/b/c")"},
                                         Id{R"("\u00e9\u20ac")", "\"\xC3\xA9\xE2\x82\xAC\""},
                                         Id{R"("tab\tline\nend")", R"("tab\tline\nend")"},
                                         Id{"[]", "[]"}, Id{"{}", "{}"},
                                         Id{R"([1,"a",null,[true]])", R"([1,"a",null,[true]])"},
                                         Id{R"({"b":1,"a":{"c":[]}})", R"({"a":{"c":[]},"b":1})"}));

TEST(EchoedId, FractionsAndLargeNumbersKeepTheirValue) {
  // Numbers are echoed by value; their spelling may change.
  for (const std::string id :
       {"1.5", "-0.25", "1E2", "1e300", "-1e-300", "18446744073709551616", "0.1", "-0.0"}) {
    const ServerRun run = runServer(R"({"id":)" + id + R"(,"method":"ping"})" + "\n");
    const auto parsed = answers(run.out);
    // Has to be an ASSERT, since the next lines index parsed[0]. It leaves the whole test, so the
    // remaining numbers are not tried after such a failure.
    ASSERT_EQ(parsed.size(), 1u) << id;
    EXPECT_TRUE(parsed[0].at("id").is_number()) << id << " became " << run.out;
    // Compares as double because 18446744073709551616 is 2^64, one more than an unsigned 64-bit
    // integer holds, and 1E2 may come back as 100.0. Since -0.0 equals 0.0, the sign of a zero is
    // not checked.
    EXPECT_EQ(parsed[0].at("id").get<double>(), json::parse(id).get<double>()) << id;
  }
}

TEST(ToolCall, TextIsWrappedAsOneLine) {
  // Line breaks in the text are escaped, non-ASCII stays UTF-8.
  TempDir dir;
  // The library has to exist before the server process runs on this directory.
  buildLibrary(dir.path());
  const ServerRun run =
      runServerOn(dir.path(), toolCallRequest(2, "search_dictations", {{"query", "deploy"}}));
  // The "\\n" in these literals is a backslash and an n in the output, which keeps the answer on
  // one line; C2 B7 is the middle dot in UTF-8. The later entry, 14:26:40, comes before the one
  // from 08:53:20, and the query "deploy" finds both "deploys" and "Deployment".
  EXPECT_EQ(
      run.out,
      toolAnswer("2",
                 "[2025-02-01T14:26:40Z \xC2\xB7 Notes \xC2\xB7 id EMP7]\\nraw only transcript "
                 "about deploys\\n\\n[2025-02-01T08:53:20Z \xC2\xB7 Slack \xC2\xB7 id D1E5]\\n"
                 "Deployment of the Friday release went fine.",
                 false));
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(ToolCall, FailedOpenIsAToolErrorNamingThePath) {
  // The open comes before the tool is looked up, so a tool name that does not
  // exist gets the same answer; each call tries the open again.
  const MissingLibrary library;
  const std::string path = library.dataDirectory + "/library.sqlite";
  // Passed to toolAnswer() unescaped, so the comparison relies on the temporary path holding
  // nothing that JSON would escape, such as a quote or a backslash.
  const std::string message = "Could not open the Parlino library at " + path + ".";
  const ServerRun run = library.run(toolCallRequest(1, "search_dictations", {{"query", "x"}}) +
                                    toolCallRequest("two", "no_such_tool") +
                                    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":[1]})"
                                    "\n" +
                                    request(4, "ping"));
  // Even the third call, whose params are an array and name no tool, gets the open error. The ping
  // at the end shows that failed opens leave the loop running.
  EXPECT_EQ(run.out, toolAnswer("1", message, true) + toolAnswer(R"("two")", message, true) +
                         toolAnswer("3", message, true) + pong("4"));
  EXPECT_EQ(run.err, "parlino-mcp: ready (library: " + path + ")\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(ToolCall, PathThatIsNotUtf8IsStillAnswered) {
  // A directory name can hold any bytes; the answer must still be written,
  // with the bytes that are not UTF-8 shown as U+FFFD.
  const ServerRun run = runServerOn(
      "/nonexistent/a\xFF"
      "b",
      toolCallRequest(1, "list_dictionary"));
  // FF can never occur in UTF-8 and becomes the three bytes EF BF BD. The literals are split
  // before the "b" because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(run.out, toolAnswer("1",
                                "Could not open the Parlino library at /nonexistent/a\xEF\xBF\xBD"
                                "b/library.sqlite.",
                                true));
}

}  // namespace
