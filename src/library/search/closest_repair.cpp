// Overview: repairing a word found nowhere without reading a whole letter.
//
// The nearest term shares the word's first letter, but the terms of one
// letter can fill thousands of index pages, and FTS5's row vocabulary reads
// every one of them to count rows. So a number of leading letters, `kept`,
// is taken as typed:
//   1. range: the terms that begin with those letters are read with their
//      rows; they hold every term one edit away whose edit lies past them;
//   2. probes: each spelling one edit away whose edit lies within them
//      (oneEditSpellings) is looked up exactly, a seek per spelling;
//   3. choice: closest_policy's nearestTerm over both, the rows of a term
//      found by a probe counted only when it ties for nearest.
// `kept` is the one that costs least (keptLetters): the index pages of the
// range (IndexPages) against the probes at SearchTuning::closestProbePages.
// Every term one edit away is thus seen, whichever `kept` wins, as long as
// its edited letter is a to z or one of the word's own. A term two edits
// away is seen only when both edits lie past the kept letters: a word of six
// letters or more may then be read as a term one edit away, or left out,
// where a full scan would have found one two edits away.
#include "library/search/closest_repair.h"

#include <algorithm>

#include "library/search/closest_statements.h"
#include "text/utf8.h"

namespace parlino {

namespace {

std::string joined(std::span<const std::string_view> points) {
  std::string text;
  for (const std::string_view point : points) text += point;
  return text;
}

}  // namespace

std::vector<std::string> oneEditSpellings(std::string_view token, size_t kept) {
  const std::vector<std::string_view> points = codePoints(token);
  kept = std::min(kept, points.size());
  std::vector<std::string> letters;
  for (char letter = 'a'; letter <= 'z'; ++letter) letters.emplace_back(1, letter);
  for (const std::string_view point : points) letters.emplace_back(point);
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());

  std::vector<std::string> spellings;
  const auto spell = [&](size_t from, std::string_view middle, size_t resume) {
    std::string spelling = joined(std::span(points).first(from));
    spelling += middle;
    spelling += joined(std::span(points).subspan(resume));
    spellings.push_back(std::move(spelling));
  };
  for (size_t i = 1; i < kept; ++i) {
    spell(i, "", i + 1);  // left out
    for (const std::string& letter : letters) {
      spell(i, letter, i);                               // put before
      if (letter != points[i]) spell(i, letter, i + 1);  // put in its place
    }
    if (i + 1 < points.size() && points[i] != points[i + 1]) {
      spell(i, std::string(points[i + 1]) + std::string(points[i]), i + 2);  // swapped
    }
  }
  const std::string prefix = joined(std::span(points).first(kept));
  std::erase_if(spellings, [&](const std::string& spelling) {
    return spelling == token || spelling.starts_with(prefix);
  });
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  return spellings;
}

size_t keptLetters(std::span<const size_t> probes, double probePages,
                   const std::function<std::optional<double>(size_t kept)>& rangePages) {
  size_t best = 1;
  double bestCost = 0;
  for (size_t kept = 1; kept <= probes.size(); ++kept) {
    const double probeCost = static_cast<double>(probes[kept - 1]) * probePages;
    // Probes only grow with the letters kept, and a range costs no less
    // than nothing.
    if (kept > 1 && probeCost > bestCost) break;
    const std::optional<double> range = rangePages(kept);
    if (!range) return 1;
    const double cost = *range + probeCost;
    if (kept == 1 || cost <= bestCost) {
      best = kept;
      bestCost = cost;
    }
  }
  return best;
}

bool ClosestRepair::ready() {
  if (ready_) return *ready_;
  // The temporary schema is the connection's own, so even a read-only or
  // immutable connection may create the tables; they last as long as it.
  ready_ = connection_.execute(statements::closestVocabulary) == SQLITE_OK &&
           connection_.execute(statements::closestInstances) == SQLITE_OK;
  if (*ready_) {
    first_ = connection_.prepare(statements::closestFirstTerm, std::array<sqlite::Value, 1>{});
    rows_ = connection_.prepare(statements::closestTermRows, std::array<sqlite::Value, 1>{});
  }
  return *ready_;
}

std::optional<std::string> ClosestRepair::firstFrom(const std::string& token) {
  const sqlite::Value values[] = {std::string_view(token)};
  first_.rebind(values);
  std::optional<std::string> term;
  if (first_.step()) term.emplace(first_.bytes(0));
  first_.reset();
  return term;
}

int64_t ClosestRepair::rowsOf(const std::string& term) {
  const sqlite::Value values[] = {std::string_view(term)};
  rows_.rebind(values);
  const int64_t rows = rows_.step() ? rows_.integer(0) : 0;
  rows_.reset();
  return rows;
}

bool ClosestRepair::mayOccur(const SearchTerm& form) {
  if (!ready()) return true;
  for (size_t t = 0; t < form.tokens.size(); ++t) {
    const std::string& token = form.tokens[t];
    const bool prefix = t + 1 == form.tokens.size() && !form.exact;
    const std::optional<std::string> first = firstFrom(token);
    if (!first || !(prefix ? first->starts_with(token) : *first == token)) return false;
  }
  return true;
}

void ClosestRepair::addRange(const std::string& prefix, const std::string& token,
                             std::vector<IndexedTerm>& candidates) {
  const std::string high = pastPrefix(prefix);
  if (high.empty()) return;
  const sqlite::Value values[] = {std::string_view(prefix), std::string_view(high)};
  sqlite::Statement terms = connection_.prepare(statements::closestTerms, values);
  int read = 0;
  while (terms.step() && ++read <= tuning_.closestRepairTerms) {
    const std::string_view term = terms.bytes(0);
    // Bytes stand in for letters here; the distance itself counts letters.
    if (term.size() + 2 * 4 < token.size() || term.size() > token.size() + 2 * 4) continue;
    candidates.push_back({std::string(term), terms.integer(1)});
  }
}

std::optional<std::string> ClosestRepair::repaired(const std::string& token) {
  const int most = repairDistance(token);
  if (most == 0 || !ready()) return std::nullopt;
  const std::vector<std::string_view> points = codePoints(token);
  std::vector<std::vector<std::string>> spellingsKeeping;
  std::vector<size_t> probes;
  for (size_t kept = 1; kept <= points.size(); ++kept) {
    probes.push_back(spellingsKeeping.emplace_back(oneEditSpellings(token, kept)).size());
  }
  const size_t kept = keptLetters(probes, tuning_.closestProbePages, [&](size_t letters) {
    return pages_.pages(joined(std::span(points).first(letters)), true);
  });

  std::vector<IndexedTerm> candidates;
  addRange(joined(std::span(points).first(kept)), token, candidates);
  const size_t ranged = candidates.size();
  // Each look-up yields the first term from a spelling on, which also shows
  // every spelling before that term to be none.
  const std::vector<std::string>& spellings = spellingsKeeping[kept - 1];
  for (auto spelling = spellings.begin(); spelling != spellings.end();) {
    const std::optional<std::string> first = firstFrom(*spelling);
    if (!first) break;
    spelling = std::lower_bound(spelling, spellings.end(), *first);
    if (spelling != spellings.end() && *spelling == *first) {
      candidates.push_back({*first, -1});
      ++spelling;
    }
  }

  // The rows of a probed term matter only when it ties for nearest.
  int nearest = most + 1;
  int atNearest = 0;
  std::vector<int> distances;
  for (const IndexedTerm& candidate : candidates) {
    const int distance =
        candidate.term.starts_with(token) ? most + 1 : editDistance(token, candidate.term, most);
    distances.push_back(distance);
    if (distance < nearest) {
      nearest = distance;
      atNearest = 0;
    }
    if (distance == nearest) ++atNearest;
  }
  for (size_t c = ranged; c < candidates.size() && nearest <= most && atNearest > 1; ++c) {
    if (distances[c] == nearest) candidates[c].rows = rowsOf(candidates[c].term);
  }
  return nearestTerm(token, candidates);
}

}  // namespace parlino
