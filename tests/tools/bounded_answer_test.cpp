#include "tools/bounded_answer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/process.h"
#include "text/utf8.h"
#include "tools/format.h"

using namespace parlino;

namespace {

// Joins pieces with +=, which GCC's overlap warning does not trip over the
// way it does over a chain of + on a fresh temporary.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const auto piece : pieces) text += piece;
  return text;
}

// Offers records until the answer is full, as the tools do, and finishes.
std::string answerOf(const std::vector<std::string>& records, const LeftOutNote& note,
                     std::string_view separator = kRecordSeparator) {
  BoundedAnswer answer(separator, note);
  size_t offered = 0;
  for (const auto& record : records) {
    ++offered;
    if (!answer.add(record, concat({"ID", std::to_string(offered)}))) break;
  }
  return std::move(answer).finish(static_cast<int64_t>(records.size() - offered));
}

std::string joined(const std::vector<std::string>& records, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += separator;
    text += records[i];
  }
  return text;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string lastLine(const std::string& text) {
  return text.substr(text.rfind('\n') + 1);
}

// `last` is the id of the last record shown, which a listing of dictations
// names as where to read on from.
std::string leftOutLine(int count, const std::string& noun, const LeftOutNote& note,
                        const std::string& last = "") {
  const std::string readOn =
      last.empty() ? "" : concat({"To read on, ask again with `before` set to ", last, ". "});
  return concat({"[", std::to_string(count), " more ", noun,
                 " not shown: an answer holds at most 40000 bytes. ", readOn, note.advice, "]"});
}

TEST(BoundedAnswer, WhatFitsIsJoinedAsItStands) {
  const std::string half(19999, 'a');
  const struct {
    const char* what;
    std::vector<std::string> records;
  } cases[] = {
      {"nothing", {}},
      {"one short record", {"[x]\nhello"}},
      {"empty records", {"", "", ""}},
      {"exactly the bound", {half, half}},  // 19999 + 2 + 19999
      {"one record of exactly the bound", {std::string(kAnswerBytes, 'b')}},
  };
  for (const auto& [what, records] : cases) {
    EXPECT_EQ(answerOf(records, kSearchLeftOut), joined(records, "\n\n")) << what;
  }
}

TEST(BoundedAnswer, WholeRecordsThenALastLineCountingTheRest) {
  const struct {
    const char* what;
    size_t records;
    size_t recordBytes;
    int shown;
  } cases[] = {
      // 1000-byte records: 40 are 78 bytes over; 39 of them and the note fit.
      {"just over", 40, 1000, 39},
      {"many more", 500, 1000, 39},
      // Two records of 20,000 bytes are over the bound by two bytes.
      {"second does not fit", 2, 20000, 1},
  };
  for (const auto& [what, count, bytes, shown] : cases) {
    const std::vector<std::string> records(count, std::string(bytes, 'x'));
    const std::string text = answerOf(records, kRecentLeftOut);
    EXPECT_LE(text.size(), kAnswerBytes) << what;
    const int leftOut = static_cast<int>(count) - shown;
    const std::vector<std::string> kept(records.begin(), records.begin() + shown);
    EXPECT_EQ(text, joined(kept, "\n\n") + "\n\n" +
                        leftOutLine(leftOut, leftOut == 1 ? "dictation" : "dictations",
                                    kRecentLeftOut, concat({"ID", std::to_string(shown)})))
        << what;
  }
}

// The closest-matches heading of a search stands before the records and
// takes its bytes from their room, so the whole answer stays within the bound.
TEST(BoundedAnswer, AHeadingTakesItsBytesFromTheRoom) {
  const std::string heading(500, 'h');
  for (const size_t recordBytes : {size_t{1000}, size_t{60000}}) {
    BoundedAnswer answer(kRecordSeparator, kSearchLeftOut, heading.size());
    size_t offered = 0;
    const std::string record(recordBytes, 'x');
    while (offered < 100 && answer.add(record, "ID")) ++offered;
    const std::string text = heading + std::move(answer).finish(99 - static_cast<int64_t>(offered));
    EXPECT_LE(text.size(), kAnswerBytes) << recordBytes;
    EXPECT_GT(text.size(), kAnswerBytes - 1100) << recordBytes;
  }
}

TEST(BoundedAnswer, RecordLongerThanTheBoundIsCutBetweenCharacters) {
  // Japanese (three bytes a character), a letter with two combining marks, and
  // a family emoji of seven code points: no cut may split any of them.
  const struct {
    std::string piece;
    size_t characterBytes;
  } texts[] = {
      {"会議の議事録です。", 3},
      {"e\xCC\x81\xCC\xA3", 5},
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
       "\xF0\x9F\x91\xA6",
       25},
      {"word ", 1},
  };
  for (const auto& [piece, characterBytes] : texts) {
    for (const size_t followers : {0, 3}) {
      // First alone over the bound, or fitting alone but leaving no room for the notes.
      for (const size_t length : {3 * kAnswerBytes, kAnswerBytes}) {
        std::vector<std::string> records = {repeated(piece, length / piece.size())};
        for (size_t i = 0; i < followers; ++i) records.push_back("short");
        if (records.front().size() <= kAnswerBytes && followers == 0) continue;
        const std::string text = answerOf(records, kSearchLeftOut);
        SCOPED_TRACE(piece + " followers " + std::to_string(followers) + " length " +
                     std::to_string(length));
        EXPECT_LE(text.size(), kAnswerBytes);
        EXPECT_TRUE(isValidUtf8(text));
        const std::string cutNote =
            "[Cut here: this dictation is longer than an answer may be. Read it in full with "
            "get_dictation and id ID1.]";
        const size_t noteAt = text.find("\n\n" + cutNote);
        ASSERT_NE(noteAt, std::string::npos) << lastLine(text);
        // The cut text is whole characters, as many as leave room for the notes.
        EXPECT_EQ(noteAt % characterBytes, 0u);
        EXPECT_EQ(text.substr(0, noteAt), records.front().substr(0, noteAt));
        EXPECT_GT(noteAt, kAnswerBytes - 500);
        if (followers == 0) {
          EXPECT_EQ(lastLine(text), cutNote);
        } else {
          EXPECT_EQ(lastLine(text), leftOutLine(3, "dictations", kSearchLeftOut, "ID1"));
        }
      }
    }
  }
}

// The last line names the id of the last record shown, and the room it
// needs is taken from the records; an id too long to name is left out of it,
// as it is of the cut note.
TEST(BoundedAnswer, TheLastLineNamesWhereToReadOn) {
  for (const size_t idBytes : {size_t{1}, size_t{200}, size_t{201}}) {
    SCOPED_TRACE(idBytes);
    BoundedAnswer answer(kRecordSeparator, kRecentLeftOut);
    std::vector<std::string> ids;
    int taken = 0;
    while (true) {
      ids.push_back(std::string(idBytes - 1, 'i') + static_cast<char>('a' + ids.size() % 26));
      if (!answer.add(std::string(997, 'x'), ids.back())) break;
      ++taken;
    }
    const std::string text = std::move(answer).finish(5);
    EXPECT_LE(text.size(), kAnswerBytes);
    const std::string last = lastLine(text);
    const size_t shown = (text.size() - last.size()) / 999;
    ASSERT_GT(shown, 0u);
    const int leftOut = taken + 1 + 5 - static_cast<int>(shown);
    EXPECT_EQ(last, leftOutLine(leftOut, "dictations", kRecentLeftOut,
                                idBytes > 200 ? "" : ids[shown - 1]));
  }
}

// Within a time window the next page must be asked for in the same window.
TEST(BoundedAnswer, TheLastLineNamesWhatToReadOnWith) {
  BoundedAnswer answer(kRecordSeparator, kRecentLeftOut, 0, "the same `since` and `until`");
  int offered = 0;
  while (answer.add(std::string(997, 'x'), "id" + std::to_string(offered))) ++offered;
  const std::string text = std::move(answer).finish(0);
  const std::string shownLast = "id" + std::to_string(text.size() / 999 - 1);
  EXPECT_NE(lastLine(text).find("ask again with `before` set to " + shownLast +
                                " and the same `since` and `until`. "),
            std::string::npos)
      << lastLine(text);
}

TEST(BoundedAnswer, RecordsNotOfferedAreCountedToo) {
  BoundedAnswer answer("\n", kDictionaryLeftOut);
  int offered = 0;
  while (answer.add(std::string(99, 't'))) ++offered;
  const std::string text = std::move(answer).finish(1000);
  EXPECT_LE(text.size(), kAnswerBytes);
  // 400 lines of 100 bytes (less the last line feed) fit; the note takes the
  // room of three.
  EXPECT_EQ(offered, 400);
  EXPECT_EQ(lastLine(text), leftOutLine(1000 + 401 - 397, "entries", kDictionaryLeftOut));
}

// Through the real server, on libraries whose answers are far over the bound.
class LongLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string path = buildLibrary(dir_->path(), {"schema.sql"});
    // 50 English dictations of about 9 KB and 30 Japanese ones of about 27 KB,
    // one of 270 KB, and a personal dictionary of 100,000 terms.
    runSql(path,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
           "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) "
           "SELECT 'EN' || i, 1700000000 + i, 'Standup ' || i || ': ' || "
           "replace(hex(zeroblob(400)), '00', 'the deploy went fine. '), 'Notes', 60, 'done' "
           "FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
           "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) "
           "SELECT 'JA' || i, 1710000000 + i, replace(hex(zeroblob(1000)), '00', "
           "'会議の議事録です。'), 'メモ', 60, 'done' FROM n;"
           "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) "
           "VALUES ('LONG', 1720000000, replace(hex(zeroblob(10000)), '00', "
           "'長い口述の文章です。'), 'メモ', 3600, 'done');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
           "INSERT INTO dictionary_terms (term, replacement) "
           "SELECT printf('term%06d', i), CASE WHEN i % 2 THEN 'replacement ' || i END FROM n;");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static inline TempDir* dir_ = nullptr;
};

TEST_F(LongLibrary, ListingsStayWithinTheBoundAndCountWhatTheyLeaveOut) {
  const struct {
    const char* tool;
    nlohmann::json arguments;
    int matches;
    const char* firstId;
    const LeftOutNote& note;
  } cases[] = {
      {"search_dictations", {{"query", "deploy"}, {"limit", 50}}, 50, "EN50", kSearchLeftOut},
      {"recent_dictations", {{"limit", 50}, {"days", 100000}}, 50, "LONG", kRecentLeftOut},
      {"recent_dictations", {{"limit", 20}}, 20, "LONG", kRecentLeftOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.dump());
    const ToolText result = callOn(dir_->path(), c.tool, c.arguments);
    EXPECT_FALSE(result.isError);
    EXPECT_LE(result.text.size(), kAnswerBytes);
    const auto ids = idsOf(result.text);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), c.firstId);
    const int leftOut = c.matches - static_cast<int>(ids.size());
    EXPECT_EQ(lastLine(result.text), leftOutLine(leftOut, "dictations", c.note, ids.back()));
  }
}

TEST_F(LongLibrary, OneJapaneseDictationOverTheBoundIsCutAndGetDictationIsNot) {
  const ToolText listed = callOn(dir_->path(), "recent_dictations", {{"limit", 1}});
  EXPECT_LE(listed.text.size(), kAnswerBytes);
  EXPECT_EQ(lastLine(listed.text),
            "[Cut here: this dictation is longer than an answer may be. Read it in full with "
            "get_dictation and id LONG.]");
  const ToolText full = callOn(dir_->path(), "get_dictation", {{"id", "LONG"}});
  EXPECT_FALSE(full.isError);
  const std::string header = "[2024-07-03T09:46:40Z \u00B7 \u30E1\u30E2 \u00B7 id LONG]\n";
  EXPECT_EQ(full.text, header + repeated("長い口述の文章です。", 10000));
  const size_t cutAt = listed.text.find("\n\n[Cut here:");
  EXPECT_EQ(listed.text.substr(0, cutAt), full.text.substr(0, cutAt));
  EXPECT_EQ((cutAt - header.size()) % 3, 0u);
}

TEST_F(LongLibrary, DictionaryOfAHundredThousandTermsShowsTheFirstAndCountsTheRest) {
  const ToolText result = callOn(dir_->path(), "list_dictionary");
  EXPECT_FALSE(result.isError);
  EXPECT_LE(result.text.size(), kAnswerBytes);
  const size_t shownEnd = result.text.find("\n\n");
  ASSERT_NE(shownEnd, std::string::npos);
  std::string expected;
  int shown = 0;
  while (expected.size() < shownEnd) {
    ++shown;
    char term[16];
    std::snprintf(term, sizeof term, "term%06d", shown);
    if (shown > 1) expected += '\n';
    expected += term;
    if (shown % 2) expected += concat({" \u2192 replacement ", std::to_string(shown)});
  }
  EXPECT_EQ(result.text.substr(0, shownEnd), expected);
  EXPECT_GT(result.text.size(), kAnswerBytes - 400);
  EXPECT_EQ(result.text.substr(shownEnd + 2),
            leftOutLine(100000 - shown, "entries", kDictionaryLeftOut));
}

TEST_F(LongLibrary, AnswersWithinTheBoundAreUnchanged) {
  // Two English dictations, well under the bound: the records as format
  // renders them, joined, nothing added.
  const ToolText result = callOn(dir_->path(), "search_dictations", {{"query", "standup 7"}});
  EXPECT_EQ(idsOf(result.text), (std::vector<std::string>{"EN7"}));
  EXPECT_EQ(result.text.find("more dictation"), std::string::npos);
  EXPECT_EQ(result.text.substr(0, result.text.find('\n')),
            "[2023-11-14T22:13:27Z \u00B7 Notes \u00B7 id EN7]");
  EXPECT_EQ(result.text.substr(result.text.size() - 22), "the deploy went fine. ");
}

// A library the app made in UTF-16 lists its texts as one made in UTF-8:
// counted and cut in UTF-8 bytes, the cut said, whole where they fit.
TEST(Utf16Library, ListingsCutTextsAsAUtf8LibraryDoes) {
  const std::string cutNote =
      "[Cut here: this dictation is longer than an answer may be. Read it in full with "
      "get_dictation and id LONG.]";
  const struct {
    const char* piece;
    size_t times;  // after "word "
    bool cut;
  } cases[] = {
      {"a", 30020, false},          // 30,025 characters, within the bound
      {"a", 60000, true},           // over it in either encoding
      {"\u00E9", 30020, true},      // two bytes a character in both
      {"\U0001F600", 12000, true},  // four bytes a character in both
  };
  for (const auto& c : cases) {
    const std::string text = "word " + repeated(c.piece, c.times);
    std::string answers[2][2];  // encoding, tool
    const char* encodings[] = {"UTF-8", "UTF-16le"};
    for (int e = 0; e < 2; ++e) {
      TempDir dir;
      runSql(dir.file("library.sqlite"),
             concat({"PRAGMA encoding = '", encodings[e], "';", fixtureText("schema.sql"),
                     "INSERT INTO dictations (id, created_at, final_text, status) "
                     "VALUES ('LONG', 1720000000, '",
                     text, "', 'done');"}));
      answers[e][0] = callOn(dir.path(), "recent_dictations", {{"limit", 1}}).text;
      answers[e][1] = callOn(dir.path(), "search_dictations", {{"query", "word"}}).text;
    }
    for (int tool = 0; tool < 2; ++tool) {
      SCOPED_TRACE(std::string(c.piece) + " x" + std::to_string(c.times) + ", tool " +
                   std::to_string(tool));
      // Compared whole, shown by size: the texts run to tens of kilobytes.
      EXPECT_TRUE(answers[1][tool] == answers[0][tool])
          << answers[1][tool].size() << " bytes, against " << answers[0][tool].size();
      EXPECT_LE(answers[1][tool].size(), kAnswerBytes);
      EXPECT_EQ(lastLine(answers[1][tool]) == cutNote, c.cut);
      if (!c.cut) {
        EXPECT_TRUE(answers[1][tool].ends_with(text));
      }
    }
  }
}

}  // namespace
