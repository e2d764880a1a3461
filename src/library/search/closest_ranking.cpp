// Details: the closest matches' ranking, done here rather than by FTS5's
// `ORDER BY rank`, which scores every row the expression matches and reads
// each one's size to do it.
//
// Each phrase is read once, rarest first, as its rows and the instances in
// each (an auxiliary function of ours counts them, through FTS5's own
// interface); a prefix that begins no other term is read as that term whole,
// the same rows streamed (lone_terms). That gives bm25's every input but the
// row's size in tokens: the phrase's row count (its idf) and its frequency in
// each row. A row's
// size only lowers its score, so the score with the smallest size the row
// could have is an upper bound; rows are taken best bound first, their
// exact score computed from the size FTS5 keeps for them (the phrases a row
// holds are kept with its bound, so only its size is looked up), and the
// reading ends once no bound left can beat the last row of the answer. The score is
// FTS5's bm25 computed as FTS5 computes it, term by term in the expression's
// order, so the rows and their order are FTS5's own.
//
// Rows holding more of the words come first whatever their scores: bm25's
// weighting by length would otherwise put a short row holding two words
// before a long one holding three. The words a row holds are known from the
// phrases read, so a bound is a count and a score, and the count bounds
// exactly. Among rows holding as many words, those holding more of them in
// the form asked come first: a word's own phrases match its stem, and a row
// saying "flight" should not pass one saying the "flights" asked for by being
// shorter. Each word is read once more for it, whole, as a phrase weighing
// nothing, after the others and only where the word's own phrases weigh in;
// a form in more than closestAskedShare of the rows ("used", "hours") tells
// too little to outrank a rarer word held in another form.
// A phrase in more than closestTellingShare of the rows is scored
// but holds no word: "go" as a prefix is in a row of every few. A word naming a kind of app counts
// as held by a row made in such an app; its weight is a phrase's found once, with the share of the
// newest rows made in such apps as its rows. A synonym's phrase weighs less than its word's and
// only where the row lacks the word; it holds no word, unless its word is found nowhere and the
// synonyms are all that stand for it.
// Since it only orders rows lacking its word, where that word is the only one
// a row can hold, the page is ranked without it first: when rows holding the
// word fill the page, a row lacking it, holding no word, cannot reach it,
// and the synonym is never read; otherwise the page is ranked again with it.
//
// With near-copies folded, the answer is full when the rows after the ones
// skipped make a page (near_copies' foldPage) and a row of the next page
// follows; that row is what a bound must beat. A row whose key is already
// shown on a full first page folds under that row, and the page is not
// folded again for it.
//
// A phrase in more rows than closestCommonRows weighs little and costs most;
// it is left out, as are phrases past closestReadRows rows read in all, or
// filling more than closestUnreadPages pages. Every other row is ranked
// exactly: no count of rows scored cuts the reading short, since a cut would
// fill the answer by bounds, not by bm25. The rows read (closestReadRows)
// are what bound the work.
//
// Rows holding only common words have bounds that tell them little apart,
// and every one of them is scored; past one in closestSizesShare of the
// index's rows looked up, the sizes of all rows are wanted: read in one pass
// once the answer is out and kept for the calls that follow, as long as the
// index's totals and structure records stay as they were (row_sizes.h).
// Past one in closestSizesNowShare, the pass runs at once.
#include "library/search/closest_ranking.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <utility>

#include "library/mcp_error.h"
#include "library/search/closest_statements.h"
#include "library/search/index_pages.h"
#include "library/search/lone_terms.h"
#include "library/sqlite/fts5_api.h"
#include "library/sqlite/result_code.h"
#include "library/statements.h"
#include "text/folded.h"

namespace parlino {

namespace {

// FTS5's bm25 constants.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

struct Hit {
  int64_t seq;
  int instances;
};

// Where the function of closestPhraseWalk hands a phrase's rows: at most
// `most`, past which `over` is set and the walk stops.
struct PhraseWalk {
  std::vector<Hit> hits;
  int64_t most = 0;
  bool over = false;
};
constexpr const char* kPhraseWalk = "parlino_phrase_walk";

int takeRow(const Fts5ExtensionApi* api, Fts5Context* fts, void* data) {
  auto* walk = static_cast<PhraseWalk*>(data);
  if (std::ssize(walk->hits) == walk->most) {
    walk->over = true;
    return SQLITE_DONE;
  }
  int instances = 0;
  if (const int rc = api->xInstCount(fts, &instances); rc != SQLITE_OK) return rc;
  walk->hits.push_back({api->xRowid(fts), instances});
  return SQLITE_OK;
}

// Without an argument, the instances of the query's phrase in the current
// row; with a PhraseWalk bound as its argument, every row of the phrase with
// its instances, handed to it.
void phraseInstances(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result,
                     int count, sqlite3_value** values) {
  if (count == 0) {
    int instances = 0;
    if (const int rc = api->xInstCount(fts, &instances); rc != SQLITE_OK) {
      sqlite3_result_error_code(result, rc);
      return;
    }
    sqlite3_result_int(result, instances);
    return;
  }
  auto* walk = static_cast<PhraseWalk*>(sqlite3_value_pointer(values[0], kPhraseWalk));
  if (walk == nullptr) {
    sqlite3_result_error_code(result, SQLITE_MISUSE);
    return;
  }
  if (const int rc = api->xQueryPhrase(fts, 0, walk, &takeRow); rc != SQLITE_OK) {
    sqlite3_result_error_code(result, rc);
    return;
  }
  sqlite3_result_null(result);
}

// Reads one phrase's rows with their instances, in seq order. A phrase of
// many rows is walked inside one call of the function, sparing a step of the
// statement a row; one of few is stepped through, since the walk looks the
// phrase up a second time (SearchTuning::closestWalkPages).
class PhraseReader {
 public:
  // The function the statements call is made once per connection:
  // preparing fails until then.
  static std::optional<PhraseReader> make(sqlite::Connection& connection) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        return PhraseReader(connection);
      } catch (const MCPError& error) {
        if (!sqlite::isSchemaMismatch(error.sqliteCode()) || attempt == 1) throw;
      }
      fts5_api* api = sqlite::fts5Api(connection);
      if (api == nullptr || api->xCreateFunction(api, statements::kInstancesFunction, nullptr,
                                                 &phraseInstances, nullptr) != SQLITE_OK) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The rows of `expression`, unless there are more than `most`; `many`:
  // whether it is likely in many.
  std::optional<std::vector<Hit>> rows(const std::string& expression, int64_t most, bool many) {
    if (many) {
      PhraseWalk walk{.hits = {}, .most = most, .over = false};
      const sqlite::Named values[] = {{":rows", sqlite::Pointer{&walk, kPhraseWalk}},
                                      {":phrase", std::string_view(expression)}};
      // Made when first wanted: a ranking whose forms are all in few rows
      // walks none.
      if (walk_) {
        walk_->rebind(values);
      } else {
        walk_ = connection_.prepare(statements::closestPhraseWalk, values);
      }
      while (walk_->step()) {
      }
      if (walk.over) return std::nullopt;
      return std::move(walk.hits);
    }
    const sqlite::Named values[] = {{":phrase", std::string_view(expression)}};
    step_.rebind(values);
    std::vector<Hit> hits;
    while (step_.step()) {
      if (std::ssize(hits) == most) {
        step_.reset();
        return std::nullopt;
      }
      hits.push_back({step_.integer(statements::phraseRow::kSeq),
                      static_cast<int>(step_.integer(statements::phraseRow::kInstances))});
    }
    return hits;
  }

 private:
  explicit PhraseReader(sqlite::Connection& connection)
      : connection_(connection),
        step_(connection.prepare(statements::closestPhraseRows,
                                 std::array<sqlite::Named, 1>{{{":phrase", int64_t{0}}}})) {}

  sqlite::Connection& connection_;
  sqlite::Statement step_;
  std::optional<sqlite::Statement> walk_;
};

// One phrase as read: its rows in seq order, and its weight.
struct PhraseRows {
  std::vector<Hit> hits;
  double idf = 0;
  bool fetched = false;
  // Whether a row holding it counts as holding its word: a phrase in too
  // many rows ("go" as a prefix) says too little to put a row first.
  bool telling = false;
};

// bm25's share of one phrase, as FTS5's bm25() computes it.
double termScore(double idf, double frequency, double size, double averageSize) {
  return idf * ((frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * size / averageSize)));
}

// One row's score, phrase by phrase: the words' own phrases summed in the
// expression's order, as FTS5 sums them; then, for each word the row holds
// in none of its own forms, its best synonym. A synonym stands in for its
// word, so a row holding the word gains nothing from holding a synonym too,
// and one holding several synonyms of it counts one. The words held are
// those whose phrases the row holds where the phrase tells
// (PhraseRows::telling): a word's own forms, or the synonyms of a word
// found nowhere.
class WordScores {
 public:
  // `synonyms`: whether any phrase is a synonym's; without, a row's score
  // is the plain sum, at no cost per row beyond it.
  WordScores(size_t words, bool synonyms) : synonyms_(synonyms ? words : 0, 0.0) {}

  // Made once for all rows: a row costs no allocation.
  void clear() {
    score_ = 0;
    own_ = 0;
    held_ = 0;
    std::fill(synonyms_.begin(), synonyms_.end(), 0.0);
    asked_ = 0;
  }

  void add(const RankedPhrase& phrase, bool telling, double score) {
    const uint64_t bit = uint64_t{1} << phrase.word;
    if (phrase.asked) {
      if (telling) asked_ |= bit;
      return;
    }
    if (phrase.synonym) {
      synonyms_[phrase.word] = std::max(synonyms_[phrase.word], score);
      // Telling only where it stands for a word found nowhere.
      if (telling) held_ |= bit;
      return;
    }
    score_ += score;
    own_ |= bit;
    if (telling) held_ |= bit;
  }

  double total() const {
    if (synonyms_.empty()) return score_;
    double score = score_;
    for (size_t w = 0; w < synonyms_.size(); ++w) {
      if ((own_ & (uint64_t{1} << w)) == 0) score += synonyms_[w];
    }
    return score;
  }

  uint64_t held() const { return held_; }
  uint64_t asked() const { return asked_ & held_; }

 private:
  double score_ = 0;
  uint64_t own_ = 0;
  uint64_t held_ = 0;
  uint64_t asked_ = 0;
  std::vector<double> synonyms_;
};

// One for every row a phrase read holds, of hundreds of thousands: kept
// small. A question holds at most 64 words, and far fewer phrases than a
// uint16_t counts.
struct Scored {
  double score;
  int64_t seq;
  // The phrases the row holds, with their instances: a range of
  // Ranking::held_, kept from its bound for its exact score.
  uint32_t from;
  uint16_t phrases;
  uint8_t held;
  uint8_t asked;  // words held in the form asked
};
static_assert(sizeof(Scored) == 24);

Scored scored(uint64_t words, uint64_t asked, double score, int64_t seq, uint32_t from,
              size_t phrases) {
  return {.score = score,
          .seq = seq,
          .from = from,
          .phrases = static_cast<uint16_t>(phrases),
          .held = static_cast<uint8_t>(std::popcount(words)),
          .asked = static_cast<uint8_t>(std::popcount(asked))};
}

// A phrase a candidate row holds and its instances there.
struct HeldPhrase {
  uint32_t phrase;
  int instances;
};

// Best first: more words held, then more of them as asked, then the higher
// score, then the newer row.
bool better(const Scored& a, const Scored& b) {
  if (a.held != b.held) return a.held > b.held;
  if (a.asked != b.asked) return a.asked > b.asked;
  return a.score > b.score || (a.score == b.score && a.seq > b.seq);
}

// An app kind as the ranking weighs it: the word it stands for and its idf.
struct AppWeight {
  size_t word;
  AppKind kind;
  double idf;
};

class Ranking {
 public:
  Ranking(sqlite::Connection& connection, std::span<const RankedPhrase> phrases,
          std::span<const RankedApp> apps, const RowFilter& filter, const RankedPage& page,
          const SearchTuning& tuning, RowSizes* kept)
      : connection_(connection),
        phrases_(phrases),
        apps_(apps),
        filter_(filter),
        page_(page),
        tuning_(tuning),
        kept_(kept),
        shown_(connection, filter) {
    for (const RankedPhrase& phrase : phrases) {
      words_ = std::max(words_, phrase.word + 1);
      synonyms_ = synonyms_ || phrase.synonym;
    }
    uint64_t own = 0;
    for (const RankedPhrase& phrase : phrases) {
      if (!phrase.synonym && !phrase.asked) own |= uint64_t{1} << phrase.word;
    }
    standIns_ = ~own;
    // A word found nowhere is held by its synonyms: they are read with the
    // words, and so, to read them in their order, are all the others. A row
    // made in an app may hold a word its text lacks: the rows lacking a word
    // are then not known before every row's app is.
    deferring_ = synonyms_ && apps.empty();
    for (const RankedPhrase& phrase : phrases) {
      if (phrase.synonym && (standIns_ & (uint64_t{1} << phrase.word)) != 0) deferring_ = false;
    }
    exactScores_ = WordScores(words_, synonyms_);
  }

  std::optional<Bm25Ranking> run();

 private:
  bool readTotals();
  void readApps();
  // With deferring_, the synonyms are left for later (deferred_): they only
  // order rows lacking their word, and those may all rank below the page.
  // `resumed` reads them then, from where the words' own phrases ended.
  bool readPhrases(PhraseReader& instances, bool resumed);
  void readAsked(PhraseReader& instances, size_t i);
  void readDeferred(PhraseReader& instances);
  // The rows of the page, best first, and whether it is full.
  std::pair<std::vector<Scored>, bool> rankPage(std::vector<Scored> candidates);
  // Whether the deferred synonyms' word is the one word a row read holds,
  // in enough rows to fill the page were they all shown: a row lacking it
  // then holds no word, and cannot reach a page of rows holding one.
  bool mayOutrank() const;
  bool termInMore(const std::string& prefix, int64_t most);
  bool wholeTermInMore(const std::string& term, int64_t most);
  // The expression phrase `i` is read by: one prefix that begins no other
  // term of the index as that term whole (lone_terms), the same rows.
  std::string readBy(size_t i);
  // Also keeps the phrases each row holds (held_), and lets go of the
  // phrases' rows, which nothing reads after unless synonyms were deferred.
  std::vector<Scored> bounds();
  int64_t sizeOf(int64_t seq);
  int64_t lookedUpSize(int64_t seq);
  // The row's score with its app, or with none unknown (nullopt) the best
  // any app could give it.
  Scored exactScore(const Scored& candidate, std::optional<std::string_view> appName);
  // Drops the rows past the page's next one; true when the page is full.
  // `added`: the row just put into the answer, `full` whether the page was
  // full before it.
  bool trim(std::vector<Scored>& best, int64_t added, bool full);
  // Counts a row's fold key in (1) or out (-1) of the answer so far.
  void countKey(int64_t seq, int change);

  sqlite::Connection& connection_;
  std::span<const RankedPhrase> phrases_;
  std::span<const RankedApp> apps_;
  const RowFilter& filter_;
  const RankedPage& page_;
  const SearchTuning& tuning_;
  RowSizes* kept_;
  int64_t lookedUp_ = 0;                                  // sizes looked up one row at a time
  std::optional<std::pair<int64_t, int64_t>> lastSized_;  // seq, size
  std::vector<AppWeight> appWeights_;
  // The fold keys of the rows in the answer so far, and how many of those
  // rows hold each (a row never folded stands alone, under no key): the page
  // can only be full once more keys than places are there.
  std::vector<std::string_view> keys_;
  std::unordered_map<std::string_view, int> keyRows_;
  int64_t distinctKeys_ = 0;
  int64_t rows_ = 0;
  double averageSize_ = 0;
  std::vector<PhraseRows> phraseRows_;
  std::map<std::string, int64_t, std::less<>> termRows_;  // wholeTermInMore
  LoneTerms lone_{connection_};
  std::vector<size_t> synonymsRead_;
  std::vector<HeldPhrase> held_;
  // Deferred synonyms: the words they are of, and what was left of
  // closestReadRows once the words' own phrases were read.
  bool deferring_ = false;
  uint64_t deferred_ = 0;
  int64_t ownLeft_ = 0;
  size_t words_ = 0;       // the words the phrases stand for
  bool synonyms_ = false;  // whether any phrase is a synonym's
  uint64_t standIns_ = 0;  // words with no phrase of their own: their synonyms hold them
  WordScores exactScores_{0, false};
  sqlite::Statement sizes_;
  ShownRows shown_;
};

bool Ranking::readTotals() {
  const std::optional<std::string> totals = readIndexTotals(connection_, kept_);
  if (!totals) return false;
  const std::string_view block = *totals;
  size_t offset = 0;
  rows_ = static_cast<int64_t>(readVarint(block, offset));
  const int64_t tokens = varintSum(block, offset);
  averageSize_ = static_cast<double>(tokens) / static_cast<double>(rows_);
  sizes_ = connection_.prepare(statements::closestRowSize,
                               std::array<sqlite::Named, 1>{{{":seq", int64_t{0}}}});
  return true;
}

// The share of the newest rows made in an app of each kind asked for stands
// for the share of all rows.
void Ranking::readApps() {
  if (apps_.empty()) return;
  std::vector<int64_t> fitting(apps_.size(), 0);
  const sqlite::Named values[] = {{":limit", int64_t{tuning_.closestAppSampleRows}}};
  sqlite::Statement row = connection_.prepare(statements::closestNewestApps, values);
  int64_t sampled = 0;
  while (row.step()) {
    ++sampled;
    const std::string app = foldedForComparison(row.bytes(statements::newestAppRow::kAppName));
    for (size_t i = 0; i < apps_.size(); ++i) {
      if (appIsOfKind(app, apps_[i].kind)) ++fitting[i];
    }
  }
  for (size_t i = 0; i < apps_.size(); ++i) {
    const double share = sampled > 0 ? static_cast<double>(fitting[i]) / sampled : 0.5;
    const double found = share * static_cast<double>(rows_);
    double idf = std::log((static_cast<double>(rows_) - found + 0.5) / (found + 0.5));
    if (idf <= 0.0) idf = 1e-6;
    appWeights_.push_back({apps_[i].word, apps_[i].kind, idf});
  }
}

// Reads the phrases rarest first, while they stay within the bounds; true
// when any read holds a row. Once the words' own phrases have spent the
// rows they may read, nothing more is read; once the synonyms have, the
// words as asked still are (they read within their words' rows).
bool Ranking::readPhrases(PhraseReader& instances, bool resumed) {
  std::vector<size_t> order(phrases_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The words' own phrases first, so that their weights are known when
  // their synonyms' are read, and no synonym takes the rows they may read;
  // the words as asked last, once it is known which words weigh in.
  const auto rank = [&](size_t i) { return phrases_[i].asked ? 2 : phrases_[i].synonym ? 1 : 0; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return phrases_[a].pages < phrases_[b].pages;
  });
  int64_t left = resumed ? ownLeft_ : tuning_.closestReadRows;
  if (!resumed) phraseRows_.assign(phrases_.size(), {});
  bool any = resumed;
  bool spent = false;  // by the synonyms
  for (const size_t i : order) {
    if (resumed && rank(i) != 1) continue;
    if (phrases_[i].asked) {
      readAsked(instances, i);
      continue;
    }
    if (spent || phrases_[i].pages > tuning_.closestUnreadPages) continue;
    // The least weight of the word's own phrases read; none for a word
    // found nowhere, which no row holds to be outweighed.
    std::optional<double> least;
    if (phrases_[i].synonym) {
      bool own = false;
      for (size_t j = 0; j < phrases_.size(); ++j) {
        if (phrases_[j].synonym || phrases_[j].word != phrases_[i].word) continue;
        own = true;
        // The words as asked weigh nothing (and are read after).
        if (phrases_[j].asked || !phraseRows_[j].fetched || phraseRows_[j].hits.empty()) continue;
        least = least ? std::min(*least, phraseRows_[j].idf) : phraseRows_[j].idf;
      }
      // A word too common to weigh leaves its synonyms out too: they would
      // weigh where the word itself does not.
      if (own && !least) continue;
      if (!own) least = std::numeric_limits<double>::infinity();
      if (deferring_ && !resumed) {
        deferred_ |= uint64_t{1} << phrases_[i].word;
        continue;
      }
    }
    const auto same = std::find_if(order.begin(), order.end(), [&](size_t j) {
      return phraseRows_[j].fetched && phrases_[j].expression == phrases_[i].expression;
    });
    if (same != order.end()) {
      phraseRows_[i] = phraseRows_[*same];
      continue;
    }
    const int64_t most = std::min<int64_t>(tuning_.closestCommonRows, left);
    // A term of the prefix in more rows than `most` puts the phrase in more:
    // its rows need not be read to be left out. A phrase filling fewer pages
    // than `most` rows would is not worth asking about first.
    // A short word whole in more rows than `most` leaves its endings out
    // with it, and they have read nothing.
    const bool baseInMore = !phrases_[i].base.empty() && wholeTermInMore(phrases_[i].base, most);
    if (baseInMore && phrases_[i].ending) continue;
    const bool prefixInMore = !phrases_[i].prefix.empty() &&
                              phrases_[i].pages > static_cast<double>(most) / kRowsAPage &&
                              termInMore(phrases_[i].prefix, most);
    const bool many = phrases_[i].pages > tuning_.closestWalkPages;
    auto hits = prefixInMore || baseInMore ? std::nullopt : instances.rows(readBy(i), most, many);
    // Rows read and then left out cost as much as those kept.
    left -= hits ? static_cast<int64_t>(hits->size()) : most;
    if (!hits) {
      if (left <= 0) {
        if (rank(i) == 0) break;
        spent = true;
      }
      continue;
    }
    const auto found = static_cast<int64_t>(hits->size());
    double idf =
        std::log((static_cast<double>(rows_ - found) + 0.5) / (static_cast<double>(found) + 0.5));
    if (idf <= 0.0) idf = 1e-6;
    if (least) {
      idf = std::min(idf, *least) * tuning_.closestSynonymWeight;
      if (!hits->empty()) synonymsRead_.push_back(i);
    }
    // A form no row holds ranks nothing: a stem that is no word's beginning
    // beside a word too common to read leaves the ranking empty.
    any = any || !hits->empty();
    // A synonym weighs, but never holds its word: a row holding more of the
    // words asked, as asked, comes first, and words of the same meaning
    // only order the rows holding as many. A word found nowhere has nothing
    // but its synonyms to be held by.
    const bool standsIn = (standIns_ & (uint64_t{1} << phrases_[i].word)) != 0;
    const bool telling = phrases_[i].holds && (!phrases_[i].synonym || standsIn) &&
                         static_cast<double>(found) <= tuning_.closestTellingShare * rows_;
    phraseRows_[i] = {std::move(*hits), idf, true, telling};
  }
  // Only the words' own phrases have read rows by now.
  if (!resumed) ownLeft_ = left;
  return any;
}

// The rows holding a word as asked, read where one of the word's own phrases
// weighs in and holds the word: the phrase is within them, so it costs no more than they did,
// and it is kept out of the rows the others may read. Its reading stops past
// closestAskedShare of the rows, where it would tell nothing.
void Ranking::readAsked(PhraseReader& instances, size_t i) {
  const bool weighs = std::any_of(phrases_.begin(), phrases_.end(), [&](const RankedPhrase& own) {
    const auto j = static_cast<size_t>(&own - phrases_.data());
    return !own.synonym && !own.asked && own.word == phrases_[i].word && phraseRows_[j].fetched &&
           phraseRows_[j].telling && !phraseRows_[j].hits.empty();
  });
  if (!weighs) return;
  const auto most = static_cast<int64_t>(tuning_.closestAskedShare * static_cast<double>(rows_));
  auto hits = instances.rows(phrases_[i].expression, most, false);
  if (!hits) return;
  phraseRows_[i] = {std::move(*hits), 0, true, true};
}

// A phrase of SearchTuning::lonePages pages or more only: the seek walks the
// term's pages, which the reading then finds in SQLite's cache.
std::string Ranking::readBy(size_t i) {
  const RankedPhrase& phrase = phrases_[i];
  if (phrase.prefix.empty() || phrase.pages < tuning_.lonePages ||
      !phrase.expression.ends_with("\"*") || !lone_.alone(phrase.prefix)) {
    return phrase.expression;
  }
  return phrase.expression.substr(0, phrase.expression.size() - 1);
}

// Whether a term beginning with `prefix` is in more than `most` rows, as
// FTS5's vocabulary counts them: it walks each term's entries without the
// positions or a step of the statement for each row, several times faster
// than reading the phrase's rows. False where the vocabulary cannot be read.
bool Ranking::termInMore(const std::string& prefix, int64_t most) {
  const std::string past = pastPrefix(prefix);
  if (past.empty() || connection_.execute(statements::closestVocabulary) != SQLITE_OK) return false;
  const sqlite::Named values[] = {{":lowest", std::string_view(prefix)},
                                  {":past", std::string_view(past)}};
  sqlite::Statement term = connection_.prepare(statements::closestTerms, values);
  while (term.step()) {
    if (term.integer(statements::termRow::kRows) > most) return true;
  }
  return false;
}

// Whether `term` itself is in more than `most` rows, as the vocabulary
// counts them.
bool Ranking::wholeTermInMore(const std::string& term, int64_t most) {
  // The word whole and its endings ask alike, one after the other.
  if (const auto it = termRows_.find(term); it != termRows_.end()) return it->second > most;
  if (connection_.execute(statements::closestVocabulary) != SQLITE_OK) return false;
  const sqlite::Named values[] = {{":term", std::string_view(term)}};
  sqlite::Statement rows = connection_.prepare(statements::closestTermRows, values);
  const int64_t count = rows.step() ? rows.integer(0) : 0;
  termRows_.emplace(term, count);
  return count > most;
}

// Every row below the filter's page bound that some phrase read holds, with
// its score at the smallest size it could have: as many tokens as the most
// instances of one phrase it holds.
std::vector<Scored> Ranking::bounds() {
  const int64_t below = filter_.atMost();
  using Head = std::pair<int64_t, size_t>;  // seq, phrase
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  std::vector<size_t> at(phraseRows_.size(), 0);
  for (size_t i = 0; i < phraseRows_.size(); ++i) {
    if (phraseRows_[i].fetched && !phraseRows_[i].hits.empty())
      heads.emplace(phraseRows_[i].hits[0].seq, i);
  }
  std::vector<Scored> candidates;
  std::vector<std::pair<size_t, int>> held;  // phrase, instances
  held_.clear();
  WordScores scores(words_, synonyms_);
  while (!heads.empty()) {
    const int64_t seq = heads.top().first;
    held.clear();
    while (!heads.empty() && heads.top().first == seq) {
      const size_t i = heads.top().second;
      heads.pop();
      held.emplace_back(i, phraseRows_[i].hits[at[i]].instances);
      if (++at[i] < phraseRows_[i].hits.size()) heads.emplace(phraseRows_[i].hits[at[i]].seq, i);
    }
    if (seq > below) continue;
    // Summed in the phrases' order, as the exact score is, so that rounding
    // never puts a bound below the score it bounds.
    std::sort(held.begin(), held.end());
    int smallest = 0;
    for (const auto& [i, instances] : held) {
      if (!phrases_[i].asked) smallest = std::max(smallest, instances);
    }
    scores.clear();
    for (const auto& [i, instances] : held) {
      scores.add(phrases_[i], phraseRows_[i].telling,
                 termScore(phraseRows_[i].idf, instances, smallest, averageSize_));
    }
    double bound = scores.total();
    uint64_t words = scores.held();
    // An app not yet known may hold each word the text does not.
    for (const AppWeight& app : appWeights_) {
      if ((words & (uint64_t{1} << app.word)) != 0) continue;
      words |= uint64_t{1} << app.word;
      bound += termScore(app.idf, 1, smallest, averageSize_);
    }
    const auto from = static_cast<uint32_t>(held_.size());
    for (const auto& [i, instances] : held) held_.push_back({static_cast<uint32_t>(i), instances});
    candidates.push_back(scored(words, scores.asked(), bound, seq, from, held.size()));
  }
  // The deferred synonyms may still need the rows to be ranked again.
  if (deferred_ == 0) {
    for (PhraseRows& phrase : phraseRows_) phrase.hits = {};
  }
  return candidates;
}

int64_t Ranking::sizeOf(int64_t seq) {
  // A row weighed with apps is scored twice, with every app and with its own.
  if (lastSized_ && lastSized_->first == seq) return lastSized_->second;
  const int64_t size = lookedUpSize(seq);
  lastSized_.emplace(seq, size);
  return size;
}

int64_t Ranking::lookedUpSize(int64_t seq) {
  if (kept_ != nullptr) {
    if (const uint16_t size = kept_->of(seq); size != RowSizes::kLookUp) return size;
    if (!kept_->read && rows_ <= tuning_.closestSizesMost) {
      ++lookedUp_;
      if (lookedUp_ > rows_ / tuning_.closestSizesShare) kept_->wanted = true;
      // Past these, the lookups left would cost more than the pass.
      if (lookedUp_ > rows_ / tuning_.closestSizesNowShare) {
        readRowSizes(connection_, *kept_, rows_, tuning_.closestSizesMost);
        if (const uint16_t size = kept_->of(seq); size != RowSizes::kLookUp) return size;
      }
    }
  }
  const sqlite::Named key[] = {{":seq", seq}};
  sizes_.rebind(key);
  return sizes_.step() ? varintSum(sizes_.blob(0), 0) : 0;
}

// The phrases held come from the row's bound, in the phrases' order, as
// FTS5 sums them: none is looked up among the phrases' rows again.
Scored Ranking::exactScore(const Scored& candidate, std::optional<std::string_view> appName) {
  const int64_t seq = candidate.seq;
  const int64_t size = sizeOf(seq);
  WordScores& scores = exactScores_;
  scores.clear();
  for (uint32_t h = candidate.from; h < candidate.from + candidate.phrases; ++h) {
    const size_t i = held_[h].phrase;
    const PhraseRows& phrase = phraseRows_[i];
    scores.add(phrases_[i], phrase.telling,
               termScore(phrase.idf, held_[h].instances, static_cast<double>(size), averageSize_));
  }
  double score = scores.total();
  uint64_t words = scores.held();
  if (!appWeights_.empty()) {
    const std::string app = appName ? foldedForComparison(*appName) : std::string();
    for (const AppWeight& weight : appWeights_) {
      if ((words & (uint64_t{1} << weight.word)) != 0) continue;
      if (appName && !appIsOfKind(app, weight.kind)) continue;
      words |= uint64_t{1} << weight.word;
      score += termScore(weight.idf, 1, static_cast<double>(size), averageSize_);
    }
  }
  return scored(words, scores.asked(), score, seq, candidate.from, candidate.phrases);
}

bool Ranking::trim(std::vector<Scored>& best, int64_t added, bool full) {
  const auto skipped = static_cast<size_t>(page_.skipped);
  const auto places = static_cast<size_t>(page_.places);
  if (page_.nearCopies == nullptr) {
    if (best.size() > skipped + places) best.pop_back();
    return best.size() >= skipped + places;
  }
  if (best.size() <= skipped + places) return false;
  if (distinctKeys_ <= static_cast<int64_t>(places)) return false;
  // On a full first page, every key but the next page's first row's is one
  // of the rows shown: a copy of one of them folds under it, and the page
  // ends where it did. Only a row of a key not shown can change the page.
  if (full && skipped == 0) {
    const std::string_view key = page_.nearCopies->key(added);
    const auto held = key.empty() ? keyRows_.end() : keyRows_.find(key);
    // More rows than the one added: a row shown holds it too.
    if (held != keyRows_.end() && held->second > 1 &&
        key != page_.nearCopies->key(best.back().seq)) {
      return true;
    }
  }
  keys_.clear();
  for (size_t i = skipped; i < best.size(); ++i)
    keys_.push_back(page_.nearCopies->key(best[i].seq));
  const FoldedPage page = foldPage(keys_, places);
  if (!page.full) return false;
  // The first row of the next page stays, as the one to beat.
  const size_t kept = skipped + page.end + 1;
  for (size_t i = kept; i < best.size(); ++i) countKey(best[i].seq, -1);
  best.resize(kept);
  return true;
}

void Ranking::countKey(int64_t seq, int change) {
  const std::string_view key = page_.nearCopies->key(seq);
  if (key.empty()) {
    distinctKeys_ += change;
    return;
  }
  int& rows = keyRows_[key];
  if (rows == 0) ++distinctKeys_;
  rows += change;
  if (rows == 0) {
    --distinctKeys_;
    keyRows_.erase(key);
  }
}

std::optional<Bm25Ranking> Ranking::run() {
  Bm25Ranking ranking;
  if (!readTotals()) return std::nullopt;
  if (rows_ <= 0) {
    ranking.ranked = true;
    return ranking;
  }
  std::optional<PhraseReader> instances = PhraseReader::make(connection_);
  if (!instances) return std::nullopt;
  if (!readPhrases(*instances, false)) return ranking;
  ranking.ranked = true;
  readApps();
  if (deferred_ != 0 && !mayOutrank()) readDeferred(*instances);
  auto [best, full] = rankPage(bounds());
  // The page's last row (with near-copies, the one before the next page's
  // first) holds the word, or rows lacking it could have come before it.
  const size_t last = page_.nearCopies != nullptr ? 2 : 1;
  if (deferred_ != 0 && (!full || best.size() < last || best[best.size() - last].held == 0)) {
    readDeferred(*instances);
    if (page_.nearCopies != nullptr) page_.nearCopies->restart();
    std::tie(best, full) = rankPage(bounds());
  }
  for (PhraseRows& phrase : phraseRows_) phrase.hits = {};
  // A full page's last row is the next page's first.
  if (full && page_.nearCopies != nullptr) best.pop_back();
  for (size_t i = static_cast<size_t>(std::min<int64_t>(page_.skipped, std::ssize(best)));
       i < best.size(); ++i) {
    ranking.seqs.push_back(best[i].seq);
  }
  ranking.synonymsRead = std::move(synonymsRead_);
  return ranking;
}

void Ranking::readDeferred(PhraseReader& instances) {
  deferred_ = 0;
  readPhrases(instances, true);
}

bool Ranking::mayOutrank() const {
  uint64_t holdable = 0;
  size_t most = 0;
  for (size_t i = 0; i < phrases_.size(); ++i) {
    const PhraseRows& rows = phraseRows_[i];
    if (phrases_[i].synonym || phrases_[i].asked || !rows.fetched || !rows.telling ||
        rows.hits.empty()) {
      continue;
    }
    holdable |= uint64_t{1} << phrases_[i].word;
    most = std::max(most, rows.hits.size());
  }
  return holdable == deferred_ && std::popcount(holdable) == 1 &&
         static_cast<int64_t>(most) >= page_.skipped + page_.places;
}

std::pair<std::vector<Scored>, bool> Ranking::rankPage(std::vector<Scored> candidates) {
  keyRows_.clear();
  distinctKeys_ = 0;
  // The candidates best first, a block at a time, each twice the last: an
  // answer often ends within the first, and ordering a block costs less
  // than taking each row off a heap. `better` orders every two rows, so the
  // order is the one a heap would give.
  size_t ordered = 0;
  size_t block = 1024;
  std::vector<Scored> best;
  bool full = false;
  for (size_t at = 0; at < candidates.size(); ++at) {
    if (at == ordered) {
      const auto from = candidates.begin() + static_cast<ptrdiff_t>(ordered);
      ordered = std::min(candidates.size(), ordered + block);
      block *= 2;
      const auto to = candidates.begin() + static_cast<ptrdiff_t>(ordered);
      if (to != candidates.end()) std::nth_element(from, to, candidates.end(), better);
      std::sort(from, to, better);
    }
    const Scored candidate = candidates[at];
    // No row left can score above its bound: once the answer is full and the
    // best bound cannot beat its last row, the answer is bm25's own.
    if (full && !better(candidate, best.back())) break;
    // A row that cannot make the answer, even made in an app of every kind
    // weighed, is never looked up; the app a row was made in is read with
    // whether it is shown.
    Scored exact = exactScore(candidate, std::nullopt);
    if (full && !better(exact, best.back())) continue;
    if (!shown_.shown(candidate.seq)) continue;
    if (!appWeights_.empty()) {
      exact = exactScore(candidate, shown_.appName());
      if (full && !better(exact, best.back())) continue;
    }
    best.insert(std::upper_bound(best.begin(), best.end(), exact, better), exact);
    if (page_.nearCopies != nullptr) countKey(exact.seq, 1);
    full = trim(best, exact.seq, full);
  }
  return {std::move(best), full};
}

}  // namespace

ShownRows::ShownRows(sqlite::Connection& connection, const RowFilter& filter)
    : filter_(filter), check_(filter) {
  row_ = connection.prepare(statements::filtered(statements::closestRow),
                            filter.bindings({{":seq", int64_t{0}}}));
}

bool ShownRows::shown(int64_t seq) {
  using namespace statements::closestRowColumn;
  row_.rebind(filter_.bindings({{":seq", seq}}));
  app_.clear();
  if (!row_.step()) return false;
  app_ = row_.bytes(kAppName);
  return row_.integer(kShown) != 0 && check_.admitsApp(app_);
}

std::optional<Bm25Ranking> rankedByBm25(sqlite::Connection& connection,
                                        std::span<const RankedPhrase> phrases,
                                        std::span<const RankedApp> apps, const RowFilter& filter,
                                        const RankedPage& page, const SearchTuning& tuning,
                                        RowSizes* kept) {
  try {
    return Ranking(connection, phrases, apps, filter, page, tuning, kept).run();
  } catch (const MCPError& error) {
    // A library without row sizes, or whose index keeps no positions to
    // count: FTS5 ranks it instead. The time limit and locks still end the
    // search.
    const int code = sqlite::primaryCode(error.sqliteCode());
    if (code == SQLITE_INTERRUPT || sqlite::isLock(code) || error.sqliteCode() == 0) throw;
    return std::nullopt;
  }
}

}  // namespace parlino
