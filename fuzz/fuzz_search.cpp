// Arbitrary text as a search, on a small generated library: the fast search
// and the plain statement must give the same rows in the same order, under
// work budgets small enough that the library takes every path of the fast
// search. The first byte picks the limit.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/library.h"
#include "support/search_paths.h"

using namespace parlino;

namespace {

// The full-text table keeps no copy of the texts but refers to dictations by seq. The trigger
// fills the index, so without it the inserted rows could not be found by a search.
constexpr const char* kSchema =
    "CREATE TABLE dictations (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE, "
    "created_at REAL, final_text TEXT, raw_text TEXT, app_name TEXT, duration REAL, status TEXT);"
    "CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, content='dictations', "
    "content_rowid='seq', tokenize='unicode61 remove_diacritics 2');"
    "CREATE TRIGGER dictations_ai AFTER INSERT ON dictations BEGIN INSERT INTO "
    "dictations_fts(rowid, final_text, raw_text) VALUES (new.seq, new.final_text, new.raw_text); "
    "END;";

// The order matters: the generator favours the front of the list, so these first words become
// common and the last ones rare. Among them are pairs that differ only in case or accents, words
// with punctuation inside, and NEAR, which is also an FTS5 operator.
const char* const kWords[] = {"the",
                              "to",
                              "a",
                              "I",
                              "and",
                              "meeting",
                              "Meeting",
                              "client",
                              "update",
                              "project",
                              "said",
                              "drotor",
                              "café",
                              "cafe\xCC\x81",
                              "Z\xC3\xBCrich",
                              "zurich",
                              "\xC3\xBC"
                              "ber",
                              "Stra\xC3\x9F"
                              "e",
                              "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                              "\xE6\x9D\xB1\xE4\xBA\xAC",
                              "Q3",
                              "2024",
                              "\xC2\xBD",
                              "x",
                              "k",
                              "e-mail",
                              "snake_case",
                              "a\xE2\x80\x8D"
                              "b",
                              "\xE2\x93\x90",
                              "NEAR",
                              "\xEF\xAC\x81le",
                              "o'clock"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string directory;
std::vector<std::unique_ptr<Library>> libraries;

// Drops the libraries before deleting the file they were opened on. It is registered after the
// globals above were constructed, so at exit it runs before their destructors. Errors in deleting
// are ignored, as the process is ending anyway.
void removeDirectory() {
  libraries.clear();
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

std::string generatedLibrary() {
  char pattern[] = "/tmp/fuzz_search.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  directory = pattern;
  std::atexit(removeDirectory);
  const std::string path = directory + "/library.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  // One transaction around all the inserts spares SQLite a commit for each row.
  std::string sql = std::string(kSchema) + "BEGIN;";
  // The fixed seed makes the library the same on each start with the same standard library, so a
  // failing input can be replayed.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 400; ++i) {
    std::string text;
    // Between 1 and 15 words a row; the count is drawn once, before the loop.
    for (int w = 0, words = 1 + static_cast<int>(random() % 15); w < words; ++w) {
      const double u = unit(random);
      // Squaring u skews the choice to the front. With 32 words, u = 0.5 gives index 8, so half of
      // the draws fall on the first eight words; the first word gets about 18 percent of them, the
      // last under 2.
      const std::string word = kWords[static_cast<size_t>(u * u * kWordCount)];
      if (w > 0) text += ' ';
      // The text goes into an SQL literal, so a single quote is doubled: o'clock becomes o''clock.
      for (const char c : word) text += c == '\'' ? std::string("''") : std::string(1, c);
    }
    // About one row in eight is not done, so the rows differ in status as well as in text.
    const char* status = random() % 8 == 0 ? "'recording'" : "'done'";
    // Every fifth row also has a raw text, 80 of the 400, while the others hold NULL there. The
    // ids count from 0 but seq from 1, so id 0 has seq 1.
    sql += "INSERT INTO dictations (id, final_text, raw_text, status) VALUES ('" +
           std::to_string(i) + "', '" + text + "', " + (i % 5 == 0 ? "'said the x'" : "NULL") +
           ", " + status + ");";
  }
  sql += "COMMIT;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot build the library: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_close(db);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string path = generatedLibrary();
  // Sample rows, index pages below which the plain statement runs (-1:
  // never), candidates, rows scanned past the sample. The third reads texts
  // a few bytes at a time, so that rows are left open and settled, and its
  // rare words are cheap enough to drive from them.
  SearchTuning inPieces{16, 2, 30, 50};
  // Set by name, on top of the four values in the braces.
  inPieces.rowPrefixBytes = 5;
  for (const SearchTuning& tuning :
       {SearchTuning{4, -1, 5, 10}, SearchTuning{32, -1, 60, 40}, inPieces}) {
    // All the libraries read the same file and differ only in their tuning, so one input is tried
    // under each set of budgets.
    libraries.push_back(std::make_unique<Library>(path, tuning));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit takes the first byte, so an empty input has nothing to offer.
  if (size == 0) return 0;
  // Gives 1 to 40: byte 0 means 1, byte 39 means 40, and byte 40 is back at 1.
  const int64_t limit = 1 + data[0] % 40;
  // A view into the fuzzer's buffer, not terminated by a zero byte, and empty when the input is a
  // single byte.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const auto& library : libraries) {
    const auto fast = searchSeqs(*library, text, limit, SearchPath::kChosen);
    const auto plain = searchSeqs(*library, text, limit, SearchPath::kPlain);
    // Compares the whole sequences, so a different order is a failure too. The two counts printed
    // can then be equal.
    if (fast != plain) {
      std::fprintf(stderr, "the fast search found %zu rows, the plain statement %zu\n", fast.size(),
                   plain.size());
      std::abort();
    }
  }
  return 0;
}
