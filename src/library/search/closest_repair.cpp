// Overview: repairing a word found nowhere without reading a whole letter.
//
// The word is decoded once (closest_policy's repairWord) into its letters
// and the edits it may take, by SearchTuning's repair thresholds; a word
// outside them is not repaired. The nearest term shares the word's first
// letter, but the terms of one letter can fill thousands of index pages, and
// FTS5's row vocabulary reads every one of them to count rows. So a number
// of leading letters, `kept`, is taken as typed:
//   1. range: the terms that begin with those letters are read with their
//      rows; they hold every term one edit away whose edit lies past them;
//   2. probes: each spelling one edit away whose edit lies within them
//      (oneEditSpellings, made once for every `kept`) is looked up exactly,
//      a seek per spelling, never more than closestRepairSpellings;
//   3. choice: the terms within reach, nearest first (nearTerms); of those
//      equally near, the one in most finished rows, learned from the newest
//      closestRepairSampleRows rows of each, the commonest first and no more
//      than closestRepairChecked terms: a term only unfinished dictations
//      hold stands in for nothing.
// `kept` is the one that costs least (keptLetters): the index pages of the
// range (IndexPages) against the probes at SearchTuning::closestProbePages.
// Every term one edit away is thus seen, whichever `kept` wins, as long as
// its edited letter is a to z or one of the word's own. A term two edits
// away is seen only when both edits lie past the kept letters: a long word
// may then be read as a term one edit away, or left out, where a full scan
// would have found one two edits away.
#include "library/search/closest_repair.h"

#include <algorithm>

#include "library/search/closest_statements.h"
#include "library/search/function_words.h"
#include "library/search/search_statements.h"
#include "text/utf8.h"

namespace parlino {

namespace {

// UTF-8 spells a letter in at most this many bytes.
constexpr size_t kMostBytesPerLetter = 4;

std::string joined(std::span<const std::string_view> points) {
  std::string text;
  for (const std::string_view point : points) text += point;
  return text;
}

// A term as an FTS5 phrase that matches it whole.
std::string phraseOf(std::string_view term) {
  std::string phrase = "\"";
  for (const char c : term) {
    phrase += c;
    if (c == '"') phrase += '"';
  }
  return phrase + '"';
}

}  // namespace

std::vector<Spelling> oneEditSpellings(std::span<const std::string_view> points) {
  std::vector<std::string_view> letters;
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < kAlphabet.size(); ++i) letters.push_back(kAlphabet.substr(i, 1));
  letters.insert(letters.end(), points.begin(), points.end());
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());

  std::vector<Spelling> spellings;
  // The word's letters before `from`, then `middle`, then its letters from
  // `resume` on; the letters kept are counted on the way.
  const auto spell = [&](size_t from, std::span<const std::string_view> middle, size_t resume) {
    Spelling spelling{joined(points.first(from)), from};
    bool same = true;
    const auto add = [&](std::string_view letter) {
      same = same && spelling.kept < points.size() && points[spelling.kept] == letter;
      if (same) ++spelling.kept;
      spelling.text += letter;
    };
    for (const std::string_view letter : middle) add(letter);
    for (size_t i = resume; i < points.size(); ++i) add(points[i]);
    // One the word begins lies in the range of any letters kept, and would
    // have matched the word.
    if (spelling.kept < points.size()) spellings.push_back(std::move(spelling));
  };
  for (size_t i = 1; i < points.size(); ++i) {
    spell(i, {}, i + 1);  // left out
    for (const std::string_view& letter : letters) {
      spell(i, std::span(&letter, 1), i);                               // put before
      if (letter != points[i]) spell(i, std::span(&letter, 1), i + 1);  // put in its place
    }
    if (i + 1 < points.size() && points[i] != points[i + 1]) {
      const std::string_view swapped[] = {points[i + 1], points[i]};
      spell(i, swapped, i + 2);  // swapped
    }
  }
  std::sort(spellings.begin(), spellings.end(),
            [](const Spelling& a, const Spelling& b) { return a.text < b.text; });
  spellings.erase(
      std::unique(spellings.begin(), spellings.end(),
                  [](const Spelling& a, const Spelling& b) { return a.text == b.text; }),
      spellings.end());
  return spellings;
}

std::vector<std::string> spellingsToLookUp(std::span<const Spelling> spellings, size_t kept) {
  std::vector<std::string> texts;
  for (const Spelling& spelling : spellings) {
    if (spelling.kept < kept) texts.push_back(spelling.text);
  }
  return texts;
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
           connection_.execute(statements::termInstances) == SQLITE_OK;
  if (*ready_) {
    first_ = connection_.prepare(statements::firstTermFrom,
                                 std::array<sqlite::Named, 1>{{{":token", int64_t{0}}}});
    rows_ = connection_.prepare(statements::closestTermRows,
                                std::array<sqlite::Named, 1>{{{":term", int64_t{0}}}});
    finished_ = connection_.prepare(
        statements::closestTermFinished,
        std::array<sqlite::Named, 2>{{{":phrase", int64_t{0}}, {":rows", int64_t{0}}}});
  }
  return *ready_;
}

std::optional<std::string> ClosestRepair::firstFrom(const std::string& token) {
  const sqlite::Named values[] = {{":token", std::string_view(token)}};
  first_.rebind(values);
  std::optional<std::string> term;
  if (first_.step()) term.emplace(first_.bytes(0));
  first_.reset();
  return term;
}

int64_t ClosestRepair::rowsOf(const std::string& term) {
  const sqlite::Named values[] = {{":term", std::string_view(term)}};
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

double ClosestRepair::finishedRows(const IndexedTerm& term) {
  using namespace statements::termFinishedRow;
  const std::string phrase = phraseOf(term.term);
  const sqlite::Named values[] = {{":phrase", std::string_view(phrase)},
                                  {":rows", int64_t{tuning_.closestRepairSampleRows}}};
  finished_.rebind(values);
  const int64_t counted = finished_.step() ? finished_.integer(kCounted) : 0;
  const double done = counted > 0 ? finished_.real(kDone) : 0;
  finished_.reset();
  // A term its own tokenizer reads as another (a stem stemmed again) cannot
  // be matched as a phrase; its rows count as they are.
  if (counted == 0) return static_cast<double>(term.rows);
  if (counted < tuning_.closestRepairSampleRows) return done;
  return static_cast<double>(std::max(term.rows, counted)) * done / static_cast<double>(counted);
}

void ClosestRepair::addRange(const std::string& prefix, const RepairWord& word,
                             std::vector<IndexedTerm>& candidates) {
  const std::string high = pastPrefix(prefix);
  if (high.empty()) return;
  const sqlite::Named values[] = {{":lowest", std::string_view(prefix)},
                                  {":past", std::string_view(high)}};
  sqlite::Statement terms = connection_.prepare(statements::closestTerms, values);
  // Bytes stand in for letters here; the distance itself counts letters.
  const size_t reach = static_cast<size_t>(word.most) * kMostBytesPerLetter;
  const size_t size = word.token.size();
  int listed = 0;
  while (terms.step() && ++listed <= tuning_.closestRepairTerms) {
    const std::string_view term = terms.bytes(statements::termRow::kTerm);
    if (term.size() + reach < size || term.size() > size + reach) continue;
    candidates.push_back({std::string(term), terms.integer(statements::termRow::kRows)});
  }
}

std::optional<std::string> ClosestRepair::nearestFinished(const RepairWord& word,
                                                          std::vector<IndexedTerm>& candidates,
                                                          size_t ranged) {
  std::vector<NearTerm> near = nearTerms(word, candidates);
  int checked = 0;
  for (auto level = near.begin(); level != near.end();) {
    const int distance = level->distance;
    const auto end =
        std::find_if(level, near.end(), [&](const NearTerm& n) { return n.distance != distance; });
    // A term found by a look-up comes without its rows.
    for (auto n = level; n != end; ++n) {
      if (n->index >= ranged) candidates[n->index].rows = rowsOf(candidates[n->index].term);
    }
    std::sort(level, end, [&](const NearTerm& a, const NearTerm& b) {
      const IndexedTerm& x = candidates[a.index];
      const IndexedTerm& y = candidates[b.index];
      return x.rows != y.rows ? x.rows > y.rows : x.term < y.term;
    });
    // Among terms equally near, the one in most finished rows; a term's
    // finished rows are no more than its rows, so the reading stops where
    // those fall below the best found.
    const IndexedTerm* best = nullptr;
    double bestRows = 0;
    for (auto n = level; n != end && checked < tuning_.closestRepairChecked; ++n) {
      const IndexedTerm& term = candidates[n->index];
      if (best != nullptr && static_cast<double>(term.rows) < bestRows) break;
      ++checked;
      const double finished = finishedRows(term);
      if (finished > 0 && (best == nullptr || finished > bestRows ||
                           (finished == bestRows && term.term < best->term))) {
        best = &term;
        bestRows = finished;
      }
    }
    if (best != nullptr) return best->term;
    level = end;
  }
  return std::nullopt;
}

std::optional<std::string> ClosestRepair::repaired(const std::string& token) {
  const RepairWord word = repairWord(token, tuning_);
  if (word.most == 0 || !ready()) return std::nullopt;
  const std::vector<Spelling> spellings = oneEditSpellings(word.letters);
  // The look-ups each number of letters kept leaves, while they stay within
  // the budget: they only grow with the letters kept.
  std::vector<size_t> keeping(word.letters.size() + 1, 0);
  for (const Spelling& spelling : spellings) ++keeping[spelling.kept];
  std::vector<size_t> probes;
  size_t fewer = 0;
  for (size_t kept = 1; kept <= word.letters.size(); ++kept) {
    fewer += keeping[kept - 1];
    if (fewer > static_cast<size_t>(tuning_.closestRepairSpellings)) break;
    probes.push_back(fewer);
  }
  const size_t kept = keptLetters(probes, tuning_.closestProbePages, [&](size_t letters) {
    return pages_.pages(joined(std::span(word.letters).first(letters)), true);
  });

  std::vector<IndexedTerm> candidates;
  addRange(joined(std::span(word.letters).first(kept)), word, candidates);
  const size_t ranged = candidates.size();
  // Each look-up yields the first term from a spelling on, which also shows
  // every spelling before that term to be none.
  const std::vector<std::string> lookUps = spellingsToLookUp(spellings, kept);
  for (auto spelling = lookUps.begin(); spelling != lookUps.end();) {
    const std::optional<std::string> first = firstFrom(*spelling);
    if (!first) break;
    spelling = std::lower_bound(spelling, lookUps.end(), *first);
    if (spelling != lookUps.end() && *spelling == *first) {
      candidates.push_back({*first, -1});
      ++spelling;
    }
  }
  // A function word is left out of every question, so a word asked is
  // never read as one ("two" as "to").
  const auto isFunction = [](const IndexedTerm& term) { return isFunctionWord(term.term); };
  const auto firstLookedUp = candidates.begin() + static_cast<ptrdiff_t>(ranged);
  const size_t rangedLeft =
      ranged - static_cast<size_t>(std::count_if(candidates.begin(), firstLookedUp, isFunction));
  std::erase_if(candidates, isFunction);
  return nearestFinished(word, candidates, rangedLeft);
}

}  // namespace parlino
