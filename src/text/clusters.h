#pragma once

#include <functional>
#include <string_view>

namespace parlino {

// Walks well-formed UTF-8 text one user-perceived character (extended grapheme
// cluster) at a time, handing each to `onCluster` with its byte offset, until
// the text ends or `onCluster` returns false.
void forEachCluster(std::string_view text,
                    const std::function<bool(std::string_view cluster, size_t offset)>& onCluster);

// A cluster belongs to a word when its first code point is a letter
// (Alphabetic) or has a numeric type; combining marks ride along inside it.
bool isWordCluster(std::string_view cluster);

// The length of the longest start of well-formed UTF-8 `text` that holds at
// most `maxBytes` bytes and ends between two user-perceived characters, so a
// text cut there never ends in half a letter, an accent without its letter or
// half an emoji sequence.
size_t clusterPrefixLength(std::string_view text, size_t maxBytes);

}  // namespace parlino
