// Overview: how the fast path finds the plain statement's rows, in its
// order, without letting FTS5 merge the entries of every common word first
// (steps 1 to 4 of the plan in search.cpp, in full).
//
//   1. cheap: when the words' entries fill at most SearchTuning::plainPages
//      index pages together (index_pages), the plain statement runs as it is;
//   2. sample: the newest rows are read, up to sampleRows rows or
//      sampleBytes of texts, and each is matched against the words
//      (row_words), its texts as far as their first rowPrefixBytes once a
//      long one was met; a row that holds them all is found. A row its
//      beginnings leave open stops the walk: the rarest words drive from it
//      when their match is cheap, otherwise it is read whole (settle), and
//      so is every row left open after it;
//   3. past the sample: the words rarest in the sample drive it newest
//      first (drive), the others checked on each row, as many of them as
//      make it cheapest: each one added costs the pages its entries fill and
//      spares the rows it rules out, a row weighing its texts' bytes over
//      pageTextBytes pages (drivers). Asking FTS5 first whether the words
//      occur together costs about what the drive's own match costs, again
//      wherever rows do hold them, so a drive runs without asking; only
//      where reading on through the newest rows costs less than any drive,
//      and nothing is found yet, is FTS5 asked, within absentPages, whether
//      the rarest words occur together at all (noneHolds); if they do, the
//      newest rows go on (scan);
//   4. budgets: drive past candidateBudget rows, or either past readBytes or
//      wholeBytes, hands over to the plain statement; scan past scanBudget
//      rows hands over to the cheapest drive.
//
// Details: the filter bounds every statement by its seq range and is checked
// on each row read (shown). The statements load the texts until one is long
// (stopsLoading), then are made again from the next row down without them: a
// loaded text of megabytes is read whole before a byte of it is looked at.
// Where the tokenizer's tokens are runs of the text's bytes, a row's loaded
// texts are first looked over for each term's tokens as bytes where a token
// may start, characters past ASCII read as the tokenizer folds them
// (mayHoldAll, ascii_folding): one that lacks them is ruled out without
// being cut into tokens, most of a drive's rows at a small share of the
// cost.
// A drive, the probe of noneHolds, and the plain statement where its words
// fill few pages match a word that begins no other term of the index whole
// (lone_terms): the same rows, streamed rather than first gathered into
// memory.
// keep() holds what an answer shows of each row found, so that the answer
// reads only its texts (keptRows). A word of kLongPhrase tokens or more
// drives as the exact phrase of its first few.
#include "library/search/fast_search.h"

#include <algorithm>
#include <array>
#include <limits>

#include "library/search/filtered_rows.h"
#include "library/search/search_statements.h"
#include "library/statements.h"

namespace parlino {

namespace {

bool has(uint32_t set, size_t term) {
  return ((set >> term) & 1) != 0;
}

// A word of this many tokens drives as the exact phrase of its first few
// (never its last, which matches as a prefix): every token FTS5 reads for a
// phrase may repeat another (a‍a‍a‍…) and cost as much again, but the third
// still cuts the rows left to check, from 5,700 to 92 for a‍a‍ and a‍a‍a‍
// in a million dictations.
constexpr size_t kLongPhrase = 3;
constexpr size_t kDrivingTokens = 3;

}  // namespace

FastSearch::FastSearch(sqlite::Connection& connection, IndexPages& pages,
                       const FtsTokenizer& tokenizer, std::span<const SearchTerm> terms,
                       SearchTuning tuning, const RowFilter& filter)
    : connection_(connection),
      indexPages_(pages),
      terms_(terms),
      words_(connection, tokenizer, terms, tuning.rowPrefixBytes),
      tuning_(tuning),
      filter_(filter),
      check_(filter),
      runs_(tokenizer.tokensAreRuns()),
      folding_(tokenizer),
      lone_(connection),
      pages_(terms.size(), 0),
      driverPages_(terms.size(), 0) {
  for (size_t i = 0; i < terms.size(); ++i) {
    if (!terms[i].tokens.empty()) all_ |= uint32_t{1} << i;
  }
}

void FastSearch::estimate() {
  if (estimated_) return;
  estimated_ = true;
  for (size_t i = 0; i < terms_.size(); ++i) {
    const SearchTerm& term = terms_[i];
    for (size_t t = 0; t < term.tokens.size(); ++t) {
      const auto pages = indexPages_.pages(term.tokens[t], t + 1 == term.tokens.size());
      if (!pages) unknown_ = true;
      pages_[i] += pages.value_or(0);
    }
  }
}

void FastSearch::estimateDrivers() {
  if (!driverForms_.empty()) return;
  for (size_t i = 0; i < terms_.size(); ++i) {
    SearchTerm form = terms_[i];
    if (form.tokens.size() >= kLongPhrase) {
      const size_t driving = std::min(form.tokens.size() - 1, kDrivingTokens);
      form.text.resize(form.ends[driving - 1]);
      form.tokens.resize(driving);
      form.ends.resize(driving);
      form.exact = true;
      for (const std::string& token : form.tokens) {
        const auto pages = indexPages_.pages(token, false);
        if (!pages) unknown_ = true;
        driverPages_[i] += pages.value_or(0);
      }
    } else {
      driverPages_[i] = pages_[i];
    }
    driverForms_.push_back(std::move(form));
  }
}

bool FastSearch::cheap(uint32_t subset) {
  estimate();
  // Without the estimate nothing tells which way is cheap; the plain
  // statement is the way that needs none.
  if (unknown_) return true;
  double total = 0;
  for (size_t i = 0; i < terms_.size(); ++i) total += has(subset & all_, i) ? pages_[i] : 0;
  // FTS5 reads this little quickly, merges and all.
  return total <= tuning_.plainPages;
}

void FastSearch::matchWholeIfAlone(SearchTerm& term, double pages) {
  if (!term.exact && !term.tokens.empty() && pages >= tuning_.lonePages &&
      lone_.alone(term.tokens.back())) {
    term.exact = true;
  }
}

bool FastSearch::noneHolds(uint32_t subset) {
  estimate();
  if (unknown_) return false;
  std::vector<size_t> order;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (has(subset, i)) order.push_back(i);
  }
  if (order.size() < 2) return false;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pages_[a] < pages_[b]; });
  std::vector<SearchTerm> rarest;
  double cost = 0;
  for (const size_t i : order) {
    if (cost + pages_[i] > tuning_.absentPages) break;
    cost += pages_[i];
    rarest.push_back(terms_[i]);
    matchWholeIfAlone(rarest.back(), pages_[i]);
  }
  if (rarest.size() < 2) return false;
  // The rarest alone first: FTS5 sets up every word of a match before it
  // reads any, so a word found nowhere would not spare the others' cost.
  const auto found = [&](std::span<const SearchTerm> together) {
    const std::string expression = matchExpression(together);
    const sqlite::Named values[] = {{":expression", std::string_view(expression)}};
    sqlite::Statement probe = connection_.prepare(statements::searchOccurs, values);
    return probe.step();
  };
  return !found(std::span(rarest).first(1)) || !found(rarest);
}

bool FastSearch::holdsAll(const sqlite::Statement& row, uint32_t terms) {
  if (terms == 0) return true;
  return mayHold(row, terms) && (termsHeld(row, terms) & terms) == terms;
}

bool FastSearch::mayHold(const sqlite::Statement& row, uint32_t terms) {
  using namespace statements::searchRow;
  if (!runs_ || !loadTexts_ || terms == 0) return true;
  const std::array<std::string_view, 2> texts = {row.bytes(kFinalText), row.bytes(kRawText)};
  // A long text, the last loaded, is not copied to be looked over.
  if (static_cast<int64_t>(texts[0].size() + texts[1].size()) > tuning_.rowPrefixBytes) {
    return true;
  }
  if (mayHoldAll(texts, terms_, terms, folding_, folded_)) return true;
  readBytes_ += static_cast<int64_t>(texts[0].size() + texts[1].size());
  return false;
}

RowWords::Held FastSearch::termsOf(const sqlite::Statement& row, uint32_t wanted, bool whole) {
  using namespace statements::searchRow;
  const int64_t seq = row.integer(kSeq);
  const std::string_view finalType = row.bytes(kFinalType);
  const std::string_view rawType = row.bytes(kRawType);
  const std::array<std::string_view, 2> loaded = {row.bytes(kFinalText), row.bytes(kRawText)};
  const std::array<std::string_view, 2>* texts = loadTexts_ ? &loaded : nullptr;
  const RowWords::Held held = whole ? words_.match(seq, finalType, rawType, wanted, texts)
                                    : words_.beginnings(seq, finalType, rawType, wanted, texts);
  readBytes_ += held.bytes;
  return held;
}

uint32_t FastSearch::termsHeld(const sqlite::Statement& row, uint32_t wanted) {
  return termsOf(row, wanted, true).found;
}

bool FastSearch::stopsLoading(const sqlite::Statement& row) {
  using namespace statements::searchRow;
  if (!loadTexts_) return false;
  const size_t size = row.bytes(kFinalText).size() + row.bytes(kRawText).size();
  if (static_cast<int64_t>(size) <= tuning_.rowPrefixBytes) return false;
  loadTexts_ = false;
  return true;
}

WindowRows FastSearch::newestRows(int64_t atMost) {
  return WindowRows(connection_, statements::searchNewest, filter_,
                    filter_.bindings({{":load", int64_t{loadTexts_ ? 1 : 0}}}, atMost), atMost);
}

WindowRows FastSearch::drivenRows(std::string_view expression, int64_t atMost) {
  const sqlite::Named load = {":load", int64_t{loadTexts_ ? 1 : 0}};
  // A listed window reads the rows it lists among the match's by seq, with
  // the columns the match's own statement gives.
  if (filter_.listed()) {
    return WindowRows(connection_, statements::searchNewest, filter_,
                      filter_.bindings({load}, atMost), atMost,
                      matchedSeqs(connection_, expression, filter_, atMost));
  }
  return WindowRows(connection_, statements::searchDriven, filter_,
                    filter_.bindings({load, {":expression", expression}}, atMost), atMost);
}

bool FastSearch::overBytes() const {
  return readBytes_ > tuning_.readBytes || words_.wholeBytes() > tuning_.wholeBytes;
}

void FastSearch::settle(SampleRow& row) {
  const RowWords::Held held{.found = row.mask, .unsure = row.unsure, .cut = row.cut};
  row.mask |= words_.rest(row.seq, row.finalType, row.rawType, held);
  row.unsure = 0;
}

void FastSearch::keep(const sqlite::Statement& row) {
  using namespace statements::searchRow;
  const int64_t seq = row.integer(kSeq);
  FoundRow& kept = kept_[seq];
  kept.seq = seq;
  kept.id = row.text(kId).value_or("");
  kept.createdAt = row.real(kCreatedAt);
  kept.appName = row.text(kAppName);
  kept.duration = row.real(kDuration);
  kept.finalType = row.bytes(kFinalType);
  kept.rawType = row.bytes(kRawType);
}

std::vector<FoundRow> FastSearch::keptRows(std::span<const int64_t> seqs) {
  std::vector<FoundRow> rows;
  for (const int64_t seq : seqs) {
    const auto at = kept_.find(seq);
    if (at != kept_.end()) rows.push_back(std::move(at->second));
  }
  return rows;
}

bool FastSearch::shown(const sqlite::Statement& row) {
  using namespace statements::searchRow;
  return row.integer(kDone) != 0 &&
         check_.admits(row.integer(kSeq), row.integer(kInWindow) != 0, row.bytes(kAppName));
}

bool FastSearch::extendSample() {
  using namespace statements::searchRow;
  if (sampledAll_ || static_cast<int>(sample_.size()) >= tuning_.sampleRows ||
      sampledBytes_ >= tuning_.sampleBytes) {
    return false;
  }
  if (!newest_) newest_ = newestRows(newestAtMost_);
  if (!newest_.step()) {
    sampledAll_ = true;
    return false;
  }
  const sqlite::Statement& row = newest_.row();
  // Texts not loaded are read only as far as their beginnings: the sample
  // tells how common each term is, and a row's rest is read only when its
  // turn comes.
  const int64_t seq = row.integer(kSeq);
  const RowWords::Held held = termsOf(row, all_, false);
  sampledBytes_ += held.bytes;
  SampleRow& sampled = sample_.emplace_back();
  sampled.seq = seq;
  sampled.done = shown(row);
  sampled.mask = held.found;
  sampled.unsure = held.unsure;
  sampled.cut = held.cut;
  if (held.unsure != 0) {
    sampled.finalType = row.bytes(kFinalType);
    sampled.rawType = row.bytes(kRawType);
  }
  // A row that may hold every term may be found, unless the limit is reached
  // first.
  if (sampled.done && (held.found | held.unsure) == all_) keep(row);
  if (stopsLoading(row)) {
    // The last row holds the smallest seq there is: nothing lies below it.
    if (seq == std::numeric_limits<int64_t>::min()) sampledAll_ = true;
    newestAtMost_ = justBelow(seq);
    newest_ = {};
  }
  return true;
}

std::vector<int64_t> FastSearch::plain(uint32_t subset, int64_t limit) {
  std::vector<SearchTerm> chosen;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (!has(subset, i)) continue;
    chosen.push_back(terms_[i]);
    // Where the statement may stop after the newest few rows of a common
    // word, a walk over all its pages would cost more than it spares.
    if (estimated_ && !unknown_ && pages_[i] <= tuning_.plainPages) {
      matchWholeIfAlone(chosen.back(), pages_[i]);
    }
  }
  const std::string expression = matchExpression(chosen);
  if (expression.empty()) return {};
  if (!filter_.empty()) return filteredMatches(connection_, expression, limit, filter_);
  const sqlite::Named values[] = {{":expression", std::string_view(expression)}, {":limit", limit}};
  sqlite::Statement statement = connection_.prepare(statements::searchSeqs, values);
  std::vector<int64_t> found;
  while (statement.step()) found.push_back(statement.integer(statements::searchSeqsRow::kSeq));
  return found;
}

std::vector<int64_t> FastSearch::drive(uint32_t driven, uint32_t subset, int64_t atMost,
                                       int64_t limit, std::vector<int64_t> found) {
  using namespace statements::searchRow;
  std::vector<SearchTerm> drivers;
  // Terms the match itself proves on every row it gives.
  uint32_t sure = driven;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (!has(driven, i)) continue;
    drivers.push_back(driverForms_[i]);
    // The drive reads every entry of its terms: one that is a lone term
    // reads them as it goes.
    matchWholeIfAlone(drivers.back(), driverPages_[i]);
    // A term driving through part of itself is checked whole on each row.
    if (driverForms_[i].exact) sure &= ~(uint32_t{1} << i);
  }
  const std::string expression = matchExpression(drivers);
  WindowRows rows = drivenRows(expression, atMost);
  int seen = 0;
  while (rows.step()) {
    const sqlite::Statement& row = rows.row();
    if (++seen > tuning_.candidateBudget || overBytes()) {
      return plain(subset, limit);
    }
    const int64_t seq = row.integer(kSeq);
    if (shown(row) && mayHold(row, subset & ~sure) &&
        ((termsHeld(row, subset & ~sure) | sure) & subset) == subset) {
      keep(row);
      found.push_back(seq);
      if (static_cast<int64_t>(found.size()) == limit) break;
    }
    if (stopsLoading(row)) {
      if (seq == std::numeric_limits<int64_t>::min()) break;
      rows = drivenRows(expression, justBelow(seq));
    }
  }
  return found;
}

std::vector<int64_t> FastSearch::scan(uint32_t subset, uint32_t fallback, int64_t atMost,
                                      int64_t limit, std::vector<int64_t> found) {
  using namespace statements::searchRow;
  WindowRows rows = newestRows(atMost);
  int scanned = 0;
  while (rows.step()) {
    const sqlite::Statement& row = rows.row();
    if (++scanned > tuning_.scanBudget || overBytes()) {
      return drive(fallback, subset, atMost, limit, std::move(found));
    }
    const int64_t seq = row.integer(kSeq);
    atMost = justBelow(seq);
    if (shown(row) && holdsAll(row, subset)) {
      keep(row);
      found.push_back(seq);
      if (static_cast<int64_t>(found.size()) == limit) break;
    }
    if (stopsLoading(row)) {
      if (seq == std::numeric_limits<int64_t>::min()) break;
      rows = newestRows(atMost);
    }
  }
  return found;
}

FastSearch::Drivers FastSearch::drivers(uint32_t subset, int64_t wanted) {
  std::vector<size_t> order;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (has(subset, i)) order.push_back(i);
  }
  std::vector<int> counts(terms_.size(), 0);
  int holdingAll = 0;  // sampled rows holding every term
  for (const SampleRow& row : sample_) {
    for (size_t i = 0; i < terms_.size(); ++i) counts[i] += has(row.mask, i) ? 1 : 0;
    holdingAll += (row.mask & subset) == subset ? 1 : 0;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return counts[a] != counts[b] ? counts[a] < counts[b] : driverPages_[a] < driverPages_[b];
  });
  const uint32_t rarest = uint32_t{1} << order.front();
  // A term no sampled row holds is rare enough to drive alone.
  if (counts[order.front()] == 0) return {rarest, rarest};

  // Each way's cost in index pages: what FTS5 reads of the driving terms'
  // entries (all of them, since it merges a prefix's terms before it gives
  // a row), and the rows it gives, each read and checked for the other
  // terms. Each term holds in the share of the sample it holds in, the terms
  // taken as independent: the rows a way reads before `wanted` rows hold
  // every term are `wanted` over the shares of the terms it does not drive
  // by, and no more than the match gives: the rows of the driving term with
  // the fewest pages, times the shares of the others.
  const double sampled = static_cast<double>(sample_.size());
  const double rowPages =
      static_cast<double>(sampledBytes_) / sampled / static_cast<double>(tuning_.pageTextBytes);
  const auto share = [&](size_t i) { return static_cast<double>(counts[i]) / sampled; };
  // Words asked together are seldom independent ("a", "b" and "c" are in
  // most rows together): where the sample holds rows with every term, their
  // share is the estimate, and the terms are taken as independent only past
  // what the sample shows.
  double allShare = 1;
  for (const size_t i : order) allShare *= share(i);
  allShare = std::max(allShare, static_cast<double>(holdingAll) / sampled);
  Drivers chosen{.driven = 0, .fallback = rarest};
  double best = static_cast<double>(wanted) / allShare * rowPages;  // the newest rows, on
  double bestDrive = std::numeric_limits<double>::infinity();
  uint32_t driven = 0;
  double pages = 0;
  // The rows the driving term with the fewest pages holds, and its share.
  double fewestRows = std::numeric_limits<double>::infinity();
  double fewestShare = 1;
  double drivenShare = 1;  // of the rows holding every driving term
  double othersShare = allShare;
  for (const size_t i : order) {
    driven |= uint32_t{1} << i;
    pages += driverPages_[i];
    if (driverPages_[i] * kRowsAPage < fewestRows) {
      fewestRows = driverPages_[i] * kRowsAPage;
      fewestShare = share(i);
    }
    drivenShare *= share(i);
    othersShare /= share(i);
    // A question that matches nothing as a whole reads every row its drive
    // gives: no more than the match holds.
    const double matched = fewestRows * drivenShare / fewestShare;
    const double rows = std::min(static_cast<double>(wanted) / std::min(othersShare, 1.0), matched);
    const double cost = pages + rows * rowPages;
    if (cost < bestDrive) {
      bestDrive = cost;
      chosen.fallback = driven;
    }
    if (cost < best) {
      best = cost;
      chosen.driven = driven;
    }
  }
  return chosen;
}

std::vector<int64_t> FastSearch::search(uint32_t subset, int64_t limit) {
  subset &= all_;
  std::vector<int64_t> found;
  if (subset == 0 || limit <= 0) return found;
  if (cheap(subset)) return plain(subset, limit);

  // The newest rows first, from the sample, which grows as needed.
  bool settling = false;  // rows left open are read whole
  for (size_t at = 0;; ++at) {
    if (at == sample_.size() && !extendSample()) break;
    if (!sample_[at].done) continue;
    const uint32_t held = sample_[at].mask;
    if ((held & subset) != subset && ((held | sample_[at].unsure) & subset) == subset) {
      // The row's beginnings leave it open. When a few rare terms settle it
      // and every row after it through the index, they drive from here;
      // otherwise the rest of its texts is read, and of every row left open
      // after it.
      if (!settling) {
        while (extendSample()) {
        }
        if (found.empty() && noneHolds(subset)) return found;
        estimateDrivers();
        if (unknown_) return plain(subset, limit);
        const uint32_t driven =
            drivers(subset, limit - static_cast<int64_t>(found.size())).fallback;
        double cost = 0;
        for (size_t i = 0; i < terms_.size(); ++i) cost += has(driven, i) ? driverPages_[i] : 0;
        if (driven != 0 && cost <= tuning_.plainPages) {
          return drive(driven, subset, sample_[at].seq, limit, std::move(found));
        }
        settling = true;
      }
      settle(sample_[at]);
    }
    // The sample may have grown since: the row is looked up again.
    const SampleRow& row = sample_[at];
    if ((row.mask & subset) == subset) {
      found.push_back(row.seq);
      if (static_cast<int64_t>(found.size()) == limit) return found;
    }
  }
  if (sampledAll_ || sample_.empty()) return found;
  const int64_t atMost = justBelow(sample_.back().seq);

  // The rarest terms in the sample drive, as many as make it cheapest;
  // when reading on costs less, the newest rows go on.
  estimateDrivers();
  if (unknown_) return plain(subset, limit);
  const Drivers chosen = drivers(subset, limit - static_cast<int64_t>(found.size()));
  if (chosen.driven != 0) return drive(chosen.driven, subset, atMost, limit, std::move(found));
  if (found.empty() && noneHolds(subset)) return found;
  return scan(subset, chosen.fallback, atMost, limit, std::move(found));
}

}  // namespace parlino
