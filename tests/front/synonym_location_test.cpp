/*
 * Checks the candidate paths of the synonym table derived from the program's own path, comparing
 * whole lists so that order counts too.
 */
#include "front/synonym_location.h"

#include <gtest/gtest.h>

using namespace parlino;

namespace {

TEST(SynonymTablePaths, BesideTheInstalledProgramThenInTheBuildTree) {
  struct Case {
    std::optional<std::string> executable;
    std::vector<std::string> paths;
  };
  // The ".." stays unresolved in the expected text. For "/parlino-mcp" nothing precedes the slash,
  // giving "/../share"; a path without a slash yields no candidates, as an unknown one does.
  const Case cases[] = {
      {"/usr/bin/parlino-mcp",
       {"/usr/bin/../share/parlino-mcp/synonyms.tsv", "/usr/bin/share/parlino-mcp/synonyms.tsv"}},
      {"/home/me/src/build/release/parlino-mcp",
       {"/home/me/src/build/release/../share/parlino-mcp/synonyms.tsv",
        "/home/me/src/build/release/share/parlino-mcp/synonyms.tsv"}},
      {"/parlino-mcp", {"/../share/parlino-mcp/synonyms.tsv", "/share/parlino-mcp/synonyms.tsv"}},
      {std::nullopt, {}},
      {"parlino-mcp", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(synonymTablePaths(c.executable), c.paths) << c.executable.value_or("(unknown)");
  }
}

}  // namespace
