#include "library/diagnosis.h"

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

Diagnosis diagnose(sqlite::Connection& connection) {
  Diagnosis diagnosis;
  diagnosis.sqliteVersion = sqlite3_libversion();
  connection.startOperation("The library took too long to answer.", Library::kTimeLimit);

  diagnosis.journalMode.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(kJournalMode);
    if (statement.step()) {
      diagnosis.journalMode.value = statement.text(0).value_or("");
    }
  });
  diagnosis.dictations.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(kDictationCounts);
    if (!statement.step()) return;
    DictationCounts counts;
    counts.all = statement.integer(0);
    counts.finished = statement.integer(1);
    if (!statement.isNull(2)) counts.newestFinished = statement.real(2);
    diagnosis.dictations.value = counts;
  });
  diagnosis.fullTextIndexPresent.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(kFullTextIndex);
    if (statement.step()) {
      diagnosis.fullTextIndexPresent.value = statement.integer(0) > 0;
    }
  });
  diagnosis.dictionaryEntries.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(kDictionaryEntries);
    if (statement.step()) {
      diagnosis.dictionaryEntries.value = statement.integer(0);
    }
  });

  return diagnosis;
}

}  // namespace parlino
