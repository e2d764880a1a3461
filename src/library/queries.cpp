#include "library/library.h"
#include "library/statements.h"
#include "text/case_mapping.h"

namespace parlino {

namespace {

// A lock says nothing about the schema: the lookup is worth another try.
bool isLock(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

constexpr const char* kTooLong = "The library took too long to answer; try again.";

// Bytes. The app's ids are a few dozen; an id past this is looked up with
// care for memory rather than speed.
constexpr size_t kLongId = 4096;

}  // namespace

Library::Indexes Library::indexes() {
  if (indexes_) return *indexes_;
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db_.get(), statements::schemaIndexes, -1, &raw, nullptr);
  const Statement statement(raw);
  // Any failure here leaves the plain statements in use; they give the same
  // answers. Only an answer, or a failure that will not go away (an SQLite
  // too old for the pragma functions), is kept.
  if (prepared != SQLITE_OK) {
    if (isLock(prepared)) return {};
    return indexes_.emplace(Indexes{});
  }
  const int stepped = sqlite3_step(raw);
  if (stepped != SQLITE_ROW) {
    if (isLock(stepped)) return {};
    return indexes_.emplace(Indexes{});
  }
  return indexes_.emplace(
      Indexes{.createdAt = sqlite3_column_int(raw, 0) != 0, .id = sqlite3_column_int(raw, 1) != 0});
}

std::vector<Dictation> Library::recent(int64_t limit, std::optional<double> since) {
  startOperation(kTooLong);
  if (!since) return query(statements::recent, {limit});
  return query(indexes().createdAt ? statements::recentSinceBounded : statements::recentSince,
               {*since, limit});
}

std::optional<Dictation> Library::dictation(std::string_view id) {
  startOperation(kTooLong);
  // No stored value is longer than the database holding it; a huge id is
  // turned away before the lookups copy it.
  if (id.size() > kLongId && static_cast<int64_t>(id.size()) > databaseBytes()) {
    return std::nullopt;
  }
  const std::string upper = upperCased(id);
  auto rows = query(statements::byId, {std::string_view(upper)});
  if (rows.empty()) {
    // SQLite's lower() folds only A to Z, so this second chance is ASCII-only.
    // The ranges hold sixteen variants of the id, so a long one takes the
    // plain statement, which holds it once.
    if (indexes().id && id.size() <= kLongId) {
      const auto bounds = statements::foldedIdRanges(id);
      std::array<Value, bounds.size() + 1> values;
      for (size_t i = 0; i < bounds.size(); ++i) values[i] = std::string_view(bounds[i]);
      values.back() = id;
      rows = query(statements::byIdFoldedRanges().c_str(), values);
    } else {
      rows = query(statements::byIdFolded, {id});
    }
  }
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int64_t Library::dictionary(const std::function<bool(const DictionaryEntry&)>& take) {
  using namespace statements;
  startOperation(kTooLong);
  const Statement statement = prepare(statements::dictionary);
  sqlite3_stmt* row = statement.get();
  while (step(row)) {
    if (take({columnText(row, kTerm).value_or(""), columnText(row, kReplacement)})) continue;
    // The rest is counted by stepping on: the rows are already sorted, and a
    // second statement could see a dictionary the app has changed since.
    int64_t rest = 0;
    while (step(row)) ++rest;
    return rest;
  }
  // Stepping a statement that is done would run it again from the start.
  return 0;
}

}  // namespace parlino
