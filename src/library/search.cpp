#include <bit>

#include "library/fast_search.h"
#include "library/fts_declaration.h"
#include "library/fts_query.h"
#include "library/index_pages.h"
#include "library/library.h"
#include "library/search_terms.h"
#include "library/statements.h"

namespace parlino {

namespace {

constexpr const char* kSearchTooLong = "The search took too long; try fewer or longer words.";

bool isLock(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One read transaction around a search's statements, so that all of them see
// the library as it was when the search began, as the one plain statement
// did; a writer committing in between changes nothing halfway.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db) {
    open_ = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ReadTransaction() {
    if (open_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
  bool open_ = false;
};

}  // namespace

const FtsTokenizer* Library::searchTokenizer() {
  if (tokenizer_) return tokenizer_->has_value() ? &**tokenizer_ : nullptr;
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db_.get(), statements::ftsDeclaration, -1, &raw, nullptr);
  const Statement statement(raw);
  // As with the indexes: a lock is worth another try; anything else leaves
  // the plain statement, which answers the same.
  if (prepared != SQLITE_OK) {
    if (isLock(prepared)) return nullptr;
    tokenizer_.emplace();
    return nullptr;
  }
  const int stepped = sqlite3_step(raw);
  if (stepped != SQLITE_ROW) {
    if (isLock(stepped)) return nullptr;
    tokenizer_.emplace();
    return nullptr;
  }
  const auto sql = columnText(raw, 0);
  const auto words = sql ? fastSearchTokenizer(*sql) : std::nullopt;
  tokenizer_.emplace(words ? FtsTokenizer::create(db_.get(), *words) : std::nullopt);
  return tokenizer_->has_value() ? &**tokenizer_ : nullptr;
}

std::vector<Dictation> Library::dictationsBySeq(const std::vector<int64_t>& seqs) {
  std::vector<Dictation> rows;
  if (seqs.empty()) return rows;
  Statement statement = prepare(statements::bySeq, std::array<Value, 1>{});
  for (const int64_t seq : seqs) {
    const Value values[] = {seq};
    rebind(statement, values);
    if (step(statement.get())) rows.push_back(readDictation(statement.get()));
  }
  return rows;
}

IndexPages& Library::indexPages() {
  if (!indexPages_) indexPages_ = std::make_unique<IndexPages>(*this);
  return *indexPages_;
}

std::vector<Dictation> Library::search(std::string_view text, int64_t limit) {
  return find(text, limit, false).dictations;
}

SearchResult Library::searchOrClosest(std::string_view text, int64_t limit) {
  return find(text, limit, true);
}

SearchResult Library::find(std::string_view text, int64_t limit, bool closest) {
  startOperation(kSearchTooLong);
  const FtsTokenizer* tokenizer = searchTokenizer();
  if (tokenizer == nullptr) {
    const std::string expression = ftsQuery(text);
    if (expression.empty()) return {};
    SearchResult result;
    result.dictations = query(statements::search, {std::string_view(expression), limit});
    return result;
  }
  const std::vector<SearchTerm> terms = searchTerms(text, *tokenizer);
  const std::string expression = matchExpression(terms);
  if (expression.empty()) return {};

  const ReadTransaction transaction(db_.get());
  FastSearch fast(*this, indexPages(), *tokenizer, terms, tuning_);
  const uint32_t all = (uint32_t{1} << terms.size()) - 1;
  SearchResult result;
  if (fast.cheap(all)) {
    result.dictations = query(statements::search, {std::string_view(expression), limit});
  } else {
    result.dictations = dictationsBySeq(fast.search(all, limit));
  }
  if (!result.dictations.empty() || !closest) return result;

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
  result.dictations = dictationsBySeq(seqs);
  for (size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].tokens.empty()) continue;
    (((keep >> i) & 1) != 0 ? result.kept : result.leftOut).push_back(terms[i].text);
  }
  return result;
}

std::vector<int64_t> Library::searchSeqs(std::string_view text, int64_t limit, SearchPath path) {
  startOperation(kSearchTooLong);
  const FtsTokenizer* tokenizer = searchTokenizer();
  if (tokenizer == nullptr) {
    const std::string expression = ftsQuery(text);
    if (expression.empty()) return {};
    const Value values[] = {std::string_view(expression), limit};
    const Statement statement = prepare(statements::searchSeqs, values);
    std::vector<int64_t> seqs;
    while (step(statement.get())) seqs.push_back(sqlite3_column_int64(statement.get(), 0));
    return seqs;
  }
  const std::vector<SearchTerm> terms = searchTerms(text, *tokenizer);
  const ReadTransaction transaction(db_.get());
  FastSearch fast(*this, indexPages(), *tokenizer, terms, tuning_);
  const uint32_t all = (uint32_t{1} << terms.size()) - 1;
  return path == SearchPath::kPlain ? fast.plain(all, limit) : fast.search(all, limit);
}

}  // namespace parlino
