// The closest matches honour a search's filter on every row they consider:
// time window, app and page, on both ways of ranking.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/closest_matches.h"
#include "library/search/search_terms.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

// seq 1..6, newest last; every row holds "budget" or "review", none both.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, status) VALUES
  ('A', 1000, 'budget for the offsite', NULL, 'Mail', 'done'),
  ('B', 2000, 'review of the budget', NULL, 'Notes', 'recording'),
  ('C', 3000, 'quarterly review notes', NULL, 'Notes', 'done'),
  ('D', 4000, 'budget numbers', NULL, NULL, 'done'),
  ('E', 5000, 'the review went well', NULL, 'mail', 'done'),
  ('F', 6000, 'budget', NULL, 'Notes', 'done');
)sql";

RowFilter filterOf(std::optional<double> since, std::optional<std::string> app,
                   std::optional<int64_t> below) {
  RowFilter filter;
  filter.since = since;
  filter.appFolded = std::move(app);
  filter.belowSeq = below;
  return filter;
}

class ClosestFilter : public ::testing::TestWithParam<double> {
 protected:
  // The seqs the closest matches give for "budgets reviewing" (no row holds
  // both), with every word rankable or every word too common to rank by.
  std::vector<int64_t> closest(const RowFilter& filter) {
    TempDir dir;
    const std::string path = buildLibrary(dir.path(), {"schema.sql"});
    runSql(path, kRows);
    SearchTuning tuning;
    tuning.closestCommonPages = GetParam();
    tuning.closestUnreadPages = GetParam();
    Library library(path, tuning);
    Search& search = library.searcher();
    const std::vector<SearchTerm> terms = searchTerms("budgets reviewing", *search.tokenizer());
    return closestMatches({library.connection(), *search.tokenizer(), search.stemmer(),
                           search.indexPages(), tuning},
                          terms, filter, 0, 10)
        .seqs;
  }
};

TEST_P(ClosestFilter, EveryRowPassesTheFilter) {
  struct Case {
    const char* what;
    RowFilter filter;
    std::vector<int64_t> seqs;  // as a set: the two ways rank alike rows differently
  };
  const Case cases[] = {
      {"no filter", {}, {1, 3, 4, 5, 6}},
      {"since", filterOf(4000, {}, {}), {4, 5, 6}},
      {"app, folded; a row without one never matches", filterOf({}, "mail", {}), {1, 5}},
      {"page", filterOf({}, {}, 5), {1, 3, 4}},
      {"all three", filterOf(2000, "notes", 6), {3}},
      {"nothing passes", filterOf(7000, {}, {}), {}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> seqs = closest(c.filter);
    std::sort(seqs.begin(), seqs.end());
    EXPECT_EQ(seqs, c.seqs) << c.what;
  }
}

// 1e9: every word ranked by bm25; -1: every word too common, newest rows.
INSTANTIATE_TEST_SUITE_P(Ways, ClosestFilter, ::testing::Values(1e9, -1.0));

}  // namespace
