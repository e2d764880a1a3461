#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "library/row_filter.h"
#include "library/search/found_row.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/index_pages.h"
#include "library/search/row_sizes.h"
#include "library/search/search_tuning.h"
#include "library/search/synonyms.h"
#include "library/sqlite/connection.h"

namespace parlino {

// What a search found: the seq of each row, newest first; or, for a table
// whose declaration the fast path does not understand, the expression for
// the plain statement, which then does all the work. When the words together
// match nothing, the closest matches best first, with `closest` naming the
// words they were ranked by.
struct SearchOutcome {
  std::vector<int64_t> seqs;
  // Those of the rows found that the search read whole on its way, kept
  // with what an answer shows of them but their texts.
  std::vector<FoundRow> kept;
  std::optional<std::string> plainExpression;
  std::optional<ClosestWords> closest;
  // For the closest matches: the ids of the near-copies folded under each.
  std::vector<std::vector<std::string>> folded;
};

// Something looked up at most once: whether the lookup was made, and what it
// found, which may be nothing.
template <typename T>
struct LookedUp {
  bool made = false;
  std::optional<T> found;

  const T* get() const { return found ? &*found : nullptr; }
};

// What the search reads from the schema, once: the full-text table's
// declaration (nothing found: there is no such table); and the index's row
// sizes, which tell by themselves which state of the index they belong to.
// Whoever knows when the schema may have changed keeps it beyond one
// connection.
struct SearchSchema {
  LookedUp<std::string> declaration;
  RowSizes rowSizes;
};

// The search over one connection, with what it keeps between searches: the
// full-text table's tokenizer and the layout of its index. Lives no longer
// than the connection; `schema` outlives it, and so do `synonyms` (may be
// null: closest matches then read no word as another of the same meaning).
class Search {
 public:
  Search(sqlite::Connection& connection, SearchTuning tuning, SearchSchema& schema,
         Synonyms* synonyms = nullptr)
      : connection_(connection), tuning_(tuning), schema_(schema), synonyms_(synonyms) {}

  // Every word of `text` must match as a prefix, and every row found passes
  // `filter` (closest matches too); with `closest`, a search whose words
  // together match nothing gives the closest matches instead. Runs inside the
  // caller's read transaction, which must also cover the reading of the rows.
  // A plain expression leaves the filter to the caller. The closest matches
  // start after the first `closestSkipped` rows of their ranking, each
  // near-copy folded there counted as a row.
  SearchOutcome find(std::string_view text, int64_t limit, bool closest, const RowFilter& filter,
                     int64_t closestSkipped = 0);

  // The full-text table's tokenizer, made as the table declares it, when the
  // fast search understands the declaration; looked up once it answered.
  const FtsTokenizer* tokenizer();
  // The porter stemmer over that tokenizer, with the same arguments; null
  // where there is none, or where the table already stems.
  const FtsTokenizer* stemmer();
  IndexPages& indexPages();
  SearchTuning tuning() const { return tuning_; }

  // The work the searches left for when no request waits (Library's
  // useIdleTime), inside the caller's read transaction; whether there is any.
  void useIdleTime(const std::function<bool()>& stop);
  bool hasIdleWork() const { return schema_.rowSizes.pending(); }

 private:
  sqlite::Connection& connection_;
  SearchTuning tuning_;
  SearchSchema& schema_;
  Synonyms* synonyms_;
  LookedUp<FtsTokenizer> tokenizer_;
  std::vector<std::string> tokenizerWords_;  // its name and arguments
  LookedUp<FtsTokenizer> stemmer_;
  std::unique_ptr<IndexPages> indexPages_;
};

}  // namespace parlino
