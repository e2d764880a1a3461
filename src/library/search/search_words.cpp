#include "library/search/search_words.h"

#include <string>

#include "text/clusters.h"
#include "text/utf8.h"

namespace parlino {

void forEachSearchWord(std::string_view rawText,
                       const std::function<bool(std::string_view word, bool runsToCut)>& take) {
  // Cut between two code points, so that repairing the bytes does not turn
  // half a letter into a replacement character that would end its word.
  bool cut = false;
  if (rawText.size() > kMaxSearchBytes) {
    size_t end = kMaxSearchBytes;
    while (end > 0 && (static_cast<unsigned char>(rawText[end]) & 0xC0) == 0x80) --end;
    rawText = rawText.substr(0, end);
    cut = true;
  }
  const std::string text = sanitizeUtf8(rawText);
  const std::string_view view = text;
  size_t wordStart = std::string_view::npos;
  bool more = true;
  forEachCluster(view, [&](std::string_view cluster, size_t offset) {
    if (isWordCluster(cluster)) {
      if (wordStart == std::string_view::npos) wordStart = offset;
      return true;
    }
    if (wordStart != std::string_view::npos) {
      more = take(view.substr(wordStart, offset - wordStart), false);
      wordStart = std::string_view::npos;
    }
    return more;
  });
  // A word that runs to the cut may go on past it: the next code point could
  // be another of its letters, or a mark on its last one.
  if (more && wordStart != std::string_view::npos) take(view.substr(wordStart), cut);
}

}  // namespace parlino
