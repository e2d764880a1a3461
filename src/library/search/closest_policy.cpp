/*
 * Chooses which words of a question to match and which indexed term may stand in for a word found
 * nowhere. For a repair, repairWord splits the token into letters and sets its edit budget,
 * nearTerms measures candidates with editDistance and sorts them, and nearestTerm takes the first
 * that some row holds. Letters are whole code points, so an accented letter of several bytes costs
 * one edit. Results refer to the caller's spans by index, so those lists must stay unchanged while
 * the indexes are used.
 */
#include "library/search/closest_policy.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "library/search/function_words.h"
#include "text/utf8.h"

namespace parlino {

std::vector<size_t> contentWords(std::span<const SearchTerm> terms) {
  std::vector<size_t> content;
  std::vector<size_t> all;
  const auto seen = [&](const std::vector<size_t>& chosen, size_t i) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](size_t j) { return terms[j].tokens == terms[i].tokens; });
  };
  for (size_t i = 0; i < terms.size(); ++i) {
    const SearchTerm& term = terms[i];
    if (term.tokens.empty()) continue;
    if (!seen(all, i)) all.push_back(i);
    // Only a term of one token can be dropped here; a phrase made up of function words still
    // counts as content.
    const bool function = term.tokens.size() == 1 && isFunctionWord(term.tokens.front());
    if (!function && !seen(content, i)) content.push_back(i);
  }
  return content.empty() ? all : content;
}

RepairWord repairWord(std::string_view token, const SearchTuning& tuning) {
  RepairWord word{.token = token, .letters = codePoints(token)};
  // Clamped before narrowing, so that a huge count cannot wrap into the permitted range.
  const auto letters = static_cast<int>(std::min<size_t>(word.letters.size(), INT_MAX));
  if (letters < tuning.closestRepairShortest || letters > tuning.closestRepairLongest) return word;
  word.most = letters <= tuning.closestOneEditLetters ? 1 : tuning.closestMostEdits;
  return word;
}

int editDistance(std::span<const std::string_view> x, std::span<const std::string_view> y,
                 int most) {
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(y.size());
  // Each edit changes the length by at most one, so the difference in lengths is a lower bound on
  // the distance.
  if (std::abs(n - m) > most) return most + 1;
  // Three rows of the table are enough: a swap looks two rows back.
  std::vector<int> before(m + 1);
  std::vector<int> previous(m + 1);
  std::vector<int> current(m + 1);
  for (int j = 0; j <= m; ++j) previous[j] = j;
  for (int i = 1; i <= n; ++i) {
    current[0] = i;
    for (int j = 1; j <= m; ++j) {
      const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // "form" against "from": at i = 3, j = 3 the swapped pair costs before[1] + 1 = 1, where two
      // substitutions would cost 2.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Row i moves to `previous` and row i - 1 to `before`; the oldest row is left in `current` to
    // be overwritten.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[m], most + 1);
}

int editDistance(std::string_view a, std::string_view b, int most) {
  return editDistance(codePoints(a), codePoints(b), most);
}

std::vector<NearTerm> nearTerms(const RepairWord& word, std::span<const IndexedTerm> terms) {
  std::vector<NearTerm> near;
  if (word.letters.empty() || word.most == 0) return near;
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::string& term = terms[i].term;
    // A term the word is a prefix of would have matched it.
    if (!term.starts_with(word.letters.front()) || term.starts_with(word.token)) continue;
    const int distance = editDistance(word.letters, codePoints(term), word.most);
    if (distance <= word.most) near.push_back({i, distance});
  }
  std::sort(near.begin(), near.end(), [&](const NearTerm& a, const NearTerm& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (terms[a.index].rows != terms[b.index].rows)
      return terms[a.index].rows > terms[b.index].rows;
    return terms[a.index].term < terms[b.index].term;
  });
  return near;
}

std::optional<std::string> nearestTerm(const RepairWord& word, std::span<const IndexedTerm> terms) {
  for (const NearTerm& near : nearTerms(word, terms)) {
    // A nearer term with no rows is passed over for a farther one that has some.
    if (terms[near.index].rows > 0) return terms[near.index].term;
  }
  return std::nullopt;
}

}  // namespace parlino
