#include "front/usage.h"

#include <gtest/gtest.h>

using namespace parlino;

#ifndef __APPLE__

TEST(Usage, ShowsTheDefaultLocationWhateverOverridesItThisTime) {
  struct Case {
    Inputs inputs;
    std::string shown;
  };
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
  };
  for (const auto& [inputs, shown] : cases) {
    const std::string text = usage(inputs);
    EXPECT_NE(text.find("; here:\n  " + shown + "\n"), std::string::npos) << text;
  }
}

#endif
