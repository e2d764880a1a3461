/*
 * Checks, from the text of a CREATE statement alone, whether fastSearchTokenizer recognises a
 * full-text table's declaration. A declaration it takes yields the tokenizer's name and arguments
 * as separate words; any other yields nothing. One table of statements and expected answers drives
 * a single loop, and no database is opened.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/search/fts_declaration.h"

using namespace parlino;

namespace {

using Words = std::optional<std::vector<std::string>>;

struct Case {
  const char* sql;
  Words tokenizer;  // nothing: the plain statement does all the work
};

TEST(FastSearchTokenizer, TakesOnlyDeclarationsItsMatchingCanStandInFor) {
  // Shared by the first two cases, whose keyword case, quoting and spacing differ: quotes nested
  // inside the tokenize value must come off too, so 'remove_diacritics' '2' gives the same words
  // as the bare form.
  const Words folded = std::vector<std::string>{"unicode61", "remove_diacritics", "2"};
  // Without a tokenize option the expected answer is unicode61 alone, and prefix or columnsize
  // does not cause a refusal. Column names, their order and the content table do count: raw_text
  // before final_text, a missing column or an empty content gives nothing.
  const Case cases[] = {
      // As the app declares it, and the same in other spellings.
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(\n  final_text, raw_text,\n"
       "  content='dictations', content_rowid='seq',\n"
       "  tokenize='unicode61 remove_diacritics 2'\n)",
       folded},
      {"create virtual table \"dictations_fts\" using FTS5(\"final_text\", [raw_text], "
       "content=\"dictations\", content_rowid=seq, tokenize = \"unicode61 'remove_diacritics' "
       "'2'\")",
       folded},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content=dictations, "
       "content_rowid=seq, prefix='2 3', columnsize=0)",
       std::vector<std::string>{"unicode61"}},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content=dictations, "
       "content_rowid=seq, tokenize=ascii)",
       std::vector<std::string>{"ascii"}},
      // What it does not understand.
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content=dictations, "
       "content_rowid=seq, tokenize='porter unicode61')",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content=dictations, "
       "content_rowid=seq, tokenize=trigram)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content=dictations, "
       "content_rowid=seq, detail=column)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content='', "
       "content_rowid=seq)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text)", std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, content=dictations, "
       "content_rowid=seq)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(raw_text, final_text, content=dictations, "
       "content_rowid=seq)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text UNINDEXED, raw_text, "
       "content=dictations, content_rowid=seq)",
       std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts4(final_text, raw_text)", std::nullopt},
      {"CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content='dictations",
       std::nullopt},
      {"CREATE TABLE dictations_fts (final_text, raw_text)", std::nullopt},
  };
  // An empty optional equals only another empty one, so a refusal cannot pass as an empty word
  // list. EXPECT lets later cases run after a mismatch, and the SQL names the one that failed.
  for (const Case& c : cases) EXPECT_EQ(fastSearchTokenizer(c.sql), c.tokenizer) << c.sql;
}

}  // namespace
