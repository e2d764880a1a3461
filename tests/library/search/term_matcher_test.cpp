// Ruling a row out from its bytes: mayHoldAll says "no" only where the
// tokenizer could find no token of a term in either text, so a search that
// skips the rows it rules out finds what it found before.

#include "library/search/term_matcher.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "library/search/fts_tokenizer.h"
#include "library/search/search_terms.h"

using namespace parlino;

namespace {

class MayHoldAll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(connection_.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY), SQLITE_OK);
  }
  FtsTokenizer tokenizer(const std::vector<std::string>& words) {
    std::optional<FtsTokenizer> made = FtsTokenizer::create(connection_, words);
    EXPECT_TRUE(made);
    return std::move(*made);
  }
  sqlite::Connection connection_;
};

TEST_F(MayHoldAll, OnlyTokenizersWhoseTokensAreTheTextsOwnRuns) {
  EXPECT_TRUE(tokenizer({"unicode61", "remove_diacritics", "2"}).tokensAreRuns());
  EXPECT_TRUE(tokenizer({"ascii"}).tokensAreRuns());
  // "happy" is stemmed to "happi", which the text does not hold.
  EXPECT_FALSE(tokenizer({"porter", "unicode61"}).tokensAreRuns());
}

TEST_F(MayHoldAll, RulesOutOnlyATermNeitherAsciiTextHolds) {
  const FtsTokenizer words = tokenizer({"unicode61", "remove_diacritics", "2"});
  struct Case {
    const char* what;
    const char* question;
    std::array<std::string_view, 2> texts;
    bool may;
  };
  const Case cases[] = {
      {"held, another case", "next week", {"The NEXT Week", ""}, true},
      {"held as a prefix", "next", {"the nextdoor plan", ""}, true},
      {"one word in each text", "next plan", {"plan", "next"}, true},
      {"a word in neither", "next plan", {"annex text plan", "planning"}, false},
      {"no word at all", "budget", {"", ""}, false},
      // Bytes past ASCII may fold into a word's letters: nothing is told.
      {"a text past ASCII", "cafe", {"the café", ""}, true},
      {"the other text past ASCII", "next", {"plan", "Zoë"}, true},
      // Diacritics removed from the question, an ASCII text can hold it.
      {"a question folded to ASCII", "café", {"at the cafe", ""}, true},
      {"a question folded to ASCII, not held", "café", {"at the bar", ""}, false},
      // A phrase's tokens are looked for one by one: only a token missing
      // rules it out.
      {"a phrase's tokens apart", "e-mail", {"mail me", ""}, true},
      {"a phrase's token missing", "e-mail", {"post it", ""}, false},
  };
  std::array<std::string, 2> lowered;
  for (const Case& c : cases) {
    const std::vector<SearchTerm> terms = searchTerms(c.question, words);
    const uint32_t all = (uint32_t{1} << terms.size()) - 1;
    EXPECT_EQ(mayHoldAll(c.texts, terms, all, lowered), c.may) << c.what;
  }
  // A term not wanted rules nothing out.
  const std::vector<SearchTerm> terms = searchTerms("plan next", words);
  EXPECT_TRUE(mayHoldAll({"plan", ""}, terms, 1, lowered));
  EXPECT_FALSE(mayHoldAll({"plan", ""}, terms, 2, lowered));
}

// Whatever mayHoldAll rules out, the tokenizer's own reading of the texts
// finds no term of in either text, for every tokenizer whose tokens are runs.
TEST_F(MayHoldAll, NeverRulesOutWhatTheTokenizerFinds) {
  const std::vector<std::vector<std::string>> declarations = {
      {"unicode61", "remove_diacritics", "2"},
      {"unicode61", "tokenchars", "-_"},
      {"unicode61", "separators", "x"},
      {"ascii"},
  };
  const char* texts[] = {"Next week's plan",    "the nextdoor plan", "annex text", "e-mail me",
                         "E_MAIL the NEXT one", "flexible plans",    "Xylophone",  "",
                         "fix the tax-next",    "a b c 3pm 27th"};
  const char* questions[] = {"next",      "plan",       "e-mail", "e_mail", "x",
                             "xylophone", "ne",         "ext",    "fix",    "3pm",
                             "27th",      "plans next", "annexe", "tax-n",  "a b"};
  std::array<std::string, 2> lowered;
  for (const auto& declaration : declarations) {
    const FtsTokenizer words = tokenizer(declaration);
    ASSERT_TRUE(words.tokensAreRuns());
    for (const char* question : questions) {
      const std::vector<SearchTerm> terms = searchTerms(question, words);
      if (terms.empty()) continue;
      const uint32_t all = (uint32_t{1} << terms.size()) - 1;
      TermMatcher matcher(words, terms);
      for (const char* first : texts) {
        for (const char* second : {"", "plan next"}) {
          const std::array<std::string_view, 2> pair = {first, second};
          if (mayHoldAll(pair, terms, all, lowered)) continue;
          const uint32_t found =
              matcher.match(first, false, all) | matcher.match(second, false, all);
          EXPECT_NE(found, all) << declaration.front() << " " << declaration.back() << ": \""
                                << question << "\" in \"" << first << "\", \"" << second << "\"";
        }
      }
    }
  }
}

// A term matched exactly holds its last token whole, as FTS5 matches a
// quoted term without "*": the closest matches read short words so.
TEST_F(MayHoldAll, ATermMatchedExactlyHoldsItsLastTokenWhole) {
  const FtsTokenizer words = tokenizer({"unicode61", "remove_diacritics", "2"});
  std::vector<SearchTerm> terms = {{.text = "go", .tokens = {"go"}, .ends = {2}},
                                   {.text = "e mail", .tokens = {"e", "mail"}, .ends = {1, 6}}};
  const struct {
    const char* text;
    uint32_t prefix;
    uint32_t exact;
  } cases[] = {
      {"we go by e-mail", 3, 3},
      {"good e-mails", 3, 0},
      {"Go to the e mail", 3, 3},
      {"gone mailing", 1, 0},
  };
  for (const bool exact : {false, true}) {
    for (SearchTerm& term : terms) term.exact = exact;
    TermMatcher matcher(words, terms);
    for (const auto& c : cases) {
      EXPECT_EQ(matcher.match(c.text, false, 3), exact ? c.exact : c.prefix)
          << c.text << (exact ? ", exact" : ", prefix");
    }
  }
}

}  // namespace
