// Details: the closest matches' ranking, done here rather than by FTS5's
// `ORDER BY rank`, which scores every row the expression matches and reads
// each one's size to do it.
//
// Each phrase is read once, rarest first, as its rows and the instances in
// each (an auxiliary function of ours counts them, through FTS5's own
// interface). That gives bm25's every input but the row's size in tokens:
// the phrase's row count (its idf) and its frequency in each row. A row's
// size only lowers its score, so the score with the smallest size the row
// could have is an upper bound; rows are taken best bound first, their
// exact score computed from the size FTS5 keeps for them, and the reading
// ends once no bound left can beat the last row of the answer. The score is
// FTS5's bm25 computed as FTS5 computes it, term by term in the expression's
// order, so the rows and their order are FTS5's own.
//
// A phrase in more rows than closestCommonRows weighs little and costs most;
// it is left out, as are phrases past closestReadRows rows read in all, or
// filling more than closestUnreadPages pages. Every other row is ranked
// exactly: no count of rows scored cuts the reading short, since a cut would
// fill the answer by bounds, not by bm25. The rows read (closestReadRows)
// are what bound the work.
#include "library/search/closest_ranking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <utility>

#include "library/mcp_error.h"
#include "library/search/closest_statements.h"
#include "library/sqlite/fts5_api.h"
#include "library/sqlite/result_code.h"
#include "library/statements.h"

namespace parlino {

namespace {

// FTS5's bm25 constants.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// The instances of the query's phrases in the current row.
void countInstances(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result,
                    int /*count*/, sqlite3_value** /*values*/) {
  int instances = 0;
  const int rc = api->xInstCount(fts, &instances);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(result, rc);
    return;
  }
  sqlite3_result_int(result, instances);
}

// The statement that reads one phrase's rows with their instances. The
// function it calls is made once per connection: preparing fails until then.
std::optional<sqlite::Statement> instancesStatement(sqlite::Connection& connection) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      return connection.prepare(statements::closestPhraseRows,
                                std::array<sqlite::Named, 1>{{{":phrase", int64_t{0}}}});
    } catch (const MCPError& error) {
      if (!sqlite::isSchemaMismatch(error.sqliteCode()) || attempt == 1) throw;
    }
    fts5_api* api = sqlite::fts5Api(connection);
    if (api == nullptr || api->xCreateFunction(api, statements::kInstancesFunction, nullptr,
                                               &countInstances, nullptr) != SQLITE_OK) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

struct Hit {
  int64_t seq;
  int instances;
};

// One phrase as read: its rows in seq order, and its weight.
struct PhraseRows {
  std::vector<Hit> hits;
  double idf = 0;
  bool fetched = false;
};

// The rows of `expression`, unless there are more than `most`.
std::optional<std::vector<Hit>> hitsOf(sqlite::Statement& statement, const std::string& expression,
                                       int64_t most) {
  const sqlite::Named values[] = {{":phrase", std::string_view(expression)}};
  statement.rebind(values);
  std::vector<Hit> hits;
  while (statement.step()) {
    if (static_cast<int64_t>(hits.size()) == most) {
      statement.reset();
      return std::nullopt;
    }
    hits.push_back({statement.integer(statements::phraseRow::kSeq),
                    static_cast<int>(statement.integer(statements::phraseRow::kInstances))});
  }
  return hits;
}

// The sum of the varints from `offset` on: FTS5 keeps a size per column.
int64_t varintSum(std::string_view bytes, size_t offset) {
  int64_t sum = 0;
  while (offset < bytes.size()) sum += static_cast<int64_t>(readVarint(bytes, offset));
  return sum;
}

// bm25's share of one phrase, as FTS5's bm25() computes it.
double termScore(double idf, double frequency, double size, double averageSize) {
  return idf * ((frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * size / averageSize)));
}

// One row's score, phrase by phrase: the words' own phrases summed in the
// expression's order, as FTS5 sums them; then, for each word the row holds
// in none of its own forms, its best synonym. A synonym stands in for its
// word, so a row holding the word gains nothing from holding a synonym too,
// and one holding several synonyms of it counts one.
class WordScores {
 public:
  // `synonyms`: whether any phrase is a synonym's; without, a row's score
  // is the plain sum, at no cost per row beyond it.
  WordScores(size_t words, bool synonyms)
      : synonyms_(synonyms ? words : 0, 0.0), own_(synonyms ? words : 0, false) {}

  // Made once for all rows: a row costs no allocation.
  void clear() {
    score_ = 0;
    std::fill(synonyms_.begin(), synonyms_.end(), 0.0);
    std::fill(own_.begin(), own_.end(), false);
  }

  void add(const RankedPhrase& phrase, double score) {
    if (phrase.synonym) {
      synonyms_[phrase.word] = std::max(synonyms_[phrase.word], score);
      return;
    }
    score_ += score;
    if (!own_.empty()) own_[phrase.word] = true;
  }

  double total() const {
    if (synonyms_.empty()) return score_;
    double score = score_;
    for (size_t w = 0; w < synonyms_.size(); ++w) {
      if (!own_[w]) score += synonyms_[w];
    }
    return score;
  }

 private:
  double score_ = 0;
  std::vector<double> synonyms_;
  std::vector<bool> own_;
};

struct Scored {
  double score;
  int64_t seq;
};

// Best first: the higher score, then the newer row.
bool better(const Scored& a, const Scored& b) {
  return a.score > b.score || (a.score == b.score && a.seq > b.seq);
}

class Ranking {
 public:
  Ranking(sqlite::Connection& connection, std::span<const RankedPhrase> phrases,
          const RowFilter& filter, const SearchTuning& tuning)
      : connection_(connection),
        phrases_(phrases),
        filter_(filter),
        tuning_(tuning),
        shown_(connection, filter) {
    for (const RankedPhrase& phrase : phrases) {
      words_ = std::max(words_, phrase.word + 1);
      synonyms_ = synonyms_ || phrase.synonym;
    }
    exactScores_ = WordScores(words_, synonyms_);
  }

  std::optional<Bm25Ranking> run(int64_t limit);

 private:
  bool readTotals();
  bool readPhrases(sqlite::Statement& instances);
  std::vector<Scored> bounds() const;
  double exactScore(int64_t seq);
  bool admitted(int64_t seq);

  sqlite::Connection& connection_;
  std::span<const RankedPhrase> phrases_;
  const RowFilter& filter_;
  const SearchTuning& tuning_;
  int64_t rows_ = 0;
  double averageSize_ = 0;
  std::vector<PhraseRows> phraseRows_;
  std::vector<size_t> synonymsRead_;
  size_t words_ = 0;       // the words the phrases stand for
  bool synonyms_ = false;  // whether any phrase is a synonym's
  WordScores exactScores_{0, false};
  sqlite::Statement sizes_;
  ShownRows shown_;
};

bool Ranking::readTotals() {
  sqlite::Statement totals = connection_.prepare(statements::closestTotals);
  if (!totals.step()) return false;
  const std::string_view block = totals.bytes(0);
  size_t offset = 0;
  rows_ = static_cast<int64_t>(readVarint(block, offset));
  const int64_t tokens = varintSum(block, offset);
  averageSize_ = static_cast<double>(tokens) / static_cast<double>(rows_);
  sizes_ = connection_.prepare(statements::closestRowSize,
                               std::array<sqlite::Named, 1>{{{":seq", int64_t{0}}}});
  return true;
}

// Reads the phrases rarest first, while they stay within the bounds; true
// when any read holds a row.
bool Ranking::readPhrases(sqlite::Statement& instances) {
  std::vector<size_t> order(phrases_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The words' own phrases first, so that their weights are known when
  // their synonyms' are read, and no synonym takes the rows they may read.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (phrases_[a].synonym != phrases_[b].synonym) return !phrases_[a].synonym;
    return phrases_[a].pages < phrases_[b].pages;
  });
  phraseRows_.assign(phrases_.size(), {});
  int64_t left = tuning_.closestReadRows;
  bool any = false;
  for (const size_t i : order) {
    if (phrases_[i].pages > tuning_.closestUnreadPages) {
      if (phrases_[i].synonym) break;
      continue;
    }
    // The least weight of the word's own phrases read; none for a word
    // found nowhere, which no row holds to be outweighed.
    std::optional<double> least;
    if (phrases_[i].synonym) {
      bool own = false;
      for (size_t j = 0; j < phrases_.size(); ++j) {
        if (phrases_[j].synonym || phrases_[j].word != phrases_[i].word) continue;
        own = true;
        if (!phraseRows_[j].fetched || phraseRows_[j].hits.empty()) continue;
        least = least ? std::min(*least, phraseRows_[j].idf) : phraseRows_[j].idf;
      }
      // A word too common to weigh leaves its synonyms out too: they would
      // weigh where the word itself does not.
      if (own && !least) continue;
      if (!own) least = std::numeric_limits<double>::infinity();
    }
    const auto same = std::find_if(order.begin(), order.end(), [&](size_t j) {
      return phraseRows_[j].fetched && phrases_[j].expression == phrases_[i].expression;
    });
    if (same != order.end()) {
      phraseRows_[i] = phraseRows_[*same];
      continue;
    }
    const int64_t most = std::min<int64_t>(tuning_.closestCommonRows, left);
    auto hits = hitsOf(instances, phrases_[i].expression, most);
    // Rows read and then left out cost as much as those kept.
    left -= hits ? static_cast<int64_t>(hits->size()) : most;
    if (!hits) {
      if (left <= 0) break;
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
    phraseRows_[i] = {std::move(*hits), idf, true};
  }
  return any;
}

// Every row below the filter's page bound that some phrase read holds, with
// its score at the smallest size it could have: as many tokens as the most
// instances of one phrase it holds.
std::vector<Scored> Ranking::bounds() const {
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
    for (const auto& [i, instances] : held) smallest = std::max(smallest, instances);
    scores.clear();
    for (const auto& [i, instances] : held) {
      scores.add(phrases_[i], termScore(phraseRows_[i].idf, instances, smallest, averageSize_));
    }
    candidates.push_back({scores.total(), seq});
  }
  return candidates;
}

double Ranking::exactScore(int64_t seq) {
  const sqlite::Named key[] = {{":seq", seq}};
  sizes_.rebind(key);
  const int64_t size = sizes_.step() ? varintSum(sizes_.bytes(0), 0) : 0;
  WordScores& scores = exactScores_;
  scores.clear();
  for (size_t i = 0; i < phraseRows_.size(); ++i) {
    const PhraseRows& phrase = phraseRows_[i];
    if (!phrase.fetched) continue;
    const auto hit = std::lower_bound(phrase.hits.begin(), phrase.hits.end(), seq,
                                      [](const Hit& h, int64_t s) { return h.seq < s; });
    if (hit == phrase.hits.end() || hit->seq != seq) continue;
    scores.add(phrases_[i],
               termScore(phrase.idf, hit->instances, static_cast<double>(size), averageSize_));
  }
  return scores.total();
}

bool Ranking::admitted(int64_t seq) {
  return shown_.shown(seq);
}

std::optional<Bm25Ranking> Ranking::run(int64_t limit) {
  Bm25Ranking ranking;
  if (!readTotals()) return std::nullopt;
  if (rows_ <= 0) {
    ranking.ranked = true;
    return ranking;
  }
  std::optional<sqlite::Statement> instances = instancesStatement(connection_);
  if (!instances) return std::nullopt;
  if (!readPhrases(*instances)) return ranking;
  ranking.ranked = true;

  std::vector<Scored> candidates = bounds();
  const auto less = [](const Scored& a, const Scored& b) { return better(b, a); };
  std::make_heap(candidates.begin(), candidates.end(), less);
  std::vector<Scored> best;
  const auto full = [&] { return static_cast<int64_t>(best.size()) >= limit; };
  while (!candidates.empty()) {
    std::pop_heap(candidates.begin(), candidates.end(), less);
    const Scored candidate = candidates.back();
    candidates.pop_back();
    // No row left can score above its bound: once the answer is full and the
    // best bound cannot beat its last row, the answer is bm25's own.
    if (full() && !better(candidate, best.back())) break;
    const Scored exact{exactScore(candidate.seq), candidate.seq};
    if (full() && !better(exact, best.back())) continue;
    if (!admitted(candidate.seq)) continue;
    best.insert(std::upper_bound(best.begin(), best.end(), exact, better), exact);
    if (static_cast<int64_t>(best.size()) > limit) best.pop_back();
  }
  for (const Scored& row : best) ranking.seqs.push_back(row.seq);
  std::sort(synonymsRead_.begin(), synonymsRead_.end());
  ranking.synonymsRead = std::move(synonymsRead_);
  return ranking;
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
  return row_.step() && row_.integer(kShown) != 0 && check_.admitsApp(row_.bytes(kAppName));
}

uint64_t readVarint(std::string_view bytes, size_t& offset) {
  uint64_t value = 0;
  for (int i = 0; i < 9 && offset < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[offset++]);
    if (i == 8) return (value << 8) | byte;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

std::optional<Bm25Ranking> rankedByBm25(sqlite::Connection& connection,
                                        std::span<const RankedPhrase> phrases,
                                        const RowFilter& filter, int64_t limit,
                                        const SearchTuning& tuning) {
  try {
    return Ranking(connection, phrases, filter, tuning).run(limit);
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
