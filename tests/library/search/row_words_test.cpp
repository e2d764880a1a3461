// Which words a row holds, read a beginning at a time: for every place the
// first read can end (inside a word, inside a character, between the tokens of
// one word), the answer is FTS5's own for that row. A library stored in UTF-16
// and texts stored as numbers or blobs are read as the index read them.

#include "library/search/row_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/search_terms.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

struct Row {
  const char* finalText;  // SQL
  const char* rawText;    // SQL
  std::vector<const char*> questions;
};

const Row kRows[] = {
    {"'alpha beta gamma'", "NULL", {"gamma", "gam", "beta gamma", "alphabet", "delta alpha"}},
    {"'café naïve Zürich'", "''", {"zurich", "naive cafe", "zü", "zurichs"}},
    // Combining marks, a joiner inside a word and a four-byte letter.
    {"'cafe\u0301 a\u200db \U0001D400x end'", "NULL", {"cafe", "b", "\U0001D400", "end"}},
    {"''", "'e-mail sent at noon'", {"e-mail", "mail noon", "email"}},
    {"NULL", "'spoken only in the raw text'", {"raw", "spoken text", "final"}},
    // A character whose lead byte is followed by more continuation bytes than
    // it can take; the tokenizer reads them all as one.
    {"CAST(X'6162C3A9A9A9A920646566' AS TEXT)", "NULL", {"ab", "def", "abé"}},
    {"12345", "'the number twelve'", {"123", "12345", "twelve"}},
    {"X'776f726473206173206120626c6f62'", "NULL", {"blob", "words", "text"}},
    // The word looked for far past any first read.
    {"'filler ' || replace(hex(zeroblob(400)), '00', 'word ') || 'needle'",
     "NULL",
     {"needle", "word needle", "filler", "haystack"}},
};

void expectFts5Answers(const std::string& encoding) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  runSql(path, "PRAGMA encoding = '" + encoding + "';" + fixtureText("schema.sql"));
  std::string sql = "BEGIN;";
  for (const Row& row : kRows) {
    sql += "INSERT INTO dictations (final_text, raw_text, status) VALUES (" +
           std::string(row.finalText) + ", " + row.rawText + ", 'done');";
  }
  runSql(path, sql + "COMMIT;");

  Library library(path);
  sqlite::Connection& connection = library.connection();
  const FtsTokenizer* tokenizer = library.searcher().tokenizer();
  ASSERT_NE(tokenizer, nullptr);
  sqlite::Statement stored = connection.prepare("PRAGMA encoding");
  ASSERT_TRUE(stored.step());
  ASSERT_EQ(stored.bytes(0), encoding);
  sqlite::Statement types = connection.prepare(
      "SELECT typeof(final_text), typeof(raw_text), max(coalesce(length(CAST(final_text AS "
      "BLOB)), 0), coalesce(length(CAST(raw_text AS BLOB)), 0)) FROM dictations WHERE seq = ?",
      std::vector<sqlite::Value>{int64_t{0}});
  sqlite::Statement fts5 = connection.prepare(
      "SELECT count(*) FROM dictations_fts WHERE dictations_fts MATCH ? AND rowid = ?",
      std::vector<sqlite::Value>{std::string_view(), int64_t{0}});

  int64_t seq = 0;
  for (const Row& row : kRows) {
    ++seq;
    const std::vector<sqlite::Value> at = {seq};
    types.rebind(at);
    ASSERT_TRUE(types.step());
    const std::string finalType(types.bytes(0));
    const std::string rawType(types.bytes(1));
    const int64_t bytes = types.integer(2);
    for (const char* question : row.questions) {
      const std::vector<SearchTerm> terms = searchTerms(question, *tokenizer);
      uint32_t expected = 0;
      for (size_t i = 0; i < terms.size(); ++i) {
        const std::string expression = matchExpression(std::span(terms).subspan(i, 1));
        const std::vector<sqlite::Value> values = {std::string_view(expression), seq};
        fts5.rebind(values);
        ASSERT_TRUE(fts5.step());
        if (fts5.integer(0) != 0) expected |= uint32_t{1} << i;
      }
      const uint32_t all = (uint32_t{1} << terms.size()) - 1;
      for (int64_t prefix = 1; prefix <= bytes + 1; ++prefix) {
        RowWords words(connection, *tokenizer, terms, prefix);
        ASSERT_EQ(words.match(seq, finalType, rawType, all).found, expected)
            << encoding << ", row " << seq << " [" << question << "], first " << prefix << " bytes";
      }
    }
  }
}

TEST(RowWords, FindsWhatFts5FindsWhereverTheFirstReadEnds) {
  expectFts5Answers("UTF-8");
}

TEST(RowWords, ReadsALibraryStoredInUtf16AsTheIndexDid) {
  expectFts5Answers("UTF-16le");
}

}  // namespace
