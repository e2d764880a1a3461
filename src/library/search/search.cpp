// Overview: how a search finds its rows.
//
// The question's words are cut as the index cuts them (search_terms): words
// are runs of letters and digits, read until they hold twelve tokens of the
// full-text table's own tokenizer, and each word matches as a prefix.
//
// Exact (every word must match; the answer is the plain statement's rows,
// newest first, whichever way they are reached):
//   1. page estimate: the index's own b-tree tells how many pages each word's
//      entries fill (index_pages); when all together fill few, the plain
//      statement is the quickest way and runs as it is;
//   2. newest rows: the newest rows are checked against the words with the
//      tokenizer (term_matcher), which also shows how common each word is;
//   3. rarest-word drive: the rarest words drive an FTS5 match newest first
//      and the others are checked on each row found; when every word is
//      common, the newest rows keep driving;
//   4. plain statement: past the work budgets of SearchTuning, and wherever
//      the table's declaration is not one the fast path understands.
// Closest (the words together match nothing): the words found in no finished
// dictation are left out, then the most common of the rest, one at a time,
// each step on the fast path, until the words left find something.
//
// A filter (time window, app, page) narrows the rows of every step alike, so
// closest matches honour it as exact ones do.
//
// Details: every statement of one search runs in the caller's read
// transaction, so a writer committing in between changes nothing halfway.
#include "library/search/search.h"

#include <bit>

#include "library/mcp_error.h"
#include "library/search/fast_search.h"
#include "library/search/fts_declaration.h"
#include "library/search/fts_query.h"
#include "library/search/search_statements.h"
#include "library/search/search_terms.h"
#include "library/sqlite/result_code.h"

namespace parlino {

const FtsTokenizer* Search::tokenizer() {
  if (tokenizer_) return tokenizer_->has_value() ? &**tokenizer_ : nullptr;
  std::optional<std::string> sql;
  try {
    sqlite::Statement statement = connection_.prepare(statements::ftsDeclaration);
    if (statement.step()) sql = statement.text(0);
  } catch (const MCPError& error) {
    // A lock is worth another try; anything else leaves the plain statement,
    // which answers the same.
    if (sqlite::isLock(error.sqliteCode())) return nullptr;
  }
  const auto words = sql ? fastSearchTokenizer(*sql) : std::nullopt;
  tokenizer_.emplace(words ? FtsTokenizer::create(connection_, *words) : std::nullopt);
  return tokenizer_->has_value() ? &**tokenizer_ : nullptr;
}

IndexPages& Search::indexPages() {
  if (!indexPages_) indexPages_ = std::make_unique<IndexPages>(connection_);
  return *indexPages_;
}

SearchOutcome Search::find(std::string_view text, int64_t limit, bool closest,
                           const SearchFilter& filter) {
  SearchOutcome result;
  const FtsTokenizer* tokenizer = this->tokenizer();
  if (tokenizer == nullptr) {
    std::string expression = ftsQuery(text);
    if (!expression.empty()) result.plainExpression = std::move(expression);
    return result;
  }
  const std::vector<SearchTerm> terms = searchTerms(text, *tokenizer);
  if (matchExpression(terms).empty()) return result;

  FastSearch fast(connection_, indexPages(), *tokenizer, terms, tuning_, filter);
  const uint32_t all = (uint32_t{1} << terms.size()) - 1;
  result.seqs = fast.cheap(all) ? fast.plain(all, limit) : fast.search(all, limit);
  if (!result.seqs.empty() || !closest) return result;

  // Nothing holds every word: leave out first the words no dictation holds,
  // then the most common of the rest, one at a time.
  int words = 0;
  for (const SearchTerm& term : terms) words += term.tokens.empty() ? 0 : 1;
  // One word answers as it always did; asking whether it occurs could cost
  // as much as the search itself.
  if (words < 2) return result;
  uint32_t keep = 0;
  for (size_t i = 0; i < terms.size(); ++i) {
    if (fast.occurs(i)) keep |= uint32_t{1} << i;
  }
  if (keep == 0) return result;
  std::vector<int64_t> seqs;
  uint32_t searched = 0;
  while (true) {
    if (keep != searched && std::popcount(keep) < words) {
      seqs = fast.search(keep, limit);
      searched = keep;
    }
    if (!seqs.empty() || std::popcount(keep) <= 1) break;
    // Of words equally common, the earlier one goes: a question tends to
    // name what it is about last ("what did I say about the budget").
    size_t commonest = terms.size();
    for (size_t i = 0; i < terms.size(); ++i) {
      if (((keep >> i) & 1) == 0) continue;
      if (commonest == terms.size() || fast.commoner(i, commonest)) commonest = i;
    }
    keep &= ~(uint32_t{1} << commonest);
  }
  if (seqs.empty()) return result;
  result.seqs = std::move(seqs);
  for (size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].tokens.empty()) continue;
    (((keep >> i) & 1) != 0 ? result.kept : result.leftOut).push_back(terms[i].text);
  }
  return result;
}

}  // namespace parlino
