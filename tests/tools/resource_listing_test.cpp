// What resources/list shows of a dictation, and its page cursors.
#include "tools/resource_listing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>

using namespace parlino;

namespace {

// Repeats whole strings, since the std::string(count, char) constructor can repeat only a single
// byte and these characters take several.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Ten characters.
const std::string kSentence = "\u9577\u3044\u53E3\u8FF0\u306E\u6587\u7AE0\u3067\u3059\u3002";

// A name has room for 60 characters, and a cut one spends the last on the ellipsis, leaving 59 for
// text. In the row with 58 letters b, " cc" would reach 61, so the cut falls before it. Code
// points are what is counted: the accent row looks like 60 letters but has 62 code points. Its
// 59th is an e whose accent would be the 60th, so the cut moves back to 58.
TEST(ResourceName, FirstWordsOnOneLineCutAtAWord) {
  const struct {
    const char* what;
    std::string text;
    std::string name;
  } cases[] = {
      {"short text as it stands", "Book the flight for Monday.", "Book the flight for Monday."},
      {"blanks and line breaks become one space", "  Call\n\nthe\t dentist.\u3000 ",
       "Call the dentist."},
      {"sixty characters exactly stay whole", std::string(59, 'a') + ".",
       std::string(59, 'a') + "."},
      {"longer: cut after the last word that fits, with an ellipsis",
       "Deployment of the Friday release went fine and the rollback plan was never needed.",
       "Deployment of the Friday release went fine and the rollback\u2026"},
      {"a word that would pass the room is left out", std::string(58, 'b') + " cc dd",
       std::string(58, 'b') + "\u2026"},
      {"a first word longer than the name: cut between characters", std::string(80, 'x'),
       std::string(59, 'x') + "\u2026"},
      {"characters, not bytes, are counted", repeated("\u00E9", 29) + " " + repeated("\u00E9", 30),
       repeated("\u00E9", 29) + " " + repeated("\u00E9", 30)},
      {"Japanese without blanks is cut between characters",
       repeated(kSentence, 6) + "\u9577\u3044\u53E3",
       repeated(kSentence, 5) + "\u9577\u3044\u53E3\u8FF0\u306E\u6587\u7AE0\u3067\u3059\u2026"},
      // An accent is part of its letter: never cut from it.
      {"a letter and its combining accent stay together", std::string(58, 'e') + "e\u0301e\u0301",
       std::string(58, 'e') + "\u2026"},
      {"blanks only: the id", " \n\t", "Dictation 8C1F"},
      {"nothing at all: the id", "", "Dictation 8C1F"},
  };
  // The id is passed in every row but may show only where the text has nothing besides blanks.
  for (const auto& [what, text, name] : cases) EXPECT_EQ(resourceName(text, "8C1F"), name) << what;
}

// The id is percent-encoded in the URI, so its slash cannot pass for a path separator. The name
// folds the line break into a space.
TEST(ListedResource, UriNameDescriptionAndType) {
  Dictation dictation;
  dictation.id = "a b/c";
  dictation.createdAt = 1738332309.75;
  dictation.text = "Book the flight\nfor Monday.";
  dictation.appName = "Mail";
  EXPECT_EQ(listedResource(dictation),
            nlohmann::json({{"uri", "parlino://dictation/a%20b%2Fc"},
                            {"name", "Book the flight for Monday."},
                            {"description", "2025-01-31T14:05:09Z \u00B7 Mail"},
                            {"mimeType", "text/plain"}}));
  // Without an app the separator must go too, leaving the bare time.
  dictation.appName.reset();
  EXPECT_EQ(listedResource(dictation)["description"], "2025-01-31T14:05:09Z");
}

TEST(PageCursor, OnlyItsOwnCursorsAreRead) {
  // Zero and negative numbers are valid here, so a failed read has to be std::nullopt and cannot
  // be signalled by 0 or -1. The two limits show that no digit is lost on the way through text.
  for (const int64_t seq :
       {int64_t{1}, int64_t{0}, int64_t{-7}, int64_t{1234567}, std::numeric_limits<int64_t>::max(),
        std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(cursorSeq(pageCursor(seq)), seq) << pageCursor(seq);
  }
  // One number has one spelling: "+5", "05" and "-0" would pass a lenient number parser but are
  // refused. 9223372036854775808 is one more than int64_t can hold and must be refused, not
  // wrapped or clamped.
  for (const char* cursor :
       {"", "dictations-before-", "dictations-before-x", "dictations-before-12x",
        "dictations-before-+5", "dictations-before-05", "dictations-before--0",
        "dictations-before- 5", "dictations-before-9223372036854775808", "Dictations-before-5", "5",
        "eyJwYWdlIjogMn0=", "dictations-before-5 "}) {
    EXPECT_EQ(cursorSeq(cursor), std::nullopt) << cursor;
  }
}

}  // namespace
