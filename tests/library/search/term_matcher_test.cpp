// Ruling a row out from its bytes: mayHoldAll says "no" only where the
// tokenizer could find no token of a term in either text, so a search that
// skips the rows it rules out finds what it found before.

#include "library/search/term_matcher.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <bitset>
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

TEST_F(MayHoldAll, RulesOutOnlyATermNeitherTextHolds) {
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
      // Characters past ASCII are read as the tokenizer folds them.
      {"held through a folded letter", "cafe", {"the café", ""}, true},
      {"a capital folded", "angstrom", {"ÅNGSTRÖM", ""}, true},
      {"folded, not held", "next", {"plan", "Zoë"}, false},
      {"a curly quote parts tokens", "t", {"don’t", ""}, true},
      {"parted, not one token", "dont", {"don’t", ""}, false},
      {"a character kept joins its neighbours", "next", {"東next", ""}, false},
      {"kept, then a token", "next", {"東京 next", "Москва"}, true},
      {"a mark dropped inside a token", "next", {"ne\u0301xt", ""}, true},
      {"bytes that are not UTF-8 tell nothing", "next", {"\xFFplan", ""}, true},
      // Diacritics removed from the question, an ASCII text can hold it.
      {"a question folded to ASCII", "café", {"at the cafe", ""}, true},
      {"a question folded to ASCII, not held", "café", {"at the bar", ""}, false},
      // A phrase's tokens are looked for one by one: only a token missing
      // rules it out.
      {"a phrase's tokens apart", "e-mail", {"mail e", ""}, true},
      {"a phrase's token missing", "e-mail", {"post it", ""}, false},
      // A token starts where the text does or after a separator: a word's
      // bytes inside another word hold nothing.
      {"only inside another word", "next", {"annexed", "connexted"}, false},
      {"inside one word, starting another", "next", {"annexed, next", ""}, true},
      {"after a digit, a letter inside", "pm", {"at 3pm", ""}, false},
      {"after punctuation", "pm", {"at 3:pm", ""}, true},
      {"a phrase's token inside a word", "e-mail", {"e-email", ""}, false},
  };
  std::array<std::string, 2> lowered;
  AsciiFolding folding(words);
  for (const Case& c : cases) {
    const std::vector<SearchTerm> terms = searchTerms(c.question, words);
    const uint32_t all = (uint32_t{1} << terms.size()) - 1;
    EXPECT_EQ(mayHoldAll(c.texts, terms, all, folding, lowered), c.may) << c.what;
  }
  // A term not wanted rules nothing out.
  const std::vector<SearchTerm> terms = searchTerms("plan next", words);
  EXPECT_TRUE(mayHoldAll({"plan", ""}, terms, 1, folding, lowered));
  EXPECT_FALSE(mayHoldAll({"plan", ""}, terms, 2, folding, lowered));
}

// The bytes inside tokens are the tokenizer's own, options and all.
TEST_F(MayHoldAll, TellsTheBytesInsideTokensFromTheTokenizer) {
  const std::bitset<128> plain = tokenizer({"unicode61"}).asciiTokenBytes();
  EXPECT_TRUE(plain['a'] && plain['Z'] && plain['7']);
  EXPECT_FALSE(plain['-'] || plain[' '] || plain['_'] || plain['\0']);
  const std::bitset<128> chars = tokenizer({"unicode61", "tokenchars", "-_"}).asciiTokenBytes();
  EXPECT_TRUE(chars['-'] && chars['_'] && chars['a']);
  const std::bitset<128> separated = tokenizer({"unicode61", "separators", "x"}).asciiTokenBytes();
  EXPECT_FALSE(separated['x']);
  EXPECT_TRUE(separated['y']);
  EXPECT_EQ(tokenizer({"ascii"}).asciiTokenBytes().count(), plain.count());
  EXPECT_TRUE(tokenizer({"porter", "unicode61"}).asciiTokenBytes().none());
}

// Whatever mayHoldAll rules out, the tokenizer's own reading of the texts
// finds no term of in either text, for every tokenizer whose tokens are runs.
TEST_F(MayHoldAll, NeverRulesOutWhatTheTokenizerFinds) {
  const std::vector<std::vector<std::string>> declarations = {
      {"unicode61", "remove_diacritics", "2"},
      {"unicode61", "tokenchars", "-_"},
      {"unicode61", "separators", "x"},
      {"unicode61", "remove_diacritics", "0"},
      {"unicode61", "remove_diacritics", "1"},
      {"unicode61", "separators", "ö", "tokenchars", "’"},
      {"ascii"},
  };
  const char* texts[] = {"Next week's plan",
                         "the nextdoor plan",
                         "annex text",
                         "e-mail me",
                         "E_MAIL the NEXT one",
                         "flexible plans",
                         "Xylophone",
                         "",
                         "fix the tax-next",
                         "a b c 3pm 27th",
                         "annexed",
                         "axnext",
                         "re-email x_mail",
                         "xxnext planx",
                         "Zürich next",
                         "東next",
                         "ne\u0301xt plan",
                         "don’t",
                         "ÅNGSTRÖM",
                         "\xFFnext",
                         "Ørsted, Москва next",
                         "planöplan",
                         "zoë’s"};
  const char* questions[] = {"next",   "plan",   "e-mail", "e_mail", "x",        "xylophone",
                             "ne",     "ext",    "fix",    "3pm",    "27th",     "plans next",
                             "annexe", "tax-n",  "a b",    "zurich", "angstrom", "dont",
                             "t",      "orsted", "zoe",    "plano"};
  std::array<std::string, 2> lowered;
  for (const auto& declaration : declarations) {
    const FtsTokenizer words = tokenizer(declaration);
    ASSERT_TRUE(words.tokensAreRuns());
    AsciiFolding folding(words);
    for (const char* question : questions) {
      const std::vector<SearchTerm> terms = searchTerms(question, words);
      if (terms.empty()) continue;
      const uint32_t all = (uint32_t{1} << terms.size()) - 1;
      TermMatcher matcher(words, terms);
      for (const char* first : texts) {
        for (const char* second : {"", "plan next"}) {
          const std::array<std::string_view, 2> pair = {first, second};
          if (mayHoldAll(pair, terms, all, folding, lowered)) continue;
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
