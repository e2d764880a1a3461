#include <exception>

#include "library/library.h"

namespace parlino {

namespace {

constexpr const char* kJournalMode = "PRAGMA journal_mode";
constexpr const char* kDictationCounts =
    "SELECT count(*), coalesce(sum(status = 'done'), 0), "
    "max(CASE WHEN status = 'done' THEN created_at END) FROM dictations";
constexpr const char* kFullTextIndex =
    "SELECT count(*) FROM sqlite_master WHERE name = 'dictations_fts' COLLATE NOCASE";
constexpr const char* kDictionaryEntries = "SELECT count(*) FROM dictionary_terms";

// A word to search for: whether it matches anything does not matter, only
// that the index answers.
constexpr std::string_view kProbeWord = "parlino";

// Runs `operation`; the message it failed with, or nothing.
template <typename Operation>
std::string failureOf(Operation&& operation) {
  try {
    operation();
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

Diagnosis Library::diagnose() {
  Diagnosis diagnosis;
  diagnosis.sqliteVersion = sqlite3_libversion();
  startOperation("The library took too long to answer.");

  diagnosis.journalMode.error = failureOf([&] {
    const Statement statement = prepare(kJournalMode);
    if (step(statement.get())) {
      diagnosis.journalMode.value = columnText(statement.get(), 0).value_or("");
    }
  });
  diagnosis.dictations.error = failureOf([&] {
    const Statement statement = prepare(kDictationCounts);
    if (!step(statement.get())) return;
    sqlite3_stmt* row = statement.get();
    DictationCounts counts;
    counts.all = sqlite3_column_int64(row, 0);
    counts.finished = sqlite3_column_int64(row, 1);
    if (sqlite3_column_type(row, 2) != SQLITE_NULL) {
      counts.newestFinished = sqlite3_column_double(row, 2);
    }
    diagnosis.dictations.value = counts;
  });
  diagnosis.fullTextIndexPresent.error = failureOf([&] {
    const Statement statement = prepare(kFullTextIndex);
    if (step(statement.get())) {
      diagnosis.fullTextIndexPresent.value = sqlite3_column_int64(statement.get(), 0) > 0;
    }
  });
  diagnosis.dictionaryEntries.error = failureOf([&] {
    const Statement statement = prepare(kDictionaryEntries);
    if (step(statement.get())) {
      diagnosis.dictionaryEntries.value = sqlite3_column_int64(statement.get(), 0);
    }
  });

  diagnosis.searchError = failureOf([&] { search(kProbeWord, 1); });
  diagnosis.recentError = failureOf([&] { recent(1, std::nullopt); });
  diagnosis.byIdError = failureOf([&] { dictation("CHECK"); });
  diagnosis.dictionaryError =
      failureOf([&] { dictionary([](const DictionaryEntry&) { return false; }); });
  return diagnosis;
}

}  // namespace parlino
