#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/row_filter.h"
#include "library/search/ascii_folding.h"
#include "library/search/found_row.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/index_pages.h"
#include "library/search/lone_terms.h"
#include "library/search/row_words.h"
#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

// Finds the rows the plain search statement finds, in its order, without
// letting FTS5 merge the entries of every common word first. It reads the
// newest rows to learn which words are rare; the rarest drive an FTS5 match
// newest first, as many as make it cheapest, and the others are checked on
// each row found, with the index's own tokenizer; when reading on costs less
// than any drive, the newest rows keep driving. Beyond a work budget the plain statement takes
// over. A filter narrows every row it finds, whichever way: its seq range bounds each statement,
// and its time window and app are checked on each row read.
class FastSearch {
 public:
  // `terms` outlive the search; at most 32 of them.
  FastSearch(sqlite::Connection& connection, IndexPages& pages, const FtsTokenizer& tokenizer,
             std::span<const SearchTerm> terms, SearchTuning tuning, const RowFilter& filter = {});

  // The seq of the newest `limit` finished rows that hold every term of
  // `subset` (bit i for terms[i]) and that the filter admits; terms without
  // tokens are ignored.
  std::vector<int64_t> search(uint32_t subset, int64_t limit);

  // Whether the plain statement reads so little for `subset` that it is the
  // fastest way.
  bool cheap(uint32_t subset);

  // The plain statement's rows for `subset`.
  std::vector<int64_t> plain(uint32_t subset, int64_t limit);

  // Whether no finished row at all holds the rarest terms of `subset`
  // together, as far as FTS5 reading at most SearchTuning::absentPages of
  // the index tells: then no row holds the subset, and a search that found
  // nothing among the newest rows can end. Most questions an assistant asks
  // match nothing as a whole, and driving through their rarer words would
  // read rows up to the budget to prove it.
  bool noneHolds(uint32_t subset);
  // Marks `term` exact where its last token begins no other term (lone_):
  // the same rows. Only a term of at least SearchTuning::lonePages `pages`
  // is asked.
  void matchWholeIfAlone(SearchTerm& term, double pages);

  // Of the rows `seqs`, those this search kept on its way, in no
  // particular order; the others must be read again to be shown.
  std::vector<FoundRow> keptRows(std::span<const int64_t> seqs);

 private:
  struct SampleRow {
    int64_t seq;
    bool done;  // finished, and admitted by the filter: a row that can be shown
    uint32_t mask;
    // Terms the beginnings of the row's texts do not show, where the rest
    // was not read yet, and what settles them (RowWords::rest).
    uint32_t unsure = 0;
    uint8_t cut = 0;
    std::string finalType;
    std::string rawType;
  };
  // Whether the row at `row` (of searchNewest or searchDriven) can be shown.
  bool shown(const sqlite::Statement& row);
  void estimate();
  void estimateDrivers();
  bool extendSample();
  bool holdsAll(const sqlite::Statement& row, uint32_t terms);
  // Whether the row at `row` may hold every term of `terms`, told by
  // mayHoldAll from the texts its statement loaded; a row ruled out is
  // counted as read, as termsHeld would have.
  bool mayHold(const sqlite::Statement& row, uint32_t terms);
  // What the row at `row` shows of the terms of `wanted`: its beginnings, or
  // with `whole` every term settled; the texts its statement loaded are read
  // as they are, and the row's bytes counted.
  RowWords::Held termsOf(const sqlite::Statement& row, uint32_t wanted, bool whole);
  // The terms of `wanted` that the row at `row` holds.
  uint32_t termsHeld(const sqlite::Statement& row, uint32_t wanted);
  // Whether the row at `row` had its texts loaded and they were long: then
  // no statement made from here on loads them, and the caller makes its
  // statement again for the rows after this one.
  bool stopsLoading(const sqlite::Statement& row);
  // The statements, from the row `atMost` down.
  WindowRows newestRows(int64_t atMost);
  WindowRows drivenRows(std::string_view expression, int64_t atMost);
  // Reads the rest of a sampled row's texts for the terms its beginnings
  // left unsure.
  void settle(SampleRow& row);
  // Whether the rows read, or the texts read whole, exceed the search's
  // budgets of bytes.
  bool overBytes() const;
  // How to find the next `wanted` rows holding every term of `subset`: by
  // the rarest terms in the sample driving an FTS5 match (`driven`, as many
  // of them as make it cheapest), or, where none is cheaper, by the newest
  // rows going on (`driven` 0). `fallback` is the cheapest drive, for when
  // the newest rows run past their budget.
  struct Drivers {
    uint32_t driven = 0;
    uint32_t fallback = 0;
  };
  Drivers drivers(uint32_t subset, int64_t wanted);
  // Keeps what an answer shows of the row at `row`.
  void keep(const sqlite::Statement& row);

  // Both go on from the row `atMost` down.
  std::vector<int64_t> drive(uint32_t driven, uint32_t subset, int64_t atMost, int64_t limit,
                             std::vector<int64_t> found);
  std::vector<int64_t> scan(uint32_t subset, uint32_t fallback, int64_t atMost, int64_t limit,
                            std::vector<int64_t> found);

  sqlite::Connection& connection_;
  IndexPages& indexPages_;
  std::span<const SearchTerm> terms_;
  RowWords words_;
  SearchTuning tuning_;
  uint32_t all_ = 0;  // the terms that have tokens
  RowFilter filter_;
  RowCheck check_;

  // Whether the statements load the texts: until a long one is met.
  bool loadTexts_ = true;
  WindowRows newest_;
  int64_t newestAtMost_ = filter_.atMost();  // where newest_ is made from
  bool sampledAll_ = false;                  // the sample holds every row of the table
  std::vector<SampleRow> sample_;
  // The texts' bytes of the rows read: each row is read to its end for its
  // status, which lies past them. RowWords counts those it read whole.
  int64_t sampledBytes_ = 0;
  int64_t readBytes_ = 0;
  bool runs_ = false;     // the tokenizer's tokens are runs of the texts' bytes
  AsciiFolding folding_;  // of the texts looked over for the terms
  LoneTerms lone_;
  std::array<std::string, 2> folded_;

  bool estimated_ = false;
  bool unknown_ = false;  // some page count could not be read
  std::vector<double> pages_;
  // How each term drives an FTS5 match and what that costs.
  std::vector<SearchTerm> driverForms_;
  std::vector<double> driverPages_;

  // The rows found, or about to be, as keep() read them.
  std::unordered_map<int64_t, FoundRow> kept_;
};

}  // namespace parlino
