#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace parlino {

// A search reads at most this many tokens (a word holds at least one).
inline constexpr int kMaxSearchTokens = 12;
// Text past this many bytes of a search is never read: more than twelve
// tokens of the longest size FTS5 keeps (a word holds one, so nothing of a
// short query is lost) would take hundreds of kilobytes; a prompt that long
// is no search.
inline constexpr size_t kMaxSearchBytes = 64 * 1024;

// Hands each word of a search to `take`, in order, until it returns false.
// A word is a run of user-perceived characters that are letters or digits;
// everything else only separates words, so nothing is ever read as query
// syntax. Ill-formed UTF-8 is repaired first. Nothing past kMaxSearchBytes
// is read: the last word handed over may run on past them, which
// `runsToCut` says, so that the caller keeps only what the cut cannot change.
void forEachSearchWord(std::string_view text,
                       const std::function<bool(std::string_view word, bool runsToCut)>& take);

}  // namespace parlino
