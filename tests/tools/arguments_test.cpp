#include "tools/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  return intArgument(arguments, "limit", 10, 50);
}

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

TEST(IntArgument, BoundsTheDefaultAndLetsMaxWinOverOne) {
  EXPECT_EQ(intArgument(json::object(), "limit", 0, 50), 1);
  EXPECT_EQ(intArgument(json::object(), "limit", 99, 50), 50);
  EXPECT_EQ(intArgument(json{{"limit", 5}}, "limit", 10, 0), 0);
  EXPECT_EQ(intArgument(json::array({1, 2}), "limit", 10, 50), 10);
  EXPECT_EQ(intArgument(json{{"Limit", 5}}, "limit", 10, 50), 10);
}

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

TEST(StringArgument, TakesOnlyStringsAsSent) {
  EXPECT_EQ(stringArgument(json{{"id", " 8c1f "}}, "id"), " 8c1f ");
  EXPECT_EQ(stringArgument(json{{"id", ""}}, "id"), "");
  EXPECT_EQ(stringArgument(json{{"id", 42}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json{{"id", nullptr}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json{{"id", json::array({"8c1f"})}}, "id"), std::nullopt);
  EXPECT_EQ(stringArgument(json::object(), "id"), std::nullopt);
}

TEST(Trimmed, CutsSpaceAndLineBreaksAtBothEndsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"deploy", "deploy"},
      {"  deploy  ", "deploy"},
      {"\t\n\v\f\rdeploy\r\n", "deploy"},
      {"\u0085deploy\u0085", "deploy"},             // NEXT LINE
      {"\u00A0deploy\u00A0", "deploy"},             // NO-BREAK SPACE
      {"\u1680deploy", "deploy"},                   // OGHAM SPACE MARK
      {"\u2003deploy\u2009", "deploy"},             // EM SPACE, THIN SPACE
      {"\u202Fdeploy\u205F", "deploy"},             // NARROW NO-BREAK, MEDIUM MATHEMATICAL SPACE
      {"\u3000deploy\u3000", "deploy"},             // IDEOGRAPHIC SPACE
      {"\u2028deploy\u2029", "deploy"},             // LINE and PARAGRAPH SEPARATOR
      {" deploy \t script\n", "deploy \t script"},  // inner blanks stay
      {"  caf\u00E9 ", "caf\u00E9"},
      {" \u6771\u4EAC\u3000", "\u6771\u4EAC"},
      {" \t\n\u3000\u2028 ", ""},
      // Not white space: zero-width space and the byte order mark are format
      // characters, and the control character U+0001 is no blank either.
      {"\u200Bdeploy\uFEFF", "\u200Bdeploy\uFEFF"},
      {"\001deploy", "\001deploy"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(trimmed(text), expected) << "text '" << text << "'";
  }
}

TEST(CanonicallyEqual, EqualsComposedAndDecomposedFormsOnly) {
  EXPECT_TRUE(canonicallyEqual("", ""));
  EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
  EXPECT_TRUE(canonicallyEqual("\u1E69", "s\u0323\u0307"));  // s with dot below and dot above
  EXPECT_TRUE(canonicallyEqual("s\u0307\u0323", "s\u0323\u0307"));  // marks reordered
  EXPECT_TRUE(canonicallyEqual("\u212B", "\u00C5"));  // ANGSTROM SIGN is A with ring above
  EXPECT_FALSE(canonicallyEqual("cafe", "caf\u00E9"));
  EXPECT_FALSE(canonicallyEqual("Book", "book"));
  EXPECT_FALSE(canonicallyEqual("\uFB01", "fi"));  // a compatibility ligature, not canonical
  EXPECT_FALSE(canonicallyEqual("deploy", "deploy "));
  EXPECT_FALSE(canonicallyEqual(std::string("a\0b", 3), "a"));
}

}  // namespace
