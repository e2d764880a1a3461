// The rows a search shows, taken from what the search read on its way and
// their texts read only as far as the answer shows them, are the rows the
// listing statement gives for the same seqs of a library stored in UTF-8:
// texts stored as text, blobs, numbers, empty or missing, cut anywhere, in a
// library stored in UTF-8 or UTF-16.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "library/statements.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, duration, status) VALUES
  ('A', 1000, 'word here', NULL, 'Notes', 12.5, 'done'),
  ('B', 2000, '', 'word in the raw text only', NULL, NULL, 'done'),
  ('C', 3000, NULL, 'word in the raw text only', 'Mail', 3, 'done'),
  ('D', 4000, X'776f726420626c6f62', NULL, 'Notes', 1, 'done'),
  ('E', 5000, X'', 'word raw beside an empty blob', 'Notes', 1, 'done'),
  ('F', 6000, 12345, 'word beside a number', 'Notes', 1, 'done'),
  ('G', 7000, 'word café ' || hex(zeroblob(30000)), 'word naïve ' || hex(zeroblob(20000)),
   'Notes', 1, 'done'),
  ('H', 8000, 'word still being said', NULL, 'Notes', 1, 'recording'),
  ('I', 9000, 'word', 67.5, 'Notes', 1, 'done');
)sql";

// The rows of `seqs` as the listing statement reads them, texts cut to `bytes`.
std::vector<Dictation> listed(Library& library, const std::vector<int64_t>& seqs, int64_t bytes) {
  using namespace statements;
  using namespace statements::dictationRow;
  sqlite::Statement row = library.connection().prepare(
      bySeqListed, std::vector<sqlite::Named>{{":seq", int64_t{0}}, {":text_bytes", bytes}});
  std::vector<Dictation> rows;
  for (const int64_t seq : seqs) {
    row.rebind(std::vector<sqlite::Named>{{":seq", seq}, {":text_bytes", bytes}});
    if (!row.step()) continue;
    rows.push_back({.id = row.text(kId).value_or(""),
                    .createdAt = row.real(kCreatedAt),
                    .text = row.text(kText).value_or(""),
                    .rawText = row.text(kRawText),
                    .appName = row.text(kAppName),
                    .duration = row.real(kDuration),
                    .seq = row.integer(kSeq)});
  }
  return rows;
}

void expectListedRows(const std::string& encoding) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  runSql(path, "PRAGMA encoding = '" + encoding + "';" + fixtureText("schema.sql") + kRows);
  // Texts are cut in UTF-8 bytes whatever the library's encoding: the
  // listing statement shows on a UTF-8 library what each row should show.
  const std::string utf8Path = dir.file("utf8.sqlite");
  runSql(utf8Path, fixtureText("schema.sql") + kRows);
  Library utf8Library(utf8Path);
  // No work budget leaves the question to the plain statement, so the rows
  // are those the search itself read.
  SearchTuning tuning;
  tuning.plainPages = -1;
  tuning.sampleRows = 3;
  Library library(path, tuning);
  for (const int64_t bytes : {1, 3, 7, 8, 9, 11, 40001, 200000}) {
    const std::vector<Dictation> found = library.searchOrClosest("word", 20, {}, bytes).dictations;
    // A blob is indexed as text in the library's encoding: in UTF-16 its
    // bytes say nothing.
    ASSERT_EQ(found.size(), encoding == "UTF-8" ? 8u : 7u);
    std::vector<int64_t> seqs;
    for (const Dictation& row : found) seqs.push_back(row.seq);
    const std::vector<Dictation> expected = listed(utf8Library, seqs, bytes);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(encoding + ", " + std::to_string(bytes) + " bytes, " + found[i].id);
      EXPECT_EQ(found[i].id, expected[i].id);
      EXPECT_EQ(found[i].createdAt, expected[i].createdAt);
      EXPECT_EQ(found[i].text, expected[i].text);
      EXPECT_EQ(found[i].rawText, expected[i].rawText);
      EXPECT_EQ(found[i].appName, expected[i].appName);
      EXPECT_EQ(found[i].duration, expected[i].duration);
    }
  }
}

TEST(ListedTexts, FoundRowsShowWhatTheListingShows) {
  expectListedRows("UTF-8");
}

TEST(ListedTexts, FoundRowsOfAUtf16LibraryShowWhatTheListingShows) {
  expectListedRows("UTF-16le");
}

}  // namespace
