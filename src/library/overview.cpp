// Overview: the figures of a period, read in one transaction, bounded
// whatever the period's size.
//   1. count: every finished row the filter (and the query's words) admits
//      is read once, its seq, creation time and app name but no text, and
//      handed by SQLite itself to the tally (parlino_overview_tally): through
//      the created_at index for a window, in seq order for the whole library,
//      through FTS5 for words. The rows are counted by local day (DayCounts),
//      so that the buckets, whose edges depend on the first and last row, are
//      counted exactly afterwards from a few thousand days;
//   2. sample: the rows whose texts are read. All of them up to the budget;
//      beyond it an even sample of the rows in the order the count met them,
//      kept while counting by thinning out every other row whenever the kept
//      rows fill twice the budget (EvenSample), then taken evenly from those;
//   3. words: each sampled text is cut by the full-text index's own
//      tokenizer, its words counted in one flat table (WordTable); the apps,
//      hours, minutes and words are the sample's;
//   4. standing out: the sample's words that are not function words, weighed
//      by count x log(rows of the index / rows holding the word), the rows
//      holding each looked up in FTS5's vocabulary, the most promising first,
//      until no word left can beat the ones found.
#include "library/overview.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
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

// How many rows were created on each local day. The buckets' edges are
// local midnights, so all of a day's rows fall in one bucket, whichever the
// edges make it, and a million rows are held as a few thousand days. Rows
// come mostly in time order (the created_at index's, or seq order, the order
// they were made in), so the day of the row before is tried first, and the
// zone's rules are asked once a day.
class DayCounts {
 public:
  explicit DayCounts(const LocalDayOf& dayOf) : dayOf_(dayOf) {}

  void add(double at) {
    if (current_ != days_.end() && at >= current_->first && at < current_->second.end) {
      ++current_->second.count;
      return;
    }
    addElsewhere(at);
  }

  std::vector<int64_t> counts(const std::vector<double>& edges) const {
    std::vector<int64_t> buckets(edges.size() > 1 ? edges.size() - 1 : 0, 0);
    for (const auto& [start, day] : days_) {
      const auto after = std::upper_bound(edges.begin(), edges.end(), start);
      if (after == edges.begin() || after == edges.end()) continue;
      buckets[static_cast<size_t>(after - edges.begin() - 1)] += day.count;
    }
    return buckets;
  }

 private:
  struct Day {
    double end;
    int64_t count;
  };

  void addElsewhere(double at) {
    // A time that is no number falls on no day.
    if (std::isnan(at)) return;
    const auto after = days_.upper_bound(at);
    if (after != days_.begin()) {
      const auto before = std::prev(after);
      if (at < before->second.end) {
        current_ = before;
        ++before->second.count;
        return;
      }
    }
    const LocalDay day = dayOf_(at);
    // Past the years a calendar can show, the day given is the last (or
    // first) it can: the row is on no day the buckets show.
    if (!(at >= day.start && at < day.end)) return;
    current_ = days_.emplace_hint(after, day.start, Day{day.end, 1});
  }

  const LocalDayOf& dayOf_;
  std::map<double, Day> days_;  // by the day's first instant
  std::map<double, Day>::iterator current_ = days_.end();
};

// One word of the sample: how often it is dictated, in how many rows, and
// how often as the token itself, the other spellings it was dictated in
// listed apart. Its bytes, and those of its spellings, lie in the table's
// text.
struct WordStats {
  size_t tokenAt = 0;
  uint32_t tokenBytes = 0;
  // The first of its other spellings, plus one; 0 for none.
  uint32_t spellings = 0;
  int64_t count = 0;
  int64_t asToken = 0;
  int64_t rows = 0;
  int64_t lastRow = -1;  // the seq of the last row it was met in
  // Left out of the words that stand out; asked once, when first met.
  bool functionWord = false;
};

// The sample's words by token, in one table of open addressing with their
// bytes in one text: a sample meets its tens of thousands of words hundreds
// of thousands of times, and a node and a string per word made each meeting
// a chase through memory and each word a hundred bytes and more. The words
// lie in blocks that never move, so that growing never holds the old and
// the new copy of them at once.
class WordTable {
 public:
  // The word `token` is, and whether it was met just now for the first time.
  std::pair<WordStats*, bool> find(std::string_view token) {
    if (2 * (words_.size() + 1) > slots_.size()) grow();
    const uint64_t hash = std::hash<std::string_view>{}(token);
    const uint64_t tag = hash & kTagBits;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) {
        words_.push_back(
            {.tokenAt = text_.size(), .tokenBytes = static_cast<uint32_t>(token.size())});
        text_.append(token);
        slots_[i] = tag | words_.size();
        return {&words_.back(), true};
      }
      if ((slot & kTagBits) != tag) continue;
      WordStats& word = words_[(slot & ~kTagBits) - 1];
      if (this->token(word) == token) return {&word, false};
    }
  }

  // One more dictation of `word` in `spelling`, which is not its token.
  void spelled(WordStats& word, std::string_view spelling) {
    for (uint32_t at = word.spellings; at != 0; at = spellings_[at - 1].next) {
      Spelling& known = spellings_[at - 1];
      if (bytes(known.at, known.bytes) == spelling) {
        ++known.count;
        return;
      }
    }
    spellings_.push_back({.at = text_.size(),
                          .bytes = static_cast<uint32_t>(spelling.size()),
                          .next = word.spellings,
                          .count = 1});
    text_.append(spelling);
    word.spellings = static_cast<uint32_t>(spellings_.size());
  }

  std::string_view token(const WordStats& word) const {
    return bytes(word.tokenAt, word.tokenBytes);
  }

  // The spelling dictated most often; the first in byte order among equals.
  std::string commonestSpelling(const WordStats& word) const {
    std::string_view best = token(word);
    int64_t most = word.asToken;
    for (uint32_t at = word.spellings; at != 0; at = spellings_[at - 1].next) {
      const Spelling& spelling = spellings_[at - 1];
      const std::string_view text = bytes(spelling.at, spelling.bytes);
      if (spelling.count > most || (spelling.count == most && text < best)) {
        best = text;
        most = spelling.count;
      }
    }
    return sanitizeUtf8(best);
  }

  const std::deque<WordStats>& words() const { return words_; }

 private:
  struct Spelling {
    size_t at;
    uint32_t bytes;
    uint32_t next;  // the word's next spelling, plus one; 0 for none
    int64_t count;
  };

  // A slot: the high half of its word's hash, and the word's place plus
  // one, so that 0 is an empty slot.
  static constexpr uint64_t kTagBits = ~uint64_t{0} << 32;

  std::string_view bytes(size_t at, uint32_t size) const { return {text_.data() + at, size}; }

  void grow() {
    std::vector<uint64_t> slots(std::max<size_t>(2 * slots_.size(), 4096), 0);
    const size_t mask = slots.size() - 1;
    for (size_t place = 0; place < words_.size(); ++place) {
      const uint64_t hash = std::hash<std::string_view>{}(token(words_[place]));
      size_t i = hash & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = (hash & kTagBits) | (place + 1);
    }
    slots_ = std::move(slots);
  }

  std::string text_;
  std::deque<WordStats> words_;
  std::deque<Spelling> spellings_;
  std::vector<uint64_t> slots_;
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
    const auto [word, added] = table_.find(token);
    if (added) word->functionWord = isFunctionWord(token);
    if (word->functionWord) return true;
    ++word->count;
    if (word->lastRow != row_) {
      word->lastRow = row_;
      ++word->rows;
    }
    const std::string_view spelling =
        start >= 0 && end >= start && static_cast<size_t>(end) <= text_.size()
            ? text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))
            : token;
    // Most words are dictated as the index holds them.
    if (spelling == token) {
      ++word->asToken;
    } else {
      table_.spelled(*word, spelling);
    }
    return true;
  }

  int64_t total() const { return words_; }
  const WordTable& table() const { return table_; }

 private:
  WordTable table_;
  std::string_view text_;
  int64_t row_ = 0;
  int64_t words_ = 0;
};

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
  std::string_view token;
  const WordStats* stats;
  double bound;  // the best weight it can have: as if no row outside the sample held it
};

std::vector<OverviewWord> standoutWords(sqlite::Connection& connection, IndexPages& pages,
                                        const WordTable& words) {
  std::vector<OverviewWord> found;
  const auto rows = indexedRows(connection);
  if (!rows || *rows <= 0 || words.words().empty()) return found;
  const double all = static_cast<double>(*rows);
  // No more than the look-ups allowed are ever weighed, so only the most
  // promising of those are kept, in a heap whose top is the least of them,
  // where a list of every word of the sample would be a megabyte.
  const auto before = [](const Candidate& a, const Candidate& b) {
    return a.bound != b.bound ? a.bound > b.bound : a.token < b.token;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(kStandoutLookups + 1);
  for (const WordStats& stats : words.words()) {
    if (stats.functionWord) continue;
    const double bound = static_cast<double>(stats.count) *
                         std::log(all / static_cast<double>(std::max<int64_t>(stats.rows, 1)));
    if (bound <= 0) continue;
    candidates.push_back({words.token(stats), &stats, bound});
    std::push_heap(candidates.begin(), candidates.end(), before);
    if (candidates.size() > static_cast<size_t>(kStandoutLookups)) {
      std::pop_heap(candidates.begin(), candidates.end(), before);
      candidates.pop_back();
    }
  }
  std::sort_heap(candidates.begin(), candidates.end(), before);

  if (connection.execute(statements::closestVocabulary) != SQLITE_OK) return found;
  sqlite::Statement holding = connection.prepare(
      statements::closestTermRows, std::array<sqlite::Named, 1>{{{":term", int64_t{0}}}});
  struct Weighed {
    double weight;
    const Candidate* candidate;
  };
  std::vector<Weighed> best;
  const auto worse = [](const Weighed& a, const Weighed& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.candidate->token < b.candidate->token;
  };
  int lookups = 0;
  for (const Candidate& candidate : candidates) {
    if (best.size() == kStandoutWords && candidate.bound <= best.back().weight) break;
    if (lookups++ == kStandoutLookups) break;
    // A word whose entries fill many pages is in a large share of the
    // library, so it does not stand out from it; and counting its rows would
    // read all of those pages.
    const auto filled = pages.pages(std::string(candidate.token), false);
    if (!filled || *filled > kStandoutPages) continue;
    holding.rebind(std::array<sqlite::Named, 1>{{{":term", candidate.token}}});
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
    found.push_back(
        {words.commonestSpelling(*weighed.candidate->stats), weighed.candidate->stats->count});
  }
  return found;
}

// What the count learns of the rows it admits, one row at a time, from
// parlino_overview_tally: the first and the last, the days, the sample.
struct Tally {
  Tally(const RowFilter& filter, const LocalDayOf& dayOf, int64_t budget)
      : check(filter), days(dayOf), sample(budget), appFiltered(filter.appFolded.has_value()) {}

  void add(int64_t seq, double at) {
    if (dictations == 0 || at < firstAt || (at == firstAt && seq < firstSeq)) {
      firstAt = at;
      firstSeq = seq;
    }
    if (dictations == 0 || at > lastAt || (at == lastAt && seq > lastSeq)) {
      lastAt = at;
      lastSeq = seq;
    }
    ++dictations;
    days.add(at);
    sample.offer(seq);
  }

  RowCheck check;
  DayCounts days;
  EvenSample sample;
  bool appFiltered;
  int64_t dictations = 0;
  double firstAt = 0;
  double lastAt = 0;
  int64_t firstSeq = 0;
  int64_t lastSeq = 0;
  // What went wrong within SQLite's call (a zone's rules, a name's
  // folding), thrown again once SQLite has returned: nothing may be thrown
  // through it.
  std::exception_ptr failure;
};

constexpr const char* kTallyType = "parlino_overview_tally";

// parlino_overview_tally(tally, seq, created_at, app_name), an aggregate:
// adds each row to the tally unless its app is not the filter's; yields how
// many it added.
void tallyRow(sqlite3_context* context, int, sqlite3_value** values) {
  auto* tally = static_cast<Tally*>(sqlite3_value_pointer(values[0], kTallyType));
  auto** held = static_cast<Tally**>(sqlite3_aggregate_context(context, sizeof(Tally*)));
  if (tally == nullptr || held == nullptr) {
    sqlite3_result_error(context, "parlino_overview_tally needs the overview's tally", -1);
    return;
  }
  *held = tally;
  try {
    if (tally->appFiltered) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(values[3]));
      const std::string_view app =
          name != nullptr
              ? std::string_view(name, static_cast<size_t>(sqlite3_value_bytes(values[3])))
              : std::string_view();
      if (!tally->check.admitsApp(app)) return;
    }
    tally->add(sqlite3_value_int64(values[1]), sqlite3_value_double(values[2]));
  } catch (...) {
    tally->failure = std::current_exception();
    sqlite3_result_error(context, "the overview's tally failed", -1);
  }
}

void tallyTotal(sqlite3_context* context) {
  auto** held = static_cast<Tally**>(sqlite3_aggregate_context(context, 0));
  sqlite3_result_int64(context, held != nullptr && *held != nullptr ? (*held)->dictations : 0);
}

}  // namespace

int Library::defineOverviewFunction(sqlite::Connection& connection) {
  return connection.defineAggregate("parlino_overview_tally", 4, tallyRow, tallyTotal);
}

Overview Library::overview(const OverviewRequest& request, const OverviewCalendar& calendar) {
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
  Tally tally(filter, calendar.dayOf, request.rowBudget);
  const sqlite::Named handed{":tally", sqlite::Pointer{&tally, kTallyType}};
  sqlite::Statement rows;
  if (request.query) {
    // Only the window's bounds: the match checks each row's time itself.
    const RowFilter bounded = withWindowBounds(filter, kOverviewWindow, false);
    rows = connection_.prepare(
        statements::filtered(statements::overviewMatches),
        bounded.bindings({{":expression", std::string_view(expression)}, handed}));
  } else if (filter.windowed() && indexes().createdAt) {
    rows = connection_.prepare(
        statements::filtered(filter.until ? statements::overviewBetween : statements::overviewFrom),
        filter.bindings({handed}));
  } else if (filter.windowed()) {
    rows = connection_.prepare(statements::filtered(statements::overviewScan),
                               filter.bindings({handed}));
  } else {
    rows =
        connection_.prepare(statements::filtered(statements::overviewAll),
                            std::array<sqlite::Named, 3>{
                                {{":from", filter.from()}, {":at_most", filter.atMost()}, handed}});
  }
  try {
    rows.step();
  } catch (const MCPError&) {
    if (tally.failure) std::rethrow_exception(tally.failure);
    throw;
  }
  overview.dictations = rows.integer(statements::overviewCount::kAdmitted);
  rows.reset();
  if (overview.dictations == 0) return overview;
  overview.buckets = tally.days.counts(calendar.edgesFor(tally.firstAt, tally.lastAt));
  const EvenSample& sample = tally.sample;
  const int64_t firstSeq = tally.firstSeq;
  const int64_t lastSeq = tally.lastSeq;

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
    overview.standout = standoutWords(connection_, search_.indexPages(), counter.table());
  return overview;
}

}  // namespace parlino
