#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/search/fts_query.h"

using namespace parlino;

using namespace std::string_literals;

namespace {

struct Case {
  std::string input;
  std::string expression;
};

// `count` copies of `text`, then `last`.
std::string repeated(const char* text, int count, const char* last = "") {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  out += last;
  return out;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // The worked examples.
      {"deploy", R"("deploy"*)"},
      {"deploy Friday", R"("deploy"* "Friday"*)"},
      {"e-mail, to the boss's desk!", R"("e"* "mail"* "to"* "the"* "boss"* "s"* "desk"*)"},
      {"Q3 roadmap (rev 2.1)", R"("Q3"* "roadmap"* "rev"* "2"* "1"*)"},
      {"cats OR dogs", R"("cats"* "OR"* "dogs"*)"},
      {"say \"hello\"", R"("say"* "hello"*)"},
      {"snake_case", R"("snake"* "case"*)"},
      {"\u00BD price", R"("½"* "price"*)"},

      // Nothing but separators.
      {"", ""},
      {"?!   ...", ""},
      {" \t\r\n", ""},
      {"\U0001F600\U0001F44D\U0001F3FD \u20AC%&", ""},
      {"   deploy   ", R"("deploy"*)"},
      {"deploy\tFriday\nrelease", R"("deploy"* "Friday"* "release"*)"},

      // At most twelve terms, the first in order, repeats kept.
      {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen",
       R"("one"* "two"* "three"* "four"* "five"* "six"* "seven"* "eight"* "nine"* "ten"* )"
       R"("eleven"* "twelve"*)"},
      {repeated("x ", 12, "y"), repeated(R"("x"* )", 11, R"("x"*)")},
      {"deploy deploy", R"("deploy"* "deploy"*)"},
      // No limit on the length of a word.
      {repeated("a", 5000), repeated("a", 5000, "\"*").insert(0, 1, '"')},

      // A letter keeps the marks that follow it, however it is encoded.
      {"caf\u00E9", "\"caf\u00E9\"*"},
      {"cafe\u0301", "\"cafe\u0301\"*"},
      {"cafe\u0301s cafe", "\"cafe\u0301s\"* \"cafe\"*"},
      // A mark after a separator belongs to the separator.
      {"x \u0301abc", R"("x"* "abc"*)"},

      // Numbers: mixed with letters they stay in the word, punctuation splits.
      {"Q3", R"("Q3"*)"},
      {"2.1", R"("2"* "1"*)"},
      {"1,000,000", R"("1"* "000"* "000"*)"},
      {"3\u00BD", R"("3½"*)"},
      {"\u2167 chapter", R"("Ⅷ"* "chapter"*)"},

      // Emoji and symbols separate and vanish.
      {"deploy\U0001F680Friday", R"("deploy"* "Friday"*)"},
      {"ship \U0001F468\u200D\U0001F4BB it", R"("ship"* "it"*)"},
      {"5\u20ACprice", R"("5"* "price"*)"},
      {"a+b=c", R"("a"* "b"* "c"*)"},

      // FTS5 syntax never reaches the expression; operators are plain words.
      {"\"quoted\" -minus col:value (group) star* ^caret",
       R"("quoted"* "minus"* "col"* "value"* "group"* "star"* "caret"*)"},
      {"a AND b OR c NOT d", R"("a"* "AND"* "b"* "OR"* "c"* "NOT"* "d"*)"},
      {"NEAR(alpha beta, 3)", R"("NEAR"* "alpha"* "beta"* "3"*)"},
      {"{col1 col2}: x + y", R"("col1"* "col2"* "x"* "y"*)"},
      {"\"\"\"", ""},
      {"don\u2019t", R"("don"* "t"*)"},

      // Other scripts.
      {"\u6771\u4EAC\u30BF\u30EF\u30FC\u3001\u5927\u962A\u3002", R"("東京タワー"* "大阪"*)"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!", R"("Привет"* "мир"*)"},
      {"\u0662\u0660\u0662\u0665 \u062A\u0642\u0631\u064A\u0631", R"("٢٠٢٥"* "تقرير"*)"},
      {"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E",
       R"("नमस्ते"* "दुनिया"*)"},
      {"\u03A3\u03BF\u03C6\u03AF\u03B1", R"("Σοφία"*)"},

      // Bytes that are no text separate words.
      {"ab\0cd"s, R"("ab"* "cd"*)"},
      {"ab\xFF"
       "cd",
       R"("ab"* "cd"*)"},
      {"ab\xC3", R"("ab"*)"},
      // A prepended letter swallows the quote after it into its character;
      // the quote is still dropped, so the term stays closed.
      {"\u0D4E\"x", "\"\u0D4Ex\"*"},
  };
  return table;
}

}  // namespace

TEST(FtsQuery, BuildsQuotedPrefixTerms) {
  for (const auto& c : cases()) {
    EXPECT_EQ(ftsQuery(c.input), c.expression) << "input: " << c.input;
  }
}

// Every expression the builder makes is one FTS5 accepts, against a table made
// like the desktop app's.
TEST(FtsQuery, EveryExpressionIsAcceptedByFts5) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db.get(),
                         "CREATE VIRTUAL TABLE t USING fts5(final_text, raw_text, "
                         "tokenize='unicode61 remove_diacritics 2');"
                         "INSERT INTO t VALUES ('Deployment of the Friday release', NULL);"
                         "INSERT INTO t VALUES ('Caf\u00E9 on Rue Cler', 'cafe\u0301');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  const auto matches = [&](const std::string& expression) -> int {
    sqlite3_stmt* raw_statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM t WHERE t MATCH ?", -1,
                                 &raw_statement, nullptr),
              SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement,
                                                                         &sqlite3_finalize);
    sqlite3_bind_text64(statement.get(), 1, expression.data(), expression.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
      ADD_FAILURE() << "FTS5 refused " << expression << ": " << sqlite3_errmsg(db.get());
      return -1;
    }
    return sqlite3_column_int(statement.get(), 0);
  };

  for (const auto& c : cases()) {
    const std::string expression = ftsQuery(c.input);
    if (!expression.empty()) matches(expression);
  }
  // And the words find what they should: prefixes, any case, any accent form.
  EXPECT_EQ(matches(ftsQuery("deploy fri")), 1);
  EXPECT_EQ(matches(ftsQuery("cafe")), 1);
  EXPECT_EQ(matches(ftsQuery("CAF\u00C9 cler")), 1);
  EXPECT_EQ(matches(ftsQuery("the OR cafe")), 0);
}
