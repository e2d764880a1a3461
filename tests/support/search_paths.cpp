/*
 * Runs one search straight on the library's connection and returns the seqs of the rows it finds,
 * so a test can compare two ways of searching. With a tokenizer, `path` picks between them;
 * without one, a single prepared statement answers for both values.
 */
#include "support/search_paths.h"

#include "library/search/fast_search.h"
#include "library/search/fts_query.h"
#include "library/search/search_statements.h"
#include "library/search/search_terms.h"
#include "library/sqlite/read_transaction.h"

using namespace parlino;

std::vector<int64_t> searchSeqs(Library& library, std::string_view text, int64_t limit,
                                SearchPath path, const RowFilter& filter) {
  sqlite::Connection& connection = library.connection();
  connection.startOperation("The search took too long.", Library::kTimeLimit);
  // Held until the return, so the reads below see one state of the database.
  const sqlite::ReadTransaction transaction(connection);
  Search& search = library.searcher();
  const FtsTokenizer* tokenizer = search.tokenizer();
  if (tokenizer == nullptr) {
    const std::string expression = ftsQuery(text);
    if (expression.empty()) return {};
    const sqlite::Named values[] = {{":expression", std::string_view(expression)},
                                    {":limit", limit}};
    sqlite::Statement statement = connection.prepare(statements::searchSeqs, values);
    std::vector<int64_t> seqs;
    while (statement.step()) seqs.push_back(statement.integer(statements::searchSeqsRow::kSeq));
    return seqs;
  }
  const std::vector<SearchTerm> terms = searchTerms(text, *tokenizer);
  FastSearch fast(connection, search.indexPages(), *tokenizer, terms, search.tuning(), filter);
  // One bit for each term: three terms give (1 << 3) - 1 = 7, and none give 0.
  const uint32_t all = (uint32_t{1} << terms.size()) - 1;
  return path == SearchPath::kPlain ? fast.plain(all, limit) : fast.search(all, limit);
}
