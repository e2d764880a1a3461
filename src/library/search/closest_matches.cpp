#include "library/search/closest_matches.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "library/search/closest_policy.h"
#include "library/search/closest_ranking.h"
#include "library/search/closest_repair.h"
#include "library/search/closest_statements.h"
#include "library/search/near_copies.h"
#include "library/search/row_words.h"
#include "library/search/search_statements.h"
#include "library/statements.h"
#include "text/utf8.h"

namespace parlino {

namespace {

// A stem shorter than this matches, as a prefix, too much to tell anything.
constexpr size_t kShortestStem = 3;

class TokenList final : public FtsTokenizer::Sink {
 public:
  explicit TokenList(std::vector<std::string>& tokens) : tokens_(tokens) {}
  bool token(std::string_view token, int /*start*/, int /*end*/) override {
    tokens_.emplace_back(token);
    return true;
  }

 private:
  std::vector<std::string>& tokens_;
};

SearchTerm tokenTerm(const std::string& token) {
  return {.text = token, .tokens = {token}, .ends = {token.size()}};
}

// One content word as it is matched: itself and its stem, each as a prefix;
// and, weighing less, the words of the same meaning read for it, each with
// its forms. A word naming a kind of app (appKindOfWord) has `app`; one that
// no text holds has no forms, and ranks by the app or its synonyms alone.
struct Word {
  std::string spelling;
  std::vector<SearchTerm> forms;
  double pages = 0;
  std::optional<AppKind> app;
  bool asking = false;  // isAskingWord
  std::vector<std::pair<std::string, std::vector<SearchTerm>>> synonyms{};
  std::string asked{};  // the word as asked, before a repair
  std::string typed{};  // and as its one token
  // The one token the rows holding the word as asked hold whole: as typed,
  // or as repaired; empty for a word of several tokens.
  std::string whole{};
};

// Whether the closest matches match `term` whole, with its endings
// (shortWordForms), rather than as a prefix.
bool matchedWhole(const SearchTerm& term) {
  return term.tokens.size() == 1 && !term.exact &&
         codePoints(term.tokens.front()).size() < kShortWordLetters;
}

std::vector<SearchTerm> shortForms(std::string_view token) {
  std::vector<SearchTerm> forms;
  for (const std::string& spelling : shortWordForms(token)) {
    SearchTerm form = tokenTerm(spelling);
    form.exact = true;
    forms.push_back(std::move(form));
  }
  return forms;
}

std::vector<SearchTerm> formsOf(const SearchTerm& term, const FtsTokenizer* stemmer) {
  if (matchedWhole(term)) return shortForms(term.tokens.front());
  std::vector<SearchTerm> forms{term};
  if (stemmer == nullptr || term.tokens.size() != 1) return forms;
  const std::string& token = term.tokens.front();
  std::vector<std::string> stems;
  TokenList list(stems);
  stemmer->tokenize(token, FTS5_TOKENIZE_QUERY, list);
  if (stems.size() != 1 || stems.front().size() < kShortestStem) return forms;
  const std::string stem = stemPrefix(token, stems.front());
  if (stem == token) return forms;
  // A stem that begins the word matches, as a prefix, every row the word does.
  if (token.starts_with(stem)) forms.clear();
  forms.push_back(tokenTerm(stem));
  return forms;
}

bool sameForms(const std::vector<SearchTerm>& a, const std::vector<SearchTerm>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SearchTerm& x, const SearchTerm& y) {
                      return x.tokens == y.tokens && x.exact == y.exact;
                    });
}

std::string expressionOf(const std::vector<Word>& words) {
  std::string expression;
  for (const Word& word : words) {
    for (const SearchTerm& form : word.forms) {
      if (!expression.empty()) expression += " OR ";
      expression += matchExpression(std::span<const SearchTerm>(&form, 1));
    }
  }
  return expression;
}

// The index pages a word's forms fill: what FTS5 reads to match it.
double pagesOf(const std::vector<SearchTerm>& forms, IndexPages& pages) {
  double total = 0;
  for (const SearchTerm& form : forms) {
    for (size_t t = 0; t < form.tokens.size(); ++t) {
      // An unreadable layout counts as cheap: the ranking then costs what
      // FTS5 makes it cost, and the time limit still holds.
      const bool prefix = t + 1 == form.tokens.size() && !form.exact;
      total += pages.pages(form.tokens[t], prefix).value_or(0);
    }
  }
  return total;
}

bool occurs(sqlite::Connection& connection, const Word& word) {
  const std::string expression = expressionOf({word});
  const sqlite::Value values[] = {std::string_view(expression)};
  sqlite::Statement probe = connection.prepare(statements::searchOccurs, values);
  return probe.step();
}

// The finished rows the words' expression matches, best first by bm25. The
// best few are asked for, and more only when the filter or unfinished rows
// turned too many away.
std::vector<int64_t> ranked(const ClosestSources& sources, const std::vector<Word>& words,
                            const RowFilter& filter, int64_t limit) {
  using namespace statements;
  const std::string expression = expressionOf(words);
  ShownRows check(sources.connection, filter);
  std::vector<int64_t> found;
  int64_t asked = 0;
  for (int64_t want = std::max<int64_t>(limit * 2, 20);; want *= 4) {
    const sqlite::Named values[] = {{":expression", std::string_view(expression)},
                                    {":at_most", filter.atMost()},
                                    {":limit", want}};
    sqlite::Statement row = sources.connection.prepare(closestRanked, values);
    int64_t rows = 0;
    while (row.step()) {
      if (++rows <= asked) continue;
      const int64_t seq = row.integer(0);
      if (check.shown(seq)) {
        found.push_back(seq);
        if (static_cast<int64_t>(found.size()) == limit) return found;
      }
    }
    if (rows < want) return found;
    asked = rows;
  }
}

// The rows holding every word, newest first, from the whole library: FTS5
// serves them in rowid order from the words' entries, which must fit the
// tuning's pages. Sets `whole` when these are all there are, or the newest
// `limit` of them.
std::vector<int64_t> holdingAll(const ClosestSources& sources, const std::vector<Word>& words,
                                const RowFilter& filter, int64_t limit, bool& whole) {
  whole = false;
  double pages = 0;
  for (const Word& word : words) pages += word.pages;
  std::vector<int64_t> found;
  if (pages > sources.tuning.closestHoldingPages) return found;
  std::string expression;
  for (const Word& word : words) {
    if (!expression.empty()) expression += " AND ";
    expression += '(';
    expression += expressionOf({word});
    expression += ')';
  }
  const sqlite::Named values[] = {{":expression", std::string_view(expression)},
                                  {":at_most", filter.atMost()}};
  sqlite::Statement row = sources.connection.prepare(statements::closestHolding, values);
  ShownRows check(sources.connection, filter);
  int64_t stepped = 0;
  while (static_cast<int64_t>(found.size()) < limit) {
    if (!row.step()) {
      whole = true;
      return found;
    }
    if (++stepped > sources.tuning.closestHoldingRows) return found;
    if (check.shown(row.integer(0))) found.push_back(row.integer(0));
  }
  whole = true;
  return found;
}

// The newest rows scored by how many of the words they hold, those holding
// the most first; `complete` is set when the reading reached the end of the
// filter's range.
struct Scan {
  std::vector<std::pair<int, int64_t>> scored;  // words held, seq
  int64_t scanned = 0;
  bool complete = false;
};

Scan newestHolding(const ClosestSources& sources, const std::vector<Word>& words,
                   const RowFilter& filter) {
  using namespace statements::newestRow;
  std::vector<SearchTerm> forms;
  std::vector<uint32_t> wordForms;
  for (const Word& word : words) {
    uint32_t mask = 0;
    for (const SearchTerm& form : word.forms) {
      if (forms.size() == 32) break;
      mask |= uint32_t{1} << forms.size();
      forms.push_back(form);
    }
    wordForms.push_back(mask);
  }
  const uint32_t all = forms.size() == 32 ? ~uint32_t{0} : (uint32_t{1} << forms.size()) - 1;
  RowWords rowWords(sources.connection, sources.tokenizer, forms, sources.tuning.rowPrefixBytes);
  sqlite::Statement row = sources.connection.prepare(
      statements::filtered(statements::closestNewest),
      filter.bindings({{":limit", int64_t{sources.tuning.closestScanRows}}}));
  RowCheck check(filter);
  Scan scan;
  int64_t bytes = 0;  // of the texts of the rows read
  bool cut = false;
  while (row.step()) {
    ++scan.scanned;
    const int64_t seq = row.integer(kSeq);
    if (row.integer(kShown) == 0 || !check.admitsApp(row.bytes(kAppName))) continue;
    const std::string_view finalType = row.bytes(kFinalType);
    const std::string_view rawType = row.bytes(kRawType);
    const RowWords::Held held = rowWords.match(seq, finalType, rawType, all);
    int count = 0;
    for (const uint32_t mask : wordForms) count += (held.found & mask) != 0 ? 1 : 0;
    if (count > 0) scan.scored.emplace_back(count, seq);
    bytes += held.bytes;
    if (bytes > sources.tuning.closestScanBytes) {
      cut = true;
      break;
    }
  }
  scan.complete = !cut && scan.scanned < sources.tuning.closestScanRows;
  // Stable: among rows holding as many words, the newest stays first.
  std::stable_sort(scan.scored.begin(), scan.scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  return scan;
}

// When every word is too common to rank by: the rows holding all of them,
// newest first, from the whole library where their pages allow; then the
// newest rows holding the most of them.
std::vector<int64_t> byWordsHeld(const ClosestSources& sources, const std::vector<Word>& words,
                                 const RowFilter& filter, int64_t limit, ByWordsHeld& how) {
  std::vector<int64_t> found = holdingAll(sources, words, filter, limit, how.wholeLibrary);
  // With one word, a row holds all the words or none.
  if (static_cast<int64_t>(found.size()) == limit || (how.wholeLibrary && words.size() == 1)) {
    return found;
  }
  const Scan scan = newestHolding(sources, words, filter);
  const auto all = static_cast<int>(words.size());
  bool fewer = false;  // whether the answer shows rows holding fewer than all
  for (const auto& [count, seq] : scan.scored) {
    if (static_cast<int64_t>(found.size()) == limit) break;
    // Rows holding every word are all found already when the whole library
    // was looked at, and the filter turned the others away.
    if (count == all && how.wholeLibrary) continue;
    if (std::find(found.begin(), found.end(), seq) != found.end()) continue;
    found.push_back(seq);
    fewer = fewer || count < all;
  }
  // The newest rows holding some of the words stand for all such rows only
  // when the reading reached the end, or when they need no ordering among
  // themselves (two words: each holds one) and filled the answer.
  const bool filled = static_cast<int64_t>(found.size()) == limit;
  const bool stands = scan.complete || (fewer && all <= 2 && filled && how.wholeLibrary);
  if (!stands) how.newestScanned = scan.scanned;
  return found;
}

// The page of `ranked` (rows best first, from the first not skipped): the
// first `places` rows, or with near-copies, the page they fold into.
void takePage(ClosestOutcome& outcome, std::span<const int64_t> ranked, int64_t places,
              NearCopies* nearCopies) {
  if (nearCopies == nullptr) {
    const auto shown = std::min<size_t>(ranked.size(), static_cast<size_t>(places));
    outcome.seqs.assign(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(shown));
    outcome.folded.assign(shown, {});
    return;
  }
  std::vector<std::string_view> keys;
  for (const int64_t seq : ranked) keys.push_back(nearCopies->key(seq));
  const FoldedPage page = foldPage(keys, static_cast<size_t>(places));
  for (size_t i = 0; i < page.shown.size(); ++i) {
    outcome.seqs.push_back(ranked[page.shown[i]]);
    std::vector<std::string>& ids = outcome.folded.emplace_back();
    for (const size_t j : page.folded[i]) ids.push_back(nearCopies->id(ranked[j]));
  }
}

// The words of the same meaning each word is also matched as: the first
// closestSynonyms the table lists for it that the table's tokenizer keeps
// as one token, each with its forms. A form that begins another form of
// the question, or that another begins, is left out with its synonym: it
// matches words the question matches already ("gran" in "grandma"), and
// would add its weight to the rows holding them.
void addSynonyms(const ClosestSources& sources, std::vector<Word>& words) {
  std::vector<std::string> taken;  // every form so far, as its one token
  const auto take = [&](const std::vector<SearchTerm>& forms) {
    for (const SearchTerm& form : forms) {
      if (form.tokens.size() == 1) taken.push_back(form.tokens.front());
    }
  };
  const auto overlaps = [&](const SearchTerm& form) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& other) {
      return other.starts_with(form.tokens.front()) || form.tokens.front().starts_with(other);
    });
  };
  for (const Word& word : words) take(word.forms);
  for (Word& word : words) {
    // A word naming a kind of app says where it was dictated: "slack" is no
    // "loose", "message" no "substance".
    if (word.app) continue;
    // A word as asked that the table knows is an English word, whatever a
    // repair read it as ("heater", not the "hearer" of the library).
    std::vector<std::string_view> listed = sources.synonyms->of(word.typed);
    if (listed.empty() && !word.forms.empty()) {
      const std::vector<SearchTerm> read = searchTerms(word.spelling, sources.tokenizer);
      if (read.size() == 1 && read.front().tokens.size() == 1) {
        listed = sources.synonyms->of(read.front().tokens.front());
      }
    }
    for (const std::string_view synonym : listed) {
      if (std::ssize(word.synonyms) >= sources.tuning.closestSynonyms) break;
      const std::vector<SearchTerm> terms = searchTerms(synonym, sources.tokenizer);
      if (terms.size() != 1 || terms.front().tokens.size() != 1) continue;
      std::vector<SearchTerm> forms = formsOf(terms.front(), sources.stemmer);
      if (std::any_of(forms.begin(), forms.end(), overlaps)) continue;
      take(forms);
      word.synonyms.emplace_back(std::string(synonym), std::move(forms));
    }
  }
}

// The word and synonym a synonym's phrase stands for, by the phrase's place.
using SynonymPhrases = std::vector<std::optional<std::pair<size_t, size_t>>>;

// Which synonyms weighed in, word by word, from the phrases read.
std::vector<WordSynonyms> synonymsRead(const std::vector<Word>& words,
                                       const SynonymPhrases& synonymOf,
                                       const std::vector<size_t>& read) {
  std::vector<WordSynonyms> found;
  for (size_t w = 0; w < words.size(); ++w) {
    WordSynonyms entry{words[w].asked, {}, words[w].forms.empty()};
    for (size_t s = 0; s < words[w].synonyms.size(); ++s) {
      const bool weighed = std::any_of(read.begin(), read.end(), [&](size_t phrase) {
        return phrase < synonymOf.size() && synonymOf[phrase] == std::pair{w, s};
      });
      if (weighed) entry.read.push_back(words[w].synonyms[s].first);
    }
    if (!entry.read.empty()) found.push_back(std::move(entry));
  }
  return found;
}

// The content words as they are matched: each with its forms, or repaired
// where found nowhere, or kept without forms where it names a kind of app or
// its synonyms may stand for it; `said` records what was done with each.
std::vector<Word> readWords(const ClosestSources& sources, std::span<const SearchTerm> terms,
                            ClosestWords& said) {
  ClosestRepair repair(sources.connection, sources.pages, sources.tuning);
  std::vector<Word> words;
  for (const size_t i : contentWords(terms)) {
    const SearchTerm& term = terms[i];
    Word word{.spelling = term.text,
              .forms = formsOf(term, sources.stemmer),
              .pages = 0,
              .app = {},
              .asking = false};
    // "e-mail" and "to-do" name their kinds as "email" and "todo" do.
    std::string joined;
    for (const std::string& token : term.tokens) joined += token;
    word.app = appKindOfWord(joined);
    word.asking = isAskingWord(joined);
    word.pages = pagesOf(word.forms, sources.pages);
    word.asked = term.text;
    if (term.tokens.size() == 1) word.typed = term.tokens.front();
    word.whole = word.typed;
    // A word filling many pages is surely somewhere, unless no term begins
    // with it: a prefix holding no term, a misspelling between two large
    // terms, can still be estimated at many pages. Asking FTS5 whether it
    // occurs would make it merge every entry of a short prefix first, so the
    // vocabulary is asked instead, which stops at the first term.
    const auto isFound = [&] {
      return word.pages > sources.tuning.closestCommonPages
                 ? std::any_of(word.forms.begin(), word.forms.end(),
                               [&](const SearchTerm& form) { return repair.mayOccur(form); })
                 : occurs(sources.connection, word);
    };
    bool found = isFound();
    // A short word no dictation holds whole may still begin one of its
    // words: clipped ("dev" for "developer"), it is matched as a prefix, as
    // it was typed, not repaired into a neighbour ("dew").
    if (!found && matchedWhole(term)) {
      word.forms = {term};
      word.pages = pagesOf(word.forms, sources.pages);
      found = isFound();
    }
    if (!found && word.app) {
      // Said of where it was dictated, not in what it says; once a kind.
      if (std::any_of(words.begin(), words.end(),
                      [&](const Word& other) { return other.app == word.app; })) {
        continue;
      }
      said.apps.push_back({term.text, std::string(appKindSaid(*word.app))});
      word.forms.clear();
      word.pages = 0;
      words.push_back(std::move(word));
      continue;
    }
    if (!found) {
      // A word the synonym table lists is spelt right, only not dictated:
      // its synonyms stand for it, not a neighbour one letter away ("pantry"
      // is no "pastry").
      // So is a word that asks after what was said ("say"): read as another
      // ("sao"), it would rank rows by a word nobody asked for.
      const bool known =
          word.asking || (sources.synonyms != nullptr && sources.synonyms->knows(word.typed));
      const auto near =
          term.tokens.size() == 1 && !known ? repair.repaired(term.tokens.front()) : std::nullopt;
      if (!near) {
        said.unknown.push_back(term.text);
        // Its synonyms may still be somewhere.
        if (sources.synonyms != nullptr && !word.typed.empty()) {
          word.forms.clear();
          word.pages = 0;
          words.push_back(std::move(word));
        }
        continue;
      }
      said.repaired.push_back({term.text, *near});
      word.spelling = *near;
      word.whole = *near;
      word.forms = formsOf(tokenTerm(*near), sources.stemmer);
      word.pages = pagesOf(word.forms, sources.pages);
    }
    // A misspelling of a word asked for beside it is that word, asked once:
    // bm25 would count it twice.
    if (std::any_of(words.begin(), words.end(), [&](const Word& other) {
          return !other.forms.empty() && sameForms(other.forms, word.forms);
        })) {
      continue;
    }
    said.used.push_back(word.spelling);
    if (word.app) {
      said.apps.push_back({term.text, std::string(appKindSaid(*word.app))});
    }
    words.push_back(std::move(word));
  }
  return words;
}

// What the ranking by bm25 weighs: each word's forms, its form as asked
// (which only orders, RankedPhrase::asked), its synonyms' forms and the kinds
// of app named, with the word and synonym each synonym's phrase stands for.
struct WordPhrases {
  std::vector<RankedPhrase> phrases;
  std::vector<RankedApp> apps;
  SynonymPhrases synonymOf;
};

WordPhrases phrasesOf(const ClosestSources& sources, const std::vector<Word>& words) {
  WordPhrases made;
  std::vector<RankedPhrase>& phrases = made.phrases;
  std::vector<RankedApp>& rankedApps = made.apps;
  SynonymPhrases& synonymOf = made.synonymOf;
  // Only a short word's forms are matched exactly (shortForms), the word
  // whole first and then with its endings.
  const auto addPhrase = [&](const std::vector<SearchTerm>& forms, size_t f, size_t w,
                             bool synonym) {
    const SearchTerm& form = forms[f];
    const bool exactWord = form.exact && forms.front().exact && forms.front().tokens.size() == 1;
    phrases.push_back(
        {.expression = matchExpression(std::span<const SearchTerm>(&form, 1)),
         .pages = pagesOf({form}, sources.pages),
         .prefix = form.tokens.size() == 1 && !form.exact ? form.tokens.front() : std::string(),
         .base = exactWord ? forms.front().tokens.front() : std::string(),
         .ending = exactWord && f > 0,
         .word = w,
         .holds = !words[w].asking,
         .synonym = synonym});
  };
  for (size_t w = 0; w < words.size(); ++w) {
    for (size_t f = 0; f < words[w].forms.size(); ++f) {
      addPhrase(words[w].forms, f, w, false);
      synonymOf.emplace_back();
    }
    // A word that asks after something said holds no row, as asked or not.
    if (!words[w].forms.empty() && !words[w].whole.empty() && !words[w].asking) {
      SearchTerm whole = tokenTerm(words[w].whole);
      whole.exact = true;
      phrases.push_back({.expression = matchExpression(std::span<const SearchTerm>(&whole, 1)),
                         .pages = 0,
                         .prefix = {},
                         .base = {},
                         .ending = false,
                         .word = w,
                         .holds = false,
                         .synonym = false,
                         .asked = true});
      synonymOf.emplace_back();
    }
    // Two words of one kind ("slack message") are one app held, not two.
    const bool first = std::none_of(rankedApps.begin(), rankedApps.end(),
                                    [&](const RankedApp& app) { return app.kind == words[w].app; });
    if (words[w].app && first) rankedApps.push_back({w, *words[w].app});
  }
  for (size_t w = 0; w < words.size(); ++w) {
    for (size_t s = 0; s < words[w].synonyms.size(); ++s) {
      const std::vector<SearchTerm>& forms = words[w].synonyms[s].second;
      for (size_t f = 0; f < forms.size(); ++f) {
        addPhrase(forms, f, w, true);
        synonymOf.emplace_back(std::pair{w, s});
      }
    }
  }
  return made;
}

// The rarest words, while what FTS5 reads for them stays small: a word in
// many rows adds little to bm25 and costs the most to score.
std::vector<Word> rarestWords(const ClosestSources& sources, const std::vector<Word>& present) {
  std::vector<Word> rare;
  std::vector<const Word*> byPages;
  for (const Word& word : present) byPages.push_back(&word);
  std::stable_sort(byPages.begin(), byPages.end(),
                   [](const Word* a, const Word* b) { return a->pages < b->pages; });
  double cost = 0;
  for (const Word* word : byPages) {
    if (word->pages > sources.tuning.closestCommonPages ||
        cost + word->pages > sources.tuning.closestRankPages) {
      break;
    }
    cost += word->pages;
    rare.push_back(*word);
  }
  return rare;
}

}  // namespace

ClosestOutcome closestMatches(const ClosestSources& sources, std::span<const SearchTerm> terms,
                              const RowFilter& filter, int64_t skipped, int64_t places) {
  ClosestOutcome outcome;
  if (places <= 0) return outcome;
  std::vector<Word> words = readWords(sources, terms, outcome.words);
  if (sources.synonyms != nullptr) addSynonyms(sources, words);
  const std::vector<AppReading> apps = std::move(outcome.words.apps);
  outcome.words.apps.clear();
  const WordPhrases made = phrasesOf(sources, words);
  // Only the ranking by bm25 weighs apps and synonyms; the other ways rank
  // by the words found somewhere.
  std::vector<Word> present;
  for (const Word& word : words) {
    if (!word.forms.empty()) present.push_back(word);
  }
  if (present.empty() && std::all_of(words.begin(), words.end(),
                                     [](const Word& word) { return word.synonyms.empty(); })) {
    return outcome;
  }

  std::optional<NearCopies> nearCopies;
  if (sources.tuning.closestFoldRows > 0) {
    nearCopies.emplace(sources.connection, sources.tokenizer, sources.tuning.closestFoldBytes,
                       sources.tuning.closestFoldRows);
  }
  NearCopies* folding = nearCopies ? &*nearCopies : nullptr;
  // Where the ranking is not bm25's own, the rows past the page's own are
  // read up front, for the places near-copies free.
  const int64_t spare = folding ? places * sources.tuning.closestFoldSpare : 0;
  const int64_t limit = skipped + places + spare;
  const auto takeRanked = [&](std::vector<int64_t> ranked) {
    ranked.erase(ranked.begin(), ranked.begin() + std::min<int64_t>(skipped, std::ssize(ranked)));
    takePage(outcome, ranked, places, folding);
  };
  const auto byWords = [&] {
    if (present.empty()) return;
    ByWordsHeld how;
    takeRanked(byWordsHeld(sources, present, filter, limit, how));
    outcome.words.byWordsHeld = how;
  };
  const RankedPage page{.skipped = skipped, .places = places, .nearCopies = folding};
  if (auto ranking = rankedByBm25(sources.connection, made.phrases, made.apps, filter, page,
                                  sources.tuning, sources.rowSizes)) {
    if (ranking->ranked) {
      takePage(outcome, ranking->seqs, places, folding);
      outcome.words.apps = apps;
      outcome.words.synonyms = synonymsRead(words, made.synonymOf, ranking->synonymsRead);
      // A word found nowhere that its synonyms stood for is one the rows
      // were ranked by, not one left out.
      for (const WordSynonyms& read : outcome.words.synonyms) {
        if (!read.foundNowhere) continue;
        std::erase(outcome.words.unknown, read.word);
        outcome.words.used.push_back(read.word);
      }
    } else {
      byWords();
    }
    return outcome;
  }

  // Without row sizes in the index, FTS5 ranks, by the rarest words.
  const std::vector<Word> rare = rarestWords(sources, present);
  if (rare.empty()) {
    byWords();
  } else {
    takeRanked(ranked(sources, rare, filter, limit));
  }
  return outcome;
}

}  // namespace parlino
