#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "library/records.h"
#include "library/row_filter.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/index_pages.h"
#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"
#include "library/search/synonyms.h"
#include "library/sqlite/connection.h"

namespace parlino {

// What the closest matches found: the seq of each row, best first, and the
// words they were ranked by.
struct ClosestOutcome {
  std::vector<int64_t> seqs;
  ClosestWords words;
};

// What the closest matches read through; `stemmer` is the porter stemmer
// over the table's own tokenizer, or null where there is none; `synonyms`
// the words of the same meaning, or null where the process has none.
struct ClosestSources {
  sqlite::Connection& connection;
  const FtsTokenizer& tokenizer;
  const FtsTokenizer* stemmer;
  IndexPages& pages;
  SearchTuning tuning;
  const SynonymTable* synonyms = nullptr;
};

// The finished rows that `filter` admits ranked by how well they match the
// content words of `terms` (closest_policy), each matched as itself or by its
// stem and repaired where found nowhere, and, with less weight, as its
// synonyms; at most `limit`. Runs inside the
// caller's read transaction.
ClosestOutcome closestMatches(const ClosestSources& sources, std::span<const SearchTerm> terms,
                              const RowFilter& filter, int64_t limit);

}  // namespace parlino
