#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "library/search/filtered_rows.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/index_pages.h"
#include "library/search/read_row.h"
#include "library/search/row_words.h"
#include "library/search/search_filter.h"
#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

// Finds the rows the plain search statement finds, in its order, without
// letting FTS5 merge the entries of every common word first. It reads the
// newest rows to learn which words are rare; the rarest drive an FTS5 match
// newest first and the others are checked on each row found, with the
// index's own tokenizer; when every word is common the newest rows keep
// driving. Beyond a work budget the plain statement takes over. A filter
// narrows every row it finds, whichever way: its seq range bounds each
// statement, and its time window and app are checked on each row read.
class FastSearch {
 public:
  // `terms` outlive the search; at most 32 of them.
  FastSearch(sqlite::Connection& connection, IndexPages& pages, const FtsTokenizer& tokenizer,
             std::span<const SearchTerm> terms, SearchTuning tuning,
             const SearchFilter& filter = {});

  // The seq of the newest `limit` finished rows that hold every term of
  // `subset` (bit i for terms[i]) and that the filter admits; terms without
  // tokens are ignored.
  std::vector<int64_t> search(uint32_t subset, int64_t limit);

  // Whether the plain statement reads so little for `subset` that it is the
  // fastest way.
  bool cheap(uint32_t subset);

  // The plain statement's rows for `subset`.
  std::vector<int64_t> plain(uint32_t subset, int64_t limit);

  // How many index pages the term's entries fill.
  double pages(size_t term);

  // Whether any row, finished or not, holds the term (within the filter,
  // as far as the newest rows tell).
  bool occurs(size_t term);

  // Whether no finished row at all holds the rarest terms of `subset`
  // together, as far as FTS5 reading at most SearchTuning::absentPages of
  // the index tells: then no row holds the subset, and a search that found
  // nothing among the newest rows can end. Most questions an assistant asks
  // match nothing as a whole, and driving through their rarer words would
  // read rows up to the budget to prove it.
  bool noneHolds(uint32_t subset);

  // Whether term `a` is more common than term `b`: in more of the newest
  // rows, then with more index pages.
  bool commoner(size_t a, size_t b);

  // Of the rows `seqs`, those this search read whole on its way, in no
  // particular order; the others must be read again to be shown.
  std::vector<ReadRow> readRows(std::span<const int64_t> seqs);

 private:
  struct SampleRow {
    int64_t seq;
    bool done;  // finished, and admitted by the filter: a row that can be shown
    uint32_t mask;
  };
  // Whether the row at `row` (of searchNewest or searchDriven) can be shown.
  bool shown(const sqlite::Statement& row);
  void estimate();
  void estimateDrivers();
  bool extendSample();
  bool holdsAll(const sqlite::Statement& row, uint32_t terms);
  // The terms of `wanted` that the row at `row` holds.
  uint32_t rowWords(const sqlite::Statement& row, uint32_t wanted);
  // Keeps what an answer shows of the row at `row`.
  void keep(const sqlite::Statement& row);

  std::vector<int64_t> drive(uint32_t driven, uint32_t subset, int64_t below, int64_t limit,
                             std::vector<int64_t> found);
  std::vector<int64_t> scan(uint32_t subset, uint32_t rarest, int64_t below, int64_t limit,
                            std::vector<int64_t> found);

  sqlite::Connection& connection_;
  IndexPages& indexPages_;
  std::span<const SearchTerm> terms_;
  RowWords words_;
  SearchTuning tuning_;
  uint32_t all_ = 0;  // the terms that have tokens
  SearchFilter filter_;
  FilterBinds binds_;
  AppFilter app_;

  sqlite::Statement newest_;
  bool sampledAll_ = false;  // the sample holds every row of the table
  std::vector<SampleRow> sample_;

  bool estimated_ = false;
  bool unknown_ = false;  // some page count could not be read
  std::vector<double> pages_;
  // How each term drives an FTS5 match and what that costs.
  std::vector<SearchTerm> driverForms_;
  std::vector<double> driverPages_;

  // The rows the last driving terms matched below the sample, newest first,
  // each with every term it holds: the closest matches search one set of
  // words after another, and most of them drive alike.
  uint32_t candidatesDriven_ = 0;
  int64_t candidatesBelow_ = 0;
  std::vector<SampleRow> candidates_;
  bool candidatesAll_ = false;  // every row the driving terms match

  // The rows found, or about to be, as keep() read them.
  std::unordered_map<int64_t, ReadRow> read_;
};

}  // namespace parlino
