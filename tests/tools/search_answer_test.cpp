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
      {ClosestWords{{"budget"}, {}, {"qqq"}}, false, ""},
      {ClosestWords{{"budget", "meeting", "Anna"}, {}, {}}, true,
       "No dictations found.\nClosest matches for \"budget\", \"meeting\", \"Anna\", best "
       "first:\n\n"},
      {ClosestWords{{"budget", "meeting"}, {{"meetting", "meeting"}}, {}}, true,
       "No dictations found.\nClosest matches for \"budget\", \"meeting\", best first; read "
       "\"meetting\" as \"meeting\":\n\n"},
      {ClosestWords{
           {"review", "budget"}, {{"reveiw", "review"}, {"budgett", "budget"}}, {"qqq", "zzz"}},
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

}  // namespace
