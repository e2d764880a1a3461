#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/records.h"
#include "library/row_filter.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/index_pages.h"
#include "library/search/row_sizes.h"
#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"
#include "library/search/synonyms.h"
#include "library/sqlite/connection.h"

namespace parlino {

// What the closest matches found: the seq of each row shown, best first,
// the ids of the near-copies folded under each, and the words they were
// ranked by.
struct ClosestOutcome {
  std::vector<int64_t> seqs;
  std::vector<std::vector<std::string>> folded;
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
  // The index's row sizes as far as they are known, kept between calls;
  // null: looked up row by row.
  RowSizes* rowSizes = nullptr;
  // Words of the same meaning, where closest matches read them.
  const SynonymTable* synonyms = nullptr;
};

// The finished rows that `filter` admits ranked by how well they match the
// content words of `terms` (closest_policy), each matched as itself or by its
// stem and repaired where found nowhere, with less weight as its synonyms,
// a word naming a kind of app also
// held by a row made in one; those holding more of the words first. The rows
// ranked after the first `skipped`, near-copies folded (near_copies) where
// the tuning allows, until `places` rows are shown. Runs inside the caller's
// read transaction.
ClosestOutcome closestMatches(const ClosestSources& sources, std::span<const SearchTerm> terms,
                              const RowFilter& filter, int64_t skipped, int64_t places);

}  // namespace parlino
