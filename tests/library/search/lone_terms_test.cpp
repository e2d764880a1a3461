// Whether a token begins no other term of the index: the vocabulary's first
// term past it, found by a seek that lands just after the token itself.

#include "library/search/lone_terms.h"

#include <gtest/gtest.h>

#include <string>

#include "library/library.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

TEST(LoneTerms, ATokenIsAloneWhereNoLongerTermBeginsWithIt) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path,
         "INSERT INTO dictations (id, created_at, final_text, status) VALUES "
         "('A', 1000, 'send the plan', 'done'), ('B', 2000, 'planet sender zz', 'done'),"
         "('C', 3000, 'plans for sending', 'done'), ('D', 4000, 'budget but', 'done');");
  Library library(path);
  LoneTerms lone(library.connection());
  struct Case {
    const char* token;
    bool alone;
  };
  const Case cases[] = {
      {"budget", true},                 // "but" comes after it, and begins otherwise
      {"plan", false},                  // "planet", "plans"
      {"send", false},                  // "sender", "sending"
      {"pla", false},                   // not a term, but the start of some
      {"sending", true}, {"zz", true},  // the last term of the index
      {"zzz", true},                    // past the last: matches nothing either way
      {"abc", true},                    // before the first, the start of none
  };
  for (const Case& c : cases) EXPECT_EQ(lone.alone(c.token), c.alone) << c.token;
}

TEST(LoneTerms, NoneIsAloneWhereTheVocabularyCannotBeRead) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  runSql(path, "CREATE TABLE dictations (seq INTEGER PRIMARY KEY, final_text TEXT);");
  Library library(path);
  LoneTerms lone(library.connection());
  EXPECT_FALSE(lone.alone("send"));
  EXPECT_FALSE(lone.alone("plan"));
}

}  // namespace
