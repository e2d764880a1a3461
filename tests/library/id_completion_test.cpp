// Completing an id: the library's two ways to the matches (gathered from the
// index on id, or read newest first) give what a plain reading of every row
// gives, with and without the index.
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "support/fixture.h"
#include "text/case_mapping.h"

using namespace parlino;

namespace {

std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// Every finished dictation with some text, newest first, read plainly.
std::vector<std::string> finishedIds(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id FROM dictations WHERE status = 'done' AND "
                     "coalesce(nullif(final_text, ''), raw_text) IS NOT NULL ORDER BY seq DESC",
                     -1, &statement, nullptr);
  std::vector<std::string> ids;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ids;
}

// The ids beginning with `typed` as get_dictation compares ids: ASCII letters
// in any case, or `typed` upper-cased.
std::vector<std::string> expectedMatches(const std::vector<std::string>& ids,
                                         const std::string& typed) {
  const std::string lower = asciiLower(typed);
  const std::string upper = upperCased(typed);
  std::vector<std::string> matches;
  for (const auto& id : ids) {
    if (asciiLower(id).starts_with(lower) || id.starts_with(upper)) matches.push_back(id);
  }
  return matches;
}

class IdCompletion : public testing::TestWithParam<const char*> {};

TEST_P(IdCompletion, GivesTheNewestMatchesAndCountsThem) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {GetParam(), "id_prefixes.sql"});
  const auto finished = finishedIds(path);
  Library library(path);
  // From nothing typed (every id matches) to a whole id, in both cases; the
  // newest rows hold many matches for some, none for others.
  const std::string cases[] = {
      "",       "a",          "AB",     "ab-1",  "aB-12",   "AB-123",   "ab-5999",
      "X-",     "x-59",       "AB-5",   "AB-1 ", "zzz",     "ab-99999", "\u00E9",
      "\u00C9", "stra\u00DF", "STRASS", "a b/",  "A B/C#D", "-",
  };
  for (const std::string& typed : cases) {
    SCOPED_TRACE(std::string(GetParam()) + ", typed \"" + typed + "\"");
    const auto all = expectedMatches(finished, typed);
    const std::vector<std::string> page(all.begin(),
                                        all.begin() + std::min<ptrdiff_t>(100, std::ssize(all)));
    const IdMatches matches = library.idsBeginningWith(typed, 100);
    EXPECT_EQ(matches.ids, page);
    EXPECT_EQ(matches.more, all.size() > 100);
    EXPECT_EQ(matches.total.value_or(static_cast<int64_t>(all.size())),
              static_cast<int64_t>(all.size()));
    // A page that holds every match counts them.
    if (all.size() <= 100) {
      EXPECT_TRUE(matches.total.has_value());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemas, IdCompletion, testing::Values("schema.sql", "schema_plain.sql"),
                         [](const auto& schema) {
                           const std::string name = schema.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
