/*
 * Checks how the server turns raw input bytes into lines, lines into JSON objects and those into
 * answers. Most cases are table rows of complete input and expected output, which expectAnswers()
 * runs through a server process, also checking the exit status and stderr. Very long or deeply
 * nested lines sit in a second table or in tests of their own. Many inputs end with a valid ping,
 * whose answer shows that the loop recovered from the line before.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"

namespace {

// The id is null whatever the line contained, because a line that does not parse yields no id to
// echo.
const std::string kParseError =
    R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"
    "\n";

// The id is JSON text and goes in unquoted, so a string id must bring its own quotes.
std::string pong(const std::string& id) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})" + "\n";
}

// The id is fixed at 1, so requests expected to fail this way have to use that id. The method must
// already be escaped as the server would write it.
std::string methodNotFound(const std::string& method) {
  return R"({"error":{"code":-32601,"message":"Method not found: )" + method +
         R"("},"id":1,"jsonrpc":"2.0"})" + "\n";
}

// Neither ping carries a line feed, so that each case can choose how its line ends.
const std::string kPing1 = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPing2 = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";

// `levels` arrays, each inside the one before.
std::string nestedArrays(size_t levels) {
  // For 3 levels this gives [[[]]].
  return std::string(levels, '[') + std::string(levels, ']');
}

// A ping whose params sit `levels` deep, the request object being the first level.
std::string pingNested(size_t levels) {
  // The request object takes one level, so pingNested(512) holds 511 arrays and pingNested(513)
  // holds 512. Levels must be at least 1: the subtraction is unsigned and would wrap around at 0.
  return R"({"id":1,"method":"ping","params":)" + nestedArrays(levels - 1) + "}\n";
}

// Input and output are std::string rather than C strings because some cases contain NUL bytes, at
// which a C string would end.
struct Exchange {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const Exchange& exchange, std::ostream* out) {
  *out << exchange.name;
}

// Runs one server on the whole input. Status 0 is expected for malformed input too, since a parse
// error is an answer and not a reason to quit.
void expectAnswers(const std::string& input, const std::string& output) {
  const ServerRun run = runServer(input);
  EXPECT_EQ(run.out, output);
  EXPECT_EQ(run.exitStatus, 0);
  // The first line feed must also be the last byte. With "a\nb\n" the first is at 1 while the last
  // byte is at 3, so a second line fails the check.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "stderr holds more than the ready line";
}

class MessageLoop : public testing::TestWithParam<Exchange> {};

TEST_P(MessageLoop, AnswersEachLineAsItShould) {
  expectAnswers(GetParam().input, GetParam().output);
}

// Only a line with nothing before its LF or CR LF is skipped; one holding blanks is a parse error.
// A CR without LF ends no line: between two pings it leaves two objects on one line, which fails,
// but after the last ping it is mere JSON whitespace and the ping is answered. Valid JSON that is
// not an object, batches included, gets one parse error per line. Invalid UTF-8 is replaced inside
// strings but is a parse error outside them. NUL cases give the length or append a char, because a
// literal alone would be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, MessageLoop,
    testing::Values(
        Exchange{"EmptyInput", "", ""}, Exchange{"EmptyLine", "\n", ""},
        Exchange{"CarriageReturnLineFeedOnly", "\r\n", ""},
        Exchange{"EmptyLinesAroundRequests", "\n\r\n" + kPing1 + "\n\n\n" + kPing2 + "\r\n\n",
                 pong("1") + pong("2")},
        Exchange{"Blanks", "   \n", kParseError}, Exchange{"Tab", "\t\n", kParseError},
        Exchange{"CarriageReturnLineFeedEnding", kPing1 + "\r\n" + kPing2 + "\r\n",
                 pong("1") + pong("2")},
        Exchange{"CarriageReturnAloneEndsNoLine", kPing1 + "\r" + kPing2 + "\n", kParseError},
        Exchange{"CarriageReturnAloneAtEnd", "\r", kParseError},
        Exchange{"LastLineWithoutLineFeed", kPing1 + "\n" + kPing2, pong("1") + pong("2")},
        Exchange{"LastLineEndsInCarriageReturn", kPing1 + "\r", pong("1")},
        Exchange{"LastLineMalformedWithoutLineFeed", kPing1 + "\n{", pong("1") + kParseError},
        Exchange{"BlanksAroundObject", " \t" + kPing1 + " \t\r\n", pong("1")},
        Exchange{"EmptyObjectIsDispatched", "{}\n", ""},
        Exchange{"ObjectWithOnlyId", "{\"id\":1}\n", methodNotFound("")},
        Exchange{"EmptyArray", "[]\n", kParseError},
        Exchange{"Batch", "[" + kPing1 + "," + kPing2 + "]\n", kParseError},
        Exchange{"Scalars", "1\n\"ping\"\ntrue\nfalse\nnull\n-0.5\n\"\"\n",
                 kParseError + kParseError + kParseError + kParseError + kParseError + kParseError +
                     kParseError},
        Exchange{"TwoObjectsOnALine", kPing1 + kPing2 + "\n", kParseError},
        Exchange{"TwoObjectsSeparatedByBlank", kPing1 + " " + kPing2 + "\n", kParseError},
        Exchange{"ObjectThenGarbage", kPing1 + "x\n", kParseError},
        Exchange{"MalformedThenValid", "{\"id\":1,\"method\":\"ping\"\n" + kPing2 + "\n",
                 kParseError + pong("2")},
        Exchange{"IdOfMalformedLineIsNotEchoed", "{\"id\":5,\"method\":\"ping\",}\n", kParseError},
        Exchange{"Comment", "// {}\n{} // x\n/* */{}\n", kParseError + kParseError + kParseError},
        Exchange{"SingleQuotes", "{'id':1,'method':'ping'}\n", kParseError},
        Exchange{"BareWords", "{id:1,method:ping}\nNaN\nInfinity\n",
                 kParseError + kParseError + kParseError},
        Exchange{"LeadingZero", "{\"id\":01,\"method\":\"ping\"}\n", kParseError},
        Exchange{"NulAlone", std::string("\0\n", 2), kParseError},
        Exchange{"NulInsideString", std::string(R"({"id":1,"method":"pi)") + '\0' + "ng\"}\n",
                 kParseError},
        // The reader stops at a NUL byte as if the text ended there.
        Exchange{"NulAfterObject", kPing1 + std::string(1, '\0') + "\n", kParseError},
        Exchange{"NulBetweenObjects", kPing1 + std::string(1, '\0') + kPing2 + "\n", kParseError},
        Exchange{"EscapedNulInString",
                 R"({"id":1,"method":"pi\u0000ng"})"
                 "\n",
                 methodNotFound(R"(pi\u0000ng)")},
        Exchange{"RawControlCharacterInString", "{\"id\":1,\"method\":\"a\tb\"}\n", kParseError},
        // Each maximal ill-formed subpart becomes one U+FFFD, and the request is dispatched.
        Exchange{"InvalidUtf8InMethod",
                 "{\"id\":1,\"method\":\"a\xC0\xAF"
                 "b\xE0\x80\xAF"
                 "c\xF4\x90\x80\x80"
                 "d\xED\xA0\x80"
                 "e\xF1\x80\x80"
                 "f\xE1\x80\"}\n",
                 methodNotFound("a\xEF\xBF\xBD\xEF\xBF\xBD"
                                "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                "e\xEF\xBF\xBD"
                                "f\xEF\xBF\xBD")},
        Exchange{"InvalidUtf8InId", "{\"id\":\"\xFF\xFE\",\"method\":\"ping\"}\n",
                 pong("\"\xEF\xBF\xBD\xEF\xBF\xBD\"")},
        Exchange{"InvalidUtf8InIgnoredMember",
                 "{\"id\":1,\"method\":\"ping\",\"params\":{\"x\":\"\x80\"}}\n", pong("1")},
        Exchange{"InvalidUtf8OutsideStrings", kPing1 + "\xFF\n" + kPing2 + "\n",
                 kParseError + pong("2")},
        Exchange{"NonAsciiIsWrittenAsUtf8", "{\"id\":1,\"method\":\"\\u00e9\xE2\x82\xAC\"}\n",
                 methodNotFound("\xC3\xA9\xE2\x82\xAC")},
        Exchange{"LoneHighSurrogateEscape",
                 R"({"id":1,"method":"a\ud800"})"
                 "\n",
                 kParseError},
        Exchange{"LoneLowSurrogateEscape",
                 R"({"id":1,"method":"\udc00b"})"
                 "\n",
                 kParseError},
        Exchange{"SurrogatePairEscape",
                 R"({"id":1,"method":"\ud83d\ude00"})"
                 "\n",
                 methodNotFound("\xF0\x9F\x98\x80")},
        Exchange{"NumberTooLarge", "{\"id\":1e400,\"method\":\"ping\"}\n", kParseError},
        Exchange{"NegativeNumberTooLarge", "{\"id\":1,\"method\":\"ping\",\"params\":-1e400}\n",
                 kParseError},
        Exchange{"DuplicateMembersLastWins",
                 R"({"id":1,"method":"nope","id":2,"method":"ping"})"
                 "\n",
                 pong("2")},
        Exchange{"DuplicateIdNullLast",
                 R"({"id":1,"method":"ping","id":null})"
                 "\n",
                 pong("null")},
        Exchange{"NestingAtTheLimit", pingNested(512), pong("1")},
        Exchange{"DeepestIdIsEchoed", "{\"id\":" + nestedArrays(511) + ",\"method\":\"ping\"}\n",
                 pong(nestedArrays(511))},
        Exchange{"NestingBeyondTheLimit", pingNested(513) + kPing2 + "\n", kParseError + pong("2")},
        Exchange{"NestedObjectsBeyondTheLimit",
                 "{\"id\":1,\"method\":\"ping\",\"params\":" +
                     [] {
                       std::string deep;
                       // 512 objects inside the request object make 513 levels, one past the limit
                       // that the rows above set for arrays, so objects have to be counted as
                       // well.
                       for (int i = 0; i < 512; ++i) deep += "{\"a\":";
                       return deep + "0" + std::string(512, '}');
                     }() +
                     "}\n",
                 kParseError},
        Exchange{"BracketsInsideStringsDoNotCount",
                 "{\"id\":1,\"method\":\"\\\"" + std::string(600, '[') + "\\\\\"}\n",
                 methodNotFound("\\\"" + std::string(600, '[') + "\\\\")}),
    [](const auto& exchange) { return std::string(exchange.param.name); });

// Lines of millions of bytes, built when their test runs rather than when the
// table is registered: every test process registers every table.
struct LargeExchange {
  const char* name;
  // Functions instead of strings, so that registering the table costs next to nothing. The lambdas
  // in the table convert to these pointers only as long as they capture nothing.
  std::string (*input)();
  std::string (*output)();
};

void PrintTo(const LargeExchange& exchange, std::ostream* out) {
  *out << exchange.name;
}

class LargeLines : public testing::TestWithParam<LargeExchange> {};

// Each input is built here, inside the one test that needs it, and released when that test ends.
TEST_P(LargeLines, AreAnsweredAndTheLoopReadsOn) {
  expectAnswers(GetParam().input(), GetParam().output());
}

// Shared by all rows of the table below: the oversized line gets exactly one parse error, then the
// ping with id 2 is answered.
std::string parseErrorThenPong2() {
  return kParseError + pong("2");
}

// A parser that recursed once per level could exhaust its stack on these lines, so they check that
// such depth ends in an ordinary parse error, whether or not the brackets are ever closed.
INSTANTIATE_TEST_SUITE_P(
    MessageLoop, LargeLines,
    testing::Values(LargeExchange{"MillionLevels",
                                  [] { return std::string(1000000, '[') + "\n" + kPing2 + "\n"; },
                                  parseErrorThenPong2},
                    LargeExchange{"MillionLevelsClosed",
                                  [] { return nestedArrays(1000000) + "\n" + kPing2 + "\n"; },
                                  parseErrorThenPong2},
                    LargeExchange{"MillionClosingBracketsFirst",
                                  [] {
                                    // The closing brackets come first, so opening and closing ones
                                    // cancel out over the whole line. A depth count that is
                                    // allowed to drop below zero would end at zero and never look
                                    // too deep.
                                    return std::string(1000000, ']') + std::string(1000000, '[') +
                                           "\n" + kPing2 + "\n";
                                  },
                                  parseErrorThenPong2},
                    LargeExchange{"MillionLevelsInsideRequest",
                                  [] {
                                    return R"({"id":1,"method":"ping","params":)" +
                                           nestedArrays(1000000) + "}\n" + kPing2;
                                  },
                                  parseErrorThenPong2}),
    [](const auto& exchange) { return std::string(exchange.param.name); });

TEST(MessageLoop, FiftyMegabyteLines) {
  // A request just under the 1 MiB cap is answered; past it, a well-formed
  // request and a malformed line alike get the parse error, and the loop
  // reads on after each.
  const std::string underCap((1 << 20) - 100, 'x');
  // 50 MiB is 52,428,800 bytes, fifty times the cap. The same text serves as a value inside a
  // request and, bare, as a malformed line.
  const std::string big(50 * 1024 * 1024, 'x');
  // The first request adds 45 bytes around its text: 1,048,476 + 45 = 1,048,521, which is 55 below
  // the cap of 1,048,576.
  const ServerRun run = runServer(R"({"id":1,"method":"ping","params":{"text":")" + underCap +
                                  "\"}}\n" + R"({"id":3,"method":"ping","params":{"text":")" + big +
                                  "\"}}\n" + big + "\n" + kPing2 + "\n");
  // The request with id 3 is well formed, yet its answer carries a null id like that of any line
  // that is not parsed.
  EXPECT_EQ(run.out, pong("1") + kParseError + kParseError + pong("2"));
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(MessageLoop, AnswerNearTheLineCap) {
  // The method name returns inside the error message, so the answer is longer than the request:
  // 1,048,476 + 20 bytes go in and 1,048,476 + 79 come out, still 21 below 1 MiB without the line
  // feed.
  const std::string big((1 << 20) - 100, 'y');
  const ServerRun run = runServer(R"({"id":1,"method":")" + big + "\"}\n" + kPing2);
  // The name must come back whole, not shortened, and the ping after it must still be answered.
  EXPECT_EQ(run.out, methodNotFound(big) + pong("2"));
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
