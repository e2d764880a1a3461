/*
 * Collects facts about an opened library for a person checking it, through four separate reads on
 * one connection. The operation is started once, ahead of them all. Each read fills its own
 * Reading inside failureOf, so one that throws leaves its message there and the next still runs.
 */
#include "library/diagnosis.h"

#include <exception>

#include "library/library.h"
#include "library/statements.h"

namespace parlino {

namespace {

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
    sqlite::Statement statement = connection.prepare(statements::journalMode);
    // With no row and no exception, both value and error stay empty, so a reader must allow for
    // neither being set.
    if (statement.step()) {
      diagnosis.journalMode.value = statement.text(statements::journalModeRow::kMode).value_or("");
    }
  });
  diagnosis.dictations.error = failureOf([&] {
    using namespace statements::dictationCountsRow;
    sqlite::Statement statement = connection.prepare(statements::dictationCounts);
    // Leaves only the lambda; the later reads still run.
    if (!statement.step()) return;
    DictationCounts counts;
    counts.all = statement.integer(kAll);
    counts.finished = statement.integer(kFinished);
    // A null stays an empty optional, distinct from a time of 0.
    if (!statement.isNull(kNewestFinished)) counts.newestFinished = statement.real(kNewestFinished);
    // Stored last, so a throw midway leaves no half-filled counts.
    diagnosis.dictations.value = counts;
  });
  diagnosis.fullTextIndexPresent.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(statements::fullTextTables);
    if (statement.step()) {
      diagnosis.fullTextIndexPresent.value =
          statement.integer(statements::fullTextTablesRow::kTables) > 0;
    }
  });
  diagnosis.dictionaryEntries.error = failureOf([&] {
    sqlite::Statement statement = connection.prepare(statements::dictionaryEntries);
    if (statement.step()) {
      diagnosis.dictionaryEntries.value =
          statement.integer(statements::dictionaryEntriesRow::kEntries);
    }
  });

  return diagnosis;
}

}  // namespace parlino
