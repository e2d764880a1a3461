/*
 * Fills the filter's SQL into statement templates and works out the text ranges for finding an id
 * whatever the case of its ASCII letters. `filtered` expands a template on first use and hands out
 * the kept text afterwards. `foldedIdBounds` gets its ranges from `foldedIdRanges`, passing only
 * the first bytes of a long id.
 */
#include "library/statements.h"

#include <unordered_map>

#include "library/id_prefix.h"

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

}  // namespace

const char* filtered(const char* statement, bool listedWindow) {
  // The statements are constants, so each is made once, by its address.
  static std::unordered_map<const char*, std::string> made[2];
  // A rehash of unordered_map leaves its elements in place, so pointers returned earlier stay
  // valid as statements are added.
  auto [at, fresh] = made[listedWindow ? 1 : 0].try_emplace(statement);
  if (fresh) at->second = expanded(statement, listedWindow);
  return at->second.c_str();
}

std::array<std::string, 2 * kFoldedRanges> foldedIdRanges(std::string_view id) {
  std::array<size_t, kFoldedLetters> letters{};
  int count = 0;
  for (size_t i = 0; i < id.size() && count < kFoldedLetters; ++i) {
    if (isAsciiLetter(id[i])) letters[count++] = i;
  }
  // For "7a-bc9d" the letters lie at 1, 3 and 4, so the fixed part is "7a-bc" and the rest "9d".
  // Variant 5 (binary 101) then gives the range "7A-bC9D" to "7A-bC9d". An id without letters is
  // all rest, and its low and high are equal.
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
    // Upper case sorts before lower case in ASCII, so the upper-cased rest is the low bound.
    bounds[2 * range] = prefix + restUpper;
    bounds[2 * range + 1] = prefix + restLower;
  }
  return bounds;
}

std::array<std::string, 2 * kFoldedRanges> foldedIdBounds(std::string_view id) {
  if (id.size() <= kFoldedBoundBytes) return foldedIdRanges(id);
  auto bounds = foldedIdRanges(id.substr(0, kFoldedBoundBytes));
  for (int range = 0; range < kFoldedRanges; ++range) {
    // A longer id sorts after its own prefix, so the high bound must move past everything that
    // begins with it; the low bound already sorts first.
    std::string past = pastPrefix(bounds[2 * range + 1]);
    // Bytes that are all 0xFF have nothing just past them.
    if (past.empty()) return foldedIdRanges(id);
    bounds[2 * range + 1] = std::move(past);
  }
  return bounds;
}

}  // namespace parlino::statements
