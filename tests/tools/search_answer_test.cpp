// The line that stands before closest matches, from what they were ranked by.

#include "tools/search_answer.h"

#include <gtest/gtest.h>

using namespace parlino;

namespace {

TEST(SearchHeading, SaysWhichWordsRankedAndHowTheyWereRead) {
  struct Case {
    std::optional<ClosestWords> closest;
    bool found;
    const char* heading;
  };
  const Case cases[] = {
      // An ordinary answer, or closest matches that found nothing: no heading.
      {std::nullopt, true, ""},
      {ClosestWords{{"budget"}, {}, {"qqq"}, {}, {}}, false, ""},
      {ClosestWords{{"budget", "meeting", "Anna"}, {}, {}, {}, {}}, true,
       "No dictations found.\nClosest matches for \"budget\", \"meeting\", \"Anna\", best "
       "first:\n\n"},
      {ClosestWords{{"budget", "meeting"}, {{"meetting", "meeting"}}, {}, {}, {}}, true,
       "No dictations found.\nClosest matches for \"budget\", \"meeting\", best first; read "
       "\"meetting\" as \"meeting\":\n\n"},
      {ClosestWords{{"review", "budget"},
                    {{"reveiw", "review"}, {"budgett", "budget"}},
                    {"qqq", "zzz"},
                    {},
                    {}},
       true,
       "No dictations found.\nClosest matches for \"review\", \"budget\", best first; read "
       "\"reveiw\" as \"review\", \"budgett\" as \"budget\"; left out \"qqq\", \"zzz\", found "
       "nowhere:\n\n"},
  };
  for (const Case& c : cases) {
    SearchResult result;
    result.closest = c.closest;
    if (c.found) result.dictations.emplace_back();
    EXPECT_EQ(searchHeading(result), c.heading);
  }
}

// A later page names where it starts; words all too common say how the rows
// were chosen instead of bm25, and from how much of the library.
TEST(SearchHeading, SaysWhereThePageStartsAndHowRowsWereChosen) {
  struct Case {
    int64_t skipped;
    std::optional<ByWordsHeld> held;
    const char* tail;  // what follows "... for \"budget\", \"review\", best first"
  };
  const Case cases[] = {
      {10, std::nullopt, ", from the 11th on:\n\n"},
      {1, std::nullopt, ", from the 2nd on:\n\n"},
      {111, std::nullopt, ", from the 112th on:\n\n"},
      {1000, std::nullopt, ", from the 1,001st on:\n\n"},
      {0, ByWordsHeld{true, std::nullopt},
       "; every word is in too many dictations to weigh, so those holding the most of them come "
       "first, newest first among as many:\n\n"},
      {0, ByWordsHeld{true, 2000},
       "; every word is in too many dictations to weigh, so those holding the most of them come "
       "first, newest first among as many: those holding all of them from the whole library, "
       "those holding fewer only from the newest 2,000:\n\n"},
      {20, ByWordsHeld{false, 12345},
       ", from the 21st on; every word is in too many dictations to weigh, so those holding the "
       "most of them come first, newest first among as many, looked for only among the newest "
       "12,345:\n\n"},
  };
  for (const Case& c : cases) {
    SearchResult result;
    result.closest = ClosestWords{{"budget", "review"}, {}, {}, c.held, {}};
    result.dictations.emplace_back();
    EXPECT_EQ(searchHeading(result, c.skipped),
              std::string("No dictations found.\nClosest matches for \"budget\", \"review\", "
                          "best first") +
                  c.tail)
        << c.skipped;
  }
}

// The synonyms that weighed in, after the word each was read for.
TEST(SearchHeading, NamesTheSynonymsRead) {
  SearchResult result;
  result.dictations.emplace_back();
  ClosestWords words{{"pictures", "lake", "trip"}, {}, {"qqq"}, {}};
  words.synonyms = {{"pictures", {"photo", "image"}}, {"trip", {"journey"}}};
  result.closest = words;
  EXPECT_EQ(searchHeading(result),
            "No dictations found.\nClosest matches for \"pictures\", \"lake\", \"trip\", best "
            "first; \"pictures\" also read as \"photo\", \"image\"; \"trip\" also read as "
            "\"journey\"; left out \"qqq\", found nowhere:\n\n");
}

}  // namespace
