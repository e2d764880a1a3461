#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/row_filter.h"
#include "library/search/closest_policy.h"
#include "library/search/near_copies.h"
#include "library/search/row_sizes.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

// One phrase of the closest matches' expression: a content word's form, as
// FTS5 matches it, the index pages its entries fill, and the word's place
// among the content words (any number shared by its phrases); `synonym`:
// whether it is the form of a word of the same meaning.
struct RankedPhrase {
  std::string expression;
  double pages = 0;
  // The token of a phrase that is one token matched as a prefix, whose
  // terms' row counts tell, before its rows are read, that it is in too
  // many; empty for any other phrase.
  std::string prefix;
  // For a short word's forms, matched exactly (the word whole, "ask", and
  // with its endings, "asked"), the word whole: where it is in too many rows
  // to be read, as the vocabulary tells before any row is, so are its
  // endings, as a prefix is where one of its terms is; empty for any other.
  std::string base;
  bool ending = false;
  size_t word = 0;
  // Whether a row holding it counts as holding its word (isAskingWord).
  bool holds = true;
  bool synonym = false;
  // Whether it is the word as asked, matched whole ("drafts", not "draft*"):
  // it weighs nothing and holds nothing, but among rows holding as many
  // words, one holding more of them as asked comes first.
  bool asked = false;
};

// A content word that names a kind of app (appKindOfWord): a row made in an
// app of that kind holds the word, as if its text did, unless its text does.
struct RankedApp {
  size_t word = 0;
  AppKind kind = AppKind::kMail;
};

// Which of the ranked rows to give: those after the first `skipped`, until
// `places` are filled. With `nearCopies`, a near-copy of a row given takes no
// place (near_copies' foldPage), and the rows given are the page's, shown and
// folded, in the order of the ranking.
struct RankedPage {
  int64_t skipped = 0;
  int64_t places = 0;
  NearCopies* nearCopies = nullptr;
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

// The finished rows that `filter` admits, those holding more of the words
// first (a word is held when one of its phrases is, or its app: `apps`),
// then those holding more of them in the form asked (RankedPhrase::asked),
// then best first by FTS5's bm25 over `phrases` OR'd but those as asked (in the order given,
// which is the expression's), with an app held weighing as a phrase found
// once, newest first among equals; the rows of `page`. Without apps, rows
// holding as many words, as many as asked, are in the order of FTS5's own ranking, while each
// phrase read stays under the tuning's bounds; a phrase over them is left
// out, and the words held are counted among those read. Nothing when the
// index keeps no row sizes or cannot count a phrase's instances: FTS5 must
// then rank. A synonym's phrase is read after every word's own ones, only
// where some phrase of its word weighs in, weighs at most
// closestSynonymWeight times that word's least weight, counts only in a row
// holding none of its word's own forms, and holds the word only when the
// word has no phrase of its own (found nowhere, its synonyms stand for it).
// Where the synonyms' word is the one word that rows read can hold (the
// others too common to, or without synonyms found nowhere) and no app is
// weighed, a row lacking it holds no word: the page is ranked without the
// synonyms first, and when rows holding the word fill it, the page is
// theirs either way, and the synonyms, unread, are not in `synonymsRead`.
// Once the synonyms have read closestReadRows, the words as asked are still
// read.
// `kept`, when given, holds the row sizes known from earlier calls, and is
// filled in when many are needed.
std::optional<Bm25Ranking> rankedByBm25(sqlite::Connection& connection,
                                        std::span<const RankedPhrase> phrases,
                                        std::span<const RankedApp> apps, const RowFilter& filter,
                                        const RankedPage& page, const SearchTuning& tuning,
                                        RowSizes* kept = nullptr);

// Whether a row can be shown among the closest matches: finished, and
// admitted by the filter. The closest matches come from the index, before
// the filter could narrow them, so each is looked up by seq.
class ShownRows {
 public:
  ShownRows(sqlite::Connection& connection, const RowFilter& filter);
  bool shown(int64_t seq);
  // The app name of the row last asked about, as stored; valid until the
  // next question.
  std::string_view appName() const { return app_; }

 private:
  const RowFilter& filter_;
  RowCheck check_;
  sqlite::Statement row_;
  std::string app_;
};

}  // namespace parlino
