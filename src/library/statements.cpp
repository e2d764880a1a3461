/*
 * Makes the SQL texts that are assembled at run time, and the bounds for the lookups by id that
 * ignore ASCII case. Filter statements have their markers replaced once and are then kept. The
 * folded lookups share one condition, whose numbered placeholders must stay in step with the order
 * in which foldedIdRanges returns its bounds.
 */
#include "library/statements.h"

#include <unordered_map>

namespace parlino::statements {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Copies the statement byte by byte, replacing markers; inserted SQL is not scanned again. Without
// a listed window, "seq {listed}" becomes "seq IS NOT NULL", so the statement stays well formed.
std::string expanded(std::string_view statement, bool listedWindow) {
  std::string sql;
  for (size_t at = 0; at < statement.size();) {
    if (statement.substr(at).starts_with("{range}")) {
      sql += kSeqRange;
      at += 7;
    } else if (statement.substr(at).starts_with("{window}")) {
      sql += kWindow;
      at += 8;
    } else if (statement.substr(at).starts_with("{listed}")) {
      sql += listedWindow ? kListedWindow : std::string_view("IS NOT NULL");
      at += 8;
    } else {
      sql += statement[at++];
    }
  }
  return sql;
}

// The condition of the folded lookups through ranges: every case variant of
// the id lies in one of the ranges, and lower() keeps the matches.
std::string foldedRangesCondition() {
  // With 8 ranges the bounds take ?1 to ?16 and the id ?17. The last OR joins the range for blobs,
  // as x'' sorts before any other blob.
  std::string sql = "(";
  for (int range = 0; range < kFoldedRanges; ++range) {
    sql += "id BETWEEN ?" + std::to_string(2 * range + 1) + " AND ?" +
           std::to_string(2 * range + 2) + " OR ";
  }
  return sql + "id >= x'') AND lower(id) = lower(?" + std::to_string(2 * kFoldedRanges + 1) + ")";
}

}  // namespace

const char* filtered(const char* statement, bool listedWindow) {
  // The statements are constants, so each is made once, by its address.
  static std::unordered_map<const char*, std::string> made[2];
  // The two maps keep both forms of one statement apart. Growing a map does not move its strings,
  // so pointers handed out earlier stay valid.
  auto [at, fresh] = made[listedWindow ? 1 : 0].try_emplace(statement);
  if (fresh) at->second = expanded(statement, listedWindow);
  return at->second.c_str();
}

const std::string& byIdFoldedRanges() {
  static const std::string text =
      "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
      "duration, seq FROM dictations WHERE rowid = (SELECT min(+rowid) FROM dictations WHERE " +
      foldedRangesCondition() + ")";
  return text;
}

const std::string& seqsByIdFoldedRanges() {
  static const std::string text =
      "SELECT seq FROM dictations WHERE " + foldedRangesCondition() + " LIMIT 2";
  return text;
}

// For "ab-cde" the letters lie at 0, 1 and 3, so the prefix is "ab-c" and the rest "de". Variant 5
// (binary 101) upper-cases the first and third letters, giving the bounds "Ab-CDE" and "Ab-Cde" at
// 10 and 11. Upper case sorts before lower case in ASCII, so the upper-cased rest is the low
// bound.
std::array<std::string, 2 * kFoldedRanges> foldedIdRanges(std::string_view id) {
  std::array<size_t, kFoldedLetters> letters{};
  int count = 0;
  for (size_t i = 0; i < id.size() && count < kFoldedLetters; ++i) {
    if (isAsciiLetter(id[i])) letters[count++] = i;
  }
  // Without letters the prefix is empty and both bounds equal the id itself.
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

}  // namespace parlino::statements
