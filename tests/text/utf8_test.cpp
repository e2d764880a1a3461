#include "text/utf8.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace parlino;

namespace {

struct Sanitized {
  const char* name;
  std::string bytes;
  std::string text;
};

void PrintTo(const Sanitized& sanitized, std::ostream* out) {
  *out << sanitized.name;
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class SanitizeUtf8 : public testing::TestWithParam<Sanitized> {};

TEST_P(SanitizeUtf8, ReplacesEachMaximalIllFormedSubpart) {
  const Sanitized& c = GetParam();
  EXPECT_EQ(sanitizeUtf8(c.bytes), c.text);
  EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SanitizeUtf8,
    testing::Values(
        // Well-formed text comes back unchanged, NUL and noncharacters included.
        Sanitized{"Empty", "", ""}, Sanitized{"Ascii", "plain text", "plain text"},
        Sanitized{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)},
        Sanitized{"MultiByte", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E",
                  "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        Sanitized{"ReplacementCharacter", R, R},
        Sanitized{"Boundaries",
                  "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80",
                  "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80"},
        Sanitized{"Noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                  "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        // Bytes that can never start a sequence: one replacement each.
        Sanitized{"LoneContinuation", "a\x80z", "a" + R + "z"},
        Sanitized{"TwoContinuations", "\x80\xBF", R + R},
        Sanitized{"OverlongTwoByteLead", "\xC0\xAF", R + R},
        Sanitized{"OverlongC1", "\xC1\xBF", R + R},
        Sanitized{"LeadsAboveF4", "\xF5\x80\xFE\xFF", R + R + R + R},
        // A lead byte with a wrong second byte: the lead alone is one subpart.
        Sanitized{"OverlongThreeByte", "\xE0\x80\xAF", R + R + R},
        Sanitized{"OverlongFourByte", "\xF0\x80\x80\x80", R + R + R + R},
        Sanitized{"OverlongFourByteTruncated", "\xF0\x80\x80", R + R + R},
        Sanitized{"AboveMaximum", "\xF4\x90\x80\x80", R + R + R + R},
        Sanitized{"Surrogate", "\xED\xA0\x80", R + R + R},
        Sanitized{"LowSurrogate", "\xED\xBF\xBF", R + R + R},
        // A valid prefix cut short is one subpart, whatever follows it.
        Sanitized{"TruncatedTwoByte", "\xC3", R},
        Sanitized{"TruncatedThreeByteAtEnd", "x\xE1\x80", "x" + R},
        Sanitized{"TruncatedFourByteBeforeAscii",
                  "\xF1\x80\x80"
                  "A",
                  R + "A"},
        Sanitized{"TruncatedBeforeMultiByte", "\xE2\x82\xC3\xA9", R + "\xC3\xA9"},
        Sanitized{"TruncatedBeforeLead", "\xF0\x90\xF0\x90\x80\x80", R + "\xF0\x90\x80\x80"},
        Sanitized{"TruncatedFourByteAtEnd", "\xF0\x90\x80", R},
        Sanitized{"ExtraContinuation", "\xC3\xA9\x80", "\xC3\xA9" + R},
        // The example of the Unicode Standard's table: 61 F1 80 80 E1 80 C2 62
        // 80 63 80 BF 64.
        Sanitized{"StandardExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                  "a" + R + R + R + "b" + R + "c" + R + R + "d"}),
    [](const auto& sanitized) { return std::string(sanitized.param.name); });

// Code points are cut where a character ends, and an ill-formed subpart is
// one piece, as the replacement practice above counts it.
TEST(CodePoints, CutWhereCharactersEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {"", {}},
      {"abc", {"a", "b", "c"}},
      {"b\xC3\xB8rn", {"b", "\xC3\xB8", "r", "n"}},
      {"\xE6\x9D\xB1\xF0\x9F\x98\x80", {"\xE6\x9D\xB1", "\xF0\x9F\x98\x80"}},
      {"x\xE1\x80y", {"x", "\xE1\x80", "y"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> points = codePoints(c.text);
    EXPECT_EQ(std::vector<std::string>(points.begin(), points.end()), c.points) << c.text;
  }
}

}  // namespace
