#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "library/library.h"

namespace {

// The full, locale-independent upper-case mapping (ß becomes SS, é becomes É).
std::string upperCased(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

std::vector<Library::Dictation> Library::recent(int64_t limit, std::optional<double> since) {
  if (since) {
    return query(
        "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
        "duration FROM dictations WHERE status = 'done' AND coalesce(nullif(final_text, ''), "
        "raw_text) IS NOT NULL AND created_at >= ? ORDER BY seq DESC LIMIT ?",
        {*since, limit});
  }
  return query(
      "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
      "duration FROM dictations WHERE status = 'done' AND coalesce(nullif(final_text, ''), "
      "raw_text) IS NOT NULL ORDER BY seq DESC LIMIT ?",
      {limit});
}

std::vector<Library::Dictation> Library::search(std::string_view text, int64_t limit) {
  const std::string expression = ftsQuery(text);
  if (expression.empty()) return {};
  return query(
      "SELECT d.id, d.created_at, coalesce(nullif(d.final_text, ''), d.raw_text), d.raw_text, "
      "d.app_name, d.duration\n"
      "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
      "WHERE dictations_fts MATCH ? AND d.status = 'done'\n"
      "ORDER BY d.seq DESC LIMIT ?",
      {std::string_view(expression), limit});
}

std::optional<Library::Dictation> Library::dictation(std::string_view id) {
  const std::string upper = upperCased(id);
  auto rows = query(
      "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
      "duration FROM dictations WHERE id = ? LIMIT 1",
      {std::string_view(upper)});
  if (rows.empty()) {
    // SQLite's lower() folds only A to Z, so this second chance is ASCII-only.
    rows = query(
        "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
        "duration FROM dictations WHERE lower(id) = lower(?) LIMIT 1",
        {id});
  }
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<Library::DictionaryEntry> Library::dictionary() {
  const Statement statement =
      prepare("SELECT term, replacement FROM dictionary_terms ORDER BY term COLLATE NOCASE");
  std::vector<DictionaryEntry> entries;
  while (step(statement.get())) {
    entries.push_back(
        {columnText(statement.get(), 0).value_or(""), columnText(statement.get(), 1)});
  }
  return entries;
}
