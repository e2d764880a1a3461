/*
 * Checks the part of the help text that tells where the library lies by default. The inputs are
 * built by hand and passed to usage(), so both platforms can be checked on either system.
 */
#include "front/usage.h"

#include <gtest/gtest.h>

using namespace parlino;

// Overrides such as --data-dir /x or /env must not change the location shown, only XDG_DATA_HOME,
// HOME and the platform.
TEST(Usage, ShowsTheDefaultLocationWhateverOverridesItThisTime) {
  struct Case {
    Inputs inputs;
    std::string shown;
  };
  // Inputs is filled by position: arguments, PARLINO_DATA_DIR, XDG_DATA_HOME, HOME, working
  // directory, platform. Rows without a platform expect the XDG rules.
  const std::vector<Case> cases = {
      {{{"parlino-mcp"}, std::nullopt, "/xdg", "/home/u", "/w"},
       "/xdg/ParlinoNative/library.sqlite"},
      {{{"parlino-mcp"}, std::nullopt, std::nullopt, "/home/u", "/w"},
       "/home/u/.local/share/ParlinoNative/library.sqlite"},
      // A relative XDG_DATA_HOME counts as unset, as it does for the server.
      {{{"parlino-mcp"}, std::nullopt, "data", "/home/u", "/w"},
       "/home/u/.local/share/ParlinoNative/library.sqlite"},
      {{{"parlino-mcp", "--help", "--data-dir", "/x"}, "/env", "/xdg", "/home/u", "/w"},
       "/xdg/ParlinoNative/library.sqlite"},
      {{{"parlino-mcp"}, std::nullopt, "/xdg", "/Users/u", "/w", Platform::macos},
       "/Users/u/Library/Application Support/ParlinoNative/library.sqlite"},
      {{{"parlino-mcp", "--help"}, "/env", std::nullopt, "/Users/u", "/w", Platform::macos},
       "/Users/u/Library/Application Support/ParlinoNative/library.sqlite"},
  };
  for (const auto& [inputs, shown] : cases) {
    const std::string text = usage(inputs);
    // The newline after the path makes sure that nothing follows it on its line.
    EXPECT_NE(text.find("; here:\n  " + shown + "\n"), std::string::npos) << text;
  }
}

// The rule is told in the words of the platform the location follows.
TEST(Usage, StatesThePlatformsRule) {
  Inputs inputs{{"parlino-mcp"}, std::nullopt, std::nullopt, "/home/u", "/w"};
  EXPECT_NE(usage(inputs).find("in $XDG_DATA_HOME, or in ~/.local/share"), std::string::npos);
  EXPECT_EQ(usage(inputs).find("Application Support"), std::string::npos);
  // Only the platform changes and HOME stays /home/u, so the new wording can't come from the look
  // of the path.
  inputs.platform = Platform::macos;
  EXPECT_NE(usage(inputs).find("in ~/Library/Application Support; here:"), std::string::npos);
  EXPECT_EQ(usage(inputs).find("XDG_DATA_HOME"), std::string::npos);
}
