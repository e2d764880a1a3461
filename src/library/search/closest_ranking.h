#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/row_filter.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

// One phrase of the closest matches' expression: a content word's form, as
// FTS5 matches it, and the index pages its entries fill; `word` tells the
// content word it stands for (any number shared by its phrases), and
// `synonym` whether it is the form of a word of the same meaning.
struct RankedPhrase {
  std::string expression;
  double pages = 0;
  size_t word = 0;
  bool synonym = false;
};

// What the ranking found: the seq of each row, best first; `ranked` is false
// when no phrase read holds a row (every one that does was too common to
// read), and nothing was ranked. `synonymsRead`: the synonyms' phrases that
// weighed in the ranking, by their place among the phrases.
struct Bm25Ranking {
  std::vector<int64_t> seqs;
  bool ranked = false;
  std::vector<size_t> synonymsRead;
};

// The finished rows that `filter` admits, best first by FTS5's bm25 over
// `phrases` OR'd (in the order given, which is the expression's), newest
// first among equals; at most `limit`. The same rows in the same order as
// FTS5's own ranking, while each phrase read stays under the tuning's
// bounds; a phrase over them is left out. A synonym's phrase is read after
// every word's own ones, only where some phrase of its word weighs in, and
// weighs at most closestSynonymWeight times that word's least weight.
// Nothing when the index keeps no
// row sizes or cannot count a phrase's instances: FTS5 must then rank.
std::optional<Bm25Ranking> rankedByBm25(sqlite::Connection& connection,
                                        std::span<const RankedPhrase> phrases,
                                        const RowFilter& filter, int64_t limit,
                                        const SearchTuning& tuning);

// Whether a row can be shown among the closest matches: finished, and
// admitted by the filter. The closest matches come from the index, before
// the filter could narrow them, so each is looked up by seq.
class ShownRows {
 public:
  ShownRows(sqlite::Connection& connection, const RowFilter& filter);
  bool shown(int64_t seq);

 private:
  const RowFilter& filter_;
  RowCheck check_;
  sqlite::Statement row_;
};

// Reads one varint as SQLite and FTS5 write it (big-endian groups of seven
// bits, the ninth byte whole) from `bytes` at `offset`, moving past it; 0
// past the end.
uint64_t readVarint(std::string_view bytes, size_t& offset);

}  // namespace parlino
