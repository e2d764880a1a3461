// The closest matches' choices as pure functions: which words rank, how far
// a repair may reach, and which term wins.

#include "library/search/closest_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/folded.h"
#include "text/utf8.h"

using namespace parlino;

namespace {

SearchTerm term(const std::string& text, std::vector<std::string> tokens) {
  return {.text = text, .tokens = std::move(tokens), .ends = {}};
}

TEST(ClosestPolicy, ContentWordsLeaveOutFunctionWords) {
  struct Case {
    std::vector<SearchTerm> terms;
    std::vector<size_t> content;
  };
  const Case cases[] = {
      // Question and frame words go; the subjects stay, in order.
      {{term("When", {"when"}), term("does", {"does"}), term("the", {"the"}),
        term("newsletter", {"newsletter"}), term("go", {"go"}), term("out", {"out"})},
       {3, 4}},
      // Pieces of contractions and fillers are function words too.
      {{term("don", {"don"}), term("t", {"t"}), term("um", {"um"}), term("Anna", {"anna"})}, {3}},
      // Only function words: all of them, since they are all there is.
      {{term("what", {"what"}), term("is", {"is"}), term("it", {"it"})}, {0, 1, 2}},
      // A word without tokens never counts; a repeat counts once.
      {{term("\u24d0", {}), term("budget", {"budget"}), term("Budget", {"budget"})}, {1}},
      // A word of several tokens is never a function word.
      {{term("a\u200db", {"a", "b"}), term("the", {"the"})}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentWords(c.terms), c.content) << (c.terms.empty() ? "" : c.terms[0].text);
  }
}

TEST(ClosestPolicy, EditDistanceCountsLettersAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    int most;
    int distance;
  };
  const Case cases[] = {
      {"meeting", "meeting", 2, 0}, {"meetting", "meeting", 2, 1}, {"reveiw", "review", 2, 1},
      {"budgett", "budget", 2, 1},  {"kitten", "sitting", 3, 3},   {"kitten", "sitting", 2, 3},
      {"zurich", "zürich", 2, 1},   {"ab", "abcdef", 2, 3},        {"", "abc", 5, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b, c.most), c.distance) << c.a << " " << c.b;
  }
}

TEST(ClosestPolicy, RepairReachGrowsWithTheLettersUpToABound) {
  struct Case {
    std::string token;
    int most;
  };
  const Case cases[] = {
      {"", 0},
      {"ca", 0},                             // under closestRepairShortest
      {"cat", 1},                            // one edit up to closestOneEditLetters
      {"plans", 1},                          //
      {"planet", 2},                         // closestMostEdits beyond
      {"z\u00fcr", 1},                       // letters, not bytes
      {std::string(40, 'x'), 2},             // closestRepairLongest
      {std::string(41, 'x'), 0},             // past it: left out, not repaired
      {std::string(600, 'x'), 0},            //
      {"\u00fc" + std::string(39, 'x'), 2},  // 41 bytes, 40 letters
  };
  for (const Case& c : cases) {
    const RepairWord word = repairWord(c.token, SearchTuning{});
    EXPECT_EQ(word.most, c.most) << c.token.size() << " bytes";
    EXPECT_EQ(word.letters.size(), codePoints(c.token).size());
  }
}

TEST(ClosestPolicy, NearestTermKeepsTheFirstLetterAndPrefersTheCommoner) {
  const std::vector<IndexedTerm> terms = {
      {"budget", 40}, {"budge", 2},  {"nudget", 900}, {"meeting", 50}, {"melting", 70},
      {"cat", 5},     {"cot", 9},    {"cut", 9},      {"review", 30},  {"reviews", 8},
      {"plan", 3},    {"planet", 1}, {"zurich", 4},   {"deplay", 0},   {"deplby", 1},
  };
  struct Case {
    const char* token;
    const char* nearest;  // "" for none
  };
  const Case cases[] = {
      {"budgett", "budget"},    // one letter too many
      {"reveiw", "review"},     // two letters swapped
      {"meetting", "meeting"},  // "melting" is two edits away
      {"meeing", "meeting"},    // as near as "melting"? no: one edit, "melting" two
      {"cet", "cot"},           // three at one edit: the commoner, then the first in order
      {"deploy", "deplby"},     // a term no finished row holds stands in for nothing
      {"ca", ""},               // the only term it begins is no repair
      {"plna", "plan"},         // four letters: one edit
      {"plnaett", "planet"},    // seven letters: two edits
      {"zrch", ""},             // four letters may not reach two edits
      {"udget", ""},            // the first letter must match
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto nearest = nearestTerm(repairWord(c.token, SearchTuning{}), terms);
    EXPECT_EQ(nearest.value_or(""), c.nearest) << c.token;
  }
}

TEST(ClosestPolicy, StemPrefixGivesBackTheYAVowelKeeps) {
  struct Case {
    std::string_view token, stem, prefix;
  };
  const Case cases[] = {
      // A "y" after a vowel stays in every form: "bui" would reach "built".
      {"buy", "bui", "buy"},
      {"keys", "kei", "key"},
      {"buying", "bui", "buy"},
      {"days", "dai", "day"},
      // Only a "y" of the word itself goes back.
      {"daily", "daili", "daili"},
      // After a consonant the forms hold the "i": "parties", "studied".
      {"party", "parti", "parti"},
      {"studying", "studi", "studi"},
      // Stems the stemmer made otherwise are left as they are.
      {"renewing", "renew", "renew"},
      {"making", "make", "make"},
      {"y", "i", "i"},
  };
  for (const Case& c : cases) EXPECT_EQ(stemPrefix(c.token, c.stem), c.prefix) << c.token;
}

TEST(AppKinds, QuestionWordsNameAKindOfApp) {
  struct Case {
    const char* token;
    std::optional<AppKind> kind;
  };
  const Case cases[] = {
      {"email", AppKind::kMail},         {"mail", AppKind::kMail},
      {"emails", AppKind::kMail},        {"message", AppKind::kMessaging},
      {"texted", AppKind::kMessaging},   {"slack", AppKind::kMessaging},
      {"chat", AppKind::kMessaging},     {"note", AppKind::kNotes},
      {"reminder", AppKind::kReminders}, {"todo", AppKind::kReminders},
      {"calendar", AppKind::kCalendar},  {"invite", AppKind::kCalendar},
      {"meeting", std::nullopt},         {"Email", std::nullopt},  // tokens come case folded
      {"landlord", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(appKindOfWord(c.token), c.kind) << c.token;
}

TEST(AppKinds, AppNamesAreMatchedWholeOrByOneOfTheirWords) {
  struct Case {
    const char* app;  // folded
    AppKind kind;
    bool fits;
  };
  const Case cases[] = {
      {"mail", AppKind::kMail, true},
      {"microsoft outlook", AppKind::kMail, true},
      {"outlook", AppKind::kCalendar, true},
      {"proton mail", AppKind::kMail, true},
      {"mailchimp", AppKind::kMail, false},
      {"slack", AppKind::kMessaging, true},
      {"microsoft teams", AppKind::kMessaging, true},
      {"messages", AppKind::kMessaging, true},
      {"slack", AppKind::kMail, false},
      {"notes", AppKind::kNotes, true},
      {"obsidian", AppKind::kNotes, true},
      {"microsoft to do", AppKind::kReminders, true},
      {"things 3", AppKind::kReminders, true},
      {"google calendar", AppKind::kCalendar, true},
      {"", AppKind::kMail, false},
      {"safari", AppKind::kNotes, false},
  };
  for (const Case& c : cases) EXPECT_EQ(appIsOfKind(c.app, c.kind), c.fits) << c.app;
}

// The table is compared with folded names and tokens: an entry not in that
// form would never match.
TEST(AppKinds, TheTableIsWrittenAsItIsCompared) {
  for (const AppKindRow& row : appKinds()) {
    EXPECT_FALSE(appKindSaid(row.kind).empty());
    for (const std::string_view app : row.apps) EXPECT_EQ(foldedForComparison(app), app);
    for (const std::string_view word : row.words) {
      EXPECT_EQ(foldedForComparison(word), word);
      EXPECT_EQ(word.find(' '), std::string_view::npos) << word;
      EXPECT_EQ(appKindOfWord(word), row.kind) << word << " names two kinds";
    }
  }
}

TEST(AskingWords, TheWordsThatAskAfterSomethingSaid) {
  struct Case {
    const char* token;
    bool asking;
  };
  const Case cases[] = {
      {"say", true},       {"said", true},     {"mention", true},    {"mentioned", true},
      {"tell", true},      {"talked", true},   {"insurance", false}, {"saying", true},
      {"sayonara", false}, {"telling", false}, {"Say", false},  // tokens come case folded
      {"go", true},        {"went", true},     {"good", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAskingWord(c.token), c.asking) << c.token;
}

TEST(ShortWordForms, TheWordWholeThenItsRegularEndings) {
  struct Case {
    const char* token;
    std::vector<std::string> forms;
  };
  const Case cases[] = {
      {"go", {"go", "goes", "goed", "going", "goer"}},
      {"pr", {"pr", "prs", "pred", "pring", "prer"}},
      {"ask", {"ask", "asks", "asked", "asking", "asker"}},
      {"fix", {"fix", "fixes", "fixed", "fixing", "fixer"}},
      {"buy", {"buy", "buys", "buyed", "buying", "buyer"}},
      // A last consonant after one vowel is doubled; not after two.
      {"run", {"run", "runs", "runned", "running", "runner"}},
      {"up", {"up", "ups", "upped", "upping", "upper"}},
      {"eat", {"eat", "eats", "eated", "eating", "eater"}},
      // A last "e" goes before "ing", unless it follows another.
      {"use", {"use", "uses", "used", "user", "using"}},
      {"see", {"see", "sees", "seed", "seer", "seeing"}},
      // Numbers and words past a to z are matched as they are.
      {"16", {"16"}},
      {"q3", {"q3"}},
      {"\u00e9t\u00e9", {"\u00e9t\u00e9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shortWordForms(c.token), c.forms) << c.token;
}

}  // namespace
