#include "library/search/fast_search.h"

#include <algorithm>

#include "library/search/search_statements.h"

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
                       SearchTuning tuning, const SearchFilter& filter)
    : connection_(connection),
      indexPages_(pages),
      terms_(terms),
      words_(connection, tokenizer, terms, tuning.rowPrefixBytes),
      tuning_(tuning),
      filter_(filter),
      binds_(filterBinds(filter)),
      app_(filter),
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

double FastSearch::pages(size_t term) {
  estimate();
  return pages_[term];
}

bool FastSearch::occurs(size_t term) {
  if (!has(all_, term)) return false;
  // Only a finished dictation can be shown, so a word held only by those
  // still being recorded occurs nowhere that counts.
  for (const SampleRow& row : sample_) {
    if (row.done && has(row.mask, term)) return true;
  }
  if (sampledAll_) return false;
  const std::string expression = matchExpression(terms_.subspan(term, 1));
  const sqlite::Value values[] = {std::string_view(expression)};
  sqlite::Statement probe = connection_.prepare(statements::searchOccurs, values);
  return probe.step();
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
  }
  if (rarest.size() < 2) return false;
  // The rarest alone first: FTS5 sets up every word of a match before it
  // reads any, so a word found nowhere would not spare the others' cost.
  const auto found = [&](std::span<const SearchTerm> together) {
    const std::string expression = matchExpression(together);
    const sqlite::Value values[] = {std::string_view(expression)};
    sqlite::Statement probe = connection_.prepare(statements::searchOccurs, values);
    return probe.step();
  };
  return !found(std::span(rarest).first(1)) || !found(rarest);
}

bool FastSearch::commoner(size_t a, size_t b) {
  while (extendSample()) {
  }
  int countA = 0;
  int countB = 0;
  for (const SampleRow& row : sample_) {
    countA += has(row.mask, a) ? 1 : 0;
    countB += has(row.mask, b) ? 1 : 0;
  }
  if (countA != countB) return countA > countB;
  return pages(a) > pages(b);
}

bool FastSearch::holdsAll(const sqlite::Statement& row, uint32_t terms) {
  using namespace statements;
  if (terms == 0) return true;
  return (rowWords(row, terms) & terms) == terms;
}

uint32_t FastSearch::rowWords(const sqlite::Statement& row, uint32_t wanted) {
  using namespace statements;
  return words_.match(row.integer(kSeq), row.bytes(kFinalType), row.bytes(kRawType), wanted);
}

void FastSearch::keep(const sqlite::Statement& row) {
  using namespace statements;
  const int64_t seq = row.integer(kSeq);
  ReadRow& kept = read_[seq];
  kept.fields.id = row.text(kIdColumn).value_or("");
  kept.fields.createdAt = row.real(kCreatedAtColumn);
  kept.fields.appName = row.text(kAppNameColumn);
  kept.fields.duration = row.real(kDurationColumn);
  kept.fields.seq = seq;
  kept.finalType = row.bytes(kFinalType);
  kept.rawType = row.bytes(kRawType);
}

std::vector<ReadRow> FastSearch::readRows(std::span<const int64_t> seqs) {
  std::vector<ReadRow> rows;
  for (const int64_t seq : seqs) {
    const auto at = read_.find(seq);
    if (at != read_.end()) rows.push_back(std::move(at->second));
  }
  return rows;
}

bool FastSearch::shown(const sqlite::Statement& row) {
  using namespace statements;
  return row.integer(kDone) != 0 && row.integer(kInWindow) != 0 &&
         app_.admits(row.bytes(kAppNameColumn));
}

bool FastSearch::extendSample() {
  using namespace statements;
  if (sampledAll_ || static_cast<int>(sample_.size()) >= tuning_.sampleRows) return false;
  if (!newest_) {
    const sqlite::Value values[] = {binds_.windowed, binds_.since, binds_.atMost, binds_.from};
    newest_ = connection_.prepare(searchNewest, values);
  }
  sqlite::Statement& row = newest_;
  if (!row.step()) {
    sampledAll_ = true;
    return false;
  }
  sample_.push_back({row.integer(kSeq), shown(row), rowWords(row, all_)});
  const SampleRow& sampled = sample_.back();
  // A row holding every term is found, unless the limit is reached first.
  if (sampled.done && sampled.mask == all_) keep(row);
  return true;
}

std::vector<int64_t> FastSearch::plain(uint32_t subset, int64_t limit) {
  std::vector<SearchTerm> chosen;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (has(subset, i)) chosen.push_back(terms_[i]);
  }
  const std::string expression = matchExpression(chosen);
  if (expression.empty()) return {};
  if (!filter_.empty()) return filteredMatches(connection_, expression, limit, filter_);
  const sqlite::Value values[] = {std::string_view(expression), limit};
  sqlite::Statement statement = connection_.prepare(statements::searchSeqs, values);
  std::vector<int64_t> found;
  while (statement.step()) found.push_back(statement.integer(0));
  return found;
}

std::vector<int64_t> FastSearch::drive(uint32_t driven, uint32_t subset, int64_t below,
                                       int64_t limit, std::vector<int64_t> found) {
  using namespace statements;
  std::vector<SearchTerm> drivers;
  // Terms the match itself proves on every row it gives.
  uint32_t sure = driven;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (!has(driven, i)) continue;
    drivers.push_back(driverForms_[i]);
    // A term driving through part of itself is checked whole on each row.
    if (driverForms_[i].exact) sure &= ~(uint32_t{1} << i);
  }
  if (driven != candidatesDriven_ || below != candidatesBelow_) {
    candidatesDriven_ = driven;
    candidatesBelow_ = below;
    candidates_.clear();
    candidatesAll_ = false;
  }
  const auto take = [&](const SampleRow& row) {
    if (!row.done || (row.mask & subset) != subset) return false;
    found.push_back(row.seq);
    return static_cast<int64_t>(found.size()) == limit;
  };
  int seen = 0;
  for (const SampleRow& row : candidates_) {
    if (++seen > tuning_.candidateBudget) return plain(subset, limit);
    if (take(row)) return found;
  }
  if (candidatesAll_) return found;

  const std::string expression = matchExpression(drivers);
  const int64_t from = candidates_.empty() ? below : candidates_.back().seq;
  const sqlite::Value values[] = {binds_.windowed, binds_.since, std::string_view(expression),
                                  justBelow(from), binds_.from};
  sqlite::Statement statement = connection_.prepare(searchDriven, values);
  sqlite::Statement& row = statement;
  while (row.step()) {
    if (++seen > tuning_.candidateBudget) return plain(subset, limit);
    SampleRow& candidate = candidates_.emplace_back(SampleRow{row.integer(kSeq), shown(row), 0});
    if (candidate.done) {
      candidate.mask = sure | rowWords(row, all_ & ~sure);
    }
    const size_t before = found.size();
    const bool full = take(candidate);
    if (found.size() > before) keep(row);
    if (full) return found;
  }
  candidatesAll_ = true;
  return found;
}

std::vector<int64_t> FastSearch::scan(uint32_t subset, uint32_t rarest, int64_t below,
                                      int64_t limit, std::vector<int64_t> found) {
  using namespace statements;
  const sqlite::Value values[] = {binds_.windowed, binds_.since, justBelow(below), binds_.from};
  sqlite::Statement statement = connection_.prepare(searchNewest, values);
  sqlite::Statement& row = statement;
  int scanned = 0;
  while (row.step()) {
    if (++scanned > tuning_.scanBudget) {
      return drive(rarest, subset, below, limit, std::move(found));
    }
    below = row.integer(kSeq);
    if (!shown(row) || !holdsAll(row, subset)) continue;
    keep(row);
    found.push_back(below);
    if (static_cast<int64_t>(found.size()) == limit) break;
  }
  return found;
}

std::vector<int64_t> FastSearch::search(uint32_t subset, int64_t limit) {
  subset &= all_;
  std::vector<int64_t> found;
  if (subset == 0 || limit <= 0) return found;
  std::vector<size_t> order;
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (has(subset, i)) order.push_back(i);
  }
  if (cheap(subset)) return plain(subset, limit);

  // The newest rows first, from the sample, which grows as needed.
  for (size_t at = 0;; ++at) {
    if (at == sample_.size() && !extendSample()) break;
    const SampleRow& row = sample_[at];
    if (row.done && (row.mask & subset) == subset) {
      found.push_back(row.seq);
      if (static_cast<int64_t>(found.size()) == limit) return found;
    }
  }
  if (sampledAll_ || sample_.empty()) return found;
  if (found.empty() && noneHolds(subset)) return found;
  const int64_t below = sample_.back().seq;

  // The rarest terms in the sample drive, while the match they make stays
  // cheap; a term in more than one sampled row in twenty is too common to.
  estimateDrivers();
  if (unknown_) return plain(subset, limit);
  std::vector<int> counts(terms_.size(), 0);
  for (const SampleRow& row : sample_) {
    for (size_t i = 0; i < terms_.size(); ++i) counts[i] += has(row.mask, i) ? 1 : 0;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return counts[a] != counts[b] ? counts[a] < counts[b] : driverPages_[a] < driverPages_[b];
  });
  const int common = static_cast<int>(sample_.size()) / 20;
  uint32_t driven = 0;
  double cost = 0;
  for (const size_t i : order) {
    if (counts[i] > common) break;
    if (driven != 0 &&
        (counts[order.front()] == 0 || cost + driverPages_[i] > tuning_.plainPages)) {
      break;
    }
    driven |= uint32_t{1} << i;
    cost += driverPages_[i];
  }
  if (driven != 0) return drive(driven, subset, below, limit, std::move(found));
  return scan(subset, uint32_t{1} << order.front(), below, limit, std::move(found));
}

}  // namespace parlino
