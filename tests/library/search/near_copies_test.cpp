// Near-copies among the closest matches: which tokens only say when, the key
// two near-copies share, and how a ranking folds into a page.

#include "library/search/near_copies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlino;

namespace {

TEST(NearCopies, TokensThatOnlySayWhenAreSetAside) {
  struct Case {
    const char* token;
    bool when;
  };
  const Case cases[] = {
      {"27", true},       {"2025", true},  {"27th", true},       {"1st", true},     {"3pm", true},
      {"10am", true},     {"1990s", true}, {"sunday", true},     {"fridays", true}, {"nov", true},
      {"november", true}, {"today", true}, {"tomorrow", true},   {"pm", true},      {"q3", false},
      {"3d", false},      {"4b", false},   {"insurance", false}, {"sundae", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWhenToken(c.token), c.when) << c.token;
}

TEST(NearCopies, KeysMeetOnlyWhereTheRestIsTheSame) {
  using Tokens = std::vector<std::string>;
  struct Case {
    const char* what;
    Tokens a;
    Tokens b;
    bool same;
  };
  const Case cases[] = {
      {"another date",
       {"flight", "to", "lisbon", "on", "27", "november"},
       {"flight", "to", "lisbon", "on", "3", "december"},
       true},
      {"another weekday or today",
       {"renew", "the", "insurance", "before", "sunday"},
       {"renew", "the", "insurance", "before", "today"},
       true},
      {"a time, and none", {"call", "at", "4", "30"}, {"call", "at"}, true},
      {"another word", {"flight", "to", "lisbon"}, {"flight", "to", "porto"}, false},
      {"a word more", {"flight", "to", "lisbon"}, {"flight", "to", "lisbon", "booked"}, false},
      {"the same words in another order", {"lisbon", "flight"}, {"flight", "lisbon"}, false},
      // Joined without a mark between, "a b" and "ab" would meet.
      {"tokens run together", {"a", "b"}, {"ab"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foldKey(c.a) == foldKey(c.b), c.same) << c.what;
    EXPECT_FALSE(foldKey(c.a).empty()) << c.what;
  }
}

TEST(NearCopies, APageHoldsEveryRowBeforeItsEndOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    size_t places;
    std::vector<size_t> shown;
    std::vector<std::vector<size_t>> folded;
    size_t end;
    bool full;
  };
  const Case cases[] = {
      {"nothing alike", {"a", "b", "c"}, 2, {0, 1}, {{}, {}}, 2, true},
      {"copies take no place", {"a", "a", "b", "a", "c"}, 2, {0, 2}, {{1, 3}, {}}, 4, true},
      // A copy after the next page's first row is that page's.
      {"a copy past the end", {"a", "b", "c", "a"}, 2, {0, 1}, {{}, {}}, 2, true},
      {"fewer rows than places", {"a", "a"}, 3, {0}, {{1}}, 2, false},
      // An empty key is a row never compared.
      {"empty keys never fold", {"", ""}, 2, {0, 1}, {{}, {}}, 2, false},
      {"no rows", {}, 2, {}, {}, 0, false},
  };
  for (const Case& c : cases) {
    const FoldedPage page = foldPage(c.keys, c.places);
    EXPECT_EQ(page.shown, c.shown) << c.what;
    EXPECT_EQ(page.folded, c.folded) << c.what;
    EXPECT_EQ(page.end, c.end) << c.what;
    EXPECT_EQ(page.full, c.full) << c.what;
  }
}

}  // namespace
