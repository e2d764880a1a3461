/*
 * Pins down how tool arguments are read from a client's JSON, where a value may be missing, of the
 * wrong type or out of range. The readers differ in what they do then: `intArgument` falls back to
 * a default or the nearest bound, `wholeNumberArgument` and `stringArgument` give nothing, and
 * `namingArgument` throws. The number tables go through the JSON parser, the other tests build
 * their objects directly.
 */
#include "tools/arguments.h"

#include "library/mcp_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace parlino;

namespace {

using nlohmann::json;

struct IntCase {
  std::string limitJson;  // the raw JSON of the value, empty for a missing key
  int64_t expected;
};

// Values go through the JSON parser, so each number is typed (signed,
// unsigned, floating) exactly as it would be when a client sends it.
int64_t limitOf(const std::string& limitJson) {
  const json arguments =
      limitJson.empty() ? json::object() : json::parse(R"({"limit":)" + limitJson + "}");
  // The default of 10 lies strictly inside the bounds 1 and 50, so a result of 10 can be told from
  // a bounded one.
  return intArgument(arguments, "limit", 10, 50);
}

// Fractions are cut toward zero before the bounds apply: 7.9 gives 7, and -0.5 becomes 0 and then
// 1. Numbers too large for int64_t must still end at the bound on their own side, so 1e30 gives 50
// and -1e30 gives 1.
TEST(IntArgument, BoundsWholeNumbersCutsFractionsAndDefaultsTheRest) {
  const std::vector<IntCase> cases = {
      {"", 10},
      {"0", 1},
      {"-5", 1},
      {"1", 1},
      {"49", 49},
      {"50", 50},
      {"51", 50},
      {"7.0", 7},
      {"7.9", 7},
      {"-0.5", 1},
      {"-0.0", 1},
      {"1e30", 50},
      {"-1e30", 1},
      {"9223372036854775807", 50},
      {"9223372036854775808", 50},  // 2^63, one past the signed range
      {"-9223372036854775808", 1},  // -2^63, the lowest signed value
      {"-9223372036854775809", 1},
      {"9.3e18", 50},
      {"-9.3e18", 1},
      {"18446744073709551615", 50},
      {"18446744073709551616", 50},
      {"\"5\"", 10},
      {"null", 10},
      {"true", 10},
      {"false", 10},
      {"[5]", 10},
      {R"({"value":5})", 10},
  };
  for (const auto& [limitJson, expected] : cases) {
    EXPECT_EQ(limitOf(limitJson), expected) << "limit " << limitJson;
  }
}

// The default is bounded like a sent value: 0 rises to 1 and 99 drops to 50. With a maximum of 0
// the lower bound of 1 gives way, so 5 becomes 0. Arguments that are no object, or a key in other
// case, count as missing.
TEST(IntArgument, BoundsTheDefaultAndLetsMaxWinOverOne) {
  EXPECT_EQ(intArgument(json::object(), "limit", 0, 50), 1);
  EXPECT_EQ(intArgument(json::object(), "limit", 99, 50), 50);
  EXPECT_EQ(intArgument(json{{"limit", 5}}, "limit", 10, 0), 0);
  EXPECT_EQ(intArgument(json::array({1, 2}), "limit", 10, 50), 10);
  EXPECT_EQ(intArgument(json{{"Limit", 5}}, "limit", 10, 50), 10);
}

// Nothing is rounded or bounded here: 7.0 is whole and passes, 1.5 does not, and 2^63 gives
// nothing where `intArgument` would give its maximum.
TEST(WholeNumberArgument, TakesOnlyWholeNumbersThatFitSixtyFourBits) {
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
      {"7", 7},
      {"7.0", 7},
      {"0", 0},
      {"-3", -3},
      {"-0.0", 0},
      {"1.5", std::nullopt},
      {"-1.5", std::nullopt},
      {"\"7\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1e30", std::nullopt},
      {"-1e30", std::nullopt},
  };
  for (const auto& [daysJson, expected] : cases) {
    EXPECT_EQ(wholeNumberArgument(json::parse(R"({"days":)" + daysJson + "}"), "days"), expected)
        << "days " << daysJson;
  }
  EXPECT_EQ(wholeNumberArgument(json::object(), "days"), std::nullopt);
}

// Blanks around the text are kept, and an empty string is a value, distinct from the nothing that
// a missing key gives.
TEST(StringArgument, TakesOnlyStringsAsSent) {
  EXPECT_EQ(stringArgument(json{{"id", " 8c1f "}}, "id"), " 8c1f ");
  EXPECT_EQ(stringArgument(json{{"id", ""}}, "id"), "");
  EXPECT_EQ(stringArgument(json{{"id", 42}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json{{"id", nullptr}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json{{"id", json::array({"8c1f"})}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json::object(), "id"), std::nullopt);
}

// Missing and null both mean no name was given, while an empty or blank string is an error. The
// blank test covers U+3000 too, yet an accepted name keeps its outer spaces.
TEST(NamingArgument, AStringWithSomethingInItOrNothingAtAll) {
  constexpr const char* kComplaint = "`app` must be the name of an app.";
  const struct {
    json arguments;
    std::optional<std::string> expected;  // nothing: missing or null
    bool rejected;
  } cases[] = {
      {json::object(), std::nullopt, false},
      {json{{"app", nullptr}}, std::nullopt, false},
      {json{{"app", "Slack"}}, "Slack", false},
      {json{{"app", " Microsoft Word "}}, " Microsoft Word ", false},
      {json{{"app", ""}}, std::nullopt, true},
      {json{{"app", " \t\u3000"}}, std::nullopt, true},
      {json{{"app", 7}}, std::nullopt, true},
      {json{{"app", false}}, std::nullopt, true},
      {json{{"app", json::array({"Slack"})}}, std::nullopt, true},
      {json{{"app", json::object()}}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    if (c.rejected) {
      try {
        namingArgument(c.arguments, "app", kComplaint);
        // Reached only when nothing was thrown; it records the failure without throwing, so the
        // remaining cases still run.
        ADD_FAILURE() << "accepted";
      } catch (const MCPError& error) {
        EXPECT_EQ(error.kind(), MCPError::Kind::invalidParams);
        EXPECT_STREQ(error.what(), kComplaint);
      }
    } else {
      EXPECT_EQ(namingArgument(c.arguments, "app", kComplaint), c.expected);
    }
  }
}

}  // namespace
