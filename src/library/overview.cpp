// Overview: the figures of a period, read in one transaction, bounded
// whatever the period's size.
//   1. count: every finished row the filter (and the query's words) admits
//      is stepped over once, reading its seq, creation time and app name but
//      no text: through the created_at index for a window, in seq order for
//      the whole library, through FTS5 for words. Each row's creation time is
//      kept as whole seconds (four bytes), so that the buckets, whose edges
//      depend on the first and last row, are counted exactly afterwards;
//   2. sample: the rows whose texts are read. All of them up to the budget;
//      beyond it an even sample of the rows in the order the count met them,
//      kept while counting by thinning out every other row whenever the kept
//      rows fill twice the budget (EvenSample), then taken evenly from those;
//   3. words: each sampled text is cut by the full-text index's own
//      tokenizer; the apps, hours, minutes and words are the sample's;
//   4. standing out: the sample's words that are not function words, weighed
//      by count x log(rows of the index / rows holding the word), the rows
//      holding each looked up in FTS5's vocabulary, the most promising first,
//      until no word left can beat the ones found.
#include "library/overview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "library/library.h"
#include "library/search/closest_ranking.h"
#include "library/search/closest_statements.h"
#include "library/search/fts_query.h"
#include "library/search/function_words.h"
#include "library/search/index_pages.h"
#include "library/search/search_terms.h"
#include "library/sqlite/read_transaction.h"
#include "library/sqlite/result_code.h"
#include "library/statements.h"
#include "text/utf8.h"

namespace parlino {

namespace {

namespace Row = statements::overviewRow;
namespace Sample = statements::overviewSampleColumn;

// Keeps an even sample of the rows offered one at a time, whose number is
// not known in advance, in no more than twice the budget's memory.
class EvenSample {
 public:
  explicit EvenSample(int64_t budget)
      : budget_(static_cast<size_t>(std::max<int64_t>(budget, 1))) {}

  void offer(int64_t seq) {
    if (offered_++ % stride_ != 0) return;
    kept_.push_back(seq);
    if (kept_.size() < 2 * budget_) return;
    for (size_t i = 0; 2 * i < kept_.size(); ++i) kept_[i] = kept_[2 * i];
    kept_.resize((kept_.size() + 1) / 2);
    stride_ *= 2;
  }

  // The rows sampled, at most the budget of them, in seq order.
  std::vector<int64_t> rows() const {
    std::vector<int64_t> chosen;
    if (kept_.size() <= budget_) {
      chosen = kept_;
    } else {
      chosen.reserve(budget_);
      for (size_t i = 0; i < budget_; ++i) chosen.push_back(kept_[i * kept_.size() / budget_]);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
  }

 private:
  size_t budget_;
  int64_t offered_ = 0;
  int64_t stride_ = 1;
  std::vector<int64_t> kept_;
};

// The creation times of the rows counted, as whole seconds from the first:
// the buckets' edges are local midnights, whole seconds in every zone, so a
// time is at or past an edge exactly when its whole seconds are.
class Times {
 public:
  void add(double at) {
    const double whole = std::floor(at);
    if (std::isnan(whole)) return;
    if (base_ == kUnset) base_ = whole;
    const double offset = whole - base_;
    if (offset >= kLow && offset <= kHigh) {
      near_.push_back(static_cast<int32_t>(offset));
    } else {
      far_.push_back(whole);
    }
  }

  std::vector<int64_t> counts(const std::vector<double>& edges) const {
    std::vector<int64_t> buckets(edges.size() > 1 ? edges.size() - 1 : 0, 0);
    const auto place = [&](double at) {
      const auto after = std::upper_bound(edges.begin(), edges.end(), at);
      if (after == edges.begin() || after == edges.end()) return;
      ++buckets[static_cast<size_t>(after - edges.begin() - 1)];
    };
    for (const int32_t offset : near_) place(base_ + offset);
    for (const double at : far_) place(at);
    return buckets;
  }

 private:
  static constexpr double kUnset = std::numeric_limits<double>::lowest();
  static constexpr double kLow = std::numeric_limits<int32_t>::min();
  static constexpr double kHigh = std::numeric_limits<int32_t>::max();
  double base_ = kUnset;
  std::vector<int32_t> near_;
  std::vector<double> far_;  // more than 68 years from the first
};

// One word of the sample: how often it is dictated, in how many rows, and
// each spelling it was dictated in.
struct WordStats {
  int64_t count = 0;
  int64_t rows = 0;
  int64_t lastRow = -1;
  // How often it was dictated as the token itself, and in other spellings.
  int64_t asToken = 0;
  std::vector<std::pair<std::string, int64_t>> spellings;
};

class WordCounter final : public FtsTokenizer::Sink {
 public:
  void read(const FtsTokenizer& tokenizer, std::string_view text, int64_t row) {
    text_ = text;
    row_ = row;
    tokenizer.tokenize(text, FTS5_TOKENIZE_DOCUMENT, *this);
  }

  bool token(std::string_view token, int start, int end) override {
    ++words_;
    if (isFunctionWord(token)) return true;
    // One key reused, so that a word met again costs no allocation.
    key_.assign(token);
    auto found = words.find(key_);
    if (found == words.end()) found = words.emplace(key_, WordStats{}).first;
    WordStats& stats = found->second;
    ++stats.count;
    if (stats.lastRow != row_) {
      stats.lastRow = row_;
      ++stats.rows;
    }
    const std::string_view spelling =
        start >= 0 && end >= start && static_cast<size_t>(end) <= text_.size()
            ? text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))
            : token;
    // Most words are dictated as the index holds them.
    if (spelling == token) {
      ++stats.asToken;
      return true;
    }
    auto known = std::find_if(stats.spellings.begin(), stats.spellings.end(),
                              [&](const auto& other) { return other.first == spelling; });
    if (known == stats.spellings.end()) {
      stats.spellings.emplace_back(std::string(spelling), 1);
    } else {
      ++known->second;
    }
    return true;
  }

  int64_t total() const { return words_; }

  std::unordered_map<std::string, WordStats> words;

 private:
  std::string_view text_;
  std::string key_;
  int64_t row_ = 0;
  int64_t words_ = 0;
};

// The spelling dictated most often; the first in byte order among equals.
std::string commonestSpelling(const WordStats& stats, const std::string& token) {
  const std::string* best = &token;
  int64_t most = stats.asToken;
  for (const auto& [spelling, count] : stats.spellings) {
    if (count > most || (count == most && spelling < *best)) {
      best = &spelling;
      most = count;
    }
  }
  return sanitizeUtf8(*best);
}

// The rows of the full-text index, from FTS5's own record of its totals;
// nothing where it cannot be read.
std::optional<int64_t> indexedRows(sqlite::Connection& connection) {
  try {
    sqlite::Statement totals = connection.prepare(statements::closestTotals);
    if (!totals.step()) return std::nullopt;
    size_t offset = 0;
    return static_cast<int64_t>(readVarint(totals.bytes(0), offset));
  } catch (const MCPError& error) {
    if (sqlite::primaryCode(error.sqliteCode()) == SQLITE_INTERRUPT) throw;
    return std::nullopt;
  }
}

struct Candidate {
  const std::string* token;
  const WordStats* stats;
  double bound;  // the best weight it can have: as if no row outside the sample held it
};

std::vector<OverviewWord> standoutWords(sqlite::Connection& connection, IndexPages& pages,
                                        const std::unordered_map<std::string, WordStats>& words) {
  std::vector<OverviewWord> found;
  const auto rows = indexedRows(connection);
  if (!rows || *rows <= 0 || words.empty()) return found;
  const double all = static_cast<double>(*rows);
  std::vector<Candidate> candidates;
  candidates.reserve(words.size());
  for (const auto& [token, stats] : words) {
    const double bound = static_cast<double>(stats.count) *
                         std::log(all / static_cast<double>(std::max<int64_t>(stats.rows, 1)));
    if (bound > 0) candidates.push_back({&token, &stats, bound});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.bound != b.bound ? a.bound > b.bound : *a.token < *b.token;
  });

  if (connection.execute(statements::closestVocabulary) != SQLITE_OK) return found;
  sqlite::Statement holding = connection.prepare(
      statements::closestTermRows, std::array<sqlite::Named, 1>{{{":term", int64_t{0}}}});
  struct Weighed {
    double weight;
    const Candidate* candidate;
  };
  std::vector<Weighed> best;
  const auto worse = [](const Weighed& a, const Weighed& b) {
    return a.weight != b.weight ? a.weight > b.weight : *a.candidate->token < *b.candidate->token;
  };
  int lookups = 0;
  for (const Candidate& candidate : candidates) {
    if (best.size() == kStandoutWords && candidate.bound <= best.back().weight) break;
    if (lookups++ == kStandoutLookups) break;
    // A word whose entries fill many pages is in a large share of the
    // library, so it does not stand out from it; and counting its rows would
    // read all of those pages.
    const auto filled = pages.pages(*candidate.token, false);
    if (!filled || *filled > kStandoutPages) continue;
    holding.rebind(std::array<sqlite::Named, 1>{{{":term", std::string_view(*candidate.token)}}});
    if (!holding.step()) continue;
    const int64_t holders = holding.integer(0);
    if (holders <= 0) continue;
    const double weight =
        static_cast<double>(candidate.stats->count) * std::log(all / static_cast<double>(holders));
    if (weight <= 0) continue;
    best.push_back({weight, &candidate});
    std::sort(best.begin(), best.end(), worse);
    if (best.size() > kStandoutWords) best.pop_back();
  }
  for (const Weighed& weighed : best) {
    found.push_back({commonestSpelling(*weighed.candidate->stats, *weighed.candidate->token),
                     weighed.candidate->stats->count});
  }
  return found;
}

}  // namespace

Overview Library::overview(const OverviewRequest& request, const BucketEdges& edgesFor) {
  connection_.startOperation(kTooLong, kTimeLimit);
  const sqlite::ReadTransaction transaction(connection_);
  Overview overview;
  const RowFilter& filter = request.filter;

  std::string expression;
  if (request.query) {
    const FtsTokenizer* tokenizer = search_.tokenizer();
    expression = tokenizer != nullptr ? matchExpression(searchTerms(*request.query, *tokenizer))
                                      : ftsQuery(*request.query);
    // Words with nothing in them to match match no row.
    if (expression.empty()) return overview;
  }

  // 1. count
  sqlite::Statement rows;
  if (request.query) {
    const RowFilter bounded = withWindowBounds(filter, kOverviewWindow);
    rows = connection_.prepare(statements::filtered(statements::overviewMatches),
                               bounded.bindings({{":expression", std::string_view(expression)}}));
  } else if (filter.windowed() && indexes().createdAt) {
    rows = connection_.prepare(
        statements::filtered(filter.until ? statements::overviewBetween : statements::overviewFrom),
        filter.bindings());
  } else {
    rows = connection_.prepare(statements::filtered(statements::overviewScan), filter.bindings());
  }
  RowCheck check(filter);
  Times times;
  EvenSample sample(request.rowBudget);
  double firstAt = 0;
  double lastAt = 0;
  int64_t firstSeq = 0;
  int64_t lastSeq = 0;
  while (rows.step()) {
    if (filter.appFolded && !check.admitsApp(rows.bytes(Row::kAppName))) continue;
    const int64_t seq = rows.integer(Row::kSeq);
    const double at = rows.real(Row::kCreatedAt);
    if (overview.dictations == 0 || at < firstAt || (at == firstAt && seq < firstSeq)) {
      firstAt = at;
      firstSeq = seq;
    }
    if (overview.dictations == 0 || at > lastAt || (at == lastAt && seq > lastSeq)) {
      lastAt = at;
      lastSeq = seq;
    }
    ++overview.dictations;
    times.add(at);
    sample.offer(seq);
  }
  if (overview.dictations == 0) return overview;
  overview.buckets = times.counts(edgesFor(firstAt, lastAt));

  // 2. sample, and 3. words
  sqlite::Statement row = connection_.prepare(
      statements::overviewSampleRow,
      std::array<sqlite::Named, 2>{{{":seq", int64_t{0}}, {":text_bytes", kOverviewTextBytes}}});
  const auto endAt = [&](int64_t seq) -> std::optional<OverviewEnd> {
    row.rebind(std::array<sqlite::Named, 2>{{{":seq", seq}, {":text_bytes", int64_t{0}}}});
    if (!row.step()) return std::nullopt;
    return OverviewEnd{.id = sanitizeUtf8(row.bytes(Sample::kId)),
                       .createdAt = row.real(Sample::kCreatedAt)};
  };
  overview.first = endAt(firstSeq);
  overview.last = endAt(lastSeq);

  // A library whose index the search cannot read still has words: cut as
  // FTS5 cuts them by default.
  std::optional<FtsTokenizer> ownTokenizer;
  const FtsTokenizer* tokenizer = search_.tokenizer();
  if (tokenizer == nullptr) {
    ownTokenizer = FtsTokenizer::create(connection_, {"unicode61"});
    if (ownTokenizer) tokenizer = &*ownTokenizer;
  }
  WordCounter counter;
  std::unordered_map<std::string, int64_t> apps;
  for (const int64_t seq : sample.rows()) {
    row.rebind(std::array<sqlite::Named, 2>{{{":seq", seq}, {":text_bytes", kOverviewTextBytes}}});
    if (!row.step()) continue;
    ++overview.sampled;
    overview.times.push_back(row.real(Sample::kCreatedAt));
    ++apps[sanitizeUtf8(row.bytes(Sample::kAppName))];
    if (const double seconds = row.real(Sample::kDuration); std::isfinite(seconds) && seconds > 0) {
      overview.seconds += seconds;
    }
    if (tokenizer != nullptr) counter.read(*tokenizer, row.bytes(Sample::kText), seq);
  }
  overview.apps.assign(apps.begin(), apps.end());
  overview.words = counter.total();

  // 4. standing out
  if (search_.tokenizer() != nullptr)
    overview.standout = standoutWords(connection_, search_.indexPages(), counter.words);
  return overview;
}

}  // namespace parlino
