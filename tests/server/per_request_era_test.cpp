// The protocol revision 2026-07-28, where every request carries its version
// and the client's capabilities in params._meta: requests and the exact bytes
// they are answered with, beside the handshake era's answers, which must not
// change.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/process.h"

namespace {

// Holds the `_meta` member without braces around it, so a row can paste it into params and add
// further members after a comma. It names the client too, which the rows with a hand-written
// `_meta` leave out.
const std::string kMeta = R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
                          R"("io.modelcontextprotocol/clientInfo":{"name":"c","version":"1"},)"
                          R"("io.modelcontextprotocol/clientCapabilities":{}})";

// Also a bare member. It comes first in every expected result because the answers list their keys
// in byte order, and `_` sorts before the lower-case letters.
const std::string kServerMeta =
    R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"parlino","title":"Parlino )"
    R"(dictations","version":"0.1.0"}})";

// Only the discover row uses this. Its place between `capabilities` and `resultType` follows from
// the same key order.
const std::string kInstructions =
    R"("instructions":"Read-only access to the user's Parlino dictations (what they said by )"
    R"(voice, cleaned up). Search before guessing.")";

std::string line(const std::string& id, const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + R"(","params":{)" + params +
         "}}";
}

// `body` is the inside of the result object, so an empty one gives `"result":{}`, the answer to a
// ping.
std::string result(const std::string& id, const std::string& body) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{)" + body + "}}";
}

// Here the payload comes before the id, since `error` sorts before `id` while `result` sorts after
// it. The id is raw JSON again, and the refused ids are answered with `null`.
std::string error(const std::string& id, const std::string& body) {
  return R"({"error":{)" + body + R"(},"id":)" + id + R"(,"jsonrpc":"2.0"})";
}

// `text` goes in unescaped, so a line break has to be written `\\n` in the C++ source to arrive as
// the two characters a JSON string needs. A failing tool is still a JSON-RPC result, with
// `isError` true, and not an `error` answer.
std::string toolResult(const std::string& id, const std::string& text, bool isError) {
  return result(id, kServerMeta + R"(,"content":[{"text":")" + text + R"(","type":"text"}],)" +
                        R"("isError":)" + (isError ? "true" : "false") +
                        R"(,"resultType":"complete")");
}

// The catalogue as the handshake era lists it, taken from the server itself:
// both eras must list the very same tools.
std::string handshakeToolsArray(const std::string& dataDirectory) {
  const ServerRun run =
      runServerOn(dataDirectory, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                 "\n");
  const std::string prefix = R"({"id":1,"jsonrpc":"2.0","result":{"tools":)";
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a string.
  EXPECT_EQ(run.out.substr(0, prefix.size()), prefix);
  // The answer ends in `}}` and a newline, which are the three characters taken off. What is left
  // is the array with its own brackets, ready to be pasted behind a `"tools":` key.
  return run.out.substr(prefix.size(), run.out.size() - prefix.size() - 3);
}

// One row of the table: `what` is printed when the answer differs, and `request` is a single line
// without its newline, which the loop adds.
struct Exchange {
  const char* what;
  std::string request;
  std::string answer;  // empty: no answer at all
};

// Adds nothing to its base, which supplies `dir_`. It gives the tests a suite name of their own.
class PerRequestEra : public SharedLibraryTest {};

// The comparison is between strings, so key order, spacing and escaping count as much as the
// values. A new row needs its keys in sorted order, or it fails on a correct answer.
TEST_F(PerRequestEra, ExchangesByteForByte) {
  // Asked of a separate run in the handshake era. The rows paste this text in, so a tool that
  // differs between the eras fails here, and a changed catalogue needs no edit.
  const std::string tools = handshakeToolsArray(dir_->path());
  // The two keys are spelled out apart from `kMeta` so that rows can send one of them wrong, or
  // leave one out, and find the same key named in the error message.
  const std::string versionKey = "io.modelcontextprotocol/protocolVersion";
  const std::string capabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
  // The rows also fix the order of the checks. A bad id wins over everything: `false` with ping
  // gives -32600, not -32601. Then comes the version: a string that is not served gives -32022
  // with the requested and supported versions, while a missing one or one of another type gives
  // -32602. Row 10 has no capabilities either, yet is refused for its version. Each request is one
  // line, so no row may contain a raw newline.
  const std::vector<Exchange> exchanges = {
      {"discover", line("1", "server/discover", kMeta),
       result("1", kServerMeta + R"(,"cacheScope":"public","capabilities":{"completions":{},)" +
                       R"("resources":{"listChanged":false},"tools":{"listChanged":false}},)" +
                       kInstructions +
                       R"(,"resultType":"complete","supportedVersions":["2026-07-28"],)" +
                       R"("ttlMs":3600000)")},
      {"tools/list", line(R"("l")", "tools/list", kMeta),
       result(R"("l")", kServerMeta + R"(,"cacheScope":"public","resultType":"complete","tools":)" +
                            tools + R"(,"ttlMs":3600000)")},
      {"tools/call",
       line("3", "tools/call",
            kMeta + R"(,"name":"search_dictations","arguments":{"query":"deploy"})"),
       toolResult("3",
                  "[2025-02-01T14:26:40Z \u00B7 Notes \u00B7 id EMP7]\\nraw only transcript "
                  "about deploys\\n\\n[2025-02-01T08:53:20Z \u00B7 Slack \u00B7 id D1E5]\\n"
                  "Deployment of the Friday release went fine.",
                  false)},
      {"tools/call of an unknown tool is a tool error, as in the handshake era",
       line("4", "tools/call", kMeta + R"(,"name":"delete_dictation")"),
       toolResult("4", "Unknown tool delete_dictation.", true)},
      {"tools/call with a missing argument",
       line("5", "tools/call", kMeta + R"(,"name":"get_dictation","arguments":{})"),
       toolResult("5", "`id` is required.", true)},
      {"ping has no place in this era", line("6", "ping", kMeta),
       error("6", R"("code":-32601,"message":"Method not found: ping")")},
      {"nor has initialize",
       line("7", "initialize", kMeta + R"(,"protocolVersion":"2025-11-25","capabilities":{})"),
       error("7", R"("code":-32601,"message":"Method not found: initialize")")},
      {"a method no era has", line("8", "prompts/list", kMeta),
       error("8", R"("code":-32601,"message":"Method not found: prompts/list")")},
      {"unsupported version",
       line("9", "tools/list",
            R"("_meta":{")" + versionKey + R"(":"1900-01-01",")" + capabilitiesKey + R"(":{}})"),
       error("9", R"("code":-32022,"data":{"requested":"1900-01-01","supported":["2026-07-28"]},)"
                  R"("message":"Unsupported protocol version")")},
      {"unsupported version, judged before the rest of _meta",
       line("10", "server/discover", R"("_meta":{")" + versionKey + R"(":"2099-01-01"})"),
       error("10", R"("code":-32022,"data":{"requested":"2099-01-01","supported":["2026-07-28"]},)"
                   R"("message":"Unsupported protocol version")")},
      {"a handshake version is not served per request",
       line("11", "tools/list",
            R"("_meta":{")" + versionKey + R"(":"2025-11-25",")" + capabilitiesKey + R"(":{}})"),
       error("11", R"("code":-32022,"data":{"requested":"2025-11-25","supported":["2026-07-28"]},)"
                   R"("message":"Unsupported protocol version")")},
      {"version that is not a string",
       line("12", "tools/list",
            R"("_meta":{")" + versionKey + R"(":20260728,")" + capabilitiesKey + R"(":{}})"),
       error("12", R"("code":-32602,"message":")" + versionKey + R"( in _meta must be a string")")},
      {"null version",
       line("13", "server/discover",
            R"("_meta":{")" + versionKey + R"(":null,")" + capabilitiesKey + R"(":{}})"),
       error("13", R"("code":-32602,"message":")" + versionKey + R"( in _meta must be a string")")},
      {"capabilities missing",
       line("14", "tools/call",
            R"("_meta":{")" + versionKey + R"(":"2026-07-28"},"name":"list_dictionary")"),
       error("14", R"("code":-32602,"message":"Missing )" + capabilitiesKey + R"( in _meta")")},
      {"capabilities not an object",
       line("15", "server/discover",
            R"("_meta":{")" + versionKey + R"(":"2026-07-28",")" + capabilitiesKey + R"(":true})"),
       error("15",
             R"("code":-32602,"message":")" + capabilitiesKey + R"( in _meta must be an object")")},
      {"a cursor that was never handed out",
       line("16", "tools/list", kMeta + R"(,"cursor":"eyJwYWdlIjogMn0=")"),
       error("16", R"("code":-32602,"message":"Invalid cursor")")},
      {"a notification is never answered",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{)" + kMeta +
           R"(,"requestId":3}})",
       ""},
      // Only this era has server/discover, so one without a version is
      // malformed, not a method the handshake era lacks.
      {"server/discover with capabilities but no version",
       line("17", "server/discover",
            R"("_meta":{"io.modelcontextprotocol/clientCapabilities":{}})"),
       error("17", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"server/discover with an empty _meta", line("19", "server/discover", R"("_meta":{})"),
       error("19", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"server/discover with no _meta", line("20", "server/discover", ""),
       error("20", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"server/discover with no params at all",
       R"({"jsonrpc":"2.0","id":21,"method":"server/discover"})",
       error("21", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"server/discover with a _meta that is no object",
       line("22", "server/discover", R"("_meta":"2026-07-28")"),
       error("22", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      // Any key of the protocol's own in _meta marks a request of this era.
      {"tools/list with clientInfo but no version",
       line("23", "tools/list", R"("_meta":{"io.modelcontextprotocol/clientInfo":{"name":"c"}})"),
       error("23", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"tools/call with capabilities but no version",
       line("24", "tools/call",
            R"("_meta":{")" + capabilitiesKey + R"(":{}},"name":"list_dictionary")"),
       error("24", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"a _meta that is no object names no era", line("18", "ping", R"("_meta":"2026-07-28")"),
       result("18", "")},
      {"a _meta with keys of no protocol names no era",
       line("25", "tools/list", R"("_meta":{"progressToken":5,"io.modelcontextprotocolx":1})"),
       result("25", R"("tools":)" + tools)},
      // This era's ids are strings or integers; an answer with any other id
      // could not be matched, so the request is refused with id null.
      {"a null id", line("null", "tools/list", kMeta),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"a fraction as id", line("1.5", "tools/call", kMeta + R"(,"name":"list_dictionary")"),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"a boolean as id", line("true", "server/discover", kMeta),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"an object as id", line(R"({"n":1})", "tools/list", kMeta),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"an array as id", line("[26]", "tools/list", kMeta),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"an id is judged before the method",
       line("false", "ping", R"("_meta":{")" + versionKey + R"(":"2026-07-28"})"),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"and before _meta", line("null", "server/discover", ""),
       error("null", R"("code":-32600,"message":"Invalid Request")")},
      {"an empty string is an id", line(R"("")", "server/discover", R"("_meta":{})"),
       error(R"("")", R"("code":-32602,"message":"Missing )" + versionKey + R"( in _meta")")},
      {"a negative integer is an id", line("-27", "tools/call", kMeta + R"(,"name":"nothing")"),
       toolResult("-27", "Unknown tool nothing.", true)},
      {"an integer written with a zero fraction is an integer",
       line("28.0", "tools/call", kMeta + R"(,"name":"nothing")"),
       toolResult("28.0", "Unknown tool nothing.", true)},
      // The handshake era answers every id as it always did.
      {"a null id in the handshake era", line("null", "ping", ""), result("null", "")},
      {"a fraction in the handshake era", line("1.5", "ping", ""), result("1.5", "")},
  };
  // One run for all: nothing one request says carries over to the next.
  std::string input;
  // Grows in step with the input but skips rows without an answer, so its lines are exactly what
  // the server should write, in order.
  std::string expected;
  for (const auto& exchange : exchanges) {
    input += exchange.request + "\n";
    if (!exchange.answer.empty()) expected += exchange.answer + "\n";
  }
  const ServerRun run = runServerOn(dir_->path(), input);
  // Both sides go through the same splitting, so a line of the output and a line of the
  // expectation are cut alike.
  const auto got = outputLines(run.out);
  const auto want = outputLines(expected);
  // Has to stop the test, since the loop below indexes both lists. An answer to the notification
  // would show up here as one line too many, and the whole output is printed to find it.
  ASSERT_EQ(got.size(), want.size()) << run.out;
  for (size_t i = 0, answer = 0; i < exchanges.size(); ++i) {
    if (exchanges[i].answer.empty()) continue;
    EXPECT_EQ(got[answer], want[answer]) << exchanges[i].what;
    // Reached only for rows that have an answer, which keeps the later rows matched to their own
    // lines.
    ++answer;
  }
  // Refused requests are no reason to fail: after a table full of them the server still ends
  // normally when its input does.
  EXPECT_EQ(run.exitStatus, 0);
}

// Sends the same four handshake requests to two separate runs, once on their own and once with the
// other era around each of them. Any state leaking from one era to the other would change a line.
TEST_F(PerRequestEra, ErasInterleaveWithoutChangingTheHandshakeAnswers) {
  // The handshake era's answers, alone and with requests of the other era
  // between them, are the same bytes.
  const std::vector<std::string> handshake = {
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})",
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_dictionary"}})",
      R"({"jsonrpc":"2.0","id":4,"method":"ping"})",
  };
  std::string alone;
  std::string mixed;
  for (const auto& request : handshake) {
    alone += request + "\n";
    // Each handshake request becomes the middle one of three lines. The first line of the mixed
    // run is thus a discover, sent even before `initialize`.
    mixed += line("100", "server/discover", kMeta) + "\n" + request + "\n" +
             line("101", "tools/call", kMeta + R"(,"name":"list_dictionary")") + "\n";
  }
  const auto aloneLines = outputLines(runServerOn(dir_->path(), alone).out);
  const auto mixedLines = outputLines(runServerOn(dir_->path(), mixed).out);
  ASSERT_EQ(aloneLines.size(), handshake.size());
  // Four requests make twelve lines, and every one of them must be answered. The indexing below
  // relies on it.
  ASSERT_EQ(mixedLines.size(), 3 * handshake.size());
  for (size_t i = 0; i < handshake.size(); ++i) {
    EXPECT_EQ(mixedLines[3 * i + 1], aloneLines[i]) << handshake[i];
    // The first 17 characters are enough to show a result, since an error would begin with
    // `{"error"`. The full answer is checked in the table above.
    EXPECT_EQ(mixedLines[3 * i].substr(0, 17), R"({"id":100,"jsonrp)");
    // The same tool is called in both eras within each group, so this also shows that the
    // 2026-07-28 members are added to the one answer and not to the other.
    EXPECT_EQ(mixedLines[3 * i + 2],
              toolResult("101",
                         "apple \u2192 \\nBanana \u2192 banana split\\ncherry\\ngonna \u2192 "
                         "going to\\nKubernetes",
                         false));
  }
}

// Uses its own directory instead of the fixture, because the fixture's library exists.
TEST(PerRequestEraDiscover, NeedsNoLibrary) {
  // Asked of a server whose library does not exist, discover still answers
  // in full: it is the probe a client sends before anything else.
  TempDir dir;
  // `missing` is never created inside the temporary directory, so neither the library nor its
  // directory is there.
  const ServerRun run =
      runServerOn(dir.file("missing"), line("1", "server/discover", kMeta) + "\n");
  const auto answers = outputLines(run.out);
  // Must hold before `answers[0]` is read.
  ASSERT_EQ(answers.size(), 1u);
  // Only this member is checked; the table above compares the complete answer byte for byte.
  EXPECT_EQ(nlohmann::json::parse(answers[0])["result"]["supportedVersions"],
            nlohmann::json::array({"2026-07-28"}));
}

}  // namespace
