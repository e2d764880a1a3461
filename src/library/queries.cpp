#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "library/library.h"
#include "library/statements.h"

namespace {

// The full, locale-independent upper-case mapping (ß becomes SS, é becomes É).
std::string upperCased(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::array<std::string, 2 * statements::kFoldedRanges> statements::foldedIdRanges(
    std::string_view id) {
  std::array<size_t, kFoldedLetters> letters{};
  int count = 0;
  for (size_t i = 0; i < id.size() && count < kFoldedLetters; ++i) {
    if (isAsciiLetter(id[i])) letters[count++] = i;
  }
  const size_t fixedEnd = count == 0 ? 0 : letters[count - 1] + 1;
  std::string restUpper(id.substr(fixedEnd));
  std::string restLower(restUpper);
  for (char& c : restUpper) c = asciiUpper(c);
  for (char& c : restLower) c = asciiLower(c);

  std::array<std::string, 2 * kFoldedRanges> bounds;
  for (int range = 0; range < kFoldedRanges; ++range) {
    // With fewer letters than ranges the variants repeat; a repeated range
    // finds nothing new.
    const int variant = range % (1 << count);
    std::string prefix(id.substr(0, fixedEnd));
    for (int j = 0; j < count; ++j) {
      char& c = prefix[letters[j]];
      c = (variant >> j) & 1 ? asciiUpper(c) : asciiLower(c);
    }
    bounds[2 * range] = prefix + restUpper;
    bounds[2 * range + 1] = prefix + restLower;
  }
  return bounds;
}

const Library::Indexes& Library::indexes() {
  if (indexes_) return *indexes_;
  Indexes found;
  sqlite3_stmt* raw = nullptr;
  // Any failure here (an SQLite too old for the pragma functions, a lock)
  // leaves the plain statements in use; they give the same answers.
  if (sqlite3_prepare_v2(db_.get(), statements::schemaIndexes, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return indexes_.emplace(found);
  }
  const Statement statement(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) {
    static const Indexes none;
    return none;
  }
  found.createdAt = sqlite3_column_int(raw, 0) != 0;
  found.id = sqlite3_column_int(raw, 1) != 0;
  return indexes_.emplace(found);
}

std::vector<Library::Dictation> Library::recent(int64_t limit, std::optional<double> since) {
  if (!since) return query(statements::recent, {limit});
  return query(indexes().createdAt ? statements::recentSinceBounded : statements::recentSince,
               {*since, limit});
}

std::vector<Library::Dictation> Library::search(std::string_view text, int64_t limit) {
  const std::string expression = ftsQuery(text);
  if (expression.empty()) return {};
  return query(statements::search, {std::string_view(expression), limit});
}

std::optional<Library::Dictation> Library::dictation(std::string_view id) {
  const std::string upper = upperCased(id);
  auto rows = query(statements::byId, {std::string_view(upper)});
  if (rows.empty()) {
    // SQLite's lower() folds only A to Z, so this second chance is ASCII-only.
    if (indexes().id) {
      const auto bounds = statements::foldedIdRanges(id);
      std::array<Value, bounds.size() + 1> values;
      for (size_t i = 0; i < bounds.size(); ++i) values[i] = std::string_view(bounds[i]);
      values.back() = id;
      rows = query(statements::byIdFoldedRanges, values);
    } else {
      rows = query(statements::byIdFolded, {id});
    }
  }
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<Library::DictionaryEntry> Library::dictionary() {
  const Statement statement = prepare(statements::dictionary);
  std::vector<DictionaryEntry> entries;
  while (step(statement.get())) {
    entries.push_back(
        {columnText(statement.get(), 0).value_or(""), columnText(statement.get(), 1)});
  }
  return entries;
}
