#include "text/clusters.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace parlino {

namespace {

// Building a break iterator loads and compiles ICU's rules, which costs more
// than cutting a whole search text; a clone of one built once is cheap. The
// prototype is never given a text, so it holds no pointer into anybody's.
std::unique_ptr<icu::BreakIterator> clusterIterator() {
  static const std::unique_ptr<const icu::BreakIterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<const icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  if (!prototype) return nullptr;
  return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

}  // namespace

void forEachCluster(std::string_view text,
                    const std::function<bool(std::string_view, size_t)>& onCluster) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UText, decltype(&utext_close)> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status),
      &utext_close);
  const auto clusters = clusterIterator();
  if (U_FAILURE(status) || !clusters) return;
  clusters->setText(utext.get(), status);
  if (U_FAILURE(status)) return;
  int32_t start = clusters->first();
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE;
       start = end, end = clusters->next()) {
    const auto offset = static_cast<size_t>(start);
    if (!onCluster(text.substr(offset, static_cast<size_t>(end - start)), offset)) return;
  }
}

size_t clusterPrefixLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // Should ICU have no break iterator, a code point boundary still keeps the
  // text well-formed.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  bool walked = false;
  size_t clustersEnd = 0;
  forEachCluster(text, [&](std::string_view cluster, size_t offset) {
    walked = true;
    if (offset + cluster.size() > maxBytes) return false;
    clustersEnd = offset + cluster.size();
    return true;
  });
  return walked ? clustersEnd : end;
}

bool isWordCluster(std::string_view cluster) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(cluster.data(), i, static_cast<int32_t>(cluster.size()), c);
  if (c < 0) return false;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace parlino
