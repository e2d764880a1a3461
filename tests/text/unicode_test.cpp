#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/canonical.h"
#include "text/whitespace.h"

namespace {

using namespace parlino;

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
