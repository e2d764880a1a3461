#include "library/search/closest_policy.h"

#include <algorithm>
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
    const bool function = term.tokens.size() == 1 && isFunctionWord(term.tokens.front());
    if (!function && !seen(content, i)) content.push_back(i);
  }
  return content.empty() ? all : content;
}

int editDistance(std::string_view a, std::string_view b, int most) {
  const std::vector<std::string_view> x = codePoints(a);
  const std::vector<std::string_view> y = codePoints(b);
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(y.size());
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
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[m], most + 1);
}

int repairDistance(std::string_view token) {
  const size_t letters = codePoints(token).size();
  return letters < 3 ? 0 : letters <= 5 ? 1 : 2;
}

std::optional<std::string> nearestTerm(std::string_view token, std::span<const IndexedTerm> terms) {
  const std::vector<std::string_view> points = codePoints(token);
  if (points.empty()) return std::nullopt;
  const int most = repairDistance(token);
  if (most == 0) return std::nullopt;
  const IndexedTerm* best = nullptr;
  int bestDistance = most + 1;
  for (const IndexedTerm& candidate : terms) {
    // A term the word is a prefix of would have matched it.
    if (!candidate.term.starts_with(points.front()) || candidate.term.starts_with(token)) continue;
    const int distance = editDistance(token, candidate.term, most);
    if (distance > most) continue;
    const bool better = best == nullptr || distance < bestDistance ||
                        (distance == bestDistance &&
                         (candidate.rows > best->rows ||
                          (candidate.rows == best->rows && candidate.term < best->term)));
    if (better) {
      best = &candidate;
      bestDistance = distance;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->term;
}

}  // namespace parlino
